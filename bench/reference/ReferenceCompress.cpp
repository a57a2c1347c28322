/*
 * Holds the reference pair-compression job, one byte and one slot at a time. Bytes enter Data
 * through SetData or AppendText. BuildTable and SortTable fill Table and Counts. Encode replaces
 * Data with slot codes, and PrependTable stores the table in front of the encoded bytes.
 * ExtractTable and Decode undo these steps in reverse order. Every loop step calls Pump, and Grow
 * widens all buffers whenever a pass would write past Capacity + Extra.
 */
#include "ReferenceCompress.h"

#include "Pump.h"
#include "TCompress.h"

#include <chrono>

namespace {

void Pump()
{
    EnginePump::Step();
}

} // namespace

std::int64_t ReferenceCompress::SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ReferenceCompress::ReferenceCompress()
{
    // Buffers start empty and Reset only resizes when Extra is above zero, so without this call
    // they would stay empty.
    Resize();
    Reset();
}

void ReferenceCompress::Resize()
{
    const std::size_t size = static_cast<std::size_t>(Capacity + Extra);
    Data.resize(size);
    Table.resize(size);
    Counts.resize(size / 4);
    Scratch.resize(size);
}

void ReferenceCompress::Reset()
{
    Abort = false;
    DataLen = 0;
    TableLen = 0;
    PairCount = 0;
    MaxMsecPerPair = 255;
    // Drops any growth from an earlier job back to Capacity.
    Shrink();
    Encoded = false;
}

void ReferenceCompress::Grow(std::int32_t N)
{
    // Grows by twice the request. For example, Grow(10) adds 20 bytes to Data, Table and Scratch,
    // and 5 entries to Counts.
    Extra += 2 * N;
    Resize();
}

void ReferenceCompress::Shrink()
{
    if (Extra > 0) {
        Extra = 0;
        Resize();
    }
}

void ReferenceCompress::SetData(const std::uint8_t *bytes, std::size_t size)
{
    if (static_cast<std::size_t>(Capacity + Extra) < size)
        Grow(static_cast<std::int32_t>(size));
    for (std::size_t i = 0; i < size; ++i)
        Data[i] = bytes[i];
    DataLen = static_cast<std::int32_t>(size);
}

void ReferenceCompress::AppendText(const std::u16string &Text)
{
    const std::int32_t length = static_cast<std::int32_t>(Text.size());
    if (Capacity + Extra < DataLen + length)
        Grow(length + DataLen - Capacity);
    for (std::int32_t i = 0; i < length; ++i) {
        Pump();
        // Keeps only the low byte of each UTF-16 unit.
        Data[DataLen + i] = static_cast<std::uint8_t>(Text[i]);
    }
    DataLen += length;
}

void ReferenceCompress::AddPair(std::uint8_t First, std::uint8_t Second)
{
    for (std::int32_t slot = 0; slot < PairCount; ++slot) {
        Pump();
        if (Table[2 * slot] == First && Table[2 * slot + 1] == Second) {
            Pump();
            // A repeated pair adds one to its count, which stops at PairCountCap. A new pair goes
            // at the end with a count of 1.
            if (Counts[slot] < TDataBytes::PairCountCap)
                Counts[slot] += 1;
            return;
        }
    }
    Pump();
    Table[TableLen] = First;
    Table[TableLen + 1] = Second;
    Counts[PairCount] = 1;
    PairCount += 1;
    TableLen += 2;
}

std::uint8_t ReferenceCompress::FindPair(std::uint8_t First, std::uint8_t Second)
{
    // Scans every slot, not just the PairCount filled ones, and returns the first match. There is
    // one Pump for each slot passed.
    for (int slot = 0; slot < TDataBytes::PairSlotCount; ++slot) {
        if (Table[2 * slot] == First && Table[2 * slot + 1] == Second)
            return static_cast<std::uint8_t>(slot);
        Pump();
    }
    return TDataBytes::NoSlot;
}

TPairLookup ReferenceCompress::GetPair(std::uint8_t Slot)
{
    // Slots 0 to 252 are table entries, which is 253 pairs or 506 bytes. Any higher code reports
    // NoSlot.
    if (Slot > 252)
        return {{0xFF, 0xFF}, TDataBytes::NoSlot};
    for (int passed = 0; passed < Slot; ++passed)
        Pump();
    return {{Table[2 * Slot], Table[2 * Slot + 1]}, 0};
}

