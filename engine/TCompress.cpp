#include "TCompress.h"

#include "FileIO.h"
#include "Pump.h"

#include <cstring>
#include <new>
#include <vector>

TCompress::TCompress()
{
    OrigName = " ";
    Abort = false;
    Bytes.Reset();
    Encoded = false;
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
    // Up to 3 bytes a pair; every pair writes 3 bytes, of which 1 or 3 are kept.
    Bytes.EnsureRoom(3 * pairs + 3);
    const std::uint8_t *slots = Bytes.SlotIndex();
    const std::uint8_t *in = Bytes.Data.data();
    std::uint8_t *out = Bytes.Scratch.data();
    std::int64_t n = 0;
    auto put = [&](std::uint8_t first, std::uint8_t second) {
        const std::uint8_t code = slots[first | (second << 8)];
        const bool escape = code == TDataBytes::NoSlot;
        out[n] = escape ? EscapeCode : code;
        out[n + 1] = first;
        out[n + 2] = second;
        n += escape ? 3 : 1;
    };
    const std::int32_t whole = length & ~1;
    for (std::int32_t chunk = 0; chunk < whole; chunk += EnginePump::StepBytes) {
        EnginePump::Step();
        const std::int32_t end =
            std::min<std::int64_t>(whole, static_cast<std::int64_t>(chunk) + EnginePump::StepBytes);
        for (std::int32_t i = chunk; i < end; i += 2)
            put(in[i], in[i + 1]);
    }
    // An odd last byte pairs with a filler of 0.
    if (length & 1)
        put(in[length - 1], 0);
    Bytes.Data.swap(Bytes.Scratch);
    Percent = SavingPercent(n, length);
    Encoded = true;
    Bytes.DataLen = static_cast<std::int32_t>(n);
}

void TCompress::Decode()
{
    const std::int32_t length = Bytes.DataLen;
    Bytes.EnsureRoom(2 * static_cast<std::int64_t>(length) + 2);
    std::uint16_t pairs[TDataBytes::PairSlotCount];
    std::memcpy(pairs, Bytes.Table.data(), TDataBytes::PairTableSize);
    const std::uint8_t *in = Bytes.Data.data();
    std::uint8_t *out = Bytes.Scratch.data();
    std::int64_t o = 0;
    std::int32_t i = 0;
    std::int32_t nextPump = 0;
    while (i < length) {
        if (i >= nextPump) {
            EnginePump::Step();
            nextPump = i + EnginePump::StepBytes;
        }
        const std::uint8_t code = in[i];
        if (code < TDataBytes::PairSlotCount) {
            std::memcpy(out + o, &pairs[code], 2);
            i += 1;
        } else {
            // An escape needs its two bytes; one that the data cuts short is dropped.
            if (length - i < 3)
                break;
            out[o] = in[i + 1];
            out[o + 1] = in[i + 2];
            i += 3;
        }
        o += 2;
    }
    Bytes.Data.swap(Bytes.Scratch);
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
