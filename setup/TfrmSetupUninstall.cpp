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
#include <QMap>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Section = QStringLiteral("Quorvelix");
const QString RunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString PasswordKept = QStringLiteral("SecretStoreKept");
const QStringList Records{QStringLiteral("StartMenuFile"), QStringLiteral("DesktopFile"),
                          QStringLiteral("ProgramsFile")};

// Removes the file when there is one, a link itself and never what it points to; what cannot be
// removed is added to `failures` with the system's reason.
bool Remove(const QString &path, QStringList &failures)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (path.isEmpty() || ::lstat(name.constData(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
        return true;
    if (::unlink(name.constData()) == 0)
        return true;
    failures << QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// A settings file that the removal left empty goes too.
void RemoveEmptyStoreFiles()
{
    const QString store = RegistryStore::Folder();
    for (const QString &file : QDir(store).entryList({QStringLiteral("*.ini")}, QDir::Files)) {
        QFile ini(store + u'/' + file);
        if (ini.open(QIODevice::ReadOnly) && ini.readAll().trimmed().isEmpty())
            ini.remove();
    }
    QDir().rmdir(store);
    QDir().rmdir(QFileInfo(store).path());
}

// Whether a process runs the program file (also one that a later install replaced). Another user's
// processes are seen only by root.
bool Runs(const QString &program)
{
    const QString file = QFileInfo(program).canonicalFilePath();
    if (file.isEmpty())
        return false;
    const QString replaced = file + QStringLiteral(" (deleted)");
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
        if (exe == file || exe == replaced)
            return true;
    }
    return false;
}

} // namespace

void TfrmSetup::btnUninstallClick()
{
    if (MessageDlg(QStringLiteral("Are you sure you want to remove Quorvelix?, \r   Make sure Quorvelix is closed"),
                   mtConfirmation, {mbYes, mbNo}, 0) != mrYes) {
        close();
        return;
    }
    // A running program would write its settings, autostart entry and icon back after them.
    if (Runs(TRegIniFile(QStringLiteral("Software")).ReadString(Section, QStringLiteral("ProgramsFile"), QString()))) {
        MessageDlg(QStringLiteral("Quorvelix is running. Please close it first, then choose Uninstall again."),
                   mtWarning, {mbOK}, 0);
        return;
    }
    Uninstall();
    close();
}

QStringList TfrmSetup::InstalledFiles(const QString &record, const QString &value)
{
    if (value.isEmpty())
        return {};
    if (record == QLatin1String("DesktopFile"))
        return {DesktopFolder + u'/' + InstallFiles::Link};
    if (record == QLatin1String("StartMenuFile"))
        return {StartMenuFolder + u'/' + InstallFiles::Link};
    const QFileInfo program(value);
    if (record != QLatin1String("ProgramsFile") || program.fileName() != InstallFiles::Program || !program.isAbsolute())
        return {};
    const QString Dir = program.path();
    return {value, Dir + u'/' + InstallFiles::Library, Dir + u'/' + InstallFiles::Icon};
}

// What cannot be removed is told, file by file with its reason, and its record stays, so that a
// later Uninstall can try again. Only what Setup installs is removed: the program's own files in the
// recorded folder and the launchers at their own places, never another file that a record names
// (the records are the user's, but a file of hers is not the program's).
void TfrmSetup::Uninstall()
{
    TRegIniFile software(QStringLiteral("Software"));
    QMap<QString, QString> kept;
    QStringList failures;
    const QString recorded = software.ReadString(Section, QStringLiteral("ProgramsFile"), QString());
    const QString program = InstalledFiles(QStringLiteral("ProgramsFile"), recorded).value(0);
    // The program names itself by its real path in what it publishes.
    const QString published = QFileInfo(program).isFile() ? QFileInfo(program).canonicalFilePath() : program;
    for (const QString &record : Records) {
        const QString value = software.ReadString(Section, record, QString());
        const QStringList files = InstalledFiles(record, value);
        bool gone = true;
        for (const QString &file : files)
            gone = Remove(file, failures) && gone;
        if (record == QLatin1String("ProgramsFile") && !files.isEmpty())
            QDir().rmdir(QFileInfo(program).path());
        if (!gone)
            kept[record] = value;
    }
    software.EraseSection(Section);
    for (auto record = kept.cbegin(); record != kept.cend(); ++record)
        software.WriteString(Section, record.key(), record.value());
    TRegIniFile(RunKey).DeleteKey(QString(), QStringLiteral("Quorvelix"));
    // No password stored, or no store to ask: nothing to report. A store that keeps it (locked, or
    // refusing) is told.
    const bool passwordKept = SecretStore::Available() &&
                              SecretStore::Remove(QStringLiteral("InPassword")) == SecretStore::Status::Unavailable;
    // So that the next Uninstall is offered and tries again.
    if (passwordKept)
        software.WriteString(Section, PasswordKept, QStringLiteral("InPassword"));
    if (!program.isEmpty())
        FileTypes::Unpublish(published);
    RemoveEmptyStoreFiles();
    const QString password =
        QStringLiteral("The POP3 password stays in the desktop's secret store (Quorvelix, InPassword): the store "
                       "was not unlocked or refused to remove it.");
    if (!failures.isEmpty() || passwordKept) {
        QStringList told;
        if (!failures.isEmpty())
            told << QStringLiteral("Quorvelix could not be removed completely; these files stay:\n") +
                        failures.join(u'\n');
        else
            told << QStringLiteral("Quorvelix could not be removed completely.");
        if (passwordKept)
            told << password;
        MessageDlg(told.join(QStringLiteral("\n\n")), mtError, {mbOK}, 0);
        return;
    }
    MessageDlg(QStringLiteral("Quorvelix removed.. ;-("), mtInformation, {mbOK}, 0);
}