void ReferenceCompress::BuildTable(std::uint8_t Skip)
{
    // An odd Skip rounds up to an even step, and 0 means 256. For example, Skip 3 samples pairs at
    // offsets 0, 4, 8, and so on, while offset + 4 < DataLen.
    std::uint8_t byteStep = (Skip % 2 == 0) ? Skip : static_cast<std::uint8_t>(Skip + 1);
    const std::int32_t step = byteStep == 0 ? 256 : byteStep;
    std::int32_t offset = 0;
    while (offset + step < DataLen && !Abort) {
        Pump();
        if (TableLen + 20 >= Capacity + Extra)
            Grow(8);
        const std::uint8_t first = Data[offset];
        const std::uint8_t second = Data[offset + 1];
        Pump();
        AddPair(first, second);
        Pump();
        offset += step;
    }
}

void ReferenceCompress::SortTable()
{
    for (std::int32_t j = 0; j < PairCount && !Abort; ++j) {
        Pump();
        const std::int64_t start = Clock();
        for (int k = 0; k <= 252 && !Abort; ++k) {
            Pump();
            // Each j is compared against all 253 slots and swaps on a count less than or equal to
            // its own. When the time limit is on, each j's pass stops after MaxMsecPerPair
            // milliseconds of Clock.
            if (Counts[k] <= Counts[j]) {
                std::swap(Table[2 * k], Table[2 * j]);
                std::swap(Table[2 * k + 1], Table[2 * j + 1]);
                std::swap(Counts[k], Counts[j]);
            }
            if (TimeLimitOn && Clock() - start >= MaxMsecPerPair)
                break;
        }
    }
}

void ReferenceCompress::PrependTable()
{
    if (Capacity + Extra < DataLen + 506)
        Grow(506);
    // The data is copied aside first because the table's 506 bytes overwrite the front of Data.
    for (std::int32_t i = 0; i < DataLen; ++i) {
        Scratch[i] = Data[i];
        Pump();
    }
    for (int i = 0; i < 506; ++i) {
        Data[i] = Table[i];
        Pump();
    }
    for (std::int32_t i = 0; i < DataLen; ++i) {
        Data[506 + i] = Scratch[i];
        Pump();
    }
    DataLen += 506;
}

void ReferenceCompress::ExtractTable()
{
    // Input too short to hold a table is left alone.
    if (DataLen < 506)
        return;
    for (int i = 0; i < 506; ++i) {
        Table[i] = Data[i];
        Pump();
    }
    Delete(0, 506);
}

void ReferenceCompress::Delete(std::int32_t Pos, std::int32_t Count)
{
    for (std::int32_t i = Pos + Count; i < DataLen; ++i) {
        Data[i - Count] = Data[i];
        Pump();
    }
    DataLen -= Count;
}

void ReferenceCompress::Encode()
{
    std::int32_t n = 0;
    for (std::int32_t offset = 0; offset < DataLen; offset += 2) {
        Pump();
        const std::uint8_t first = Data[offset];
        // An odd length pairs its last byte with 0. For example, 5 bytes encode as (0,1), (2,3),
        // (4,0).
        const std::uint8_t second = offset + 1 < DataLen ? Data[offset + 1] : 0; // the filler
        // An escape writes 3 bytes, so at least 3 must fit.
        if (n + 3 >= Capacity + Extra)
            Grow(DataLen);
        const std::uint8_t slot = FindPair(first, second);
        if (slot != TDataBytes::NoSlot) {
            Scratch[n++] = slot;
        } else {
            Scratch[n++] = TCompress::EscapeCode;
            Scratch[n++] = first;
            Scratch[n++] = second;
        }
    }
    for (std::int32_t i = 0; i < n; ++i) {
        Data[i] = Scratch[i];
        Pump();
    }
    // Computed before DataLen takes the encoded length, so it compares the new size with the old.
    Percent = TCompress::SavingPercent(n, DataLen);
    Encoded = true;
    DataLen = n;
}

void ReferenceCompress::Decode()
{
    std::int32_t o = 0;
    std::int32_t offset = 0;
    while (offset < DataLen) {
        Pump();
        if (o + 2 >= Capacity + Extra)
            Grow(DataLen);
        const TPairLookup lookup = GetPair(Data[offset]);
        if (lookup.Status == 0) {
            Scratch[o++] = lookup.Pair[0];
            Scratch[o++] = lookup.Pair[1];
            offset += 1;
        } else {
            // An escape with fewer than two bytes after it ends decoding.
            if (offset + 2 >= DataLen)
                break;
            Scratch[o++] = Data[offset + 1];
            Scratch[o++] = Data[offset + 2];
            offset += 3;
        }
    }
    for (std::int32_t i = 0; i < o; ++i) {
        Data[i] = Scratch[i];
        Pump();
    }
    // Output is always whole pairs, so an odd-length input comes back one filler byte longer.
    Encoded = false;
    DataLen = o;
}
