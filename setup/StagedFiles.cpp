#include "StagedFiles.h"

#include "Exceptions.h"
#include "InstallFolder.h"
#include "SysUtils.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int error)
{
    return SysErrorMessage(error).toStdString();
}

// A hidden name beside `target` that nothing holds yet; `kind` tells new files from replaced ones.
QByteArray Beside(const QByteArray &target, const char *kind, int attempt)
{
    return QFile::encodeName(QStringLiteral(".%1.%2-%3-%4")
                                 .arg(QFile::decodeName(target), QLatin1String(kind))
                                 .arg(::getpid())
                                 .arg(attempt));
}

void WriteAll(int fd, const QByteArray &bytes, const std::string &target)
{
    const char *from = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, from, size_t(left));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw EWriteError(target, Reason(put < 0 ? errno : ENOSPC));
        from += put;
        left -= put;
    }
    if (::fsync(fd) != 0 && errno != EINVAL)
        throw EWriteError(target, Reason(errno));
}

int Rename2(int fromFolder, const char *from, int toFolder, const char *to, unsigned flags)
{
    return StagedFiles::Renameat2()(fromFolder, from, toFolder, to, flags);
}

// Moves `from` to a name that nothing holds, never over another file.
bool MoveAside(int folder, const QByteArray &from, QByteArray &to)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        to = Beside(from, "old", attempt);
        if (Rename2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system or kernel without that flag: only Setup names files so in a folder it may
        // trust, so a name that nothing holds now stays free for the rename.
        struct stat info
        {
        };
        if (::fstatat(folder, to.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno != ENOENT)
            return false;
        return ::renameat(folder, from.constData(), folder, to.constData()) == 0;
    }
    errno = EEXIST;
    return false;
}

} // namespace

QString StagedFiles::Entry::Path(const QByteArray &name) const
{
    return folderPath + u'/' + QFile::decodeName(name);
}

StagedFiles::~StagedFiles()
{
    Rollback();
}

std::function<int(int, const char *, int, const char *, unsigned)> &StagedFiles::Renameat2()
{
    static std::function<int(int, const char *, int, const char *, unsigned)> call = ::renameat2;
    return call;
}

std::function<void()> &StagedFiles::BeforeRollback()
{
    static std::function<void()> hook;
    return hook;
}

QString StagedFiles::Digest(const QByteArray &bytes)
{
    return QStringLiteral("%1:%2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

QString StagedFiles::Stage(const InstallFolder::Opened &folder, const QString &name, const QByteArray &bytes,
                           mode_t mode)
{
    Entry entry;
    entry.folderPath = folder.path();
    entry.target = QFile::encodeName(name);
    const std::string target = entry.Path(entry.target).toStdString();
    entry.folder = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
    if (entry.folder < 0)
        throw EFCreateError(target, Reason(errno));
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        entry.staged = Beside(entry.target, "new", attempt);
        fd = ::openat(entry.folder, entry.staged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd < 0 && (errno != EEXIST || attempt > 100)) {
            const int error = errno;
            ::close(entry.folder);
            throw EFCreateError(target, Reason(error));
        }
    }
    entries_ << entry;
    // The mode is set, not left to the umask.
    try {
        if (::fchmod(fd, mode) != 0)
            throw EFCreateError(target, Reason(errno));
        WriteAll(fd, bytes, target);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        throw EWriteError(target, Reason(errno));
    return Digest(bytes);
}

void StagedFiles::Place(Entry &entry)
{
    const std::string target = entry.Path(entry.target).toStdString();
    struct stat info
    {
    };
    if (::fstatat(entry.folder, entry.target.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(info.st_mode))
            throw EFCreateError(target, Reason(EISDIR));
        // The old file and the new one change places in one step: the name is never missing, and
        // the old file stays under the new one's name for the roll-back. A file that may not be
        // replaced (immutable) fails here, before anything of it changed.
        if (Rename2(entry.folder, entry.staged.constData(), entry.folder, entry.target.constData(), RENAME_EXCHANGE) ==
            0) {
            entry.replaced = entry.staged;
            entry.staged.clear();
            entry.placed = true;
            return;
        }
        if (errno != EINVAL && errno != ENOSYS)
            throw EFCreateError(target, Reason(errno));
        // A file system that cannot exchange: the old file is set aside first.
        if (!MoveAside(entry.folder, entry.target, entry.replaced)) {
            const int error = errno;
            entry.replaced.clear();
            throw EFCreateError(target, Reason(error));
        }
    } else if (errno != ENOENT) {
        throw EFCreateError(target, Reason(errno));
    }
    if (::renameat(entry.folder, entry.staged.constData(), entry.folder, entry.target.constData()) != 0)
        throw EFCreateError(target, Reason(errno));
    entry.staged.clear();
    entry.placed = true;
}

void StagedFiles::Commit()
{
    try {
        for (Entry &entry : entries_)
            Place(entry);
    } catch (const Exception &error) {
        const QStringList failures = Rollback();
        if (failures.isEmpty())
            throw;
        throw EStreamError(error.Message() + NotPutBack(failures).toStdString());
    } catch (...) {
        Rollback();
        throw;
    }
    // The new names reach the disk with their folders.
    std::set<QString> synced;
    for (const Entry &entry : entries_)
        if (synced.insert(entry.folderPath).second)
            ::fsync(entry.folder);
}

QStringList StagedFiles::Rollback()
{
    QStringList failures;
    if (!entries_.isEmpty() && BeforeRollback())
        BeforeRollback()();
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        if (!entry->staged.isEmpty())
            ::unlinkat(entry->folder, entry->staged.constData(), 0);
        if (!entry->replaced.isEmpty()) {
            // The old file takes its name back in one step, over the new one.
            if (::renameat(entry->folder, entry->replaced.constData(), entry->folder, entry->target.constData()) != 0)
                failures << QStringLiteral("%1: %2 (the old file is kept as %3)")
                                .arg(entry->Path(entry->target), SysErrorMessage(errno), entry->Path(entry->replaced));
        } else if (entry->placed) {
            ::unlinkat(entry->folder, entry->target.constData(), 0);
        }
    }
    Clear();
    return failures;
}

QString StagedFiles::NotPutBack(const QStringList &failures)
{
    return failures.isEmpty()
               ? QString()
               : QStringLiteral("\n\nThese files could not be put back as they were:\n") + failures.join(u'\n');
}

void StagedFiles::Finish()
{
    for (const Entry &entry : entries_)
        if (!entry.replaced.isEmpty())
            ::unlinkat(entry.folder, entry.replaced.constData(), 0);
    Clear();
}

void StagedFiles::Clear()
{
    for (const Entry &entry : entries_)
        ::close(entry.folder);
    entries_.clear();
}
