#pragma once

#include "ByteBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

// An archive held in memory: a directory of entries and their bytes back to back; written and read
// as an archive file (.X).
class XFileFrame
{
public:
    static constexpr std::uint8_t ekPacked = 1;
    static constexpr std::uint8_t ekStoredSmall = 2;
    static constexpr std::uint8_t ekStoredLarge = 3;
    static constexpr int CountBase = 255;
    static constexpr int SizeFieldWidth = 11;
    static constexpr int DirEntryHeadLen = 14;
    static constexpr std::int32_t DefaultDirCapacity = 128000;
    static constexpr std::int32_t DefaultCapacity = 1024000;
    // The largest value that two base-255 bytes hold.
    static constexpr std::int32_t MaxCount = 255 * 255 + 254;
    static constexpr char OddLengthMark = 'o';

    ByteBuffer Scratch;
    ByteBuffer Dir;
    ByteBuffer Content;
    std::int32_t DirCapacity = 0;
    std::int32_t Growth = 0;
    std::int32_t ContentCapacity = 0;
    std::int32_t ContentLen = 0;
    std::int32_t EntryCount = 0;
    std::int32_t DirLen = 0;
    std::vector<std::string> Names; // 8-bit names in the code page

    XFileFrame();

    void Clear();
    void Grow(std::int32_t N);
    void Shrink();
    void PutByte(std::uint8_t B, std::int32_t Pos);
    // Count bytes at Pos, as Count calls of PutByte would put them, in one copy.
    void PutBytes(const std::uint8_t *From, std::int32_t Count, std::int32_t Pos);
    // OddLength marks a packed entry whose file had an odd length: its decoded stream is one byte
    // longer than the file. The mark is the size field's last byte, "o" in place of a space, which
    // readers of the format never read.
    void AddEntry(std::int32_t Size, const std::string &Name, std::uint8_t Kind, bool OddLength = false);
    // Whether one more entry with a name of that many bytes fits in the directory.
    bool HasRoomFor(std::size_t NameLength) const;
    std::int32_t IndexOfName(const std::string &Name) const;
    void DeleteEntry(std::int32_t Index);
    void RemoveContent(std::int32_t Pos, std::int32_t Count);
    void RemoveRecord(std::int32_t Pos, std::int32_t Count);
    std::int32_t EntrySize(std::int32_t Index) const;
    std::uint8_t EntryKind(std::int32_t Index) const;
    std::string EntryName(std::int32_t Index) const;
    std::int32_t EntryOffset(std::int32_t Index) const;
    bool EntryOddLength(std::int32_t Index) const;
    // File names are paths as the file system spells them.
    void SaveToFile(const std::string &FileName);
    void LoadFromFile(const std::string &FileName);

private:
    struct Record
    {
        std::int32_t start = 0;
        std::int32_t size = 0;
        std::uint8_t kind = 0;
        std::int32_t nameLen = 0;
        std::int64_t offset = 0;
        std::int32_t number = 0;
    };

    Record WalkTo(std::int32_t index, bool readSizes) const;
    void ResizeAll(std::int64_t content, std::int64_t dir);
    void ReadDirectory(const std::string &fileName, std::int64_t contentLen);
};
