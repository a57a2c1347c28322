#include "FixedModes.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace FixedModes {

bool MakeFolders(const QString &folder, mode_t mode)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info
    {
    };
    if (::stat(path.constData(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const QString parent = QFileInfo(folder).path();
    if (parent == folder || !MakeFolders(parent, mode))
        return false;
    if (::mkdir(path.constData(), mode) != 0)
        return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    // The folder is new and ours: its mode is set, whatever the umask took away or left.
    return ::chmod(path.constData(), mode) == 0;
}

bool SetMode(QFileDevice &file, mode_t mode)
{
    return file.handle() >= 0 && ::fchmod(file.handle(), mode) == 0;
}

mode_t PublishedMode(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & 044) == 0)
        return 0600;
    return 0644;
}

void RunWithPlainUmask(QProcess &process)
{
    process.setChildProcessModifier([] { ::umask(022); });
}

} // namespace FixedModes
