#include "InstallFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace InstallFolder {

namespace {

constexpr mode_t FolderMode = 0755;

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
    if (info.st_uid != 0 && info.st_uid != ::geteuid())
        return false;
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // In a sticky folder others may add entries of their own but not rename or remove ours.
    return !othersWrite || (!installFolder && (info.st_mode & S_ISVTX));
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

bool Make(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), FolderMode) != 0)
        return false;
    ::chmod(path.constData(), FolderMode);
    return true;
}

bool MakePath(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).path();
    if (parent != folder && !MakePath(parent))
        return false;
    return Make(folder) || QFileInfo(folder).isDir();
}

} // namespace InstallFolder
