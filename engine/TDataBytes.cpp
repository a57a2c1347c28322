#include "TDataBytes.h"

#include "CodePage1252.h"
#include "PairWord.h"
#include "Pump.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>

namespace {

// The counts buffer must hold a count for every one of the 65536 possible pairs.
constexpr std::int32_t SmallestCapacity = 65536 * 4;
constexpr int SortPassesPerPump = 256;

} // namespace

TDataBytes::TDataBytes()
{
    Extra = 0;
    Capacity = DefaultCapacity;
    for (;;) {
        try {
            Data = ByteBuffer(Capacity);
            Table = ByteBuffer(Capacity);
            Counts = ByteBuffer(Capacity);
            Scratch = ByteBuffer(Capacity);
            break;
        } catch (const std::bad_alloc &) {
            Data = ByteBuffer();
            Table = ByteBuffer();
            Counts = ByteBuffer();
            Scratch = ByteBuffer();
            if (Capacity / 2 < SmallestCapacity)
                throw;
            Capacity /= 2;
        }
    }
    Reset();
    Abort = false;
    TimeLimitOn = true;
}

void TDataBytes::Reset()
{
    Abort = false;
    DataLen = 0;
    TableLen = 0;
    PairCount = 0;
    MaxMsecPerPair = DefaultMaxMsec;
    Shrink();
    // A new generation empties the job's pair index without touching its 65536 entries.
    if (++jobGeneration_ > 0xFFFF) {
        jobIndex_.fill(0);
        jobGeneration_ = 1;
    }
    jobIndexValid_ = true;
}

void TDataBytes::GrowBy(std::int64_t bytes)
{
    const std::int64_t size = static_cast<std::int64_t>(Capacity) + Extra + bytes;
    if (size > INT32_MAX)
        throw std::bad_alloc();
    Data.resize(size);
    Table.resize(size);
    Counts.resize(size);
    Scratch.resize(size);
    Extra += static_cast<std::int32_t>(bytes);
}

void TDataBytes::Grow(std::int32_t N)
{
    if (N > 0)
        GrowBy(2 * static_cast<std::int64_t>(N));
}

void TDataBytes::EnsureRoom(std::int64_t Size)
{
    const std::int64_t room = static_cast<std::int64_t>(Capacity) + Extra;
    if (room < Size)
        GrowBy((Size - room + 1) / 2 * 2);
}

void TDataBytes::Shrink()
{
    if (Extra > 0) {
        Data.resize(Capacity);
        Table.resize(Capacity);
        Counts.resize(Capacity);
        Scratch.resize(Capacity);
        Extra = 0;
    }
}

void TDataBytes::AppendText(const std::u16string &Text)
{
    const std::int64_t length = static_cast<std::int64_t>(Text.size());
    if (Capacity + static_cast<std::int64_t>(Extra) < DataLen + length)
        GrowBy(2 * (length + DataLen - Capacity));
    std::uint8_t *to = Data.data() + DataLen;
    for (std::int64_t i = 0; i < length; ++i) {
        to[i] = static_cast<std::uint8_t>(Text[i]);
        if ((i & (EnginePump::StepBytes - 1)) == 0)
            EnginePump::Step();
    }
    DataLen += static_cast<std::int32_t>(length);
}

std::u16string TDataBytes::GetText() const
{
    std::u16string text(static_cast<std::size_t>(DataLen), u'\0');
    const std::uint8_t *from = Data.data();
    for (std::int32_t i = 0; i < DataLen; ++i) {
        text[i] = CodePage1252::ToUnicode(from[i]);
        if ((i & (EnginePump::StepBytes - 1)) == 0)
            EnginePump::Step();
    }
    return text;
}

void TDataBytes::PrepareJobIndex()
{
    if (jobIndexValid_)
        return;
    if (++jobGeneration_ > 0xFFFF) {
        jobIndex_.fill(0);
        jobGeneration_ = 1;
    }
    // From the top down, so that of two slots holding one pair the lower wins.
    const std::uint8_t *table = Table.data();
    for (std::int32_t slot = PairCount - 1; slot >= 0; --slot)
        jobIndex_[PairWord::Key(table[2 * slot], table[2 * slot + 1])] = (jobGeneration_ << 16) | slot;
    jobIndexValid_ = true;
}

