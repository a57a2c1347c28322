// The uninstall: what the install recorded, the main program's settings, and what the main program
// leaves on this desktop (its autostart entry, its password, its published file types).
#include "TfrmSetup.h"

#include "Dialogs.h"
#include "FileTypes.h"
#include "Install.h"
#include "InstallFolder.h"
#include "Registry.h"
#include "SecretStore.h"
#include "StagedFiles.h"
#include "SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Section = QStringLiteral("Quorvelix");
const QString RunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString PasswordKept = QStringLiteral("SecretStoreKept");
const QStringList Records{QStringLiteral("StartMenuFile"), QStringLiteral("DesktopFile"),
                          QStringLiteral("ProgramsFile")};

// Removes `name` from the opened folder when it is the file that Setup wrote there: a regular file of
// the recorded size and digest. Anything else stays and is added to `left`; a file that cannot be
// removed is added to `failures` with the system's reason.
void RemoveInstalled(const InstallFolder::Opened &folder, const QString &name, const QString &digest,
                     QStringList &failures, QStringList &left)
{
    const QString path = folder.path() + u'/' + name;
    const QByteArray file = QFile::encodeName(name);
    struct stat info
    {
    };
    if (::fstatat(folder.fd(), file.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            failures << QStringLiteral("%1: %2").arg(path, SysErrorMessage(errno));
        return;
    }
    if (digest.isEmpty()) {
        left << QStringLiteral("%1: an earlier Setup recorded no size and digest of it").arg(path);
        return;
    }
    QByteArray bytes;
    const int fd = S_ISREG(info.st_mode)
                       ? ::openat(folder.fd(), file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                       : -1;
    if (fd >= 0) {
        QFile read;
        if (read.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            bytes = read.readAll();
        else
            ::close(fd);
    }
    if (fd < 0 || StagedFiles::Digest(bytes) != digest) {
        left << QStringLiteral("%1: not the file that Setup installed").arg(path);
        return;
    }
    if (::unlinkat(folder.fd(), file.constData(), 0) != 0)
        failures << QStringLiteral("%1: %2").arg(path, SysErrorMessage(errno));
}

// Removes the install folder when nothing else is left in it, by its parent's descriptor.
void RemoveFolder(const QString &folder)
{
    const InstallFolder::Opened parent(QFileInfo(folder).path(), false);
    if (parent.result() == InstallFolder::Opened::Result::Opened)
        ::unlinkat(parent.fd(), QFile::encodeName(QFileInfo(folder).fileName()).constData(), AT_REMOVEDIR);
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
    WhileBusy([this] { Uninstall(); });
    close();
}

TfrmSetup::InstalledFiles TfrmSetup::Installed(const QString &record, const QString &value)
{
    if (value.isEmpty())
        return {};
    if (record == QLatin1String("DesktopFile"))
        return {DesktopFolder, {InstallFiles::Link}, {QStringLiteral("DesktopFileDigest")}};
    if (record == QLatin1String("StartMenuFile"))
        return {StartMenuFolder, {InstallFiles::Link}, {QStringLiteral("StartMenuFileDigest")}};
    const QFileInfo program(QDir::cleanPath(value));
    if (record != QLatin1String("ProgramsFile") || program.fileName() != InstallFiles::Program || !program.isAbsolute())
        return {};
    return {program.path(),
            {InstallFiles::Program, InstallFiles::Library, InstallFiles::Icon},
            {QStringLiteral("ProgramsFileDigest"), QStringLiteral("LibraryDigest"), QStringLiteral("IconDigest")}};
}

// What cannot be removed is told, file by file with its reason, and its record stays, so that a
// later Uninstall can try again. Only what Setup installed is removed: the program's own files in the
// recorded folder and the launchers at their own places, each only when it is the very file that
// Setup wrote (its size and digest recorded), in a folder walked and checked as the install checks
// it. Anything else that carries their names (a file of the user's, a link, a file that an earlier
// Setup wrote without a digest) stays and is named, and no record of it, as it never will be removed.
void TfrmSetup::Uninstall()
{
    TRegIniFile software(QStringLiteral("Software"));
    QMap<QString, QString> kept;
    QStringList failures, left;
    const QString recorded = software.ReadString(Section, QStringLiteral("ProgramsFile"), QString());
    const InstalledFiles installed = Installed(QStringLiteral("ProgramsFile"), recorded);
    const QString program = installed.names.isEmpty() ? QString() : installed.folder + u'/' + InstallFiles::Program;
    // The program names itself by its real path in what it publishes.
    const QString published = QFileInfo(program).isFile() ? QFileInfo(program).canonicalFilePath() : program;
    for (const QString &record : Records) {
        const QString value = software.ReadString(Section, record, QString());
        const InstalledFiles files = Installed(record, value);
        if (files.names.isEmpty())
            continue;
        const InstallFolder::Opened folder(files.folder, false);
        const qsizetype before = failures.size();
        if (folder.result() == InstallFolder::Opened::Result::Changeable) {
            for (const QString &name : files.names)
                failures << QStringLiteral("%1/%2: the folder %3 can be changed by other users")
                                .arg(files.folder, name, folder.where());
        } else if (folder.result() == InstallFolder::Opened::Result::Failed && folder.error() != ENOENT) {
            failures << QStringLiteral("%1: %2").arg(files.folder, SysErrorMessage(folder.error()));
        } else if (folder.result() == InstallFolder::Opened::Result::Opened) {
            for (qsizetype i = 0; i < files.names.size(); ++i)
                RemoveInstalled(folder, files.names[i], software.ReadString(Section, files.digests[i], QString()),
                                failures, left);
            if (record == QLatin1String("ProgramsFile"))
                RemoveFolder(folder.path());
        }
        if (failures.size() == before)
            continue;
        kept[record] = value;
        for (const QString &digest : files.digests)
            if (software.ValueExists(Section, digest))
                kept[digest] = software.ReadString(Section, digest, QString());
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
    failures += left;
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
