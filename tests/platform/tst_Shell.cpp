#include "DesktopEntry.h"
#include "EventWait.h"
#include "MimeAppsList.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Exec lines go through GLib, which file managers use to start a handler: a script that records
// its arguments stands in for the program.
class TestShell : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir home;

    QString Home(const QString &path) const { return home.filePath(path); }

    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void Write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", Home("config").toUtf8());
        qputenv("XDG_DATA_HOME", Home("data").toUtf8());
        QDir().mkpath(Home("config"));
        QDir().mkpath(Home("data/applications"));
    }

    void execLinesStartTheProgramWithItsPath_data()
    {
        QTest::addColumn<QString>("folder");
        // GLib looks for the program before it turns %% back into %, so it cannot start a program
        // whose path holds a percent sign; the line is still the one the format asks for.
        QTest::addColumn<bool>("glibStartsIt");
        QTest::newRow("plain") << "bin" << true;
        QTest::newRow("space and quote") << "My \"Own\" Apps" << true;
        QTest::newRow("backslash") << "back\\slash" << true;
        QTest::newRow("dollar and backtick") << "$HOME `x`" << true;
        QTest::newRow("percent") << "100% sure" << false;
        QTest::newRow("apostrophe and semicolon") << "it's; here" << true;
        QTest::newRow("non-Latin") << "Ключи 鍵" << true;
    }
    void execLinesStartTheProgramWithItsPath()
    {
        QFETCH(QString, folder);
        QFETCH(bool, glibStartsIt);
        const QString program = Home(folder + "/quorvelix");
        const QString record = Home("arguments.txt");
        QFile::remove(record);
        QVERIFY(QDir().mkpath(Home(folder)));
        Write(program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.toUtf8() + "'\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QString exec = DesktopEntry::ExecLine({program}, "%f");
        QCOMPARE(DesktopEntry::SplitExecLine(exec), QStringList({program, "%f"}));
        const QString entry = Home("data/applications/test-handler.desktop");
        QVERIFY(DesktopEntry::Write(entry, {{"Type", "Application"}, {"Name", "Test"}, {"Exec", exec}}));
        QCOMPARE(DesktopEntry::Read(entry, "Exec"), exec);
        if (!glibStartsIt)
            return;

        const QString opened = Home("a file with spaces.crp");
        Write(opened, "x");
        QProcess gio;
        gio.start("gio", {"launch", entry, opened});
        QVERIFY(gio.waitForFinished(10000));
        QCOMPARE(gio.exitCode(), 0);
        QTRY_COMPARE(QString::fromUtf8(Read(record)), "1\n" + opened + "\n");
    }

    void commandLinesAsTheStoreHoldsThem_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("open command") << "\"/opt/a b/quorvelix\" \"%1\"" << QStringList{"/opt/a b/quorvelix", "%1"};
        QTest::newRow("quote in the path")
            << "\"/opt/a \"b\"/quorvelix\" \"%1\"" << QStringList{"/opt/a \"b\"/quorvelix", "%1"};
        QTest::newRow("quoted path alone") << "\"/opt/a \"b\"/quorvelix\"" << QStringList{"/opt/a \"b\"/quorvelix"};
        QTest::newRow("unquoted") << "/usr/bin/quorvelix" << QStringList{"/usr/bin/quorvelix"};
        QTest::newRow("arguments") << "prog -a \"two words\"" << QStringList{"prog", "-a", "two words"};
    }
    void commandLinesAsTheStoreHoldsThem()
    {
        QFETCH(QString, commandLine);
        QFETCH(QStringList, arguments);
        QCOMPARE(DesktopEntry::SplitCommandLine(commandLine), arguments);
    }

    void stringEscapesRoundTrip()
    {
        const QString value = " lead\\back\ttab\nline";
        QCOMPARE(DesktopEntry::EscapeValue(value), QString("\\slead\\\\back\\ttab\\nline"));
        QCOMPARE(DesktopEntry::UnescapeValue(DesktopEntry::EscapeValue(value)), value);
    }

    // What other programs wrote stays; only our type's lines change.
    void mimeAppsListKeepsOtherEntries()
    {
        const QString path = Home("config/mimeapps.list");
        Write(path, "# mine\n[Default Applications]\ntext/plain=gedit.desktop;\napplication/x-q=other.desktop;\n\n"
                    "[Removed Associations]\napplication/x-q=q.desktop;other.desktop;\n");
        MimeAppsList list(path);
        list.MakeDefault("application/x-q", "q.desktop");
        list.MakeDefault("application/x-r", "r.desktop");
        QString error;
        QVERIFY(list.Save(&error));
        QCOMPARE(QString::fromUtf8(Read(path)),
                 QString("# mine\n[Default Applications]\ntext/plain=gedit.desktop;\napplication/x-q=q.desktop;\n"
                         "application/x-r=r.desktop;\n\n[Removed Associations]\napplication/x-q=other.desktop;\n"
                         "[Added Associations]\napplication/x-q=q.desktop;\napplication/x-r=r.desktop;\n"));
        const QByteArray before = Read(path);
        MimeAppsList again(path);
        again.MakeDefault("application/x-q", "q.desktop");
        QVERIFY(again.Save(&error));
        QCOMPARE(Read(path), before);
    }

    // A group that our removal empties goes; another program's lines and groups stay, and a list that
    // held only ours goes whole.
    void mimeAppsListDropsTheGroupsItEmpties()
    {
        const QString path = Home("config/mimeapps.list");
        Write(path, "[Default Applications]\ntext/plain=gedit.desktop;\napplication/x-q=q.desktop;\n\n"
                    "[Added Associations]\napplication/x-q=q.desktop;\n\n[Removed Associations]\n");
        MimeAppsList list(path);
        list.RemoveHandler("application/x-q", "q.desktop");
        QString error;
        QVERIFY(list.Save(&error));
        QCOMPARE(QString::fromUtf8(Read(path)),
                 QString("[Default Applications]\ntext/plain=gedit.desktop;\n\n[Removed Associations]\n"));
        Write(path,
              "[Default Applications]\napplication/x-q=q.desktop;\n[Added Associations]\napplication/x-q=q.desktop;\n");
        MimeAppsList ours(path);
        ours.RemoveHandler("application/x-q", "q.desktop");
        QVERIFY(ours.Save(&error));
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestShell)
#include "tst_Shell.moc"
