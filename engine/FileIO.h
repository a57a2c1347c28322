#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Whole-file reading and writing with the platform's file errors. Paths are as the file system
// spells them (UTF-8 here).
class InputFile
{
public:
    // Only regular files open: a folder, a pipe or a device raises "Cannot open file".
    explicit InputFile(const std::string &fileName);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    std::int64_t size() const { return size_; }
    void read(std::uint8_t *to, std::size_t count);

private:
    int fd_ = -1;
    std::int64_t size_ = 0;
};

// A file written whole or not at all: the bytes go to a new file beside the target, and close()
// flushes it to disk and puts it in the target's place. Until then, and whenever a step fails, the
// file that the target names stays as it was, and the new file is removed. New files that saves of this
// machine killed mid-write left in the folder are removed at the first save into it in a run.
class OutputFile
{
public:
    explicit OutputFile(const std::string &fileName);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    void write(const std::uint8_t *from, std::size_t count);
    void close();

private:
    std::string fileName_; // as the caller named it, for the messages
    std::string target_;   // the file replaced: a link's own target
    std::string temp_;
    int fd_ = -1;
};

// What a temporary file's name says of the machine that made it: the host's name and, where the system tells
// it, its process-id namespace ("" when the host has no name).
const std::string &TemporaryFileMachine();
