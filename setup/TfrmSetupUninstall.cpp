// The uninstall: what the install recorded, the main program's settings, and what the main program
// leaves on this desktop (its autostart entry, its password, its published file types).
#include "TfrmSetup.h"

#include "Dialogs.h"
#include "FileTypes.h"
#include "Install.h"
#include "Registry.h"
#include "SecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString Section = QStringLiteral("Quorvelix");
const QString RunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// A file in use or protected stays, without a report.
void DeleteIfFile(const QString &path)
{
    if (QFileInfo(path).isFile())
        QFile::remove(path);
}

} // namespace

void TfrmSetup::btnUninstallClick()
{
    if (MessageDlg(QStringLiteral("Are you sure you want to remove Quorvelix?, \r   Make sure Quorvelix is closed"),
                   mtConfirmation, {mbYes, mbNo}, 0) == mrYes)
        Uninstall();
    close();
}

void TfrmSetup::Uninstall()
{
    TRegIniFile software(QStringLiteral("Software"));
    DeleteIfFile(software.ReadString(Section, QStringLiteral("StartMenuFile"), QString()));
    DeleteIfFile(software.ReadString(Section, QStringLiteral("DesktopFile"), QString()));
    const QString program = software.ReadString(Section, QStringLiteral("ProgramsFile"), QString());
    // The program names itself by its real path in what it publishes.
    const QString published = QFileInfo(program).isFile() ? QFileInfo(program).canonicalFilePath() : program;
    DeleteIfFile(program);
    if (!program.isEmpty()) {
        const QString Dir = QFileInfo(program).path();
        DeleteIfFile(Dir + u'/' + InstallFiles::Library);
        DeleteIfFile(Dir + u'/' + InstallFiles::Icon);
        QDir().rmdir(Dir);
    }
    software.EraseSection(Section);
    TRegIniFile(RunKey).DeleteKey(QString(), QStringLiteral("Quorvelix"));
    // No password stored, or no store to ask: nothing to report, as with the files.
    SecretStore::Remove(QStringLiteral("InPassword"));
    if (!program.isEmpty())
        FileTypes::Unpublish(published);
    MessageDlg(QStringLiteral("Quorvelix removed.. ;-("), mtInformation, {mbOK}, 0);
}
