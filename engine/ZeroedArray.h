#pragma once

#include "ByteBuffer.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

// A fixed number of zeroed elements whose memory comes straight from the system: a table that a job
// never touches costs neither the clearing nor the memory.
template<class T>
class ZeroedArray
{
    static_assert(std::is_trivial_v<T>);

public:
    explicit ZeroedArray(std::size_t count = 0)
        : bytes_(count * sizeof(T))
        , count_(count)
    {}

    std::size_t size() const { return count_; }
    T *data() { return reinterpret_cast<T *>(bytes_.data()); }
    const T *data() const { return reinterpret_cast<const T *>(bytes_.data()); }
    T &operator[](std::size_t i) { return data()[i]; }
    T operator[](std::size_t i) const { return data()[i]; }
    void fill(T value) { std::fill(data(), data() + count_, value); }

private:
    ByteBuffer bytes_;
    std::size_t count_;
};
