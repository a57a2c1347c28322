#include "TfrmSetup.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Install.h"
#include "InstallFolder.h"
#include "Registry.h"
#include "StagedFiles.h"
#include "SysUtils.h"
#include "TDlgLocatie.h"
#include "TMemoryStream.h"
#include "TfrmVoorbeeld.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <tuple>

TfrmSetup *frmSetup = nullptr;

namespace {

const QString ShellFolders = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
const QString Section = QStringLiteral("Quorvelix");

// A test's seam between the walk and each use of what it opened.
void Used(const QString &what)
{
    if (InstallFolder::Seam())
        InstallFolder::Seam()(QStringLiteral("use: ") + what);
}

// The launchers' folder, opened and checked as the install folder is; a new home may have none yet.
// Another user who may change it could put her own command into the launcher.
void OpenLauncherFolder(std::optional<InstallFolder::Opened> &opened, const QString &Folder)
{
    Used(QStringLiteral("launchers ") + Folder);
    opened.emplace(Folder, true);
    if (opened->result() == InstallFolder::Opened::Result::Changeable)
        throw Exception(LauncherFolderRefused(Folder, opened->where()).toStdString());
    if (opened->result() != InstallFolder::Opened::Result::Opened)
        throw EFCreateError((Folder + u'/' + InstallFiles::Link).toStdString(),
                            SysErrorMessage(opened->error()).toStdString());
}

// What the records will name must still lead to what was written: walked again after the files took
// their places, before the records are written.
void CheckStillThere(const InstallFolder::Opened &opened, const QString &refused)
{
    Used(QStringLiteral("check ") + opened.path());
    if (!opened.StillThere())
        throw Exception(refused.arg(opened.path()).toStdString());
}

} // namespace

TfrmSetup::TfrmSetup(QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setupUi(this);
    setFixedSize(size());
    // Closing it ends Setup.
    Application->SetMainForm(this);
    ConnectHandler(btnVolgende, &QPushButton::clicked, this, [this] { btnVolgendeClick(); });
    ConnectHandler(btnAnnuleren, &QPushButton::clicked, this, [this] { btnAnnulerenClick(); });
    ConnectHandler(btnUninstall, &QPushButton::clicked, this, [this] { btnUninstallClick(); });
    ConnectHandler(imgBrowse, &TImage::clicked, this, [this] { imgBrowseClick(); });
    ConnectHandler(Image2, &TImage::clicked, this, [this] { Image2Click(); });
    // The application events of this window take every exception that escapes a handler.
    Application->OnException = [this](const QString &message) { ApplicationEventsException(message); };
}

void TfrmSetup::reject()
{
    if (!busy_)
        Application->Guard([this] { btnAnnulerenClick(); });
}

void TfrmSetup::closeEvent(QCloseEvent *event)
{
    event->setAccepted(!busy_);
}

// An install and an uninstall process messages while they run (the window repaints, the keyring asks): what
// the user does with the window meanwhile is not taken. A Cancel, Uninstall or Next taken then would run
// inside them (an uninstall inside the install, an install inside the uninstall), and a close would leave them
// running with the window gone.
void TfrmSetup::WhileBusy(const std::function<void()> &work)
{
    QPushButton *const buttons[] = {btnVolgende, btnAnnuleren, btnUninstall};
    bool enabled[std::size(buttons)];
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        enabled[i] = buttons[i]->isEnabled();
        buttons[i]->setEnabled(false);
    }
    busy_ = true;
    // What the work itself enabled (the settings step again after a failure) stays so.
    const auto done = qScopeGuard([&] {
        busy_ = false;
        for (std::size_t i = 0; i < std::size(buttons); ++i)
            buttons[i]->setEnabled(enabled[i] || buttons[i]->isEnabled());
    });
    work();
}

void TfrmSetup::FormShow()
{
    const TRegIniFile shell(ShellFolders);
    DesktopFolder = shell.ReadString(QString(), QStringLiteral("Desktop"), QString());
    StartMenuFolder = shell.ReadString(QString(), QStringLiteral("Start Menu"), QString());
    const TRegIniFile software(QStringLiteral("Software"));
    bool recorded = false;
    // Only what Uninstall would remove counts: the program's own files and the launchers at their
    // places (also what an earlier Uninstall could not remove beside the program), and a password
    // that the secret store kept.
    for (const char *name : {"StartMenuFile", "DesktopFile", "ProgramsFile"}) {
        const InstalledFiles files =
            Installed(QLatin1String(name), software.ReadString(Section, QLatin1String(name), QString()));
        for (const QString &file : files.names)
            recorded |= QFileInfo(files.folder + u'/' + file).isFile();
    }
    recorded |= software.ValueExists(Section, QStringLiteral("SecretStoreKept"));
    if (recorded)
        btnUninstall->setEnabled(true);
}

