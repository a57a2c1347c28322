#include "FileIO.h"

#include "Exceptions.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::InputFile(const std::string &fileName)
{
    // Non-blocking, so that a pipe with no writer cannot hold the program at the open.
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info
    {
    };
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd_ >= 0)
            ::close(fd_);
        throw EFOpenError(fileName);
    }
    size_ = info.st_size;
}

InputFile::~InputFile()
{
    ::close(fd_);
}

void InputFile::read(std::uint8_t *to, std::size_t count)
{
    while (count > 0) {
        const ssize_t got = ::read(fd_, to, count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw EReadError();
        to += got;
        count -= static_cast<std::size_t>(got);
    }
}

OutputFile::OutputFile(const std::string &fileName)
{
    fd_ = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw EFCreateError(fileName);
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void OutputFile::write(const std::uint8_t *from, std::size_t count)
{
    while (count > 0) {
        const ssize_t put = ::write(fd_, from, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw EWriteError();
        from += put;
        count -= static_cast<std::size_t>(put);
    }
}

void OutputFile::close()
{
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throw EWriteError();
}