void TDataBytes::TableChanged()
{
    jobIndexValid_ = false;
    slotIndexValid_ = false;
}

inline void TDataBytes::CountPair(std::uint8_t first, std::uint8_t second)
{
    const std::uint32_t key = PairWord::Key(first, second);
    const std::uint32_t entry = jobIndex_[key];
    std::int32_t *counts = CountsData();
    if ((entry >> 16) == jobGeneration_) {
        std::int32_t &count = counts[entry & 0xFFFF];
        if (count < PairCountCap)
            ++count;
        return;
    }
    const std::int32_t slot = PairCount;
    Table[TableLen] = first;
    Table[TableLen + 1] = second;
    counts[slot] = 1;
    jobIndex_[key] = (jobGeneration_ << 16) | static_cast<std::uint32_t>(slot);
    ++PairCount;
    TableLen += 2;
    if (slot < PairSlotCount)
        slotIndexValid_ = false;
}

void TDataBytes::AddPair(std::uint8_t First, std::uint8_t Second)
{
    PrepareJobIndex();
    EnsureRoom(TableLen + 2);
    CountPair(First, Second);
}

const std::uint8_t *TDataBytes::SlotIndex()
{
    if (!slotIndexValid_) {
        slotIndex_.fill(NoSlot);
        const std::uint8_t *table = Table.data();
        for (int slot = PairSlotCount - 1; slot >= 0; --slot)
            slotIndex_[PairWord::Key(table[2 * slot], table[2 * slot + 1])] = static_cast<std::uint8_t>(slot);
        slotIndexValid_ = true;
    }
    return slotIndex_.data();
}

std::uint8_t TDataBytes::FindPair(std::uint8_t First, std::uint8_t Second)
{
    return SlotIndex()[PairWord::Key(First, Second)];
}

TPairLookup TDataBytes::GetPair(std::uint8_t Slot) const
{
    if (Slot >= PairSlotCount)
        return {{0xFF, 0xFF}, NoSlot};
    return {{Table[2 * Slot], Table[2 * Slot + 1]}, 0};
}

void TDataBytes::BuildTable(std::uint8_t Skip)
{
    // An odd skip samples with the next even step; a step of 0 would never advance.
    int step = (Skip + (Skip & 1)) & 0xFF;
    if (step == 0)
        step = 256;
    if (PairCount == 0) {
        BuildFreshTable(step);
        return;
    }
    // The table holds pairs of this job already: count on through the job's index. The table never
    // needs to grow: it holds at least 2 bytes for each of the 65536 possible pairs.
    PrepareJobIndex();
    std::int64_t offset = 0;
    std::int32_t samples = 0;
    while (offset + step < DataLen && !Abort) {
        if ((samples++ & (EnginePump::StepBytes - 1)) == 0) {
            EnginePump::Step();
            if (Abort)
                break;
        }
        CountPair(Data[offset], Data[offset + 1]);
        offset += step;
    }
}

// A job's first table: count every sample in a table indexed by the pair, without branches, and
// give the pairs their slots in the order in which they were first sampled.
void TDataBytes::BuildFreshTable(int step)
{
    std::uint16_t *counts = pairCounts_.data();
    std::uint16_t *seen = firstSeen_.data();
    const std::uint8_t *data = Data.data();
    const std::int64_t end = static_cast<std::int64_t>(DataLen) - step;
    std::int32_t found = 0;
    std::int64_t offset = 0;
    while (offset < end && !Abort) {
        EnginePump::Step();
        if (Abort)
            break;
        const std::int64_t chunkEnd = std::min<std::int64_t>(end, offset + std::int64_t(EnginePump::StepBytes) * step);
        for (; offset < chunkEnd; offset += step) {
            const std::uint16_t pair = PairWord::Load(data + offset);
            const std::uint16_t count = counts[pair];
            counts[pair] = static_cast<std::uint16_t>(count + (count < PairCountCap));
            seen[found] = pair;
            found += count == 0;
        }
    }
    std::uint8_t *table = Table.data();
    std::int32_t *slotCounts = CountsData();
    for (std::int32_t slot = 0; slot < found; ++slot) {
        const std::uint16_t pair = seen[slot];
        PairWord::Store(table + 2 * slot, pair);
        slotCounts[slot] = counts[pair];
        counts[pair] = 0;
    }
    PairCount = found;
    TableLen = 2 * found;
    jobIndexValid_ = false;
    if (found > 0)
        slotIndexValid_ = false;
}

