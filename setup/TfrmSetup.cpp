#include "TfrmSetup.h"

#include "Dialogs.h"
#include "Forms.h"
#include "Install.h"
#include "Registry.h"
#include "TDlgLocatie.h"
#include "TMemoryStream.h"
#include "TfrmVoorbeeld.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TfrmSetup *frmSetup = nullptr;

namespace {

const QString ShellFolders = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
const QString Section = QStringLiteral("Quorvelix");

constexpr QFile::Permissions Executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                          QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::ExeOther;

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
    Application->Guard([this] { btnAnnulerenClick(); });
}

void TfrmSetup::closeEvent(QCloseEvent *event)
{
    event->accept();
}

void TfrmSetup::FormShow()
{
    const TRegIniFile shell(ShellFolders);
    DesktopFolder = shell.ReadString(QString(), QStringLiteral("Desktop"), QString());
    StartMenuFolder = shell.ReadString(QString(), QStringLiteral("Start Menu"), QString());
    const TRegIniFile software(QStringLiteral("Software"));
    bool recorded = false;
    for (const char *name : {"StartMenuFile", "DesktopFile", "ProgramsFile"})
        recorded |= QFileInfo(software.ReadString(Section, QLatin1String(name), QString())).isFile();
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
    pnlInstellingen->hide();
    btnVolgende->setEnabled(false);
    // A folder chosen while the install runs does not change it.
    const QString Folder = edtLocatie->text();
    if (!QFileInfo(Folder).isDir()) {
        if (MessageDlg(QStringLiteral("This folder does not exist do you want to create it?"), mtConfirmation,
                       {mbOK, mbCancel}, 0) != mrOk) {
            pnlInstellingen->show();
            btnVolgende->setEnabled(true);
            return;
        }
        // One level: a folder whose parent is missing fails at the first file, which is then reported.
        QDir().mkdir(Folder);
    }
    Install(Folder);
}

void TfrmSetup::WriteCarried(TMemoryStream &Stream, const QString &Name, const QString &FileName)
{
    repaint();
    Application->ProcessMessages();
    LoadRCDataToStream(Name, Stream);
    Stream.SaveToFile(FileName);
}

void TfrmSetup::Install(const QString &Folder)
{
    const QString program = Folder + u'/' + InstallFiles::Program;
    TMemoryStream Stream;
    WriteCarried(Stream, QStringLiteral("Quorvelix"), program);
    QFile::setPermissions(program, Executable);
    WriteCarried(Stream, QStringLiteral("QTintf"), Folder + u'/' + InstallFiles::Library);
    QFile::setPermissions(Folder + u'/' + InstallFiles::Library, Executable);
    // The launchers show the program's icon from beside it, as a shell link shows its target's.
    WriteCarried(Stream, QStringLiteral("Icon"), Folder + u'/' + InstallFiles::Icon);
    TRegIniFile software(QStringLiteral("Software"));
    software.WriteString(Section, QStringLiteral("ProgramsFile"), program);
    if (chkDesktop->isChecked()) {
        MakeShellLink(program, DesktopFolder, InstallFiles::Link);
        software.WriteString(Section, QStringLiteral("DesktopFile"), DesktopFolder + u'/' + InstallFiles::Link);
    }
    if (ChkStartMenu->isChecked()) {
        MakeShellLink(program, StartMenuFolder, InstallFiles::Link);
        software.WriteString(Section, QStringLiteral("StartMenuFile"), StartMenuFolder + u'/' + InstallFiles::Link);
    }
    MessageDlg(QStringLiteral("Installation completed."), mtInformation, {mbOK}, 0);
    close();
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
    btnVolgende->setEnabled(true);
    btnAnnuleren->setEnabled(true);
    btnUninstall->setEnabled(true);
    MessageDlg(message, mtError, {mbOK}, 0);
}
