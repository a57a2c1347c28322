/*
 * Keeps an archive in memory as a directory of records plus a content buffer holding the entries'
 * bytes back to back. Each entry's offset is the sum of the sizes of the records before it, so
 * directory order is content order. The directory opens with a 2-byte entry count; each record
 * then holds a space-padded decimal size field (whose last byte may carry the odd-length mark), a
 * kind byte, a 2-byte name length and the name. Every entry query walks the records again from the
 * start. SaveToFile writes a 2-byte directory length, the directory and the content, and
 * LoadFromFile reads that layout back, with ReadDirectory checking it before ContentLen is set.
 */
#include "XFileFrame.h"

#include "CodePage1252.h"
#include "Exceptions.h"
#include "FileIO.h"
#include "Pump.h"

#include <climits>
#include <cstring>
#include <new>
#include <optional>

namespace {

// Stores n as two digits in base CountBase, high digit first; ReadCount reverses this as at[0] *
// CountBase + at[1].
void WriteCount(std::uint8_t *at, std::int32_t n)
{
    at[0] = static_cast<std::uint8_t>(n / XFileFrame::CountBase);
    at[1] = static_cast<std::uint8_t>(n % XFileFrame::CountBase);
}

std::int32_t ReadCount(const std::uint8_t *at)
{
    return at[0] * XFileFrame::CountBase + at[1];
}

// The digits of the first 10 bytes of a size field, spaces skipped.
std::string SizeText(const std::uint8_t *field)
{
    std::string text;
    // The last byte of the field is left out because it holds the odd-length mark, not a digit.
    // Spaces anywhere are dropped, so a field reading "1 2" yields "12".
    for (int i = 0; i < XFileFrame::SizeFieldWidth - 1; ++i)
        if (field[i] != ' ')
            text.push_back(static_cast<char>(field[i]));
    return text;
}

// Gives nothing for empty text, for any character that is not a digit, and as soon as the value
// passes INT32_MAX. For example, "123" gives 123.
std::optional<std::int32_t> ParseSize(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        value = value * 10 + (ch - '0');
        if (value > INT32_MAX)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t ReadSize(const std::uint8_t *field)
{
    const std::string text = SizeText(field);
    const auto size = ParseSize(text);
    // Unlike ReadDirectory, which turns a bad field into an archive error, a malformed field read
    // here throws a conversion error carrying the offending text.
    if (!size)
        throw EConvertError::NotAnInteger(text);
    return *size;
}

[[noreturn]] void Damaged(const std::string &fileName, const std::string &fault)
{
    throw EArchiveError("The archive " + fileName + " is damaged: " + fault + ".");
}

} // namespace

XFileFrame::XFileFrame()
{
    Growth = 0;
    DirCapacity = DefaultDirCapacity;
    ContentCapacity = DefaultCapacity;
    // On a failed allocation, all three buffers are dropped and both capacities halved before
    // trying again. The constructor gives up by rethrowing once the directory capacity is below
    // 1024.
    for (;;) {
        try {
            Content = ByteBuffer(ContentCapacity);
            Dir = ByteBuffer(DirCapacity);
            Scratch = ByteBuffer(ContentCapacity);
            break;
        } catch (const std::bad_alloc &) {
            Content = ByteBuffer();
            Dir = ByteBuffer();
            Scratch = ByteBuffer();
            if (DirCapacity < 1024)
                throw;
            ContentCapacity /= 2;
            DirCapacity /= 2;
        }
    }
    ContentLen = 0;
    DirLen = 0;
    Names.clear();
    Clear();
}

void XFileFrame::Clear()
{
    ContentLen = 0;
    // Bytes 0 and 1 of Dir hold the entry count, so an empty directory is 2 bytes long.
    DirLen = 2;
    EntryCount = 0;
    Growth = 0;
    Names.clear();
    WriteCount(Dir.data(), 0);
}

void XFileFrame::ResizeAll(std::int64_t content, std::int64_t dir)
{
    if (content > INT32_MAX || dir > INT32_MAX)
        throw std::bad_alloc();
    Content.resize(content);
    Scratch.resize(content);
    Dir.resize(dir);
}

void XFileFrame::Grow(std::int32_t N)
{
    const std::int64_t content = static_cast<std::int64_t>(ContentCapacity) + Growth + N;
    // The directory's new size counts ContentCapacity as well as DirCapacity, so Dir is sized from
    // both. A negative N shrinks all three buffers.
    const std::int64_t dir = static_cast<std::int64_t>(ContentCapacity) + DirCapacity + N;
    ResizeAll(content, dir);
    DirCapacity += N;
    Growth += N;
}

void XFileFrame::Shrink()
{
    if (Growth > 0) {
        // Grow with the negated growth undoes all earlier growth and also takes the same amount
        // off DirCapacity.
        Grow(-Growth);
        Growth = 0;
    }
}

void XFileFrame::PutByte(std::uint8_t B, std::int32_t Pos)
{
    PutBytes(&B, 1, Pos);
}

void XFileFrame::PutBytes(const std::uint8_t *From, std::int32_t Count, std::int32_t Pos)
{
    if (Count <= 0)
        return;
    // Each byte put grows the buffers by 3, which keeps them ahead of a caller that appends.
    const std::int64_t growth = 3 * static_cast<std::int64_t>(Count);
    // Checked before growing, so a call too large for 32-bit sizes throws bad_alloc and changes
    // nothing.
    if (static_cast<std::int64_t>(ContentCapacity) + DirCapacity + Growth + 2 * growth > INT32_MAX)
        throw std::bad_alloc();
    Grow(static_cast<std::int32_t>(growth));
    // The bounds are tested against the grown buffer. ContentLen is not updated, so bytes written
    // past it stay outside the content until a caller moves ContentLen.
    if (Pos < 0 || static_cast<std::int64_t>(Pos) + Count > static_cast<std::int64_t>(Content.size()))
        throw std::out_of_range("XFileFrame::PutBytes outside the content");
    std::memcpy(Content.data() + Pos, From, static_cast<std::size_t>(Count));
}

void XFileFrame::AddEntry(std::int32_t Size, const std::string &Name, std::uint8_t Kind, bool OddLength)
{
    const std::int64_t nameLen = static_cast<std::int64_t>(Name.size());
    const std::int64_t newDirLen = DirLen + DirEntryHeadLen + nameLen;
    // Both the entry count and the directory length must fit the 2-byte counts written below.
    if (EntryCount > MaxCount || newDirLen > MaxCount)
        throw EArchiveFull();
    if (Size < 0)
        throw EArchiveError("An archive entry cannot have a negative size.");
    if (nameLen + DirLen + 16 >= DirCapacity)
        Grow(static_cast<std::int32_t>(nameLen + DirLen + 16));
    std::uint8_t *dir = Dir.data();
    // Writes the current EntryCount back into the head of the directory; this method never changes
    // EntryCount itself.
    WriteCount(dir, EntryCount);
    std::uint8_t *record = dir + DirLen;
    // For example, a size of 1234 is stored as "1234" followed by spaces up to the field's width.
    std::memset(record, ' ', SizeFieldWidth);
    const std::string digits = std::to_string(Size);
    std::memcpy(record, digits.data(), digits.size());
    if (OddLength)
        record[SizeFieldWidth - 1] = OddLengthMark;
    record[SizeFieldWidth] = Kind;
    WriteCount(record + SizeFieldWidth + 1, static_cast<std::int32_t>(nameLen));
    std::memcpy(record + DirEntryHeadLen, Name.data(), Name.size());
    DirLen = static_cast<std::int32_t>(newDirLen);
}

bool XFileFrame::HasRoomFor(std::size_t NameLength) const
{
    // Applies the same limits as AddEntry to the entry about to be added, letting a caller ask
    // first instead of catching EArchiveFull.
    return EntryCount + 1 <= MaxCount && DirLen + DirEntryHeadLen + static_cast<std::int64_t>(NameLength) <= MaxCount;
}

std::int32_t XFileFrame::IndexOfName(const std::string &Name) const
{
    // Numbers entries from 1, returns 0 when no name matches, and returns the first match when two
    // names compare the same.
    for (std::size_t i = 0; i < Names.size(); ++i)
        if (CodePage1252::SameText(Names[i], Name))
            return static_cast<std::int32_t>(i + 1);
    return 0;
}

// Walks the records from the start of the directory to entry `index`, or to the last entry when
// the index is outside 1 to EntryCount; never reads outside the directory.
XFileFrame::Record XFileFrame::WalkTo(std::int32_t index, bool readSizes) const
{
    Record found;
    const std::uint8_t *dir = Dir.data();
    std::int64_t sum = 0;
    std::int32_t count = 0;
    std::int64_t at = 2;
    // A record whose head or name would run past DirLen ends the walk; the last complete record is
    // the result.
    while (at + DirEntryHeadLen <= DirLen) {
        EnginePump::Step();
        const std::int32_t nameLen = ReadCount(dir + at + SizeFieldWidth + 1);
        if (at + DirEntryHeadLen + nameLen > DirLen)
            break;
        Record record;
        record.start = static_cast<std::int32_t>(at);
        // With readSizes false, no size field is parsed, so a malformed one cannot throw. Every
        // size and offset then stays 0.
        record.size = readSizes ? ReadSize(dir + at) : 0;
        record.kind = dir[at + SizeFieldWidth];
        record.nameLen = nameLen;
        sum += record.size;
        // For sizes 5, 7 and 3, entry 3 gets offset 12.
        record.offset = sum - record.size;
        record.number = ++count;
        found = record;
        if (count == index)
            break;
        at += DirEntryHeadLen + nameLen;
    }
    return found;
}

std::int32_t XFileFrame::EntrySize(std::int32_t Index) const
{
    return WalkTo(Index, true).size;
}

std::uint8_t XFileFrame::EntryKind(std::int32_t Index) const
{
    return WalkTo(Index, true).kind;
}

std::string XFileFrame::EntryName(std::int32_t Index) const
{
    const Record record = WalkTo(Index, false);
    // A number of 0 means no complete record was reached.
    if (record.number == 0)
        return {};
    const char *name = reinterpret_cast<const char *>(Dir.data()) + record.start + DirEntryHeadLen;
    return std::string(name, static_cast<std::size_t>(record.nameLen));
}

std::int32_t XFileFrame::EntryOffset(std::int32_t Index) const
{
    return static_cast<std::int32_t>(WalkTo(Index, true).offset);
}

bool XFileFrame::EntryOddLength(std::int32_t Index) const
{
    const Record record = WalkTo(Index, false);
    return record.number > 0 && Dir[record.start + SizeFieldWidth - 1] == OddLengthMark;
}

void XFileFrame::DeleteEntry(std::int32_t Index)
{
    if (Index < 1 || Index > EntryCount)
        return;
    const Record record = WalkTo(Index, true);
    // Returns quietly when the directory holds fewer records than the index, or when the entry's
    // bytes reach past ContentLen.
    if (record.number != Index || record.offset + record.size > ContentLen)
        return;
    // The content goes first, at the offset computed before the record is removed. RemoveRecord
    // then lowers EntryCount, and the new count is written into the directory head.
    RemoveContent(static_cast<std::int32_t>(record.offset), record.size);
    RemoveRecord(record.start, DirEntryHeadLen + record.nameLen);
    if (static_cast<std::size_t>(Index) <= Names.size())
        Names.erase(Names.begin() + (Index - 1));
    WriteCount(Dir.data(), EntryCount);
}

void XFileFrame::RemoveContent(std::int32_t Pos, std::int32_t Count)
{
    if (Pos < 0 || Count < 0 || static_cast<std::int64_t>(Pos) + Count > ContentLen)
        return;
    std::memmove(Content.data() + Pos, Content.data() + Pos + Count, ContentLen - Pos - Count);
    ContentLen -= Count;
}

void XFileFrame::RemoveRecord(std::int32_t Pos, std::int32_t Count)
{
    if (Pos < 0 || Count < 0 || static_cast<std::int64_t>(Pos) + Count > DirLen)
        return;
    std::memmove(Dir.data() + Pos, Dir.data() + Pos + Count, DirLen - Pos - Count);
    DirLen -= Count;
    EntryCount -= 1;
}

void XFileFrame::SaveToFile(const std::string &FileName)
{
    OutputFile file(FileName);
    std::uint8_t head[2];
    WriteCount(head, DirLen);
    file.write(head, 2);
    // Refreshes the count in the directory head so the file always carries the current EntryCount.
    WriteCount(Dir.data(), EntryCount);
    file.write(Dir.data(), static_cast<std::size_t>(DirLen));
    file.write(Content.data(), static_cast<std::size_t>(ContentLen));
    file.close();
}

void XFileFrame::LoadFromFile(const std::string &FileName)
{
    InputFile file(FileName);
    const std::int64_t size = file.size();
    if (size > INT32_MAX)
        throw std::bad_alloc();
    // Growing by the whole file size first leaves Content room for any content part of the file. A
    // file under 4 bytes leaves the frame as it was.
    Grow(static_cast<std::int32_t>(size));
    if (size < 4)
        return;
    try {
        std::uint8_t head[2];
        file.read(head, 2);
        const std::int32_t dirLen = ReadCount(head);
        if (dirLen < 2)
            Damaged(FileName, "its directory is too short to hold the entry count");
        if (dirLen > size - 2)
            Damaged(FileName, "its directory runs past the end of the file");
        // The 10 bytes beyond dirLen give headroom past the directory just read.
        if (Dir.size() < static_cast<std::size_t>(dirLen) + 10)
            Dir.resize(static_cast<std::size_t>(dirLen) + 10);
        file.read(Dir.data(), static_cast<std::size_t>(dirLen));
        DirLen = dirLen;
        EntryCount = ReadCount(Dir.data());
        // For a 100-byte file whose directory is 30 bytes long, the content is 100 - 30 - 2 = 68
        // bytes.
        const std::int64_t contentLen = size - dirLen - 2;
        file.read(Content.data(), static_cast<std::size_t>(contentLen));
        ReadDirectory(FileName, contentLen);
    } catch (const EArchiveError &) {
        // Clears the frame so that no half-read directory or count is left behind, then passes the
        // error on.
        Clear();
        throw;
    } catch (const EStreamError &) {
        Clear();
        throw;
    }
}

// Checks every record of a directory just read and takes the entries' bytes as the content.
void XFileFrame::ReadDirectory(const std::string &fileName, std::int64_t contentLen)
{
    const std::uint8_t *dir = Dir.data();
    std::int64_t at = 2;
    std::int64_t sum = 0;
    std::int32_t count = 0;
    while (at < DirLen) {
        if (at + DirEntryHeadLen > DirLen)
            Damaged(fileName, "a record runs past the end of its directory");
        const std::int32_t nameLen = ReadCount(dir + at + SizeFieldWidth + 1);
        if (at + DirEntryHeadLen + nameLen > DirLen)
            Damaged(fileName, "a record runs past the end of its directory");
        ++count;
        const auto entrySize = ParseSize(SizeText(dir + at));
        if (!entrySize)
            Damaged(fileName, "entry " + std::to_string(count) + " has a size field without a valid number");
        sum += *entrySize;
        // Checked entry by entry, so the running sum of sizes never exceeds the bytes actually
        // read.
        if (sum > contentLen)
            Damaged(fileName, "its entries' sizes add up to more than the content it holds");
        if (count > EntryCount)
            Damaged(fileName, "its directory holds more records than its entry count says");
        at += DirEntryHeadLen + nameLen;
    }
    if (count < EntryCount)
        Damaged(fileName, "its directory holds fewer records than its entry count says");
    // Bytes behind the last entry belong to no entry; keeping them would put the next entry added
    // at the wrong offset.
    ContentLen = static_cast<std::int32_t>(sum);
}
