#include "TCompress.h"

#include "FileIO.h"
#include "PairWord.h"
#include "Pump.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline void StoreWord(std::uint8_t *at, std::uint32_t word)
{
    std::memcpy(at, &word, 4);
}

} // namespace

// OrigName is " ", Abort and Encoded are False from their initialisers.
TCompress::TCompress()
{
    Bytes.Reset();
}

void TCompress::Reset()
{
    Bytes.Reset();
    Bytes.Abort = false;
    Abort = false;
    Encoded = false;
}

std::int32_t TCompress::LoadFile(const std::string &FileName)
{
    InputFile file(FileName);
    const std::int64_t size = file.size();
    const std::int64_t wanted = size + Bytes.DataLen;
    if (Bytes.Capacity + static_cast<std::int64_t>(Bytes.Extra) < wanted) {
        if (2 * wanted > INT32_MAX)
            throw std::bad_alloc();
        Bytes.Grow(static_cast<std::int32_t>(2 * wanted));
    }
    file.read(Bytes.Data.data(), static_cast<std::size_t>(size));
    Bytes.DataLen = static_cast<std::int32_t>(size);
    return Bytes.DataLen;
}

void TCompress::SaveFile(const std::string &FileName)
{
    if (Abort)
        return;
    OutputFile file(FileName);
    file.write(Bytes.Data.data(), static_cast<std::size_t>(Bytes.DataLen));
    if (Encoded) {
        // The trailer's own mark stays the last 0xFF of the file.
        std::vector<std::uint8_t> trailer{TrailerMark, 0x00};
        for (char ch : OrigName)
            trailer.push_back(static_cast<std::uint8_t>(ch) == 0xFF ? 0x20 : static_cast<std::uint8_t>(ch));
        file.write(trailer.data(), trailer.size());
    }
    file.close();
}

std::int32_t TCompress::SavingPercent(std::int64_t n, std::int64_t L)
{
    if (n < 1 || L < 1)
        return 0;
    // 100 - (n + 506) / L * 100, rounded half to even, in exact arithmetic.
    const std::int64_t scaled = 100 * (n + TDataBytes::PairTableSize);
    std::int64_t quotient = scaled / L;
    const std::int64_t twiceRest = 2 * (scaled % L);
    if (twiceRest > L || (twiceRest == L && (quotient & 1)))
        ++quotient;
    return static_cast<std::int32_t>(100 - quotient);
}

void TCompress::Encode()
{
    const std::int32_t length = Bytes.DataLen;
    const std::int64_t pairs = (static_cast<std::int64_t>(length) + 1) / 2;
    // Up to 3 bytes a pair; every pair stores 4 bytes, of which 1 or 3 are kept.
    Bytes.EnsureRoom(3 * pairs + 4);
    const std::uint8_t *slots = Bytes.SlotIndex();
    const std::uint8_t *in = Bytes.Data.data();
    std::uint8_t *out = Bytes.Scratch.data();
    std::int64_t n = 0;
    auto put = [&](std::uint16_t pair) {
        const std::uint8_t code = slots[pair];
        const bool escape = code == TDataBytes::NoSlot;
        const std::uint32_t word = (escape ? EscapeCode : code) | (static_cast<std::uint32_t>(pair) << 8);
        StoreWord(out + n, word);
        n += escape ? 3 : 1;
    };
    const std::int32_t whole = length & ~1;
    for (std::int32_t chunk = 0; chunk < whole; chunk += EnginePump::StepBytes) {
        EnginePump::Step();
        const std::int32_t end = std::min<std::int64_t>(whole, std::int64_t(chunk) + EnginePump::StepBytes);
        for (std::int32_t i = chunk; i < end; i += 2)
            put(PairWord::Load(in + i));
    }
    // An odd last byte pairs with a filler of 0.
    if (length & 1)
        put(in[length - 1]);
    Bytes.Data.swap(Bytes.Scratch);
    // The input, now in Scratch, is not needed again: what a large job touched goes back.
    Bytes.Scratch.discard(static_cast<std::size_t>(Bytes.Capacity));
    Percent = SavingPercent(n, length);
    Encoded = true;
    Bytes.DataLen = static_cast<std::int32_t>(n);
}

namespace {

// Bit k is set where byte k of the 16 at `at` is an escape code (253 to 255).
inline unsigned EscapeMask(const std::uint8_t *at)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    const __m128i escapes = _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(char(253))), bytes);
    return static_cast<unsigned>(_mm_movemask_epi8(escapes));
#else
    unsigned mask = 0;
    for (int k = 0; k < 16; ++k)
        mask |= unsigned(at[k] >= TDataBytes::PairSlotCount) << k;
    return mask;
#endif
}

} // namespace

void TCompress::Decode()
{
    const std::int32_t length = Bytes.DataLen;
    // Two bytes a code, and room for the 32 bytes that one step may store ahead.
    Bytes.EnsureRoom(2 * static_cast<std::int64_t>(length) + 32);
    std::uint16_t pairs[256] = {};
    std::memcpy(pairs, Bytes.Table.data(), TDataBytes::PairTableSize);
    const std::uint8_t *in = Bytes.Data.data();
    std::uint8_t *out = Bytes.Scratch.data();
    std::int64_t o = 0;
    std::int64_t i = 0;
    std::int64_t nextPump = 0;
    // 16 codes at a time while an escape there still has its two bytes inside the data: first the
    // run of slot codes before the first escape, then that escape.
    while (length - i >= 18) {
        if (i >= nextPump) {
            EnginePump::Step();
            nextPump = i + EnginePump::StepBytes;
        }
        const unsigned mask = EscapeMask(in + i);
        if ((mask & 0x1249) == 0x1249) { // five escapes in a row
            for (int e = 0; e < 5; ++e)
                std::memcpy(out + o + 2 * e, in + i + 3 * e + 1, 2);
            o += 10;
            i += 15;
            continue;
        }
        const int run = mask ? std::countr_zero(mask) : 16;
        for (int k = 0; k < run; k += 4)
            for (int u = 0; u < 4; ++u)
                std::memcpy(out + o + 2 * (k + u), &pairs[in[i + k + u]], 2);
        o += 2 * run;
        i += run;
        if (run < 16) {
            std::memcpy(out + o, in + i + 1, 2);
            o += 2;
            i += 3;
        }
    }
    while (i < length) {
        const std::uint8_t code = in[i];
        if (code < TDataBytes::PairSlotCount) {
            std::memcpy(out + o, &pairs[code], 2);
            i += 1;
        } else {
            // An escape needs its two bytes; one that the data cuts short is dropped.
            if (length - i < 3)
                break;
            std::memcpy(out + o, in + i + 1, 2);
            i += 3;
        }
        o += 2;
    }
    Bytes.Data.swap(Bytes.Scratch);
    Bytes.Scratch.discard(static_cast<std::size_t>(Bytes.Capacity));
    Encoded = false;
    Bytes.DataLen = static_cast<std::int32_t>(o);
}

std::int32_t TCompress::DecodedSize() const
{
    std::int64_t offset = 0;
    std::int64_t result = 0;
    const std::uint8_t *in = Bytes.Data.data();
    while (offset < Bytes.DataLen) {
        offset += in[offset] == EscapeCode ? 3 : 1;
        result += 2;
    }
    return static_cast<std::int32_t>(result);
}
