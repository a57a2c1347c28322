#pragma once

#include "TDataBytes.h"

#include <cstdint>
#include <string>

// One compression job after another over the TDataBytes that it owns.
class TCompress
{
public:
    static constexpr std::uint8_t EscapeCode = 0xFE;
    static constexpr std::uint8_t TrailerMark = 0xFF;

    bool Abort = false;
    std::string OrigName = " ";
    TDataBytes Bytes;
    std::int32_t Percent = 0;
    bool Encoded = false;

    TCompress();

    void Reset();
    // File names are paths as the file system spells them.
    std::int32_t LoadFile(const std::string &FileName);
    void SaveFile(const std::string &FileName);
    void Encode();
    void Decode();
    std::int32_t DecodedSize() const;

    // The saving in per cent of n code bytes (plus the table in front) over L input bytes.
    static std::int32_t SavingPercent(std::int64_t n, std::int64_t L);
};
