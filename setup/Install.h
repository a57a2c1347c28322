#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class StagedFiles;
class TMemoryStream;
namespace InstallFolder {
class Opened;
}

// The desktop's folders for the launchers, read each time the setup window shows.
extern QString DesktopFolder;
extern QString StartMenuFolder;

// The names that the installed files take.
namespace InstallFiles {
inline const QString Program = QStringLiteral("quorvelix");
inline const QString Library = QStringLiteral("libqtintf.so");
inline const QString Icon = QStringLiteral("quorvelix.svg");
inline const QString Link = QStringLiteral("Quorvelix.desktop");
// The modes they get, whatever the umask: only the program is executable.
constexpr unsigned ProgramMode = 0755;
constexpr unsigned FileMode = 0644;
} // namespace InstallFiles

// Where the install folder may go: the folders tried in the first step (the last that qualifies
// wins), the one of the second step, Setup's own folder, and how free space is measured.
struct InstallRoots
{
    QStringList programFolders;
    QString home;
    QString ownFolder;
    std::function<qint64(const QString &folder)> freeBytes;
};

// The data home and /opt, then the home folder, then Setup's own folder.
InstallRoots SystemInstallRoots();
// The folder under which the install folder is proposed.
QString DefaultInstallRoot(const InstallRoots &roots);
QString DefaultInstallRoot();

// Writes a desktop launcher LinkName into the opened folder `Folder` that starts the program of the
// opened install folder `Installed` in that folder, with the icon installed beside it; new beside its
// place, so that it takes that place with Files' other files. Returns the launcher's Digest. Throws
// EFCreateError when it cannot be written.
QString MakeShellLink(const InstallFolder::Opened &Installed, const InstallFolder::Opened &Folder,
                      const QString &LinkName, StagedFiles &Files);

// The box's text for a launcher folder that another user may change (`changeable`, on the way to it).
QString LauncherFolderRefused(const QString &Folder, const QString &changeable);

// Replaces Stream's content by the carried resource Name (any case) and rewinds it; a missing
// resource leaves it empty.
void LoadRCDataToStream(const QString &Name, TMemoryStream &Stream);