void TfrmSetup::btnVolgendeClick()
{
    if (!pnlInstellingen->isVisible()) {
        pnlInstellingen->show();
        edtLocatie->setText(DefaultInstallRoot() + QStringLiteral("/Quorvelix"));
        return;
    }
    const QString Folder = TakeFolder();
    if (Folder.isEmpty())
        return;
    pnlInstellingen->hide();
    btnVolgende->setEnabled(false);
    // A folder chosen while the install runs does not change it.
    const bool exists = QFileInfo(Folder).isDir();
    if (!exists && MessageDlg(QStringLiteral("This folder does not exist do you want to create it?"), mtConfirmation,
                              {mbOK, mbCancel}, 0) != mrOk) {
        StayOnSettings();
        return;
    }
    // After the last question the folder is opened (made when missing) and checked as it is now, and
    // the files go into what was checked; a folder that somebody made meanwhile is checked too.
    InstallFolder::Opened opened(Folder, !exists);
    if (opened.result() != InstallFolder::Opened::Result::Opened) {
        if (opened.result() == InstallFolder::Opened::Result::Changeable)
            MessageDlg(FolderRefused(Folder, opened.where()), mtError, {mbOK}, 0);
        else
            MessageDlg(QStringLiteral("Cannot create folder %1: %2").arg(Folder, SysErrorMessage(opened.error())),
                       mtError, {mbOK}, 0);
        opened.RemoveMade();
        StayOnSettings();
        return;
    }
    Install(opened);
}

// The folder as typed, made a full path; empty, after telling why, when it cannot take the install.
QString TfrmSetup::TakeFolder()
{
    // Launchers and records hold full paths: "~" is the home folder, any other relative path is
    // asked again.
    QString Folder = edtLocatie->text();
    if (Folder == QLatin1String("~") || Folder.startsWith(QLatin1String("~/")))
        Folder = QDir::homePath() + Folder.mid(1);
    QString refused;
    if (Folder.isEmpty() || QDir::isRelativePath(Folder))
        refused = QStringLiteral("Please type the full path of the folder (starting with / or ~).");
    else if (Folder.contains(u'%'))
        refused = QStringLiteral("Please choose a folder without \"%\" in its path: desktops built on GLib cannot "
                                 "start a program from such a folder.");
    if (!refused.isEmpty()) {
        MessageDlg(refused, mtError, {mbOK}, 0);
        return {};
    }
    Folder = QDir::cleanPath(Folder);
    edtLocatie->setText(Folder);
    // Another user could swap the installed files, or add a library that the program would load; in a
    // launcher's folder she could put her own command into the launcher.
    const QString changeable = InstallFolder::ChangeableByOthers(Folder);
    if (!changeable.isEmpty()) {
        MessageDlg(FolderRefused(Folder, changeable), mtError, {mbOK}, 0);
        return {};
    }
    for (const auto &[checked, launcherFolder] :
         {std::pair(chkDesktop->isChecked(), DesktopFolder), std::pair(ChkStartMenu->isChecked(), StartMenuFolder)}) {
        const QString theirs = checked ? InstallFolder::ChangeableByOthers(launcherFolder) : QString();
        if (!theirs.isEmpty()) {
            MessageDlg(LauncherFolderRefused(launcherFolder, theirs), mtError, {mbOK}, 0);
            return {};
        }
    }
    return Folder;
}

QString TfrmSetup::FolderRefused(const QString &Folder, const QString &changeable)
{
    const QString which = changeable == Folder ? QStringLiteral("it") : QStringLiteral("the folder ") + changeable;
    return QStringLiteral("Cannot install into %1: %2 can be changed by other users.").arg(Folder, which);
}

void TfrmSetup::StayOnSettings()
{
    pnlInstellingen->show();
    btnVolgende->setEnabled(true);
}

QString TfrmSetup::WriteCarried(TMemoryStream &Stream, const QString &Name, const InstallFolder::Opened &folder,
                                const QString &FileName, StagedFiles &Files)
{
    repaint();
    Application->ProcessMessages();
    LoadRCDataToStream(Name, Stream);
    const bool program = FileName == InstallFiles::Program;
    Used(QStringLiteral("stage ") + FileName);
    return Files.Stage(folder, FileName, Stream.Memory(), program ? InstallFiles::ProgramMode : InstallFiles::FileMode);
}