// One pass of the sort: slot k runs over 0 to 252 and exchanges with slot j whenever its count is
// not above slot j's. Slot j's pair is held in registers meanwhile.
void TDataBytes::SortPassGeneral(std::int32_t j)
{
    std::int32_t *counts = CountsData();
    std::uint8_t *table = Table.data();
    std::int32_t heldCount = counts[j];
    std::uint16_t heldPair = PairWord::Load(table + 2 * j);
    auto step = [&](int k) {
        const std::int32_t count = counts[k];
        if (count <= heldCount) {
            const std::uint16_t pair = PairWord::Load(table + 2 * k);
            counts[k] = heldCount;
            PairWord::Store(table + 2 * k, heldPair);
            heldCount = count;
            heldPair = pair;
        }
    };
    const int before = std::min(j, PairSlotCount);
    for (int k = 0; k < before; ++k)
        step(k);
    for (int k = j + 1; k < PairSlotCount; ++k)
        step(k);
    counts[j] = heldCount;
    PairWord::Store(table + 2 * j, heldPair);
}

// Passes 1 to 252 never need the whole walk. After pass j - 1, slots 0 to j - 1 are in falling
// order and slot j - 1 holds the lowest count m of all 253 slots. Pass j then inserts slot j's pair
// into that order, the pair that held slot j - 1 moves on through the slots beyond j whose count is
// m (each exchange passes the held pair one such slot further), and the last of those pairs lands in
// slot j with count m. The pairs of those slots beyond j form a queue: each pass pushes one pair in
// at the front and takes one out at the back. Returns the next pass to run.
std::int32_t TDataBytes::SortFirstPasses()
{
    std::int32_t *counts = CountsData();
    std::uint8_t *table = Table.data();
    SortPassGeneral(0);
    const std::int32_t lowest = counts[0];
    std::array<std::uint8_t, PairSlotCount> queueSlots;
    std::array<std::uint16_t, 256> queue; // a ring: queue[(head + i) & 255] is the pair of queueSlots[first + i]
    int first = 0;
    int queued = 0;
    for (int k = 1; k < PairSlotCount; ++k)
        if (counts[k] == lowest) {
            queueSlots[queued] = static_cast<std::uint8_t>(k);
            queue[queued] = PairWord::Load(table + 2 * k);
            ++queued;
        }
    unsigned head = 0;
    const std::int32_t passes = std::min(PairCount, std::int32_t(PairSlotCount));
    for (std::int32_t j = 1; j < passes; ++j) {
        std::int32_t held = counts[j];
        std::uint16_t heldPair = PairWord::Load(table + 2 * j);
        if (first < queued && queueSlots[first] == j) {
            heldPair = queue[head++ & 255];
            ++first;
        }
        const int k = static_cast<int>(
            std::partition_point(counts, counts + j, [held](std::int32_t c) { return c > held; }) - counts);
        std::uint16_t moving = PairWord::Load(table + 2 * (j - 1));
        std::memmove(counts + k + 1, counts + k, (j - 1 - k) * sizeof(std::int32_t));
        std::memmove(table + 2 * (k + 1), table + 2 * k, (j - 1 - k) * 2);
        counts[k] = held;
        PairWord::Store(table + 2 * k, heldPair);
        if (first < queued) {
            queue[--head & 255] = moving;
            moving = queue[(head + (queued - first)) & 255];
        }
        counts[j] = lowest;
        PairWord::Store(table + 2 * j, moving);
    }
    for (int i = first; i < queued; ++i)
        PairWord::Store(table + 2 * queueSlots[i], queue[(head + (i - first)) & 255]);
    return passes;
}

