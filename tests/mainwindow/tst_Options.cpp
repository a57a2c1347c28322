#include "DesktopEntry.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "FileTypes.h"
#include "GuiTestMain.h"
#include "Registry.h"
#include "ShellApi.h"
#include "TSystray.h"
#include "TestFiles.h"
#include "TfrmCompressie.h"
#include "TfrmMemo.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <tuple>

namespace {

const QString RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

QString Classes(const QString &key)
{
    TRegistry registry;
    registry.RootKey = HKEY_CLASSES_ROOT;
    return registry.OpenKey("\\" + key, false) ? registry.ReadString(QString()) : QString("(missing)");
}

QString Gio(const QStringList &arguments)
{
    QProcess gio;
    // gio's texts and quotes follow the locale; a test reads the untranslated ones.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    environment.remove("LANGUAGE");
    gio.setProcessEnvironment(environment);
    gio.start("gio", arguments);
    gio.waitForFinished(30000);
    return QString::fromUtf8(gio.readAllStandardOutput());
}

// The handler that the desktop opens `mimeType` with, as gio reports it ("" when there is none).
QString DefaultHandler(const QString &mimeType)
{
    const QString first = Gio({"mime", mimeType}).section(u'\n', 0, 0);
    if (!first.startsWith("Default application for ") || !first.contains(mimeType))
        return QString();
    return first.section(": ", -1);
}

QString Autostart()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/Quorvelix.desktop";
}

QString MimeAppsList()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/mimeapps.list";
}

QString MimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/mime";
}

// Another program's MIME package in the user's database while it lives.
struct OtherPackage
{
    QString path;
    OtherPackage(const QString &name, const QString &type, const QString &glob)
        : path(MimeFolder() + "/packages/" + name + ".xml")
    {
        Write(path, QStringLiteral("<?xml version=\"1.0\"?>\n<mime-info "
                                   "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                   "<mime-type type=\"%1\">%2</mime-type>\n</mime-info>\n")
                        .arg(type, glob)
                        .toUtf8());
        QProcess::execute("update-mime-database", {MimeFolder()});
    }
    ~OtherPackage()
    {
        QFile::remove(path);
        QProcess::execute("update-mime-database", {MimeFolder()});
    }
};

// The type that xdg-mime gives a file outside a known desktop, where it reads the user's database through
// mimetype(1).
QString XdgMimeType(const QString &file)
{
    QProcess xdg;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *desktop :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        environment.remove(desktop);
    environment.insert("LC_ALL", "C.UTF-8");
    xdg.setProcessEnvironment(environment);
    xdg.start("xdg-mime", {"query", "filetype", file});
    xdg.waitForFinished(30000);
    return QString::fromUtf8(xdg.readAllStandardOutput()).trimmed();
}