// Writes the carried files and the launchers chosen beside their places; returns the records that
// name them, each with its digest.
QList<QPair<QString, QString>> TfrmSetup::StageFiles(const InstallFolder::Opened &folder,
                                                     std::optional<InstallFolder::Opened> &desktop,
                                                     std::optional<InstallFolder::Opened> &menu, StagedFiles &files)
{
    TMemoryStream Stream;
    QList<QPair<QString, QString>> records{
        {QStringLiteral("ProgramsFile"), folder.path() + u'/' + InstallFiles::Program}};
    records.append({QStringLiteral("ProgramsFileDigest"),
                    WriteCarried(Stream, QStringLiteral("Quorvelix"), folder, InstallFiles::Program, files)});
    records.append({QStringLiteral("LibraryDigest"),
                    WriteCarried(Stream, QStringLiteral("QTintf"), folder, InstallFiles::Library, files)});
    // The launchers show the program's icon from beside it, as a shell link shows its target's.
    records.append({QStringLiteral("IconDigest"),
                    WriteCarried(Stream, QStringLiteral("Icon"), folder, InstallFiles::Icon, files)});
    for (const auto &[checked, launchers, Folder, record] :
         {std::tuple(chkDesktop->isChecked(), &desktop, DesktopFolder, QStringLiteral("DesktopFile")),
          std::tuple(ChkStartMenu->isChecked(), &menu, StartMenuFolder, QStringLiteral("StartMenuFile"))}) {
        if (!checked)
            continue;
        OpenLauncherFolder(*launchers, Folder);
        Used(QStringLiteral("stage ") + (*launchers)->path() + u'/' + InstallFiles::Link);
        records.append(
            {record + QStringLiteral("Digest"), MakeShellLink(folder, **launchers, InstallFiles::Link, files)});
        records.append({record, (*launchers)->path() + u'/' + InstallFiles::Link});
    }
    return records;
}

// All or nothing: the files and launchers are written beside their places and take them together,
// and a step that fails puts back what was there before (the records, an earlier install's files)
// and takes away the folders that Setup made for them. A file that cannot be put back is told. Every
// file goes into a folder that the walk opened, and every name recorded is the path it walked.
void TfrmSetup::Install(InstallFolder::Opened &folder)
{
    StagedFiles files;
    WhileBusy([&] { WriteAll(folder, files); });
    files.Finish();
    MessageDlg(QStringLiteral("Installation completed."), mtInformation, {mbOK}, 0);
    close();
}

void TfrmSetup::WriteAll(InstallFolder::Opened &folder, StagedFiles &files)
{
    std::optional<InstallFolder::Opened> desktop, menu;
    const auto removeMade = [&] {
        for (std::optional<InstallFolder::Opened> *launchers : {&menu, &desktop})
            if (*launchers)
                (*launchers)->RemoveMade();
        folder.RemoveMade();
    };
    try {
        const QList<QPair<QString, QString>> records = StageFiles(folder, desktop, menu, files);
        Used(QStringLiteral("commit"));
        files.Commit();
        CheckStillThere(folder, QStringLiteral("Cannot install into %1: it was moved or replaced meanwhile."));
        for (const std::optional<InstallFolder::Opened> *launchers : {&desktop, &menu})
            if (*launchers)
                CheckStillThere(**launchers,
                                QStringLiteral("Cannot place a launcher in %1: it was moved or replaced meanwhile."));
        Used(QStringLiteral("records"));
        WriteRecords(records);
    } catch (const Exception &error) {
        const QStringList failures = files.Rollback();
        removeMade();
        StayOnSettings();
        if (failures.isEmpty())
            throw;
        throw EStreamError(error.Message() + StagedFiles::NotPutBack(failures).toStdString());
    } catch (...) {
        files.Rollback();
        removeMade();
        StayOnSettings();
        throw;
    }
}

void TfrmSetup::btnAnnulerenClick()
{
    if (MessageDlg(QStringLiteral("Are you sure you want to cancel setup?"), mtConfirmation, {mbYes, mbNo}, 0) == mrYes)
        close();
}

void TfrmSetup::imgBrowseClick()
{
    DlgLocatie->show();
}

void TfrmSetup::Image2Click()
{
    frmVoorbeeld->show();
}

// What failed is told, and the window can be used again; what was written stays.
void TfrmSetup::ApplicationEventsException(const QString &message)
{
    // One that comes while an install runs (from the folder dialog, used meanwhile) leaves the buttons to it.
    if (!busy_) {
        btnVolgende->setEnabled(true);
        btnAnnuleren->setEnabled(true);
        btnUninstall->setEnabled(true);
    }
    MessageDlg(message, mtError, {mbOK}, 0);
}
