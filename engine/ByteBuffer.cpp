#include "ByteBuffer.h"

#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

std::size_t PageRound(std::size_t size)
{
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

} // namespace

ByteBuffer::ByteBuffer(std::size_t size)
{
    resize(size);
}

ByteBuffer::~ByteBuffer()
{
    if (mapped_)
        munmap(data_, mapped_);
}

ByteBuffer::ByteBuffer(ByteBuffer &&other) noexcept
{
    swap(other);
}

ByteBuffer &ByteBuffer::operator=(ByteBuffer &&other) noexcept
{
    ByteBuffer gone(std::move(*this));
    swap(other);
    return *this;
}

void ByteBuffer::swap(ByteBuffer &other) noexcept
{
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(mapped_, other.mapped_);
}

void ByteBuffer::resize(std::size_t size)
{
    const std::size_t wanted = PageRound(size);
    if (wanted != mapped_) {
        void *area = MAP_FAILED;
        if (wanted == 0) {
            munmap(data_, mapped_);
            area = nullptr;
        } else if (mapped_ == 0) {
            area = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        } else {
            area = mremap(data_, mapped_, wanted, MREMAP_MAYMOVE);
        }
        if (area == MAP_FAILED)
            throw std::bad_alloc();
        data_ = static_cast<std::uint8_t *>(area);
        mapped_ = wanted;
    }
    size_ = size;
}

void ByteBuffer::discard(std::size_t from)
{
    const std::size_t start = PageRound(from);
    if (start < mapped_)
        madvise(data_ + start, mapped_ - start, MADV_DONTNEED);
}
