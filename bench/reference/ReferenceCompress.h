#pragma once

#include "TDataBytes.h"

#include <cstdint>
#include <string>
#include <vector>

// A compression job written exactly as its loops are designed, slot by slot and byte by byte:
// the yardstick that the engine's results must equal and its speed is measured against.
class ReferenceCompress
{
public:
    std::int32_t Capacity = TDataBytes::DefaultCapacity;
    std::int32_t Extra = 0;
    bool TimeLimitOn = true;
    std::int32_t DataLen = 0;
    std::int32_t PairCount = 0;
    std::int32_t TableLen = 0;
    std::vector<std::uint8_t> Scratch, Data, Table;
    std::vector<std::int32_t> Counts;
    bool Abort = false;
    std::uint8_t MaxMsecPerPair = TDataBytes::DefaultMaxMsec;
    std::int32_t Percent = 0;
    bool Encoded = false;
    // The sort's clock in milliseconds; a test sets one of its own, as the machine's pauses would
    // otherwise decide where a timed pass ends.
    std::int64_t (*Clock)() = SteadyMilliseconds;

    static std::int64_t SteadyMilliseconds();

    ReferenceCompress();

    void Reset();
    void Grow(std::int32_t N);
    void Shrink();
    void SetData(const std::uint8_t *bytes, std::size_t size); // as a window copies bytes in
    void AppendText(const std::u16string &Text);
    void AddPair(std::uint8_t First, std::uint8_t Second);
    std::uint8_t FindPair(std::uint8_t First, std::uint8_t Second);
    TPairLookup GetPair(std::uint8_t Slot);
    void BuildTable(std::uint8_t Skip);
    void SortTable();
    void PrependTable();
    void ExtractTable();
    void Delete(std::int32_t Pos, std::int32_t Count);
    void Encode();
    void Decode();

    std::vector<std::uint8_t> DataBytes() const { return {Data.begin(), Data.begin() + DataLen}; }

private:
    void Resize();
};