// A second main window made as a start makes it, to see what a start reads from the store.
struct NextStart
{
    std::unique_ptr<TfrmMemo> window;
    explicit NextStart(const QStringList &arguments)
    {
        const QStringList params = Application->Params;
        Application->Params = QStringList{params.first()} + arguments;
        window = std::make_unique<TfrmMemo>();
        Application->Params = params;
    }
    ~NextStart()
    {
        window.reset();
        Application->OnException = [](const QString &message) { frmMemo->ApplicationEventsException(message); };
    }
};

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void init() { MessageDlg::reset(); }

    // The home was empty when the program started.
    void oneStartPublishesTheFileTypes()
    {
        const QString program = ParamStr(0);
        for (const QString ext : {"x", "crp"}) {
            QCOMPARE(Classes("." + ext), ext + "file");
            QCOMPARE(Classes(ext + "file\\DefaultIcon"), program + ",0");
            QCOMPARE(Classes(ext + "file\\shell\\open\\command"), "\"" + program + "\" \"%1\"");
        }
        QTemporaryDir files;
        const QString crp = files.filePath("letter.crp"), archive = files.filePath("Photos.X");
        Write(crp, "x");
        Write(archive, "x");
        const QString types = Gio({"info", "-a", "standard::content-type", crp, archive});
        QVERIFY2(types.contains("content-type: application/x-quorvelix-crpfile"), qPrintable(types));
        QVERIFY2(types.contains("content-type: application/x-quorvelix-xfile"), qPrintable(types));
        for (const QString type : {"xfile", "crpfile"}) {
            QCOMPARE(DefaultHandler(FileTypes::MimeType(type)), FileTypes::Handler(type));
        }
    }

    void anotherProgramsAssociationIsReplaced()
    {
        TRegistry registry;
        registry.RootKey = HKEY_CLASSES_ROOT;
        QVERIFY(registry.OpenKey("\\.crp", true));
        registry.WriteString(QString(), "otherfile");
        registry.CloseKey();
        QVERIFY(registry.OpenKey("\\crpfile\\shell\\open\\command", true));
        registry.WriteString(QString(), "\"/usr/bin/other\" \"%1\"");
        Write(MimeAppsList(), "[Default Applications]\napplication/x-quorvelix-crpfile=other.desktop;\n");
        frmMemo->RegisterFileType("crp", ParamStr(0));
        QCOMPARE(Classes(".crp"), QString("crpfile"));
        QCOMPARE(Classes("crpfile\\shell\\open\\command"), "\"" + ParamStr(0) + "\" \"%1\"");
        QCOMPARE(DefaultHandler("application/x-quorvelix-crpfile"), QString("quorvelix-crpfile.desktop"));
    }

    void anotherProgramsGlobLosesAtTheNextStart_data()
    {
        QTest::addColumn<int>("weight");
        QTest::newRow("weight 90") << 90;
        QTest::newRow("weight 80") << 80;
    }
    // Another program's MIME package claims *.crp; the next start takes the extension back.
    void anotherProgramsGlobLosesAtTheNextStart()
    {
        QFETCH(int, weight);
        const OtherPackage other("other-crp", "application/x-other-crp",
                                 QString("<glob pattern=\"*.crp\" weight=\"%1\"/>").arg(weight));
        NextStart start({});
        QTemporaryDir files;
        const QString crp = files.filePath("letter.crp");
        Write(crp, "x");
        const QString type = Gio({"info", "-a", "standard::content-type", crp});
        QVERIFY2(type.contains("content-type: application/x-quorvelix-crpfile"), qPrintable(type));
    }

    // Each extension is the program's in any case, and its upper-case spelling case-sensitively as well, which the
    // readers that know no weights try before any other.
    void packageHoldsBothGlobs()
    {
        QFile package(MimeFolder() + "/packages/quorvelix.xml");
        QVERIFY(package.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&package);
        QString type;
        QStringList globs;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == u"mime-type")
                type = a.value("type").toString();
            else if (xml.name() == u"glob")
                globs << QString("%1 %2 %3 %4")
                             .arg(type, a.value("pattern"), a.value("weight"),
                                  a.hasAttribute("case-sensitive") ? a.value("case-sensitive") : u"-");
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        globs.sort();
        QCOMPARE(globs,
                 QStringList(
                     {"application/x-quorvelix-crpfile *.CRP 100 true", "application/x-quorvelix-crpfile *.crp 100 -",
                      "application/x-quorvelix-xfile *.X 100 true", "application/x-quorvelix-xfile *.x 100 -"}));
    }

    // Another program's package claims *.X case-sensitively; from the program's next start xdg-mime (through
    // mimetype) and GLib type photos.X as the program's archive again.
    void anotherProgramsCaseSensitiveGlobLoses()
    {
        const OtherPackage other("other-photos", "image/x-other-photos",
                                 "<glob pattern=\"*.X\" weight=\"90\" case-sensitive=\"true\"/>");
        QFile::remove(MimeFolder() + "/packages/quorvelix.xml"); // as an older start left it: without *.X
        QProcess::execute("update-mime-database", {MimeFolder()});
        QTemporaryDir files;
        const QString photos = Write(files.filePath("photos.X"), "x");
        QCOMPARE(XdgMimeType(photos), QString("image/x-other-photos"));
        NextStart start({});
        QCOMPARE(XdgMimeType(photos), QString("application/x-quorvelix-xfile"));
        QCOMPARE(XdgMimeType(Write(files.filePath("letter.CRP"), "x")), QString("application/x-quorvelix-crpfile"));
        const QString gio = Gio({"info", "-a", "standard::content-type", photos});
        QVERIFY2(gio.contains("content-type: application/x-quorvelix-xfile"), qPrintable(gio));
    }

    // The current desktop's own list names another default for the program's types: a start makes the program
    // the default there too, and leaves the list's other lines be. Without that desktop, its list stays as it is.
    void theDesktopsOwnListGetsTheDefault()
    {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const QString gnome = config + "/gnome-mimeapps.list";
        const QByteArray others = "[Default Applications]\n"
                                  "application/x-quorvelix-xfile=other.desktop;\n"
                                  "application/x-quorvelix-crpfile=other.desktop;\n"
                                  "text/plain=editor.desktop;\n"
                                  "image/png=viewer.desktop;\n";
        Write(gnome, others);
        const QString handler =
            Write(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications/other.desktop",
                  "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %f\n"
                  "MimeType=application/x-quorvelix-xfile;application/x-quorvelix-crpfile;\n");
        const auto restore = qScopeGuard([gnome, handler] {
            qunsetenv("XDG_CURRENT_DESKTOP");
            QFile::remove(gnome);
            QFile::remove(handler);
        });
        qunsetenv("XDG_CURRENT_DESKTOP");
        {
            NextStart start({});
        }
        QCOMPARE(Read(gnome), others);
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        QCOMPARE(DefaultHandler(FileTypes::MimeType("xfile")), QString("other.desktop"));
        NextStart start({});
        for (const QString type : {"xfile", "crpfile"})
            QCOMPARE(DefaultHandler(FileTypes::MimeType(type)), FileTypes::Handler(type));
        const QByteArray after = Read(gnome);
        // A desktop's own list holds defaults only (GLib refuses associations there).
        QCOMPARE(after, QByteArray("[Default Applications]\n"
                                   "application/x-quorvelix-xfile=quorvelix-xfile.desktop;\n"
                                   "application/x-quorvelix-crpfile=quorvelix-crpfile.desktop;\n"
                                   "text/plain=editor.desktop;\n"
                                   "image/png=viewer.desktop;\n"));
        QVERIFY(!QFileInfo::exists(config + "/ubuntu-mimeapps.list"));
    }

    // What an earlier start published under an open umask is closed to others at the next start, even
    // when its content stays as it was.
    void publishedFilesOthersCouldWriteAreClosed()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QStringList files{data + "/applications/" + FileTypes::Handler("crpfile"),
                                data + "/applications/" + FileTypes::Handler("xfile"),
                                data + "/mime/packages/quorvelix.xml",
                                data + "/icons/hicolor/scalable/apps/quorvelix.svg"};
        for (const QString &file : files)
            QVERIFY2(QFile::setPermissions(file, QFile::Permissions(0x6666)), qPrintable(file));
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
        for (const QString &file : files)
            QCOMPARE(QFileInfo(file).permissions() & ~QFile::Permissions(0x6644), QFile::Permissions());
    }

    // A key that holds a path or a line break, or a type that is not the program's, is left alone.
    void foreignTypeKeysAreSkipped()
    {
        TRegistry registry;
        registry.RootKey = HKEY_CLASSES_ROOT;
        const QString hostile = "crp\nfile/../../nested";
        for (const auto &[extension, key] : {std::pair{".crp", hostile}, std::pair{".evil", QString("evilfile")}}) {
            QVERIFY(registry.OpenKey("\\" + QString(extension), true));
            registry.WriteString(QString(), key);
            registry.CloseKey();
            QVERIFY(registry.OpenKey("\\" + key + "\\shell\\open\\command", true));
            registry.WriteString(QString(), "\"/usr/bin/other\" \"%1\"");
            registry.CloseKey();
        }
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        for (int start = 0; start < 2; ++start)
            SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
        const QStringList handlers = QDir(data + "/applications").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY2(!handlers.join(' ').contains("evil") && !handlers.join(' ').contains("nested"),
                 qPrintable(handlers.join(' ')));
        QVERIFY(!QFileInfo::exists(data + "/nested"));
        QFile package(data + "/mime/packages/quorvelix.xml");
        QVERIFY(package.open(QIODevice::ReadOnly));
        const QByteArray xml = package.readAll();
        QVERIFY(xml.contains("application/x-quorvelix-xfile") && !xml.contains("evil") && !xml.contains("nested"));
        QFile list(MimeAppsList());
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QByteArray lines = list.readAll();
        QVERIFY2(!lines.contains("evil") && !lines.contains("nested") && !lines.contains("/usr/bin/other"), lines);
        // The program's own registration puts its type back.
        frmMemo->RegisterFileType("crp", ParamStr(0));
        QCOMPARE(DefaultHandler("application/x-quorvelix-crpfile"), QString("quorvelix-crpfile.desktop"));
    }

    void startMinimizedStoresItsCheckMark()
    {
        const TRegIniFile software("Software");
        QVERIFY(!software.ValueExists("Quorvelix", "startMinimized"));
        frmMemo->Startgeminimalizeerd1->trigger();
        QCOMPARE(software.ReadString("Quorvelix", "startMinimized", "-"), QString("1"));
        frmMemo->Startgeminimalizeerd1->trigger();
        QCOMPARE(software.ReadString("Quorvelix", "startMinimized", "-"), QString("0"));
    }

    void loadOnStartIsTheAutostartEntry()
    {
        const TRegIniFile run(RunKey);
        frmMemo->Ladentijdensopstarten1->trigger();
        QCOMPARE(run.ReadString(QString(), "Quorvelix", QString()), "\"" + ParamStr(0) + "\"");
        QCOMPARE(DesktopEntry::SplitExecLine(DesktopEntry::Read(Autostart(), "Exec")), QStringList{ParamStr(0)});
        QCOMPARE(DesktopEntry::Read(Autostart(), "Icon"), FileTypes::ProgramIcon());
        frmMemo->Ladentijdensopstarten1->trigger();
        QVERIFY(!QFileInfo::exists(Autostart()));
        // Deleting a value that is not there is no failure.
        frmMemo->Ladentijdensopstarten1->setChecked(true);
        frmMemo->Ladentijdensopstarten1->trigger();
        QCOMPARE(MessageDlg::questionsAsked(), 0);
    }

    void storedOptionsAtTheNextStart_data()
    {
        QTest::addColumn<QString>("runValue");
        QTest::addColumn<QString>("startMinimized");
        QTest::addColumn<bool>("argument");
        QTest::addColumn<bool>("loadOnStart");
        QTest::addColumn<bool>("minimized");
        const QString program = "%program%";
        QTest::newRow("quoted, 1") << "\"" + program + "\""
                                   << "1" << false << true << true;
        QTest::newRow("unquoted, 2") << program << "2" << false << true << true;
        QTest::newRow("a missing file, 0") << "\"/nowhere/quorvelix\""
                                           << "0" << false << false << false;
        QTest::newRow("no value, text") << QString() << "yes" << false << false << false;
        QTest::newRow("an argument given") << "\"" + program + "\""
                                           << "1" << true << true << false;
    }
    void storedOptionsAtTheNextStart()
    {
        QFETCH(QString, runValue);
        QFETCH(QString, startMinimized);
        QFETCH(bool, argument);
        QFETCH(bool, loadOnStart);
        QFETCH(bool, minimized);
        TRegIniFile run(RunKey);
        run.DeleteKey(QString(), "Quorvelix");
        if (!runValue.isEmpty())
            run.WriteString(QString(), "Quorvelix", runValue.replace("%program%", ParamStr(0)));
        TRegIniFile("Software").WriteString("Quorvelix", "startMinimized", startMinimized);
        QTemporaryDir folder;
        const QString text = folder.filePath("notes.txt");
        Write(text, "x");
        const auto unitObjects = [] { return std::tuple{MemoCompressor, UndoLines, MemoClipboard}; };
        const auto firstWindows = unitObjects();
        {
            NextStart start(argument ? QStringList{text} : QStringList());
            QCOMPARE(start.window->Ladentijdensopstarten1->isChecked(), loadOnStart);
            QCOMPARE(start.window->Startgeminimalizeerd1->isChecked(), minimized);
            QCOMPARE(bool(start.window->windowState() & Qt::WindowMinimized), minimized);
        }
        // The second window took its own objects with it; the first one's are in place again.
        QVERIFY(unitObjects() == firstWindows);
        run.DeleteKey(QString(), "Quorvelix");
    }

    // A store that cannot be written reaches the application's handler, which says so.
    void storeThatCannotBeWritten()
    {
        const QString store = RegistryStore::Folder() + "/HKEY_CURRENT_USER.ini";
        QFile::remove(store);
        QVERIFY(QDir().mkpath(store));
        MessageDlg::setNextAnswer(mrOk);
        frmMemo->Startgeminimalizeerd1->trigger();
        QVERIFY(frmMemo->Startgeminimalizeerd1->isChecked());
        QCOMPARE(MessageDlg::lastText(), QString("Failed to set data for 'startMinimized'"));
        QVERIFY(QDir(store).removeRecursively());
        frmMemo->Startgeminimalizeerd1->setChecked(false);
        const QString classes = RegistryStore::Folder() + "/HKEY_CLASSES_ROOT.ini";
        QVERIFY(QFile::remove(classes));
        QVERIFY(QDir().mkpath(classes));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, frmMemo->RegisterFileType("x", ParamStr(0)));
        QVERIFY(QDir(classes).removeRecursively());
        frmMemo->RegisterFileType("x", ParamStr(0));
        QCOMPARE(Classes(".x"), QString("xfile"));
    }

    void trayMenu()
    {
        QCOMPARE(frmMemo->Systray->Hint(), QString("Quorvelix(Compressie, Encryptie)"));
        QCOMPARE(frmMemo->Systray->PopupMenu(), frmMemo->PopupMenu);
        frmMemo->Compressieniveau2->trigger();
        QVERIFY(frmCompressie->isVisible());
        frmCompressie->hide();
        MessageDlg::setNextAnswer(mrNo);
        frmMemo->show();
        frmMemo->Afsluiten2->trigger();
        QCOMPARE(MessageDlg::lastText(), QString("Are you sure you want to close Quorvelix ?"));
        QVERIFY(frmMemo->isVisible());
    }

    // The offscreen desktop has no notification area: File offers the tray menu's Compress, and
    // minimizing stays a plain minimize.
    void withoutANotificationArea()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        emit frmMemo->Bestand1->aboutToShow();
        QVERIFY(frmMemo->Compressieniveau1->isVisible());
        frmMemo->Compressieniveau1->trigger();
        QVERIFY(frmCompressie->isVisible());
        frmCompressie->hide();
        frmMemo->showMinimized();
        QVERIFY(frmMemo->isVisible());
        QVERIFY(!frmMemo->Systray->IconShown());
        frmMemo->showNormal();
    }
};

QUORVELIX_GUI_TEST_MAIN(TestOptions)
#include "tst_Options.moc"
