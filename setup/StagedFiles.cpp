#include "StagedFiles.h"

#include "Exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error)).toStdString();
}

std::string Name(const QByteArray &path)
{
    return QFile::decodeName(path).toStdString();
}

// A hidden name beside `target` that nothing holds yet; `kind` tells new files from replaced ones.
QByteArray Beside(const QByteArray &target, const char *kind, int attempt)
{
    const QFileInfo info(QFile::decodeName(target));
    return QFile::encodeName(
        info.path() +
        QStringLiteral("/.%1.%2-%3-%4").arg(info.fileName(), QLatin1String(kind)).arg(::getpid()).arg(attempt));
}

void WriteAll(int fd, const QByteArray &bytes, const QByteArray &target)
{
    const char *from = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, from, size_t(left));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw EWriteError(Name(target), Reason(put < 0 ? errno : ENOSPC));
        from += put;
        left -= put;
    }
    if (::fsync(fd) != 0 && errno != EINVAL)
        throw EWriteError(Name(target), Reason(errno));
}

// Moves `from` to a name that nothing holds, never over another file.
bool MoveAside(const QByteArray &from, QByteArray &to)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        to = Beside(from, "old", attempt);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return true;
        // A file system without that flag: only Setup names files so in a folder it may trust.
        struct stat info
        {
        };
        if (errno == EINVAL && ::lstat(to.constData(), &info) != 0 && errno == ENOENT)
            return ::rename(from.constData(), to.constData()) == 0;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

StagedFiles::~StagedFiles()
{
    Rollback();
}

void StagedFiles::Stage(const QString &target, const QByteArray &bytes, mode_t mode)
{
    Entry entry{QFile::encodeName(target), {}, {}, false};
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        entry.staged = Beside(entry.target, "new", attempt);
        fd = ::open(entry.staged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && (errno != EEXIST || attempt > 100))
            throw EFCreateError(target.toStdString(), Reason(errno));
    }
    entries_ << entry;
    // The mode is set, not left to the umask.
    try {
        if (::fchmod(fd, mode) != 0)
            throw EFCreateError(target.toStdString(), Reason(errno));
        WriteAll(fd, bytes, entry.target);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        throw EWriteError(target.toStdString(), Reason(errno));
}

void StagedFiles::Place(Entry &entry)
{
    struct stat info
    {
    };
    if (::lstat(entry.target.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            throw EFCreateError(Name(entry.target), Reason(EISDIR));
        // Set aside, not overwritten: a file that may not be replaced (immutable) fails here, before
        // anything of it changed.
        if (!MoveAside(entry.target, entry.replaced)) {
            const int error = errno;
            entry.replaced.clear();
            throw EFCreateError(Name(entry.target), Reason(error));
        }
    } else if (errno != ENOENT) {
        throw EFCreateError(Name(entry.target), Reason(errno));
    }
    if (::rename(entry.staged.constData(), entry.target.constData()) != 0)
        throw EFCreateError(Name(entry.target), Reason(errno));
    entry.staged.clear();
    entry.placed = true;
}

void StagedFiles::Commit()
{
    try {
        for (Entry &entry : entries_)
            Place(entry);
    } catch (...) {
        Rollback();
        throw;
    }
    // The new names reach the disk with their folders.
    for (const Entry &entry : entries_) {
        const int folder = ::open(QFile::encodeName(QFileInfo(QFile::decodeName(entry.target)).path()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
}

void StagedFiles::Rollback()
{
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        if (!entry->staged.isEmpty())
            ::unlink(entry->staged.constData());
        if (!entry->replaced.isEmpty())
            ::rename(entry->replaced.constData(), entry->target.constData());
        else if (entry->placed)
            ::unlink(entry->target.constData());
    }
    entries_.clear();
}

void StagedFiles::Finish()
{
    for (const Entry &entry : entries_)
        if (!entry.replaced.isEmpty())
            ::unlink(entry.replaced.constData());
    entries_.clear();
}