// The pass for a slot beyond 252, with slots 0 to 252 in falling order: every slot from the first
// whose count is not above the held one exchanges, which inserts the held pair there and moves
// slot 252's pair out to slot j.
void TDataBytes::SortPassSorted(std::int32_t j)
{
    std::int32_t *counts = CountsData();
    std::uint8_t *table = Table.data();
    const std::int32_t held = counts[j];
    if (held < counts[PairSlotCount - 1])
        return;
    const int k = static_cast<int>(
        std::partition_point(counts, counts + PairSlotCount, [held](std::int32_t c) { return c > held; }) - counts);
    const std::int32_t outCount = counts[PairSlotCount - 1];
    const std::uint16_t outPair = PairWord::Load(table + 2 * (PairSlotCount - 1));
    const std::uint16_t heldPair = PairWord::Load(table + 2 * j);
    const int moved = PairSlotCount - 1 - k;
    std::memmove(counts + k + 1, counts + k, moved * sizeof(std::int32_t));
    std::memmove(table + 2 * (k + 1), table + 2 * k, moved * 2);
    counts[k] = held;
    PairWord::Store(table + 2 * k, heldPair);
    counts[j] = outCount;
    PairWord::Store(table + 2 * j, outPair);
}

// With a time budget of 0 every pass ends after its first step.
void TDataBytes::SortOneStepPasses()
{
    std::int32_t *counts = CountsData();
    std::uint8_t *table = Table.data();
    for (std::int32_t j = 0; j < PairCount && !Abort; ++j) {
        if (j % SortPassesPerPump == 0)
            EnginePump::Step();
        if (!Abort && counts[0] <= counts[j]) {
            std::swap(counts[0], counts[j]);
            const std::uint16_t pair = PairWord::Load(table + 2 * j);
            PairWord::Store(table + 2 * j, PairWord::Load(table));
            PairWord::Store(table, pair);
        }
    }
}

void TDataBytes::SortTable()
{
    // A pass takes far less than a millisecond, so a time budget shows only when it is 0.
    if (TimeLimitOn && MaxMsecPerPair == 0) {
        SortOneStepPasses();
    } else if (PairCount > 0 && !Abort) {
        EnginePump::Step();
        std::int32_t j = Abort ? PairCount : SortFirstPasses();
        for (; j < PairCount && !Abort; ++j) {
            if (j % SortPassesPerPump == 0)
                EnginePump::Step();
            if (!Abort)
                SortPassSorted(j);
        }
    }
    TableChanged();
}

void TDataBytes::PrependTable()
{
    EnsureRoom(static_cast<std::int64_t>(DataLen) + PairTableSize);
    std::memmove(Data.data() + PairTableSize, Data.data(), DataLen);
    std::memcpy(Data.data(), Table.data(), PairTableSize);
    DataLen += PairTableSize;
}

void TDataBytes::ExtractTable()
{
    if (DataLen < PairTableSize)
        return;
    std::memcpy(Table.data(), Data.data(), PairTableSize);
    TableChanged();
    Delete(0, PairTableSize);
}

void TDataBytes::Delete(std::int32_t Pos, std::int32_t Count)
{
    if (Pos < 0 || Count <= 0 || Pos >= DataLen)
        return;
    Count = std::min(Count, DataLen - Pos);
    // Forward in slices, a pump between them: each slice's source lies past what the earlier ones wrote.
    constexpr std::int32_t Slice = 64 * EnginePump::StepBytes;
    for (std::int64_t at = Pos, end = DataLen - Count; at < end; at += Slice) {
        EnginePump::Step();
        std::memmove(Data.data() + at, Data.data() + at + Count, std::size_t(std::min<std::int64_t>(Slice, end - at)));
    }
    DataLen -= Count;
}

void TDataBytes::AddKey(std::uint8_t A, std::uint8_t B)
{
    for (int slot = 0; slot < PairSlotCount; ++slot) {
        Table[2 * slot] = static_cast<std::uint8_t>(Table[2 * slot] + A);
        Table[2 * slot + 1] = static_cast<std::uint8_t>(Table[2 * slot + 1] + B);
    }
    TableChanged();
}

void TDataBytes::SubKey(std::uint8_t A, std::uint8_t B)
{
    for (int slot = 0; slot < PairSlotCount; ++slot) {
        Table[2 * slot] = static_cast<std::uint8_t>(Table[2 * slot] - A);
        Table[2 * slot + 1] = static_cast<std::uint8_t>(Table[2 * slot + 1] - B);
    }
    TableChanged();
}
