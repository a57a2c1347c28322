// Any file opened as an archive: a clear error or an archive whose every entry lies inside its
// content, whose directory walks stay inside the directory, and which saves and opens again.
#include "Exceptions.h"
#include "XFileFrame.h"

#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string FileFor(const char *what)
{
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/quorvelix-fuzz-" + std::to_string(getpid()) + what;
}

void WriteFile(const std::string &name, const std::uint8_t *data, std::size_t size)
{
    std::FILE *file = std::fopen(name.c_str(), "wb");
    if (!file)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void CheckEntries(XFileFrame &frame)
{
    std::uint8_t *tail = frame.Dir.data() + frame.DirLen;
    const std::size_t tailSize = frame.Dir.size() - static_cast<std::size_t>(frame.DirLen);
    ASAN_POISON_MEMORY_REGION(tail, tailSize);
    for (std::int32_t i = 0; i <= frame.EntryCount + 1; ++i) {
        const std::int64_t end = static_cast<std::int64_t>(frame.EntryOffset(i)) + frame.EntrySize(i);
        if (frame.EntryCount > 0 && end > frame.ContentLen)
            std::abort();
        frame.EntryKind(i);
        frame.EntryOddLength(i);
        frame.Names.push_back(frame.EntryName(i));
    }
    frame.Names.resize(static_cast<std::size_t>(frame.EntryCount));
    const std::int32_t count = frame.EntryCount;
    frame.DeleteEntry(count / 2 + 1);
    if (count > 0 && frame.EntryCount != count - 1)
        std::abort();
    ASAN_UNPOISON_MEMORY_REGION(tail, tailSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::string input = FileFor(".X");
    static const std::string output = FileFor("-saved.X");
    WriteFile(input, data, size);
    XFileFrame frame;
    try {
        frame.LoadFromFile(input);
    } catch (const EArchiveError &) {
        if (frame.EntryCount != 0 || frame.ContentLen != 0 || frame.DirLen != 2)
            std::abort();
        return 0;
    }
    CheckEntries(frame);
    frame.SaveToFile(output);
    XFileFrame again;
    again.LoadFromFile(output); // what was saved must open without a fault
    if (again.EntryCount != frame.EntryCount || again.ContentLen != frame.ContentLen)
        std::abort();
    return 0;
}
