// Any bytes as a stored stream: decoding reads nothing outside them. Any bytes as plain data:
// compressing and decompressing gives them back.
#include "TCompress.h"

#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>

namespace {

void CopyIn(TDataBytes &bytes, const std::uint8_t *data, std::size_t size)
{
    // Room for the decoded output up front, so that no buffer moves while its tail is poisoned.
    bytes.EnsureRoom(2 * static_cast<std::int64_t>(size) + 64);
    std::memcpy(bytes.Data.data(), data, size);
    bytes.DataLen = static_cast<std::int32_t>(size);
}

void DecodeOnly(TCompress &job, const std::uint8_t *data, std::size_t size)
{
    job.Reset();
    CopyIn(job.Bytes, data, size);
    std::uint8_t *tail = job.Bytes.Data.data() + size;
    const std::size_t tailSize = job.Bytes.Data.size() - size;
    ASAN_POISON_MEMORY_REGION(tail, tailSize);
    job.Bytes.ExtractTable();
    job.Decode();
    ASAN_UNPOISON_MEMORY_REGION(tail, tailSize);
    if (job.Bytes.DataLen > 2 * static_cast<std::int64_t>(size))
        std::abort();
}

void RoundTrip(TCompress &job, const std::uint8_t *data, std::size_t size)
{
    const std::uint8_t skip = size ? data[0] : 2;
    const std::uint8_t k1 = size > 1 ? data[1] : 0;
    const std::uint8_t k2 = size > 2 ? data[2] : 0;
    job.Reset();
    CopyIn(job.Bytes, data, size);
    job.Bytes.BuildTable(skip);
    job.Bytes.SortTable();
    job.Encode();
    job.Bytes.AddKey(k1, k2);
    job.Bytes.PrependTable();
    job.Bytes.ExtractTable();
    job.Bytes.SubKey(k1, k2);
    job.Decode();
    const std::size_t expected = (size + 1) / 2 * 2;
    if (static_cast<std::size_t>(job.Bytes.DataLen) != expected || std::memcmp(job.Bytes.Data.data(), data, size) != 0)
        std::abort();
    if (size % 2 && job.Bytes.Data[size] != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4 * 1024 * 1024)
        return 0;
    static TCompress job; // one object for every input, as a window keeps its own
    DecodeOnly(job, data, size);
    RoundTrip(job, data, size);
    return 0;
}
