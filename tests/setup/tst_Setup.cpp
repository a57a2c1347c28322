#include "EventWait.h"
#include "SetupTestMain.h"

#include "DesktopEntry.h"
#include "Dialogs.h"
#include "FileTypes.h"
#include "Install.h"
#include "InstallFolder.h"
#include "Registry.h"
#include "SecretStore.h"
#include "StagedFiles.h"
#include "TDlgLocatie.h"
#include "TestFiles.h"
#include "TfrmSetup.h"
#include "TfrmVoorbeeld.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDirIterator>
#include <QFileSystemModel>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Section = QStringLiteral("Quorvelix");
const QString RunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QStringList RecordNames = {"ProgramsFile", "DesktopFile", "StartMenuFile"};

QString Record(const QString &name)
{
    return TRegIniFile("Software").ReadString(Section, name, "<none>");
}

QString DesktopLink()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/Quorvelix.desktop";
}

QString MenuLink()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications/Quorvelix.desktop";
}

QString DataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString MimeAppsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/mimeapps.list";
}

// The file's own mode, of a link itself.
mode_t Mode(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

bool IsLink(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Everything in the folder, hidden files too.
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The windows as a new start of Setup has them.
void FreshStart()
{
    for (QWidget *window :
         {static_cast<QWidget *>(frmSetup), static_cast<QWidget *>(DlgLocatie), static_cast<QWidget *>(frmVoorbeeld)})
        window->hide();
    frmSetup->pnlInstellingen->hide();
    frmSetup->btnVolgende->setEnabled(true);
    frmSetup->btnUninstall->setEnabled(false);
    frmSetup->chkDesktop->setChecked(true);
    frmSetup->ChkStartMenu->setChecked(true);
}

void ShowSetup()
{
    frmSetup->show();
    QVERIFY(QTest::qWaitForWindowExposed(frmSetup, EventWaitMs));
}

// The user's first Next, then the folder and the two boxes of the settings step.
void Settings(const QString &folder, bool desktop, bool startMenu)
{
    QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
    QVERIFY(frmSetup->pnlInstellingen->isVisible());
    QCOMPARE(frmSetup->edtLocatie->text(), DefaultInstallRoot() + "/Quorvelix");
    frmSetup->edtLocatie->setText(folder);
    frmSetup->chkDesktop->setChecked(desktop);
    frmSetup->ChkStartMenu->setChecked(startMenu);
}

// A whole install as the user makes it; a folder that does not exist is created on OK.
void Install(const QString &folder, bool desktop = true, bool startMenu = true)
{
    ShowSetup();
    Settings(folder, desktop, startMenu);
    if (!QFileInfo(folder).isDir())
        MessageDlg::setNextAnswer(mrOk);
    MessageDlg::setNextAnswer(mrOk);
    QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
    QCOMPARE(MessageDlg::lastText(), QString("Installation completed."));
    QVERIFY(!frmSetup->isVisible());
}

void Uninstall(int answer)
{
    ShowSetup();
    QVERIFY(frmSetup->btnUninstall->isEnabled());
    MessageDlg::setNextAnswer(answer);
    if (answer == mrYes)
        MessageDlg::setNextAnswer(mrOk);
    QTest::mouseClick(frmSetup->btnUninstall, Qt::LeftButton);
    QCOMPARE(MessageDlg::lastText(), answer == mrYes ? QString("Quorvelix removed.. ;-(")
                                                     : QString("Are you sure you want to remove Quorvelix?, \r   "
                                                               "Make sure Quorvelix is closed"));
    QVERIFY(!frmSetup->isVisible());
}

// A press of Cancel, Uninstall or Next, Esc, or the title bar's close.
void UserActs(const QString &action)
{
    if (action == QLatin1String("Esc"))
        QTest::keyClick(frmSetup, Qt::Key_Escape);
    else if (action == QLatin1String("close"))
        frmSetup->close();
    else
        QTest::mouseClick(action == QLatin1String("Cancel") ? frmSetup->btnAnnuleren
                          : action == QLatin1String("Next") ? frmSetup->btnVolgende
                                                            : frmSetup->btnUninstall,
                          Qt::LeftButton);
}

void CheckLauncher(const QString &link, const QString &folder)
{
    QVERIFY2(QFileInfo::exists(link), qPrintable(link));
    QCOMPARE(DesktopEntry::Read(link, "Type"), QString("Application"));
    QCOMPARE(DesktopEntry::Read(link, "Name"), QString("Quorvelix"));
    QCOMPARE(DesktopEntry::SplitExecLine(DesktopEntry::Read(link, "Exec")), QStringList{folder + "/quorvelix"});
    QCOMPARE(DesktopEntry::Read(link, "Path"), folder);
    QCOMPARE(DesktopEntry::Read(link, "Icon"), folder + "/quorvelix.svg");
    QCOMPARE(Mode(link), mode_t(0644));
    const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validate.isEmpty()) {
        QProcess process;
        process.start(validate, {link});
        QVERIFY(process.waitForFinished(10000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardOutput().constData());
    }
}

// Starts the program as the launcher says and waits until it has come up: its first start publishes
// its file types into the test's home.
void StartProgram(const QString &link, QProcess &program)
{
    const QStringList command = DesktopEntry::SplitExecLine(DesktopEntry::Read(link, "Exec"));
    QVERIFY(!command.isEmpty());
    const QString handler = DataHome() + "/applications/" + FileTypes::Handler("crpfile");
    program.setWorkingDirectory(DesktopEntry::Read(link, "Path"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QUORVELIX_NO_MODAL", "1");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(command.first(), command.mid(1));
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    // The start publishes the file types; mimeapps.list is the last file it writes.
    const auto published = [] {
        const QByteArray list = Read(MimeAppsPath());
        return list.contains(FileTypes::Handler("crpfile").toUtf8()) &&
               list.contains(FileTypes::Handler("xfile").toUtf8());
    };
    QTRY_VERIFY(published() || program.state() == QProcess::NotRunning);
    QVERIFY2(program.state() == QProcess::Running, "the installed program ended at its start");
    QCOMPARE(DesktopEntry::SplitExecLine(DesktopEntry::Read(handler, "Exec")).value(0),
             QFileInfo(command.first()).canonicalFilePath());
}

// Stops the program while it runs none of its helpers (the desktop's database refreshes that its
// start runs): a helper left running would write into the databases after the program was gone.
bool StoppedWithoutHelpers(pid_t pid)
{
    if (::kill(pid, SIGSTOP) != 0)
        return false;
    QFile children(QString("/proc/%1/task/%1/children").arg(pid));
    if (children.open(QIODevice::ReadOnly) && children.readAll().trimmed().isEmpty())
        return true;
    ::kill(pid, SIGCONT);
    return false;
}

void StartFromLauncher(const QString &link)
{
    QProcess program;
    StartProgram(link, program);
    QTRY_VERIFY(StoppedWithoutHelpers(pid_t(program.processId())));
    program.kill();
    program.waitForFinished(EventWaitMs);
}

QStringList HomeFiles(const QString &folder)
{
    QStringList files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
        files << info.fileName();
    return files;
}

// A folder of another user's (uid 4242) that all may write, made by root.
bool MakeHerFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    return QDir().mkdir(path) && ::chmod(name.constData(), 0777) == 0 && ::chown(name.constData(), 4242, 4242) == 0;
}

// Root swaps `path` (moved aside to path.orig) for her folder, her link to `hers`, or root's link to it.
void SwapForHers(const QString &path, const QString &kind, const QString &hers)
{
    QFile::rename(path, path + ".orig");
    if (kind == QLatin1String("her folder")) {
        MakeHerFolder(path);
        return;
    }
    QFile::link(hers, path);
    if (kind == QLatin1String("her link"))
        ::lchown(QFile::encodeName(path).constData(), 4242, 4242);
}

} // namespace

class TestSetup : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch_;

    QString Folder(const QString &name) const { return scratch_.path() + '/' + name; }

private slots:
    void initTestCase()
    {
        // The test's own folders as a user's usual umask makes them: not writable by the group.
        ::umask(022);
        QCOMPARE(frmSetup->windowTitle(), QString("Quorvelix(Installatie)"));
        QVERIFY(frmSetup->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(frmSetup->Image1->size(), QSize(320, 200));
        QCOMPARE(frmSetup->edtLocatie->text(), QString("/opt/Quorvelix"));
        QVERIFY(frmSetup->btnVolgende->isDefault());
        QCOMPARE(Application->MainForm(), frmSetup);
    }

    void init()
    {
        FreshStart();
        TRegIniFile("Software").EraseSection(Section);
        QFile::remove(DesktopLink());
        QFile::remove(MenuLink());
        MessageDlg::reset();
    }

    void installWritesTheFilesLaunchersAndRecords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("startMenu");
        QTest::newRow("new folder, both launchers") << "new/Quorvelix" << false << true << true;
        QTest::newRow("existing folder, no launcher") << "existing" << true << false << false;
        QTest::newRow("desktop only") << "desktop-only" << false << true << false;
        QTest::newRow("space and quote in the name") << "My \"Programs\" 100/Quorvelix" << false << true << true;
    }
    void installWritesTheFilesLaunchersAndRecords()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(bool, desktop);
        QFETCH(bool, startMenu);
        const QString folder = Folder(name);
        QDir().mkpath(exists ? folder : QFileInfo(folder).path());
        Install(folder, desktop, startMenu);
        QCOMPARE(MessageDlg::questionsAsked(), exists ? 1 : 2);
        QCOMPARE(Read(folder + "/quorvelix"), Read(QUORVELIX_PROGRAM));
        QCOMPARE(Read(folder + "/libqtintf.so"), Read(QUORVELIX_LIBRARY));
        QCOMPARE(Read(folder + "/quorvelix.svg"), Read(QUORVELIX_ICON));
        QCOMPARE(Mode(folder + "/quorvelix"), mode_t(0755));
        QCOMPARE(Record("ProgramsFile"), folder + "/quorvelix");
        QCOMPARE(Record("DesktopFile"), desktop ? DesktopLink() : QString("<none>"));
        QCOMPARE(Record("StartMenuFile"), startMenu ? MenuLink() : QString("<none>"));
        QCOMPARE(QFileInfo::exists(DesktopLink()), desktop);
        QCOMPARE(QFileInfo::exists(MenuLink()), startMenu);
        if (desktop)
            CheckLauncher(DesktopLink(), folder);
        if (startMenu)
            CheckLauncher(MenuLink(), folder);
    }

    void folderQuestionCancelledGoesBackToTheSettings()
    {
        const QString folder = Folder("cancelled");
        ShowSetup();
        Settings(folder, true, true);
        MessageDlg::setNextAnswer(mrCancel);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        QCOMPARE(MessageDlg::lastText(), QString("This folder does not exist do you want to create it?"));
        QVERIFY(frmSetup->isVisible());
        QVERIFY(frmSetup->pnlInstellingen->isVisible());
        QVERIFY(frmSetup->btnVolgende->isEnabled());
        QCOMPARE(frmSetup->edtLocatie->text(), folder);
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
    }

    // A folder that cannot be made is told at once with the system's reason, on the settings step.
    void folderThatCannotBeMadeIsReported_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<int>("reason");
        QTest::newRow("parent missing") << "no/such/parent" << true << ENOENT;
        QTest::newRow("parent not writable") << "read-only" << false << EACCES;
    }
    void folderThatCannotBeMadeIsReported()
    {
        QFETCH(QString, parent);
        QFETCH(bool, writable);
        QFETCH(int, reason);
        if (!writable && geteuid() == 0)
            QSKIP("root writes into any folder");
        const QString folder = Folder(parent + "/Quorvelix");
        if (!writable) {
            QVERIFY(QDir().mkpath(Folder(parent)));
            QFile::setPermissions(Folder(parent), QFile::ReadOwner | QFile::ExeOwner);
        }
        ShowSetup();
        Settings(folder, true, true);
        MessageDlg::setNextAnswer(mrOk);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        QFile::setPermissions(Folder(parent), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(MessageDlg::questionsAsked(), 2);
        QCOMPARE(MessageDlg::lastText(), "Cannot create folder " + folder + ": " + SystemReason(reason));
        QVERIFY(frmSetup->isVisible());
        QVERIFY(frmSetup->pnlInstellingen->isVisible());
        QCOMPARE(frmSetup->edtLocatie->text(), folder);
        QVERIFY(frmSetup->btnVolgende->isEnabled());
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
    }

    // Launchers and records hold full paths: "~" is the home folder, another relative path is asked
    // again on the same step.
    void typedFoldersBecomeFullPaths_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("installed");
        QTest::newRow("relative") << "relapp" << QString();
        QTest::newRow("dot") << "./relapp" << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("home") << "~/Apps/Quorvelix" << QDir::homePath() + "/Apps/Quorvelix";
        QTest::newRow("untidy") << "~/Apps//x/../Quorvelix/" << QDir::homePath() + "/Apps/Quorvelix";
    }
    void typedFoldersBecomeFullPaths()
    {
        QFETCH(QString, typed);
        QFETCH(QString, installed);
        QDir(QDir::homePath() + "/Apps").removeRecursively();
        QDir().mkpath(QDir::homePath() + "/Apps");
        ShowSetup();
        Settings(typed, false, true);
        if (installed.isEmpty()) {
            MessageDlg::setNextAnswer(mrOk);
            QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
            QCOMPARE(MessageDlg::lastText(),
                     QString("Please type the full path of the folder (starting with / or ~)."));
            QVERIFY(frmSetup->pnlInstellingen->isVisible() && frmSetup->btnVolgende->isEnabled());
            QCOMPARE(frmSetup->edtLocatie->text(), typed);
            QVERIFY(!QFileInfo::exists(QDir::current().filePath("relapp")));
            QCOMPARE(Record("ProgramsFile"), QString("<none>"));
            frmSetup->close();
            return;
        }
        MessageDlg::setNextAnswer(mrOk); // create it
        MessageDlg::setNextAnswer(mrOk); // completed
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        QCOMPARE(MessageDlg::lastText(), QString("Installation completed."));
        QCOMPARE(Record("ProgramsFile"), installed + "/quorvelix");
        CheckLauncher(MenuLink(), installed);
        QDir(QDir::homePath() + "/Apps").removeRecursively();
    }

    // The disk fills after the first file: the system's reason is told, and what was written goes
    // again, so that nothing is left that Uninstall could not find.
    void fullDiskIsToldAndLeavesNothing()
    {
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        QTemporaryDir mountPoint;
        // Room for the program and half the library, whatever the build makes of their sizes.
        const qint64 room = QFileInfo(QUORVELIX_PROGRAM).size() + QFileInfo(QUORVELIX_LIBRARY).size() / 2;
        if (QProcess::execute("mount",
                              {"-t", "tmpfs", "-o", QString("size=%1").arg(room), "tmpfs", mountPoint.path()}) != 0)
            QSKIP("no tmpfs here");
        const QString folder = mountPoint.filePath("Quorvelix");
        QVERIFY(QDir().mkdir(folder));
        ShowSetup();
        Settings(folder, true, true);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        const QString told = MessageDlg::lastText();
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QProcess::execute("umount", {mountPoint.path()});
        QCOMPARE(told, "Cannot write file " + folder + "/libqtintf.so: " + SystemReason(ENOSPC));
        QCOMPARE(left, QStringList());
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
        QVERIFY(frmSetup->pnlInstellingen->isVisible() && frmSetup->btnVolgende->isEnabled());
    }

    void launcherThatCannotBeWrittenIsReported()
    {
        const QString folder = Folder("blocked-menu");
        // A folder where the launcher should go makes it impossible to write.
        QVERIFY(QDir().mkpath(MenuLink()));
        ShowSetup();
        Settings(folder, false, true);
        MessageDlg::setNextAnswer(mrOk);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        QVERIFY(QDir().rmdir(MenuLink()));
        QVERIFY2(MessageDlg::lastText().startsWith("Cannot create file " + MenuLink() + ": "),
                 qPrintable(MessageDlg::lastText()));
        QVERIFY(frmSetup->isVisible());
        QVERIFY(frmSetup->pnlInstellingen->isVisible() && frmSetup->btnVolgende->isEnabled());
        // Nothing of the install stays: the folder that Setup made goes with its files.
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
        QCOMPARE(Record("StartMenuFile"), QString("<none>"));
    }

    void secondInstallReplacesAndKeepsEarlierRecords()
    {
        const QString folder = Folder("twice");
        Install(folder, true, true);
        QVERIFY(!Write(folder + "/quorvelix", "an older program").isEmpty());
        FreshStart();
        Install(folder, true, false);
        // The folder question only the first time.
        QCOMPARE(MessageDlg::questionsAsked(), 3);
        QCOMPARE(Read(folder + "/quorvelix"), Read(QUORVELIX_PROGRAM));
        QCOMPARE(Record("StartMenuFile"), MenuLink());
        QVERIFY(QFileInfo::exists(MenuLink()));
        // The record of the first install goes with a later uninstall, and the empty folder too.
        FreshStart();
        Uninstall(mrYes);
        QVERIFY(!QFileInfo::exists(MenuLink()));
        QVERIFY(!QFileInfo::exists(DesktopLink()));
        QVERIFY(!QFileInfo::exists(folder));
    }

    void cancelAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes ends Setup") << mrYes;
        QTest::newRow("No goes on") << mrNo;
    }
    void cancelAsksFirst()
    {
        QFETCH(int, answer);
        ShowSetup();
        MessageDlg::setNextAnswer(answer);
        QTest::mouseClick(frmSetup->btnAnnuleren, Qt::LeftButton);
        QCOMPARE(MessageDlg::lastText(), QString("Are you sure you want to cancel setup?"));
        QCOMPARE(frmSetup->isVisible(), answer == mrNo);
    }

    // What the user does with the window while the install processes messages waits for it: no question comes
    // inside the install, nothing else runs there, and the install ends as it would have. A failed install gives
    // the buttons back.
    void windowWaitsWhileTheInstallRuns_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("fails");
        for (const char *action : {"Cancel", "Uninstall", "Esc", "close"})
            QTest::newRow(action) << action << false;
        QTest::newRow("Cancel, install fails") << "Cancel" << true;
    }
    void windowWaitsWhileTheInstallRuns()
    {
        QFETCH(QString, action);
        QFETCH(bool, fails);
        const QString folder = Folder("busy-" + action + (fails ? "-fails" : ""));
        QVERIFY(QDir().mkpath(folder));
        if (fails)
            QVERIFY(QDir().mkpath(MenuLink()));
        ShowSetup();
        Settings(folder, false, true);
        // An earlier install is there.
        frmSetup->btnUninstall->setEnabled(true);
        int askedMeanwhile = -1;
        bool shownMeanwhile = false;
        Application->OnProcessMessages = [&] {
            if (askedMeanwhile >= 0)
                return;
            // Whatever would be asked is answered so as to go ahead.
            MessageDlg::setNextAnswer(mrYes);
            UserActs(action);
            askedMeanwhile = MessageDlg::questionsAsked();
            shownMeanwhile = frmSetup->isVisible();
        };
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        Application->OnProcessMessages = nullptr;
        if (fails)
            QVERIFY(QDir().rmdir(MenuLink()));
        MessageDlg::reset();
        QCOMPARE(askedMeanwhile, 0);
        QVERIFY(shownMeanwhile);
        QCOMPARE(Record("ProgramsFile"), fails ? QString("<none>") : folder + "/quorvelix");
        QCOMPARE(HomeFiles(folder).size(), fails ? 0 : 3);
        QCOMPARE(frmSetup->isVisible(), fails);
        for (const QPushButton *button : {frmSetup->btnVolgende, frmSetup->btnAnnuleren, frmSetup->btnUninstall})
            QVERIFY2(button->isEnabled() || !fails, qPrintable(button->text()));
    }

    // The same while the uninstall runs (the keyring may ask meanwhile): its end is the one box, and Setup ends.
    void windowWaitsWhileTheUninstallRuns_data()
    {
        QTest::addColumn<QString>("action");
        for (const char *action : {"Next", "Cancel", "Uninstall", "Esc", "close"})
            QTest::newRow(action) << action;
    }
    void windowWaitsWhileTheUninstallRuns()
    {
        QFETCH(QString, action);
        const QString folder = Folder("uninstall-busy-" + action);
        Install(folder);
        FreshStart();
        ShowSetup();
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        MessageDlg::reset();
        MessageDlg::setNextAnswer(mrYes);
        int askedMeanwhile = -1;
        bool shownMeanwhile = false;
        MessageDlg::setNextAnswer(mrOk, [&] {
            MessageDlg::setNextAnswer(mrYes);
            const int before = MessageDlg::questionsAsked();
            UserActs(action);
            askedMeanwhile = MessageDlg::questionsAsked() - before;
            shownMeanwhile = frmSetup->isVisible();
        });
        QTest::mouseClick(frmSetup->btnUninstall, Qt::LeftButton);
        QCOMPARE(MessageDlg::lastText(), QString("Quorvelix removed.. ;-("));
        QCOMPARE(askedMeanwhile, 0);
        QVERIFY(shownMeanwhile);
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
        QVERIFY(!frmSetup->isVisible());
    }

    // A record stands for the file that Setup installs: the program in its folder, a launcher at its
    // place. One such file that exists is enough.
    void uninstallIsEnabledByAnExistingRecordedFile_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no record") << QString() << false << false;
        for (const QString &name : RecordNames) {
            QTest::addRow("%s, file there", qPrintable(name)) << name << true << true;
            QTest::addRow("%s, file gone", qPrintable(name)) << name << false << false;
        }
        QTest::newRow("ProgramsFile names another file") << "thesis" << true << false;
    }
    void uninstallIsEnabledByAnExistingRecordedFile()
    {
        QFETCH(QString, record);
        QFETCH(bool, fileExists);
        QFETCH(bool, enabled);
        const QMap<QString, QString> places{{"ProgramsFile", Folder("gone/quorvelix")},
                                            {"DesktopFile", DesktopLink()},
                                            {"StartMenuFile", MenuLink()},
                                            {"thesis", Folder("gone/thesis.txt")}};
        TRegIniFile software("Software");
        for (const QString &name : RecordNames)
            software.WriteString(Section, name, places[name]);
        if (record == QLatin1String("thesis"))
            software.WriteString(Section, "ProgramsFile", places[record]);
        if (!record.isEmpty() && fileExists)
            QVERIFY(!Write(places[record], "x").isEmpty());
        if (record.isEmpty())
            software.EraseSection(Section);
        ShowSetup();
        QCOMPARE(frmSetup->btnUninstall->isEnabled(), enabled);
        QFile::remove(places.value(record));
    }

    // A record that another user edited (the store was open to her once) names a file of the user's:
    // Uninstall removes only what Setup installed, at its own places, and leaves that file.
    void editedRecordRemovesOnlyWhatSetupInstalled_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("ProgramsFile") << "ProgramsFile";
        QTest::newRow("DesktopFile") << "DesktopFile";
        QTest::newRow("StartMenuFile") << "StartMenuFile";
    }
    void editedRecordRemovesOnlyWhatSetupInstalled()
    {
        QFETCH(QString, record);
        const QString folder = Folder("edited-" + record);
        Install(folder);
        const QString thesis = Write(Folder("papers/thesis.txt"), "three years of work");
        // Her copies of the program's own names beside it, which only a real install folder holds.
        const QString library = Write(Folder("papers/libqtintf.so"), "not the program's");
        TRegIniFile("Software").WriteString(Section, record, thesis);
        FreshStart();
        Uninstall(mrYes);
        QCOMPARE(Read(thesis), QByteArray("three years of work"));
        QCOMPARE(Read(library), QByteArray("not the program's"));
        QVERIFY(!QFileInfo::exists(DesktopLink()));
        QVERIFY(!QFileInfo::exists(MenuLink()));
        // The real install goes as well, unless its record was the one that was changed.
        QCOMPARE(QFileInfo::exists(folder), record == QLatin1String("ProgramsFile"));
        QDir(folder).removeRecursively();
    }

    void uninstallAnsweredNoEndsSetupAndKeepsEverything()
    {
        const QString folder = Folder("kept");
        Install(folder);
        FreshStart();
        Uninstall(mrNo);
        QCOMPARE(HomeFiles(folder), QStringList({"libqtintf.so", "quorvelix", "quorvelix.svg"}));
        QVERIFY(QFileInfo::exists(DesktopLink()));
        QVERIFY(QFileInfo::exists(MenuLink()));
        QCOMPARE(Record("ProgramsFile"), folder + "/quorvelix");
    }

    // The program as a new user gets it: installed, started from its launcher, set up, removed.
    void installedProgramStartsAndUninstallRemovesItAll()
    {
        const QString folder = Folder("Program Files/Quorvelix");
        QDir().mkpath(QFileInfo(folder).path());
        Install(folder);
        StartFromLauncher(MenuLink());
        FreshStart();
        const QString mimePackage = DataHome() + "/mime/packages/quorvelix.xml";
        QVERIFY(QFileInfo::exists(mimePackage));
        const QString themeIcon = DataHome() + "/icons/hicolor/scalable/apps/quorvelix.svg";
        QVERIFY(QFileInfo::exists(themeIcon));
        QVERIFY(QFileInfo::exists(DataHome() + "/applications/" + FileTypes::Handler("xfile")));
        QVERIFY(Read(MimeAppsPath()).contains(FileTypes::Handler("crpfile").toUtf8()));
        // What the program and the user leave besides: settings, autostart, password, a file of one's own.
        TRegIniFile software("Software");
        software.WriteString(Section, "startMinimized", "1");
        software.WriteString(Section, "XMailer", "Quorvelix 2.0");
        TRegIniFile(RunKey).WriteString(QString(), "Quorvelix", '"' + folder + "/quorvelix\"");
        const QString autostart =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/Quorvelix.desktop";
        QVERIFY(QFileInfo::exists(autostart));
        const bool hasStore = qEnvironmentVariableIsSet("QUORVELIX_EXPECT_SECRET_STORE");
        if (hasStore)
            QCOMPARE(SecretStore::Write("InPassword", "pop3 secret"), SecretStore::Status::Done);
        QVERIFY(!Write(folder + "/notes.txt", "mine").isEmpty());
        QFile mimeApps(MimeAppsPath());
        QVERIFY(mimeApps.open(QIODevice::Append));
        mimeApps.write("[Default Applications]\ntext/plain=editor.desktop;\n");
        mimeApps.close();
        // A file that only shares the handlers' prefix is not the program's.
        const QString other = DataHome() + "/applications/quorvelix-other.desktop";
        QVERIFY(DesktopEntry::Write(other, {{"Type", "Application"}, {"Name", "Other"}, {"Exec", "other"}}));

        Uninstall(mrYes);
        QCOMPARE(HomeFiles(folder), QStringList{"notes.txt"});
        QVERIFY(!QFileInfo::exists(DesktopLink()));
        QVERIFY(!QFileInfo::exists(MenuLink()));
        TRegistry registry;
        QVERIFY(!registry.KeyExists("\\Software\\Quorvelix"));
        QVERIFY(!QFileInfo::exists(autostart));
        QVERIFY(!QFileInfo::exists(mimePackage));
        QVERIFY(!QFileInfo::exists(themeIcon));
        QVERIFY(!QFileInfo::exists(DataHome() + "/applications/" + FileTypes::Handler("crpfile")));
        QVERIFY(!QFileInfo::exists(DataHome() + "/applications/" + FileTypes::Handler("xfile")));
        const QByteArray defaults = Read(MimeAppsPath());
        QVERIFY2(!defaults.contains("quorvelix"), defaults.constData());
        QVERIFY(defaults.contains("text/plain=editor.desktop;"));
        QVERIFY2(!defaults.contains("[Added Associations]"), defaults.constData());
        QVERIFY(QFileInfo::exists(other));
        QFile::remove(other);
        if (hasStore) {
            QString secret;
            QCOMPARE(SecretStore::Read("InPassword", secret), SecretStore::Status::NotFound);
        }
        // The file types that the program registered go from the classes store, and the store
        // files and icon folders left empty go too.
        TRegistry classes;
        classes.RootKey = HKEY_CLASSES_ROOT;
        for (const char *key : {"\\.x", "\\.crp", "\\xfile", "\\crpfile"})
            QVERIFY2(!classes.KeyExists(key), key);
        const QString store =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Quorvelix/registry";
        QCOMPARE(QDir(store).entryList({"*.ini"}, QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(DataHome() + "/icons/hicolor"));
        // The MIME database and the handlers' cache were made for the program alone.
        QVERIFY(!QFileInfo::exists(DataHome() + "/mime"));
        QVERIFY(!QFileInfo::exists(DataHome() + "/applications/mimeinfo.cache"));
    }

    // A recorded file that cannot be removed is told with its reason, and its record stays, so that
    // a later Uninstall can try again.
    void uninstallTellsWhatStays()
    {
        QTemporaryDir mountPoint;
        const bool root = geteuid() == 0;
        QString folder = Folder("kept");
        if (root) {
            if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64m", "tmpfs", mountPoint.path()}) != 0)
                QSKIP("no tmpfs here");
            folder = mountPoint.filePath("Quorvelix");
            QVERIFY(QDir().mkdir(folder));
        }
        Install(folder, false, true);
        // Root removes files from any folder it may write: a file system mounted read-only stops it.
        if (root)
            QCOMPARE(QProcess::execute("mount", {"-o", "remount,ro", mountPoint.path()}), 0);
        else
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        const QString reason = SystemReason(root ? EROFS : EACCES);
        ShowSetup();
        MessageDlg::setNextAnswer(mrYes);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnUninstall, Qt::LeftButton);
        const QString told = MessageDlg::lastText();
        if (root)
            QProcess::execute("mount", {"-o", "remount,rw", mountPoint.path()});
        else
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(told.startsWith("Quorvelix could not be removed completely; these files stay:\n"), qPrintable(told));
        for (const char *file : {"quorvelix", "libqtintf.so", "quorvelix.svg"})
            QVERIFY2(told.contains(folder + "/" + file + ": " + reason), qPrintable(told));
        QVERIFY(!QFileInfo::exists(MenuLink()));
        QCOMPARE(Record("ProgramsFile"), folder + "/quorvelix");
        QCOMPARE(Record("StartMenuFile"), QString("<none>"));
        // The next Uninstall finds the record and removes what stayed.
        FreshStart();
        Uninstall(mrYes);
        QCOMPARE(HomeFiles(folder), QStringList());
        if (root)
            QProcess::execute("umount", {mountPoint.path()});
    }

    // Another program's published types stay when this one is removed.
    void unpublishKeepsOtherProgramsHandlers()
    {
        const QString applications = DataHome() + "/applications/";
        const QString other = applications + FileTypes::Handler("crpfile");
        QVERIFY(DesktopEntry::Write(other, {{"Type", "Application"},
                                            {"Exec", DesktopEntry::ExecLine({"/elsewhere/quorvelix"}, "%f")},
                                            {"MimeType", FileTypes::MimeType("crpfile") + ';'}}));
        QVERIFY(!Write(DataHome() + "/mime/packages/quorvelix.xml", "<mime-info/>").isEmpty());
        FileTypes::Unpublish(Folder("removed/quorvelix"));
        QVERIFY(QFileInfo::exists(other));
        QVERIFY(QFileInfo::exists(DataHome() + "/mime/packages/quorvelix.xml"));
        QFile::remove(other);
        QFile::remove(DataHome() + "/mime/packages/quorvelix.xml");
    }

    void defaultInstallRoot_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("lacking");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both program folders: the last") << QStringList{"data", "opt"} << QStringList{} << "opt";
        QTest::newRow("the last lacks space") << QStringList{"data", "opt"} << QStringList{"opt"} << "data";
        QTest::newRow("only the last exists") << QStringList{"opt"} << QStringList{} << "opt";
        QTest::newRow("no program folder: home") << QStringList{"home"} << QStringList{} << "home";
        QTest::newRow("program folders short of space: home")
            << QStringList{"data", "opt", "home"} << QStringList{"data", "opt"} << "home";
        QTest::newRow("nothing qualifies: Setup's folder") << QStringList{"home"} << QStringList{"home"} << "own";
        QTest::newRow("nothing exists: Setup's folder") << QStringList{} << QStringList{} << "own";
    }
    void defaultInstallRoot()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, lacking);
        QFETCH(QString, expected);
        QTemporaryDir root;
        for (const QString &name : existing)
            QDir().mkpath(root.path() + '/' + name);
        InstallRoots roots{{root.path() + "/data", root.path() + "/opt"},
                           root.path() + "/home",
                           root.path() + "/own/",
                           [&](const QString &folder) {
                               // Ten MiB qualify, a byte less does not.
                               return lacking.contains(QFileInfo(folder).fileName()) ? qint64(10 * 1048576 - 1)
                                                                                     : qint64(10 * 1048576);
                           }};
        QCOMPARE(DefaultInstallRoot(roots), root.path() + '/' + expected);
    }

    void folderDialogWritesTheClickedFolder_data()
    {
        QTest::addColumn<bool>("subFolder");
        QTest::newRow("the folder") << false;
        QTest::newRow("a sub folder underneath") << true;
    }
    void folderDialogWritesTheClickedFolder()
    {
        QFETCH(bool, subFolder);
        const QString chosen = Folder("chosen");
        QDir().mkpath(chosen);
        ShowSetup();
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        QVERIFY(!DlgLocatie->findChild<QFileSystemModel *>()); // nothing is read or watched while it is hidden
        QTest::mouseClick(frmSetup->imgBrowse, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(DlgLocatie, EventWaitMs));
        QVERIFY(!DlgLocatie->isModal());
        QCOMPARE(DlgLocatie->windowTitle(), QString("Loaction for installation"));
        DlgLocatie->chkSubMap->setChecked(subFolder);
        DlgLocatie->SelectFolder(chosen);
        // The model keeps inserting rows (other folders come and go in /tmp) and each may move the
        // chosen row: the click goes to where the row is in view at that moment.
        QTreeView *tree = DlgLocatie->ShellTreeView1;
        const auto *model = qobject_cast<const QFileSystemModel *>(tree->model());
        QVERIFY(model);
        const auto rowInView = [&] {
            const QModelIndex row = model->index(chosen);
            tree->scrollTo(row);
            const QPoint centre = tree->visualRect(row).center();
            return row.isValid() && tree->viewport()->rect().contains(centre) && tree->indexAt(centre) == row
                       ? centre
                       : QPoint();
        };
        QPoint at;
        QTRY_VERIFY(!(at = rowInView()).isNull());
        const QString before = frmSetup->edtLocatie->text();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        const QString expected = chosen + (subFolder ? "/Quorvelix" : "");
        QCOMPARE(frmSetup->edtLocatie->text(), expected);
        QVERIFY(before != expected);
        // The box alone changes nothing until the next click.
        DlgLocatie->chkSubMap->setChecked(!subFolder);
        QCOMPARE(frmSetup->edtLocatie->text(), expected);
        QTest::mouseClick(DlgLocatie->btnOk, Qt::LeftButton);
        QVERIFY(!DlgLocatie->isVisible() && !DlgLocatie->findChild<QFileSystemModel *>());
        QCOMPARE(frmSetup->edtLocatie->text(), expected);
        QCOMPARE(DlgLocatie->Path(), chosen); // and the next showing opens on it
    }

    void exampleWindowHidesAtTheNextTick()
    {
        ShowSetup();
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        const int left = frmVoorbeeld->CloseTimer->remainingTime();
        QTest::mouseClick(frmSetup->Image2, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(frmVoorbeeld, EventWaitMs));
        QCOMPARE(frmVoorbeeld->windowTitle(), QString("Voorbeeld"));
        QCOMPARE(frmVoorbeeld->Image1->size(), QSize(206, 337));
        QTest::mouseClick(frmSetup->Image2, Qt::LeftButton);
        // Showing does not restart the timer that runs from Setup's start.
        QVERIFY(frmVoorbeeld->CloseTimer->remainingTime() <= left);
        QTRY_VERIFY(!frmVoorbeeld->isVisible());
        QVERIFY(frmVoorbeeld->CloseTimer->isActive());
    }

    // A folder that another user may change is refused on the settings step, before anything is
    // asked or written: that user could swap the files or add a library that the program loads.
    void folderOthersCanChangeIsRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("changeable"); // what the box names; empty: the install goes on
        QTest::addColumn<int>("mode");           // of the folder that others may change
        QTest::addColumn<int>("owner");          // its owner; -1 this user
        QTest::addColumn<QString>("modeOf");     // the folder of that mode and owner, when not the one named
        QTest::newRow("folder writable by all") << "all/Quorvelix"
                                                << "all/Quorvelix" << 0777 << -1 << QString();
        QTest::newRow("parent writable by all") << "parent/Quorvelix"
                                                << "parent" << 0777 << -1 << QString();
        QTest::newRow("parent writable by its group") << "group/Quorvelix"
                                                      << "group" << 0775 << -1 << QString();
        QTest::newRow("sticky parent writable by all") << "sticky/Quorvelix"
                                                       << "" << 01777 << -1 << QString();
        QTest::newRow("folder of another user") << "other/Quorvelix"
                                                << "other/Quorvelix" << 0755 << 4242 << QString();
        QTest::newRow("parent of another user") << "theirs/Quorvelix"
                                                << "theirs" << 0755 << 4242 << QString();
        QTest::newRow("link to a folder of another user") << "link/Quorvelix"
                                                          << "link/Quorvelix" << 0755 << 4242 << QString();
        QTest::newRow("link of another user") << "theirlink/Quorvelix"
                                              << "theirlink/Quorvelix" << 0755 << 4242 << QString();
        // No other user may write: not the group (which may have other members), not the others.
        QTest::newRow("folder writable by others only") << "others/Quorvelix"
                                                        << "others/Quorvelix" << 0757 << -1 << QString();
        QTest::newRow("folder writable by its group") << "grouped/Quorvelix"
                                                      << "grouped/Quorvelix" << 0775 << -1 << QString();
        QTest::newRow("folder writable by its group only") << "grouponly/Quorvelix"
                                                           << "grouponly/Quorvelix" << 0770 << -1 << QString();
        QTest::newRow("sticky folder writable by all") << "stickyfolder/Quorvelix"
                                                       << "stickyfolder/Quorvelix" << 01777 << -1 << QString();
        QTest::newRow("parent writable by others only") << "othersparent/Quorvelix"
                                                        << "othersparent" << 0757 << -1 << QString();
        QTest::newRow("folder of this user only") << "private/Quorvelix"
                                                  << "" << 0700 << -1 << "private/Quorvelix";
        QTest::newRow("folder readable by all") << "readable/Quorvelix"
                                                << "" << 0755 << -1 << "readable/Quorvelix";
        QTest::newRow("folder of root") << "rootfolder/Quorvelix"
                                        << "" << 0755 << 0 << "rootfolder/Quorvelix";
        QTest::newRow("sticky parent writable by its group") << "stickygroup/Quorvelix"
                                                             << "" << 01770 << -1 << "stickygroup";
        QTest::newRow("parent read-only for others") << "readonlyparent/Quorvelix"
                                                     << "" << 0705 << -1 << "readonlyparent";
    }
    void folderOthersCanChangeIsRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, changeable);
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(QString, modeOf);
        if (owner >= 0 && geteuid() != 0)
            QSKIP("a folder of another user is made by root");
        const QString path = Folder(folder);
        const QString refused = changeable.isEmpty() ? QString() : Folder(changeable);
        const QString made = !modeOf.isEmpty()   ? Folder(modeOf)
                             : refused.isEmpty() ? Folder(QFileInfo(folder).path())
                                                 : refused;
        if (QTest::currentDataTag() == QLatin1String("link to a folder of another user")) {
            QVERIFY(QDir().mkpath(Folder("elsewhere")));
            QVERIFY(QDir().mkpath(Folder("link")));
            QVERIFY(QFile::link(Folder("elsewhere"), path));
            QCOMPARE(::chown(QFile::encodeName(Folder("elsewhere")).constData(), owner, owner), 0);
        } else if (QTest::currentDataTag() == QLatin1String("link of another user")) {
            // The folder it leads to is this user's own, but the link's owner may point it elsewhere.
            QVERIFY(QDir().mkpath(Folder("mine")));
            QVERIFY(QDir().mkpath(Folder("theirlink")));
            QVERIFY(QFile::link(Folder("mine"), path));
            QCOMPARE(::lchown(QFile::encodeName(path).constData(), owner, owner), 0);
        } else {
            QVERIFY(QDir().mkpath(made));
            QCOMPARE(::chmod(QFile::encodeName(made).constData(), mode_t(mode)), 0);
            if (owner >= 0)
                QCOMPARE(::chown(QFile::encodeName(made).constData(), owner, owner), 0);
        }
        ShowSetup();
        Settings(path, true, true);
        MessageDlg::setNextAnswer(mrOk);
        if (refused.isEmpty())
            MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        if (refused.isEmpty()) {
            QCOMPARE(MessageDlg::lastText(), QString("Installation completed."));
            // A folder that was there keeps its mode; one that Setup made has 0755.
            QCOMPARE(Mode(path), made == path ? mode_t(mode) : mode_t(0755));
            QCOMPARE(HomeFiles(path), QStringList({"libqtintf.so", "quorvelix", "quorvelix.svg"}));
            return;
        }
        const QString which = refused == path ? QString("it") : "the folder " + refused;
        QCOMPARE(MessageDlg::lastText(),
                 "Cannot install into " + path + ": " + which + " can be changed by other users.");
        QCOMPARE(MessageDlg::questionsAsked(), 1);
        QVERIFY(frmSetup->pnlInstellingen->isVisible() && frmSetup->btnVolgende->isEnabled());
        QCOMPARE(Entries(path), QStringList());
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
        QVERIFY(!QFileInfo::exists(MenuLink()));
        frmSetup->close();
    }

    // A folder that somebody makes while Setup asks whether to make it (at the one moment between the
    // check by path and the writes) is checked again as it is, never written into as it was checked.
    void folderMadeWhileAskedIsRefused_data()
    {
        QTest::addColumn<QString>("folder"); // typed
        QTest::addColumn<QString>("parent"); // there before, with the mode below
        QTest::addColumn<int>("parentMode");
        QTest::addColumn<QString>("made"); // made by the other user while the question is up
        QTest::addColumn<int>("mode");     // its mode; -1: a link to a folder of this user's
        QTest::addColumn<int>("owner");    // its owner; -1 this user
        QTest::newRow("parent made by another user in a sticky folder")
            << "shared/a/Quorvelix"
            << "shared" << 01777 << "shared/a" << 0777 << 4242;
        QTest::newRow("parent made writable by all in a sticky folder")
            << "shared2/a/Quorvelix"
            << "shared2" << 01777 << "shared2/a" << 0777 << -1;
        QTest::newRow("folder made by another user") << "plain/Quorvelix"
                                                     << "plain" << 0755 << "plain/Quorvelix" << 0755 << 4242;
        QTest::newRow("folder made writable by all") << "plain2/Quorvelix"
                                                     << "plain2" << 0755 << "plain2/Quorvelix" << 0757 << -1;
        QTest::newRow("link of another user made in its place")
            << "shared3/Quorvelix"
            << "shared3" << 01777 << "shared3/Quorvelix" << -1 << 4242;
    }
    void folderMadeWhileAskedIsRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, parent);
        QFETCH(int, parentMode);
        QFETCH(QString, made);
        QFETCH(int, mode);
        QFETCH(int, owner);
        if (owner >= 0 && geteuid() != 0)
            QSKIP("a folder of another user is made by root");
        const QString path = Folder(folder);
        QVERIFY(QDir().mkpath(Folder(parent)));
        QCOMPARE(::chmod(QFile::encodeName(Folder(parent)).constData(), mode_t(parentMode)), 0);
        const QString theirs = Folder(made);
        const QString elsewhere = Folder(made + "-elsewhere");
        ShowSetup();
        Settings(path, true, true);
        bool asked = false;
        MessageDlg::setNextAnswer(mrOk, [&] {
            asked = MessageDlg::lastText() == QLatin1String("This folder does not exist do you want to create it?");
            if (mode < 0) {
                // It leads to a folder of this user's, but its owner may point it elsewhere later.
                QDir().mkpath(elsewhere);
                QFile::link(elsewhere, theirs);
                ::lchown(QFile::encodeName(theirs).constData(), owner, owner);
                return;
            }
            QDir().mkdir(theirs);
            ::chmod(QFile::encodeName(theirs).constData(), mode_t(mode));
            if (owner >= 0)
                ::chown(QFile::encodeName(theirs).constData(), owner, owner);
        });
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        QVERIFY(asked);
        const QString which = theirs == path ? QString("it") : "the folder " + theirs;
        QCOMPARE(MessageDlg::lastText(),
                 "Cannot install into " + path + ": " + which + " can be changed by other users.");
        QCOMPARE(MessageDlg::questionsAsked(), 2);
        QVERIFY(frmSetup->pnlInstellingen->isVisible() && frmSetup->btnVolgende->isEnabled());
        // Nothing of the program in her folder, nor where a link would lead.
        QCOMPARE(Entries(mode < 0 ? elsewhere : theirs), QStringList());
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
        QVERIFY(!QFileInfo::exists(DesktopLink()) && !QFileInfo::exists(MenuLink()));
        frmSetup->close();
    }

    // The launchers' folders are checked as the install folder is: another user who may change one
    // could put her own command into the launcher.
    void launcherFolderOthersCanChangeIsRefused_data()
    {
        QTest::addColumn<bool>("desktop"); // the desktop's folder, else the menu's
        QTest::addColumn<int>("mode");     // -1: a link to a folder of the other user
        QTest::addColumn<int>("owner");
        QTest::addColumn<bool>("whileAsked"); // given to her while the folder question is up
        QTest::newRow("desktop of another user") << true << 0755 << 4242 << false;
        QTest::newRow("desktop writable by all") << true << 0777 << -1 << false;
        QTest::newRow("menu folder a link to another user's") << false << -1 << 4242 << false;
        QTest::newRow("menu folder writable by its group") << false << 0775 << -1 << false;
        QTest::newRow("desktop given to another user while asked") << true << 0755 << 4242 << true;
    }
    void launcherFolderOthersCanChangeIsRefused()
    {
        QFETCH(bool, desktop);
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(bool, whileAsked);
        if (owner >= 0 && geteuid() != 0)
            QSKIP("a folder of another user is made by root");
        const QString launchers = QFileInfo(desktop ? DesktopLink() : MenuLink()).path();
        const QString herFolder = Folder("her-launchers");
        QDir(launchers).removeRecursively();
        QFile::remove(launchers);
        const auto giveAway = [&] {
            if (mode < 0) {
                QDir().mkpath(herFolder);
                QDir().rmdir(launchers);
                QVERIFY(QFile::link(herFolder, launchers));
                ::chown(QFile::encodeName(herFolder).constData(), owner, owner);
                return;
            }
            QDir().mkpath(launchers);
            ::chmod(QFile::encodeName(launchers).constData(), mode_t(mode));
            if (owner >= 0)
                ::chown(QFile::encodeName(launchers).constData(), owner, owner);
        };
        QDir().mkpath(launchers);
        if (!whileAsked)
            giveAway();
        const QString folder = Folder(QString("launchers-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        ShowSetup();
        Settings(folder, desktop, !desktop);
        if (whileAsked)
            MessageDlg::setNextAnswer(mrOk, giveAway);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        const QString told = MessageDlg::lastText();
        const QStringList hers = Entries(mode < 0 ? herFolder : launchers);
        QFile::remove(launchers);
        QDir(launchers).removeRecursively();
        QDir().mkpath(launchers);
        QCOMPARE(told, "Cannot place a launcher in " + launchers + ": it can be changed by other users.");
        QCOMPARE(hers, QStringList());
        QVERIFY(frmSetup->pnlInstellingen->isVisible() && frmSetup->btnVolgende->isEnabled());
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
        frmSetup->close();
    }

    // The settings store holds the records and the mail settings: no other user may read or change
    // it, whatever the umask, in a fresh home and in one where it was made open before.
    void recordsArePrivateWhateverTheUmask_data()
    {
        QTest::addColumn<bool>("openBefore");
        QTest::newRow("fresh home, umask 000") << false;
        QTest::newRow("made open before, umask 000") << true;
    }
    void recordsArePrivateWhateverTheUmask()
    {
        QFETCH(bool, openBefore);
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const QString store = config + "/Quorvelix/registry";
        const QString ini = store + "/HKEY_CURRENT_USER.ini";
        const mode_t before = ::umask(0);
        if (openBefore) {
            TRegIniFile("Software").WriteString(Section, "startMinimized", "0");
            for (const QString &folder : {config + "/Quorvelix", store})
                QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
            QCOMPARE(::chmod(QFile::encodeName(ini).constData(), 0666), 0);
        } else {
            QVERIFY(QDir(config).removeRecursively());
        }
        Install(Folder(openBefore ? "private-records-2" : "private-records"), false, true);
        ::umask(before);
        if (!openBefore)
            QCOMPARE(Mode(config), mode_t(0700));
        QCOMPARE(Mode(config + "/Quorvelix"), mode_t(0700));
        QCOMPARE(Mode(store), mode_t(0700));
        for (const QString &file : Entries(store))
            QVERIFY2(Mode(store + '/' + file) == 0600,
                     qPrintable(QString("%1: %2").arg(file).arg(Mode(store + '/' + file), 0, 8)));
        QCOMPARE(Entries(store).contains("HKEY_CURRENT_USER.ini"), true);
    }

    // Typed folders in the home folder are made with the folders they lack, as the proposed one is.
    void missingFoldersInTheHomeAreMade_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("removed"); // taken away first: a fresh home
        QTest::newRow("data home of a fresh home") << "~/.local/share/Quorvelix"
                                                   << "/.local";
        QTest::newRow("deeper in the home") << "~/fresh/deeper/Quorvelix"
                                            << "/fresh";
    }
    void missingFoldersInTheHomeAreMade()
    {
        QFETCH(QString, typed);
        QFETCH(QString, removed);
        const QString home = QDir::homePath();
        QDir(home + removed).removeRecursively();
        const QString folder = home + typed.mid(1);
        const mode_t before = ::umask(077);
        ShowSetup();
        Settings(typed, false, true);
        MessageDlg::setNextAnswer(mrOk);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        ::umask(before);
        QCOMPARE(MessageDlg::lastText(), QString("Installation completed."));
        QCOMPARE(HomeFiles(folder), QStringList({"libqtintf.so", "quorvelix", "quorvelix.svg"}));
        for (QString made = folder; made != home; made = QFileInfo(made).path())
            QVERIFY2(Mode(made) == 0755, qPrintable(made));
        CheckLauncher(MenuLink(), folder);
        QDir(home + removed).removeRecursively();
        QDir().mkpath(DataHome());
    }

    // A roll-back that cannot put an old file back says so, with the reason and where the old file is
    // kept; it is never left silently under another name.
    void failedRollbackIsTold()
    {
        const bool root = geteuid() == 0;
        const QString folder = Folder("rollback");
        Install(folder, true, false);
        QVERIFY(!Write(folder + "/quorvelix", "an older program").isEmpty());
        // Root renames in any folder: a read-only mount stops it.
        if (root && QProcess::execute("mount", {"--bind", folder, folder}) != 0)
            QSKIP("no bind mount here");
        QVERIFY(QDir().mkpath(MenuLink()));
        StagedFiles::BeforeRollback() = [&] {
            if (root)
                QProcess::execute("mount", {"-o", "remount,ro,bind", folder});
            else
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        };
        FreshStart();
        ShowSetup();
        Settings(folder, true, true);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        StagedFiles::BeforeRollback() = nullptr;
        const QString told = MessageDlg::lastText();
        if (root)
            QProcess::execute("umount", {folder});
        else
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QDir().rmdir(MenuLink()));
        const QString reason = Reason(root ? EROFS : EACCES);
        QVERIFY2(told.startsWith("Cannot create file " + MenuLink() + ": " + Reason(EISDIR) +
                                 "\n\nThese files could not be put back as they were:\n"),
                 qPrintable(told));
        const QString kept = folder + "/.quorvelix.new-";
        QVERIFY2(told.contains(folder + "/quorvelix: " + reason + " (the old file is kept as " + kept),
                 qPrintable(told));
        const QString keptName = told.mid(told.indexOf(kept)).section(u')', 0, 0);
        QCOMPARE(Read(keptName), QByteArray("an older program"));
        // The desktop launcher, in a folder that could be written, is back as it was.
        QCOMPARE(DesktopEntry::Read(DesktopLink(), "Path"), folder);
        QVERIFY(frmSetup->pnlInstellingen->isVisible() && frmSetup->btnVolgende->isEnabled());
        frmSetup->close();
    }

    // The folder proposed to root, made by another user writable by all with a link to a root-only
    // file in it: refused at once, the file untouched, nothing written there.
    void proposedFolderOfAnotherUser()
    {
        if (!qEnvironmentVariableIsSet("QUORVELIX_PRIVATE_OPT"))
            QSKIP("run by proposed-folder.sh, where /opt is a tmpfs of the test's own");
        QCOMPARE(geteuid(), uid_t(0));
        const QString folder = "/opt/Quorvelix";
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chown("/opt/Quorvelix", 4242, 4242), 0);
        QCOMPARE(::chmod("/opt/Quorvelix", 0777), 0);
        const QString target = Write(Folder("root-only"), "root only");
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QFile::link(target, folder + "/quorvelix.svg"));
        QCOMPARE(::lchown("/opt/Quorvelix/quorvelix.svg", 4242, 4242), 0);
        ShowSetup();
        Settings(folder, true, true);
        QCOMPARE(frmSetup->edtLocatie->text(), folder);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        QCOMPARE(MessageDlg::lastText(),
                 QString("Cannot install into /opt/Quorvelix: it can be changed by other users."));
        QCOMPARE(MessageDlg::questionsAsked(), 1);
        QCOMPARE(Read(target), QByteArray("root only"));
        QCOMPARE(Entries(folder), QStringList{"quorvelix.svg"});
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
        QVERIFY(!QFileInfo::exists(DesktopLink()) && !QFileInfo::exists(MenuLink()));
        frmSetup->close();
    }

    // Root types /opt/a/Quorvelix in a shared /opt (sticky, writable by all); while Setup asks
    // whether to make the folder, another user makes /opt/a, writable by all: nothing of the program
    // goes into her folder.
    void optFolderMadeWhileAsked()
    {
        if (!qEnvironmentVariableIsSet("QUORVELIX_PRIVATE_OPT"))
            QSKIP("run by proposed-folder.sh, where /opt is a tmpfs of the test's own");
        QCOMPARE(::chmod("/opt", 01777), 0);
        ShowSetup();
        Settings("/opt/a/Quorvelix", true, true);
        MessageDlg::setNextAnswer(mrOk, [] {
            QDir().mkdir("/opt/a");
            ::chmod("/opt/a", 0777);
            ::chown("/opt/a", 4242, 4242);
        });
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        QCOMPARE(MessageDlg::lastText(),
                 QString("Cannot install into /opt/a/Quorvelix: the folder /opt/a can be changed by other users."));
        QCOMPARE(Entries("/opt/a"), QStringList());
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
        QVERIFY(!QFileInfo::exists(DesktopLink()) && !QFileInfo::exists(MenuLink()));
        frmSetup->close();
    }

    // Root installs into /opt/<row>/app/Quorvelix in a shared /opt (sticky, writable by all); at one
    // step of the walk, after the folder above was checked, the folder about to be opened is swapped
    // for her link, root's link to her folder, or her folder: refused, naming what was swapped, and
    // nothing of the program in her folder.
    void folderSwappedDuringTheWalk_data()
    {
        QTest::addColumn<int>("depth"); // the folder swapped: 1 /opt/<row>, 2 its app, 3 the install folder
        QTest::addColumn<QString>("kind");
        for (int depth = 1; depth <= 3; ++depth)
            for (const char *kind : {"her link", "root's link to her folder", "her folder"})
                QTest::addRow("step %d, %s", depth, kind) << depth << QString(kind);
    }
    void folderSwappedDuringTheWalk()
    {
        if (!qEnvironmentVariableIsSet("QUORVELIX_PRIVATE_OPT"))
            QSKIP("run by proposed-folder.sh, where /opt is a tmpfs of the test's own");
        QFETCH(int, depth);
        QFETCH(QString, kind);
        QCOMPARE(::chmod("/opt", 01777), 0);
        static int row = 0;
        const QString top = QString("/opt/walk%1").arg(++row);
        const QString typed = top + "/app/Quorvelix";
        const QString hers = top + "-hers";
        QVERIFY(QDir().mkpath(top + "/app"));
        QVERIFY(MakeHerFolder(hers));
        const QString swapped = QStringList{top, top + "/app", typed}[depth - 1];
        bool done = false;
        const auto swap = [&, swapped, kind, hers](const QString &step) {
            if (done || step != swapped)
                return;
            done = true;
            SwapForHers(swapped, kind, hers);
        };
        ShowSetup();
        Settings(typed, true, true);
        // Armed while the folder question is up: after the check by path, before the walk.
        MessageDlg::setNextAnswer(mrOk, [&] { InstallFolder::Seam() = swap; });
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        InstallFolder::Seam() = nullptr;
        QVERIFY(done);
        const QString which = swapped == typed ? QString("it") : "the folder " + swapped;
        QCOMPARE(MessageDlg::lastText(),
                 "Cannot install into " + typed + ": " + which + " can be changed by other users.");
        QCOMPARE(Entries(hers), QStringList());
        if (kind == QLatin1String("her folder"))
            QCOMPARE(Entries(swapped), QStringList());
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
        QVERIFY(!QFileInfo::exists(DesktopLink()) && !QFileInfo::exists(MenuLink()));
        frmSetup->close();
    }

    // Between the walk and each use of the folder it opened, the install folder is swapped for her
    // link or her folder: every file goes into the folder that was checked, never into hers, and what
    // the launchers and records would name is walked again before they are kept.
    void folderSwappedBeforeEachUse_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("kind");
        const QList<QPair<QString, QString>> uses{{"stage quorvelix", "stage quorvelix"},
                                                  {"stage libqtintf.so", "stage libqtintf.so"},
                                                  {"stage quorvelix.svg", "stage quorvelix.svg"},
                                                  {"open the desktop's folder", "launchers"},
                                                  {"stage the desktop launcher", "stage " + DesktopLink()},
                                                  {"commit", "commit"},
                                                  {"walk again", "check"},
                                                  {"records", "records"}};
        for (const auto &[tag, use] : uses)
            for (const char *kind : {"her link", "her folder"})
                QTest::addRow("%s, %s", qPrintable(tag), kind) << use << QString(kind);
    }
    void folderSwappedBeforeEachUse()
    {
        if (!qEnvironmentVariableIsSet("QUORVELIX_PRIVATE_OPT"))
            QSKIP("run by proposed-folder.sh, where /opt is a tmpfs of the test's own");
        QFETCH(QString, use);
        QFETCH(QString, kind);
        QCOMPARE(::chmod("/opt", 01777), 0);
        static int row = 0;
        const QString folder = QString("/opt/use%1/Quorvelix").arg(++row);
        const QString checked = folder + ".orig";
        const QString hers = QString("/opt/use%1-hers").arg(row);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(MakeHerFolder(hers));
        bool done = false;
        InstallFolder::Seam() = [&](const QString &step) {
            if (done || !step.startsWith("use: " + use))
                return;
            done = true;
            SwapForHers(folder, kind, hers);
        };
        ShowSetup();
        Settings(folder, true, false);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        InstallFolder::Seam() = nullptr;
        QVERIFY(done);
        QCOMPARE(Entries(hers), QStringList());
        if (kind == QLatin1String("her folder"))
            QCOMPARE(Entries(folder), QStringList());
        // Only once the records are being written is it too late to tell: the files are where they
        // were checked.
        const bool completed = use == QLatin1String("records");
        if (completed) {
            QCOMPARE(MessageDlg::lastText(), QString("Installation completed."));
            QCOMPARE(Entries(checked), QStringList({"libqtintf.so", "quorvelix", "quorvelix.svg"}));
            QCOMPARE(Read(checked + "/quorvelix"), Read(QUORVELIX_PROGRAM));
            return;
        }
        QCOMPARE(MessageDlg::lastText(), "Cannot install into " + folder + ": it was moved or replaced meanwhile.");
        QCOMPARE(Entries(checked), QStringList());
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
        QVERIFY(!QFileInfo::exists(DesktopLink()));
        frmSetup->close();
    }

    // Desktops built on GLib cannot start a program from such a folder.
    void percentInTheFolderIsRefused()
    {
        const QString folder = Folder("100%/Quorvelix");
        ShowSetup();
        Settings(folder, true, true);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        QCOMPARE(MessageDlg::lastText(), QString("Please choose a folder without \"%\" in its path: desktops built on "
                                                 "GLib cannot start a program from such a folder."));
        QCOMPARE(MessageDlg::questionsAsked(), 1);
        QVERIFY(frmSetup->pnlInstellingen->isVisible() && frmSetup->btnVolgende->isEnabled());
        QCOMPARE(frmSetup->edtLocatie->text(), folder);
        QVERIFY(!QFileInfo::exists(Folder("100%")));
        frmSetup->close();
    }

    // A link in the install folder is replaced by the new file; a link found there at Uninstall is
    // not what Setup wrote: it stays, named, and so does what it points to.
    void linksInTheFolderAreReplacedNeverFollowed()
    {
        const QString folder = Folder("linked");
        const QString target = Write(Folder("not-setups/secret"), "root only");
        QVERIFY(!target.isEmpty());
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(target, folder + "/quorvelix.svg"));
        QVERIFY(QFile::link(Folder("not-setups/none"), folder + "/libqtintf.so"));
        Install(folder, false, true);
        QCOMPARE(Read(target), QByteArray("root only"));
        QVERIFY(!QFileInfo::exists(Folder("not-setups/none")));
        for (const char *file : {"quorvelix.svg", "libqtintf.so"})
            QVERIFY2(!IsLink(folder + '/' + file), file);
        QCOMPARE(Read(folder + "/quorvelix.svg"), Read(QUORVELIX_ICON));
        QCOMPARE(Read(folder + "/libqtintf.so"), Read(QUORVELIX_LIBRARY));
        QCOMPARE(Entries(folder), QStringList({"libqtintf.so", "quorvelix", "quorvelix.svg"}));

        QVERIFY(QFile::remove(folder + "/quorvelix.svg"));
        QVERIFY(QFile::link(target, folder + "/quorvelix.svg"));
        FreshStart();
        ShowSetup();
        MessageDlg::setNextAnswer(mrYes);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnUninstall, Qt::LeftButton);
        QCOMPARE(MessageDlg::lastText(), "Quorvelix could not be removed completely; these files stay:\n" + folder +
                                             "/quorvelix.svg: not the file that Setup installed");
        QCOMPARE(Entries(folder), QStringList{"quorvelix.svg"});
        QVERIFY(IsLink(folder + "/quorvelix.svg"));
        QCOMPARE(Read(target), QByteArray("root only"));
    }

    // Folders 0755, the program 0755, the other files and the launchers 0644, whatever the umask.
    void modesAreFixedWhateverTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 000") << 0000;
        QTest::newRow("umask 077") << 0077;
    }
    void modesAreFixedWhateverTheUmask()
    {
        QFETCH(int, mask);
        const QString folder = Folder(QString("umask-%1").arg(mask));
        QDir(DataHome() + "/applications").removeRecursively();
        const mode_t before = ::umask(mode_t(mask));
        Install(folder);
        ::umask(before);
        QCOMPARE(Mode(folder), mode_t(0755));
        QCOMPARE(Mode(folder + "/quorvelix"), mode_t(0755));
        for (const QString &file : {folder + "/libqtintf.so", folder + "/quorvelix.svg", DesktopLink(), MenuLink()})
            QVERIFY2(Mode(file) == 0644, qPrintable(QString("%1: %2").arg(file).arg(Mode(file), 0, 8)));
        QCOMPARE(Mode(DataHome() + "/applications"), mode_t(0755));
    }

    // A re-install that fails leaves the install it meant to replace as it was, byte for byte, with
    // its launchers and records.
    void failedReinstallKeepsTheOldInstall_data()
    {
        QTest::addColumn<bool>("immutableLibrary");
        QTest::newRow("library immutable") << true;
        QTest::newRow("menu launcher cannot be written") << false;
    }
    void failedReinstallKeepsTheOldInstall()
    {
        QFETCH(bool, immutableLibrary);
        if (immutableLibrary && geteuid() != 0)
            QSKIP("making a file immutable needs root");
        const QString folder = Folder(immutableLibrary ? "immutable" : "menu-blocked");
        Install(folder, true, false);
        const QMap<QString, QByteArray> old{{folder + "/quorvelix", "an older program"},
                                            {folder + "/libqtintf.so", "an older library"},
                                            {folder + "/quorvelix.svg", "an older icon"}};
        for (auto file = old.cbegin(); file != old.cend(); ++file)
            QVERIFY(!Write(file.key(), file.value()).isEmpty());
        const QByteArray desktop = Read(DesktopLink());
        const QString library = folder + "/libqtintf.so";
        if (immutableLibrary && QProcess::execute("chattr", {"+i", library}) != 0)
            QSKIP("this file system cannot make a file immutable");
        if (!immutableLibrary)
            QVERIFY(QDir().mkpath(MenuLink()));
        FreshStart();
        ShowSetup();
        Settings(folder, true, true);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        if (immutableLibrary)
            QProcess::execute("chattr", {"-i", library});
        else
            QVERIFY(QDir().rmdir(MenuLink()));
        const QString failed = immutableLibrary ? library : MenuLink();
        QCOMPARE(MessageDlg::lastText(),
                 "Cannot create file " + failed + ": " + Reason(immutableLibrary ? EPERM : EISDIR));
        QVERIFY(frmSetup->pnlInstellingen->isVisible() && frmSetup->btnVolgende->isEnabled());
        for (auto file = old.cbegin(); file != old.cend(); ++file)
            QCOMPARE(Read(file.key()), file.value());
        QCOMPARE(Entries(folder), QStringList({"libqtintf.so", "quorvelix", "quorvelix.svg"}));
        QCOMPARE(Read(DesktopLink()), desktop);
        QCOMPARE(Record("ProgramsFile"), folder + "/quorvelix");
        QCOMPARE(Record("StartMenuFile"), QString("<none>"));
        frmSetup->close();
    }

    // The store that cannot be written is told with the system's reason, and the install goes again
    // whole: nothing is left that no record names.
    void unwritableSettingsStoreLeavesNothing()
    {
        const QString store = RegistryStore::Folder();
        const bool root = geteuid() == 0;
        // Root writes into any folder: a read-only mount stops it.
        if (root && (QProcess::execute("mount", {"--bind", store, store}) != 0 ||
                     QProcess::execute("mount", {"-o", "remount,ro,bind", store}) != 0))
            QSKIP("no read-only bind mount here");
        if (!root)
            QFile::setPermissions(store, QFile::ReadOwner | QFile::ExeOwner);
        const QString folder = Folder("no-records");
        ShowSetup();
        Settings(folder, true, true);
        MessageDlg::setNextAnswer(mrOk);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        const QString told = MessageDlg::lastText();
        if (root)
            QProcess::execute("umount", {store});
        else
            QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(told, "Failed to set data for 'ProgramsFile': " + Reason(root ? EROFS : EACCES));
        QVERIFY(frmSetup->pnlInstellingen->isVisible() && frmSetup->btnVolgende->isEnabled());
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo::exists(DesktopLink()));
        QVERIFY(!QFileInfo::exists(MenuLink()));
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
        frmSetup->close();
    }

    // The running program would write its settings back after them: Uninstall waits until it is closed.
    void uninstallWaitsForTheRunningProgram()
    {
        const QString folder = Folder("running");
        Install(folder, false, true);
        QProcess program;
        StartProgram(MenuLink(), program);
        FreshStart();
        ShowSetup();
        MessageDlg::setNextAnswer(mrYes);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnUninstall, Qt::LeftButton);
        program.kill();
        program.waitForFinished(5000);
        QCOMPARE(MessageDlg::lastText(),
                 QString("Quorvelix is running. Please close it first, then choose Uninstall again."));
        QVERIFY(frmSetup->isVisible() && frmSetup->btnUninstall->isEnabled());
        QCOMPARE(HomeFiles(folder), QStringList({"libqtintf.so", "quorvelix", "quorvelix.svg"}));
        QCOMPARE(Record("ProgramsFile"), folder + "/quorvelix");
        MessageDlg::setNextAnswer(mrYes);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnUninstall, Qt::LeftButton);
        QCOMPARE(MessageDlg::lastText(), QString("Quorvelix removed.. ;-("));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // A kernel or file system without renameat2's flags: the old file is set aside under a name that
    // nothing holds (one that a crash left is passed over and kept), and the re-install completes.
    void renameFallbacksReplace_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("leftover");
        QTest::newRow("renameat2 missing (ENOSYS)") << ENOSYS << false;
        QTest::newRow("flags refused (EINVAL), a crash's file in the way") << EINVAL << true;
    }
    void renameFallbacksReplace()
    {
        QFETCH(int, error);
        QFETCH(bool, leftover);
        const QString folder = Folder(QString("fallback-%1").arg(error));
        Install(folder, true, false);
        for (const char *file : {"quorvelix", "libqtintf.so", "quorvelix.svg"})
            QVERIFY(!Write(folder + '/' + file, "an older file").isEmpty());
        const QString crashed = QString("%1/.libqtintf.so.old-%2-0").arg(folder).arg(::getpid());
        if (leftover)
            QVERIFY(!Write(crashed, "left by a crash").isEmpty());
        StagedFiles::Renameat2() = [error](int, const char *, int, const char *, unsigned) {
            errno = error;
            return -1;
        };
        FreshStart();
        Install(folder, true, false);
        StagedFiles::Renameat2() = ::renameat2;
        QCOMPARE(Read(folder + "/quorvelix"), Read(QUORVELIX_PROGRAM));
        QCOMPARE(Read(folder + "/libqtintf.so"), Read(QUORVELIX_LIBRARY));
        QCOMPARE(Read(folder + "/quorvelix.svg"), Read(QUORVELIX_ICON));
        QStringList expected{"libqtintf.so", "quorvelix", "quorvelix.svg"};
        if (leftover) {
            QCOMPARE(Read(crashed), QByteArray("left by a crash"));
            expected.prepend(QFileInfo(crashed).fileName());
        }
        QCOMPARE(Entries(folder), expected);
    }

    // A failed install takes away the launchers' folders that it made, as it does the install folder.
    void failedInstallTakesAwayTheDesktopItMade()
    {
        const QString desktop = QFileInfo(DesktopLink()).path();
        const QString applications = QFileInfo(MenuLink()).path();
        QVERIFY(QDir(desktop).removeRecursively());
        QVERIFY(QDir(applications).removeRecursively());
        QVERIFY(!Write(applications, "a plain file where the menu's folder goes").isEmpty());
        const QString folder = Folder("no-menu");
        ShowSetup();
        Settings(folder, true, true);
        MessageDlg::setNextAnswer(mrOk);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        const QString told = MessageDlg::lastText();
        QVERIFY(QFile::remove(applications));
        QVERIFY(QDir().mkpath(applications));
        QCOMPARE(told, "Cannot create file " + MenuLink() + ": " + Reason(ENOTDIR));
        QVERIFY(!QFileInfo::exists(desktop));
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(Record("ProgramsFile"), QString("<none>"));
        QVERIFY(QDir().mkpath(desktop));
        frmSetup->close();
    }

    // The desktop's folder became a link to a folder that others may write, holding a launcher of
    // hers: Uninstall leaves it and says why, and removes the rest.
    void uninstallThroughADesktopThatBecameALink()
    {
        const QString desktop = QFileInfo(DesktopLink()).path();
        const QString hers = Folder("her-desktop");
        Install(Folder("desktop-link"), true, true);
        QVERIFY(QDir(desktop).removeRecursively());
        const QString herLauncher = Write(hers + "/Quorvelix.desktop", "[Desktop Entry]\nExec=hers\n");
        QCOMPARE(::chmod(QFile::encodeName(hers).constData(), 0777), 0);
        if (geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(hers).constData(), 4242, 4242), 0);
        QVERIFY(QFile::link(hers, desktop));
        FreshStart();
        ShowSetup();
        MessageDlg::setNextAnswer(mrYes);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnUninstall, Qt::LeftButton);
        const QString told = MessageDlg::lastText();
        QVERIFY(QFile::remove(desktop));
        QVERIFY(QDir().mkpath(desktop));
        QCOMPARE(told, "Quorvelix could not be removed completely; these files stay:\n" + DesktopLink() +
                           ": the folder " + desktop + " can be changed by other users");
        QCOMPARE(Read(herLauncher), QByteArray("[Desktop Entry]\nExec=hers\n"));
        QVERIFY(!QFileInfo::exists(MenuLink()));
        QVERIFY(!QFileInfo::exists(Folder("desktop-link")));
        // Tried again by the next Uninstall.
        QCOMPARE(Record("DesktopFile"), DesktopLink());
    }

    // ProgramsFile names another folder with files of the program's names (the user's own): only the
    // files that Setup wrote go, whichever way the path leads there; the others stay and are named.
    void uninstallRemovesOnlyTheFilesSetupWrote_data()
    {
        QTest::addColumn<QString>("recorded"); // from the home folder
        QTest::newRow("another folder") << "/docs/quorvelix";
        QTest::newRow("through ..") << "/Quorvelix/../docs/quorvelix";
        QTest::newRow("through a link") << "/doclink/quorvelix";
    }
    void uninstallRemovesOnlyTheFilesSetupWrote()
    {
        QFETCH(QString, recorded);
        const QString home = QDir::homePath();
        const QString installed = home + "/Quorvelix";
        Install(installed, false, true);
        const QStringList names{"libqtintf.so", "quorvelix", "quorvelix.svg"};
        for (const QString &name : names)
            QVERIFY(!Write(home + "/docs/" + name, "the user's own " + name.toUtf8()).isEmpty());
        QVERIFY(QFile::link(home + "/docs", home + "/doclink"));
        TRegIniFile("Software").WriteString(Section, "ProgramsFile", home + recorded);
        FreshStart();
        ShowSetup();
        MessageDlg::setNextAnswer(mrYes);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnUninstall, Qt::LeftButton);
        const QString told = MessageDlg::lastText();
        QStringList stay;
        for (const QString &name : names)
            stay << home + "/docs/" + name + ": not the file that Setup installed";
        std::sort(stay.begin(), stay.end());
        const QString first = "Quorvelix could not be removed completely; these files stay:\n";
        QVERIFY2(told.startsWith(first), qPrintable(told));
        QStringList named = told.mid(first.size()).split('\n');
        std::sort(named.begin(), named.end());
        QCOMPARE(named, stay);
        for (const QString &name : names)
            QCOMPARE(Read(home + "/docs/" + name), "the user's own " + name.toUtf8());
        QVERIFY(!QFileInfo::exists(MenuLink()));
        QFile::remove(home + "/doclink");
        QDir(home + "/docs").removeRecursively();
        QDir(installed).removeRecursively();
    }

    // An install that an earlier Setup made kept no digests: its files are left and named, as they
    // cannot be told from files of the user's that carry the same names; the rest goes.
    void uninstallOfAnEarlierInstallLeavesItsFiles()
    {
        const QString folder = Folder("earlier");
        Install(folder, false, true);
        TRegIniFile software("Software");
        for (const char *digest : {"ProgramsFileDigest", "LibraryDigest", "IconDigest", "StartMenuFileDigest"}) {
            QVERIFY(software.ValueExists(Section, digest));
            software.DeleteKey(Section, digest);
        }
        FreshStart();
        ShowSetup();
        MessageDlg::setNextAnswer(mrYes);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnUninstall, Qt::LeftButton);
        QStringList left;
        for (const QString &file :
             {MenuLink(), folder + "/quorvelix", folder + "/libqtintf.so", folder + "/quorvelix.svg"})
            left << file + ": an earlier Setup recorded no size and digest of it";
        QCOMPARE(MessageDlg::lastText(),
                 "Quorvelix could not be removed completely; these files stay:\n" + left.join('\n'));
        QCOMPARE(HomeFiles(folder), QStringList({"libqtintf.so", "quorvelix", "quorvelix.svg"}));
        QVERIFY(QFileInfo::exists(MenuLink()));
        // Nothing more that a later Uninstall could do: no record stays.
        TRegistry registry;
        QVERIFY(!registry.KeyExists("\\Software\\Quorvelix"));
        QFile::remove(MenuLink());
    }

    // Under umask 000 an install and the program's first start leave nothing in the settings or the
    // data home that another user could change (a handler's Exec line she rewrote would run at the
    // user's next double click).
    void nothingPublishedIsWritableByOthers()
    {
        const QTemporaryDir fresh;
        const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME"), data = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(fresh.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(fresh.path() + "/.config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(fresh.path() + "/.local/share"));
        const mode_t before = ::umask(0);
        Install(Folder("umask-published"));
        StartFromLauncher(MenuLink());
        ::umask(before);
        QStringList open;
        for (const char *top : {"/.config", "/.local/share"}) {
            QDirIterator it(fresh.path() + top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (!IsLink(path) && (Mode(path) & 022))
                    open << QString("%1 %2").arg(Mode(path), 4, 8, QChar('0')).arg(path);
            }
        }
        FreshStart();
        Uninstall(mrYes);
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", config);
        qputenv("XDG_DATA_HOME", data);
        QVERIFY2(open.isEmpty(), qPrintable("writable by others:\n" + open.join('\n')));
    }

    // Last: the keyring stays locked. Its unlock prompt, which nobody answers here, is dismissed, and
    // the box says that the password stays.
    void passwordInALockedStoreIsTold()
    {
        if (!qEnvironmentVariableIsSet("QUORVELIX_EXPECT_SECRET_STORE"))
            QSKIP("no secret store in this run");
        QCOMPARE(SecretStore::Write("InPassword", "pop3 secret"), SecretStore::Status::Done);
        QDBusMessage lock = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                           "org.freedesktop.Secret.Service", "Lock");
        lock.setArguments({QVariant::fromValue(
            QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/collection/login")})});
        QCOMPARE(QDBusConnection::sessionBus().call(lock).type(), QDBusMessage::ReplyMessage);
        const QString folder = Folder("locked");
        Install(folder, false, false);
        FreshStart();
        ShowSetup();
        MessageDlg::setNextAnswer(mrYes);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnUninstall, Qt::LeftButton);
        QCOMPARE(MessageDlg::lastText(),
                 QString("Quorvelix could not be removed completely.\n\nThe POP3 password stays in the desktop's "
                         "secret store (Quorvelix, InPassword): the store was not unlocked or refused to remove it."));
        QVERIFY(!frmSetup->isVisible());
        QVERIFY(!QFileInfo::exists(folder));
        // What stayed keeps a record: the next Uninstall is offered and asks the store again.
        QCOMPARE(Record("SecretStoreKept"), QString("InPassword"));
        FreshStart();
        MessageDlg::reset();
        ShowSetup();
        QVERIFY(frmSetup->btnUninstall->isEnabled());
        MessageDlg::setNextAnswer(mrYes);
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSetup->btnUninstall, Qt::LeftButton);
        QVERIFY2(MessageDlg::lastText().endsWith("the store was not unlocked or refused to remove it."),
                 qPrintable(MessageDlg::lastText()));
        QCOMPARE(Record("SecretStoreKept"), QString("InPassword"));
    }
};

QUORVELIX_SETUP_TEST_MAIN(TestSetup)
#include "tst_Setup.moc"
