#pragma once

#include <memory>

// A unit global that a window points at an object of its own. The object goes with the window, and
// the global gets back what it held before, so a second window made in one process (as a test makes
// one) neither leaks nor leaves the first window pointing at freed memory.
template<typename T>
class WindowGlobal
{
public:
    explicit WindowGlobal(T *&global)
        : global_(global)
    {}
    ~WindowGlobal()
    {
        if (own_ && global_ == own_.get())
            global_ = previous_;
    }
    WindowGlobal(const WindowGlobal &) = delete;
    WindowGlobal &operator=(const WindowGlobal &) = delete;

    void Make()
    {
        previous_ = global_;
        own_ = Owned(new T(), [](T *object) { delete object; });
        global_ = own_.get();
    }

private:
    T *&global_;
    T *previous_ = nullptr;
    // The deleter comes from Make, so that T may be incomplete where the window is only destroyed.
    using Owned = std::unique_ptr<T, void (*)(T *)>;
    Owned own_{nullptr, nullptr};
};
