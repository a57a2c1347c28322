#include "FileIO.h"

#include "Exceptions.h"
#include "Pump.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <tuple>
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

// Only the machine (and process-id namespace) whose pids a name holds can tell whether its save is dead: on a
// shared home another machine's save may be running under a pid that is free here.
std::string MakeMachineTag()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return {};
    std::string tag;
    for (const char *c = host; *c && tag.size() < 64; ++c)
        tag += std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '.' || *c == '_' ? *c : '_';
    char link[64] = {};
    if (::readlink("/proc/self/ns/pid", link, sizeof link - 1) > 0) { // "pid:[4026531836]"
        const std::string_view text = link;
        const std::size_t open = text.find('['), close = text.find(']');
        if (open != std::string_view::npos && close > open + 1)
            tag += "," + std::string(text.substr(open + 1, close - open - 1));
    }
    return tag;
}

const std::string &TemporarySuffix()
{
    static const std::string suffix = TemporaryFileMachine().empty() ? ".tmp" : "." + TemporaryFileMachine() + ".tmp";
    return suffix;
}

bool AllDigits(std::string_view part)
{
    return !part.empty() && part.size() < 10 &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pid in the name of a temporary file that an OutputFile of this machine made
// (".qv<pid>-<n>.<machine>.tmp"), or 0.
pid_t TemporaryFileOwner(std::string_view name)
{
    const std::string &suffix = TemporarySuffix();
    constexpr std::string_view prefix = ".qv";
    if (TemporaryFileMachine().empty() || name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return 0;
    const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == std::string_view::npos || !AllDigits(middle.substr(0, dash)) || !AllDigits(middle.substr(dash + 1)))
        return 0;
    return static_cast<pid_t>(std::stol(std::string(middle.substr(0, dash))));
}

// A save that was killed mid-write leaves its temporary file behind: such files of ours whose process
// no longer runs go. A file of another user, machine or running process stays.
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

// A folder is swept at the first save into it in a run: what a crash left there goes, and a save costs
// the same in a full folder as in an empty one.
void SweepOnce(const std::string &folder)
{
    struct stat info
    {
    };
    if (::stat(folder.c_str(), &info) != 0)
        return;
    // Named by its path as well: a folder removed during the run may leave its inode to a new one.
    static std::mutex guard;
    static std::set<std::tuple<std::string, dev_t, ino_t>> swept;
    {
        const std::lock_guard lock(guard);
        if (!swept.emplace(folder, info.st_dev, info.st_ino).second)
            return;
    }
    RemoveStaleTemporaries(folder);
}

} // namespace

const std::string &TemporaryFileMachine()
{
    static const std::string tag = MakeMachineTag();
    return tag;
}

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
    SweepOnce(folder);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        // A short hidden name of its own, so that a name at the file system's limit still gets one.
        temp_ = folder + ".qv" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + TemporarySuffix();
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
