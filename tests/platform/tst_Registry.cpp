#include "Registry.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// The tests run in a configuration folder of their own, which a second process of this program
// reads back: with QUORVELIX_READ_BACK set to section|name it prints that value of
// HKEY_CURRENT_USER\Software and ends.
class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        QStandardPaths::setTestModeEnabled(false);
    }

    void writtenValuesOutliveTheProcess()
    {
        TRegIniFile("Software").WriteString("Quorvelix", "OutName", "J\u00f6rg de Vries");
        QProcess reader;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUORVELIX_READ_BACK", "Quorvelix|OutName");
        reader.setProcessEnvironment(environment);
        reader.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(reader.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()), QString("J\u00f6rg de Vries"));
        QVERIFY(QFile::exists(home.filePath("config/Quorvelix/registry/HKEY_CURRENT_USER.ini")));
    }

    void namesCompareWithoutCase()
    {
        TRegIniFile("Software").WriteString("Quorvelix", "InServername", "pop.example.org");
        QCOMPARE(TRegIniFile("SOFTWARE").ReadString("quorvelix", "INSERVERNAME", ""), QString("pop.example.org"));
        TRegIniFile("software").WriteString("QUORVELIX", "inservername", "other.example.org");
        QCOMPARE(TRegIniFile("Software").ReadString("Quorvelix", "InServername", ""), QString("other.example.org"));
        TRegistry registry;
        QVERIFY(registry.OpenKey("Software\\Quorvelix", false));
        QCOMPARE(registry.GetValueNames().count(QStringLiteral("InServername")), 1);
        QVERIFY(registry.ValueExists("inSERVERname"));
    }

    void missingValuesGiveTheirDefault()
    {
        QCOMPARE(TRegIniFile("Software").ReadString("Quorvelix", "NoSuchValue", "fallback"), QString("fallback"));
        QCOMPARE(TRegIniFile("Software\\Nowhere").ReadString("", "x", ""), QString());
        TRegistry registry;
        QVERIFY(!registry.OpenKey("Software\\Nowhere\\Deeper", false));
        QVERIFY(registry.OpenKey("Software\\Nowhere\\Deeper", true));
        QCOMPARE(registry.ReadString("x"), QString());
    }

    void deleteValuesAndSections()
    {
        TRegIniFile ini("Software");
        ini.WriteString("Quorvelix", "ProgramsFile", "/opt/Quorvelix/quorvelix");
        ini.WriteString("Quorvelix\\Sub", "Deep", "1");
        ini.DeleteKey("Quorvelix", "programsfile");
        QVERIFY(!ini.ValueExists("Quorvelix", "ProgramsFile"));
        ini.EraseSection("quorvelix");
        QVERIFY(!ini.ValueExists("Quorvelix\\Sub", "Deep"));
        QVERIFY(!TRegistry().KeyExists("Software\\Quorvelix"));
    }

    void defaultValueOfAKey()
    {
        TRegistry registry;
        registry.RootKey = HKEY_CLASSES_ROOT;
        QVERIFY(registry.OpenKey("\\.crp", true));
        registry.WriteString("", "QuorvelixFile");
        QCOMPARE(registry.ReadString(""), QString("QuorvelixFile"));
        QVERIFY(QFile::exists(home.filePath("config/Quorvelix/registry/HKEY_CLASSES_ROOT.ini")));
        QCOMPARE(TRegIniFile(".crp", HKEY_CURRENT_USER).ReadString("", "", "none"), QString("none"));
    }

    void shellFoldersAreTheDesktopsOwn()
    {
        const TRegIniFile folders("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
        QCOMPARE(folders.ReadString("", "Desktop", ""),
                 QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        QCOMPARE(folders.ReadString("", "start menu", ""), home.filePath("data/applications"));
    }

private:
    QTemporaryDir home;
};

int main(int argc, char **argv)
{
    const QByteArray readBack = qgetenv("QUORVELIX_READ_BACK");
    if (!readBack.isEmpty()) {
        QCoreApplication application(argc, argv);
        const QList<QByteArray> parts = readBack.split('|');
        const QString value = TRegIniFile("Software").ReadString(parts.value(0), parts.value(1), "?");
        std::fputs(value.toUtf8().constData(), stdout);
        return 0;
    }
    QCoreApplication application(argc, argv);
    TestRegistry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Registry.moc"
