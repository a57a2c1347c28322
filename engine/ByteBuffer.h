#pragma once

#include <cstddef>
#include <cstdint>

// A buffer of bytes that keeps its contents when it grows or shrinks. Memory comes straight from
// the system, so growing never copies and room that is never touched costs nothing; new room reads
// as zeros. Failing to get memory throws std::bad_alloc and leaves the buffer as it was.
class ByteBuffer
{
public:
    explicit ByteBuffer(std::size_t size = 0);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;
    ByteBuffer(ByteBuffer &&other) noexcept;
    ByteBuffer &operator=(ByteBuffer &&other) noexcept;

    void resize(std::size_t size);
    // Gives the memory from byte `from` on back to the system; those bytes read as zeros again.
    void discard(std::size_t from);
    void swap(ByteBuffer &other) noexcept;

    std::size_t size() const { return size_; }
    std::uint8_t *data() { return data_; }
    const std::uint8_t *data() const { return data_; }
    std::uint8_t &operator[](std::size_t i) { return data_[i]; }
    std::uint8_t operator[](std::size_t i) const { return data_[i]; }

private:
    std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};
