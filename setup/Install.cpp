#include "Install.h"

#include "CarriedResources.h"
#include "DesktopEntry.h"
#include "Exceptions.h"
#include "Forms.h"
#include "InstallFolder.h"
#include "StagedFiles.h"
#include "TMemoryStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

QString DesktopFolder;
QString StartMenuFolder;

namespace {

constexpr qint64 MiB = 1048576;

bool Qualifies(const InstallRoots &roots, const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() && roots.freeBytes(folder) / MiB >= 10;
}

} // namespace

InstallRoots SystemInstallRoots()
{
    return {{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), QStringLiteral("/opt")},
            QDir::homePath(),
            QFileInfo(ParamStr(0)).absolutePath(),
            [](const QString &folder) {
                // A folder whose free space cannot be read counts as having none.
                const QStorageInfo storage(folder);
                return storage.isValid() ? storage.bytesAvailable() : qint64(0);
            }};
}

// No early exit: the last folder that qualifies wins.
QString DefaultInstallRoot(const InstallRoots &roots)
{
    QString candidate;
    for (const QString &folder : roots.programFolders)
        if (Qualifies(roots, folder))
            candidate = folder;
    if (candidate.isEmpty() && Qualifies(roots, roots.home))
        candidate = roots.home;
    if (candidate.isEmpty())
        candidate = roots.ownFolder;
    while (candidate.size() > 1 && candidate.endsWith(u'/'))
        candidate.chop(1);
    return candidate;
}

QString DefaultInstallRoot()
{
    return DefaultInstallRoot(SystemInstallRoots());
}

QString MakeShellLink(const InstallFolder::Opened &Installed, const InstallFolder::Opened &Folder,
                      const QString &LinkName, StagedFiles &Files)
{
    const QString targetFolder = Installed.path();
    const DesktopEntry::Keys keys = {
        {QStringLiteral("Type"), QStringLiteral("Application")},
        {QStringLiteral("Name"), QStringLiteral("Quorvelix")},
        {QStringLiteral("Exec"), DesktopEntry::ExecLine({targetFolder + u'/' + InstallFiles::Program})},
        {QStringLiteral("Path"), targetFolder},
        {QStringLiteral("Icon"), targetFolder + u'/' + InstallFiles::Icon},
        {QStringLiteral("Terminal"), QStringLiteral("false")}};
    return Files.Stage(Folder, LinkName, DesktopEntry::Text(keys), InstallFiles::FileMode);
}

QString LauncherFolderRefused(const QString &Folder, const QString &changeable)
{
    const QString which = changeable == Folder ? QStringLiteral("it") : QStringLiteral("the folder ") + changeable;
    return QStringLiteral("Cannot place a launcher in %1: %2 can be changed by other users.").arg(Folder, which);
}

void LoadRCDataToStream(const QString &Name, TMemoryStream &Stream)
{
    RegisterCarriedResources();
    QFile resource(QStringLiteral(":/RCDATA/") + Name.toUpper());
    Stream.Clear();
    if (resource.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = resource.readAll();
        Stream.Write(bytes.constData(), bytes.size());
    }
    Stream.Seek(0);
}
