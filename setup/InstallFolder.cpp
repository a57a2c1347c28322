#include "InstallFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InstallFolder {

namespace {

// The folder and every folder above it, up to "/".
QStringList WithParents(QString folder)
{
    QStringList folders;
    for (;;) {
        folders << folder;
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return folders;
        folder = parent;
    }
}

// A folder of the user's own or root's that nobody else may write. In a sticky folder others may add
// entries of their own but not rename or remove ours, which is enough above the install folder.
bool TrustedOpened(const struct stat &info, bool installFolder)
{
    if (info.st_uid != 0 && info.st_uid != ::geteuid())
        return false;
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !othersWrite || (!installFolder && (info.st_mode & S_ISVTX));
}

bool Trusted(const QString &folder, bool installFolder)
{
    struct stat info
    {
    };
    // A link's owner may point it elsewhere (in a sticky folder it may replace its own entry).
    if (::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISLNK(info.st_mode) && info.st_uid != 0 &&
        info.st_uid != ::geteuid())
        return false;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return true; // nothing there to trust or distrust; making or writing it fails on its own
    return TrustedOpened(info, installFolder);
}

} // namespace

QString ChangeableByOthers(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    const bool exists = QFileInfo(absolute).isDir();
    QStringList checked = WithParents(exists ? absolute : QFileInfo(absolute).path());
    // A link on the way leads elsewhere: the folders it leads through count as well.
    const QString canonical = QFileInfo(checked.first()).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != checked.first())
        checked += WithParents(canonical);
    for (const QString &candidate : checked) {
        const bool installFolder = exists && (candidate == absolute || candidate == canonical);
        if (!Trusted(candidate, installFolder))
            return candidate;
    }
    return {};
}

namespace {

bool Within(const QString &folder, const QString &home)
{
    return !home.isEmpty() && (folder == home || folder.startsWith(home + u'/'));
}

} // namespace

Opened::Opened(const QString &folder, bool make)
{
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    // The folders that exist are walked by their real path, which holds no link: a link that appears
    // on the way afterwards is refused, never followed. The missing ones follow.
    QString existing = absolute;
    QStringList missing;
    struct stat info
    {
    };
    while (::lstat(QFile::encodeName(existing).constData(), &info) != 0 && errno == ENOENT && existing != u'/') {
        missing.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    const QString real = QFileInfo(existing).canonicalFilePath();
    if (real.isEmpty()) {
        where_ = existing;
        error_ = errno ? errno : ENOENT;
        return;
    }
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QStringList names = real.split(u'/', Qt::SkipEmptyParts) + missing;
    QString walked = QStringLiteral("/");
    int current = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current < 0 || ::fstat(current, &info) != 0) {
        where_ = walked;
        error_ = errno;
        if (current >= 0)
            ::close(current);
        return;
    }
    if (!TrustedOpened(info, names.isEmpty())) {
        ::close(current);
        result_ = Result::Changeable;
        where_ = walked;
        return;
    }
    for (int i = 0; i < names.size(); ++i) {
        const bool last = i == names.size() - 1;
        const QByteArray name = QFile::encodeName(names[i]);
        walked = walked == u'/' ? walked + names[i] : walked + u'/' + names[i];
        const int flags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | (last ? O_RDONLY : O_PATH);
        int next = ::openat(current, name.constData(), flags);
        if (next < 0 && errno == ENOENT && make && (last || Within(walked, home))) {
            if (::mkdirat(current, name.constData(), 0755) == 0) {
                // The mode is set, not left to the umask; the folder above it is trusted, so nobody
                // else can have put something else under this name.
                ::fchmodat(current, name.constData(), 0755, 0);
                made_.push_back({::dup(current), name});
                next = ::openat(current, name.constData(), flags);
            } else if (errno == EEXIST) {
                // Made meanwhile by somebody else: checked below as any other.
                next = ::openat(current, name.constData(), flags);
            }
        }
        const int error = errno;
        ::close(current);
        current = next;
        if (next < 0) {
            where_ = walked;
            error_ = error;
            // A link where the walk found a folder: somebody changed the way meanwhile.
            if (error == ELOOP)
                result_ = Result::Changeable;
            return;
        }
        if (::fstat(next, &info) != 0 || !TrustedOpened(info, last)) {
            ::close(current);
            result_ = Result::Changeable;
            where_ = walked;
            return;
        }
    }
    if (names.isEmpty()) {
        ::close(current);
        current = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    fd_ = current;
    // The path as typed (which the launchers and records hold) may lead through links: each must be
    // this user's or root's, in a folder that nobody else may change, and lead to the folder opened.
    const QString changeable = ChangeableByOthers(absolute);
    struct stat opened
    {
    };
    if (!changeable.isEmpty() || ::stat(QFile::encodeName(absolute).constData(), &info) != 0 ||
        ::fstat(fd_, &opened) != 0 || info.st_dev != opened.st_dev || info.st_ino != opened.st_ino) {
        result_ = Result::Changeable;
        where_ = changeable.isEmpty() ? absolute : changeable;
        return;
    }
    result_ = Result::Opened;
}

Opened::~Opened()
{
    if (fd_ >= 0)
        ::close(fd_);
    for (const Made &made : made_)
        ::close(made.parent);
}

void Opened::RemoveMade()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
        ::unlinkat(made->parent, made->name.constData(), AT_REMOVEDIR);
        ::close(made->parent);
    }
    made_.clear();
}

} // namespace InstallFolder
