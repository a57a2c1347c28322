#include "FileIO.h"

#include "Exceptions.h"
#include "Pump.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <future>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes read or written between two looks at the message queue: a few milliseconds of work.
constexpr std::size_t IoSlice = 1 << 20;

// Runs a call that waits on the disk on a thread of its own and looks at the message queue while it
// waits, so that the window keeps answering; the call gives 0 or its errno.
int WhilePumping(const std::function<int()> &call)
{
    if (!EnginePump::Current)
        return call();
    std::future<int> result = std::async(std::launch::async, call);
    while (result.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
        EnginePump::Step();
    return result.get();
}

} // namespace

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
        EnginePump::Step();
        const ssize_t got = ::read(fd_, to, std::min(count, IoSlice));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw EReadError();
        to += got;
        count -= static_cast<std::size_t>(got);
    }
}

namespace {

std::string Reason(int error)
{
    return std::strerror(error);
}

// A link is replaced through: the file it points at gets the new bytes, the link stays.
std::string ResolvedTarget(const std::string &fileName)
{
    char *resolved = ::realpath(fileName.c_str(), nullptr);
    if (!resolved)
        return fileName;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The pid in the name of a temporary file that an OutputFile made (".qv<pid>-<n>.tmp"), or 0.
pid_t TemporaryFileOwner(const std::string &name)
{
    constexpr std::string_view prefix = ".qv", suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    const auto digits = [](const std::string &part) {
        return !part.empty() && part.size() < 10 &&
               std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string::npos || !digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1)))
        return 0;
    return static_cast<pid_t>(std::stol(middle.substr(0, dash)));
}

// A save that was killed mid-write leaves its temporary file behind: such files of ours whose process
// no longer runs go. A file of another user, or of a process that runs, stays.
void RemoveStaleTemporaries(const std::string &folder)
{
    DIR *entries = ::opendir(folder.c_str());
    if (!entries)
        return;
    while (const dirent *entry = ::readdir(entries)) {
        const pid_t owner = TemporaryFileOwner(entry->d_name);
        if (owner <= 0 || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = folder + entry->d_name;
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlink(path.c_str());
    }
    ::closedir(entries);
}

} // namespace

OutputFile::OutputFile(const std::string &fileName)
    : fileName_(fileName)
    , target_(ResolvedTarget(fileName))
{
    struct stat info
    {
    };
    const bool exists = ::stat(target_.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        throw EFCreateError(fileName_, Reason(EISDIR));
    static unsigned counter = 0;
    const std::string folder = FolderOf(target_) + "/";
    RemoveStaleTemporaries(folder);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        // A short hidden name, so that a name at the file system's limit still gets one.
        temp_ = folder + ".qv" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
            const int error = errno;
            temp_.clear();
            throw EFCreateError(fileName_, Reason(error));
        }
    }
    // A replaced file keeps its permissions.
    if (exists)
        ::fchmod(fd_, info.st_mode & 07777);
}

// Whatever was not put in the target's place goes.
OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

void OutputFile::write(const std::uint8_t *from, std::size_t count)
{
    while (count > 0) {
        EnginePump::Step();
        const ssize_t put = ::write(fd_, from, std::min(count, IoSlice));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw EWriteError(fileName_, Reason(put < 0 ? errno : ENOSPC));
        from += put;
        count -= static_cast<std::size_t>(put);
    }
}

void OutputFile::close()
{
    const int fd = fd_;
    if (const int error = WhilePumping([fd] { return ::fsync(fd) == 0 ? 0 : errno; }); error != 0 && error != EINVAL)
        throw EWriteError(fileName_, Reason(error));
    fd_ = -1;
    if (::close(fd) != 0)
        throw EWriteError(fileName_, Reason(errno));
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        throw EFCreateError(fileName_, Reason(errno));
    temp_.clear();
    // The new name itself reaches the disk with the folder.
    const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
