#pragma once

#include "ByteBuffer.h"
#include "ZeroedArray.h"

#include <cstdint>
#include <string>

struct TPairLookup
{
    std::uint8_t Pair[2];
    std::uint8_t Status; // 0, or NoSlot when the slot number is above 252
};

// The bytes of one compression job and the job's byte-pair table.
class TDataBytes
{
public:
    static constexpr int PairTableSize = 506;
    static constexpr int PairSlotCount = 253;
    static constexpr std::uint8_t NoSlot = 255;
    static constexpr std::int32_t PairCountCap = 32768;
    static constexpr std::int32_t DefaultCapacity = 1024000;
    static constexpr std::uint8_t DefaultMaxMsec = 255;

    std::int32_t Capacity = 0;
    std::int32_t Extra = 0;
    bool TimeLimitOn = true;
    std::int32_t DataLen = 0;
    std::int32_t PairCount = 0;
    std::int32_t TableLen = 0;
    ByteBuffer Scratch;
    ByteBuffer Data;
    ByteBuffer Table;
    ByteBuffer Counts; // 32-bit counts, one per slot
    bool Abort = false;
    std::uint8_t MaxMsecPerPair = DefaultMaxMsec;

    TDataBytes();

    void Reset();
    void Grow(std::int32_t N);
    void Shrink();
    void AppendText(const std::u16string &Text);
    std::u16string GetText() const;
    void AddPair(std::uint8_t First, std::uint8_t Second);
    std::uint8_t FindPair(std::uint8_t First, std::uint8_t Second);
    TPairLookup GetPair(std::uint8_t Slot) const;
    void BuildTable(std::uint8_t Skip);
    void SortTable();
    void PrependTable();
    void ExtractTable();
    void Delete(std::int32_t Pos, std::int32_t Count);
    void AddKey(std::uint8_t A, std::uint8_t B);
    void SubKey(std::uint8_t A, std::uint8_t B);

    std::int32_t *CountsData() { return reinterpret_cast<std::int32_t *>(Counts.data()); }
    const std::int32_t *CountsData() const { return reinterpret_cast<const std::int32_t *>(Counts.data()); }

    // Makes every buffer hold at least Size bytes (growing by whole pairs of bytes, as Grow does).
    void EnsureRoom(std::int64_t Size);

    // Slot of every pair among slots 0 to 252 (the lowest that holds it), NoSlot for the others.
    const std::uint8_t *SlotIndex();

private:
    void GrowBy(std::int64_t bytes);
    void CountPair(std::uint8_t first, std::uint8_t second);
    void PrepareJobIndex();
    void TableChanged();
    void BuildFreshTable(int step);
    void SortPassGeneral(std::int32_t j);
    std::int32_t SortFirstPasses();
    void SortPassSorted(std::int32_t j);
    void SortOneStepPasses();

    // Pair to slot among this job's slots, tagged with the job's generation so that Reset clears it
    // at once; rebuilt from Table when something other than AddPair changed the table.
    ZeroedArray<std::uint32_t> jobIndex_{65536};
    std::uint32_t jobGeneration_ = 0;
    bool jobIndexValid_ = false;
    ZeroedArray<std::uint8_t> slotIndex_{65536};
    bool slotIndexValid_ = false;
    // Scratch of BuildTable: a count per pair, and the pairs in the order first sampled.
    ZeroedArray<std::uint16_t> pairCounts_{65536};
    ZeroedArray<std::uint16_t> firstSeen_{65536 + 1};
};
