#include "FileIO.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pid that no process has: a child that has ended and been reaped.
pid_t DeadPid()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

QString Machine()
{
    return QString::fromStdString(TemporaryFileMachine());
}

void Touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(200, 't'));
}

void Save(const QString &path, const QByteArray &bytes = "saved")
{
    OutputFile file(path.toStdString());
    file.write(reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    file.close();
}

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestFileIO : public QObject
{
    Q_OBJECT

private slots:
    void machineIsTheHostsName()
    {
        char host[256] = {};
        QVERIFY(gethostname(host, sizeof host - 1) == 0);
        QVERIFY2(Machine().startsWith(QString::fromLocal8Bit(host).left(8)), qPrintable(Machine()));
        QVERIFY(!Machine().contains(u'/'));
    }

    // What a save killed mid-write left beside the file goes at the first save into the folder; what is not
    // plainly a dead save of this machine stays.
    void firstSaveSweepsTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("goes");
        const QString dead = QString::number(DeadPid());
        const QString self = QString::number(getpid());
        QTest::newRow("dead save of this machine") << ".qv" + dead + "-3." + Machine() + ".tmp" << true;
        QTest::newRow("running save of this machine") << ".qv" + self + "-900." + Machine() + ".tmp" << false;
        QTest::newRow("another host's") << ".qv" + dead + "-3.elsewhere.tmp" << false;
        QTest::newRow("another host's, same name start") << ".qv" + dead + "-3." + Machine() + "x.tmp" << false;
        QTest::newRow("without a machine") << ".qv" + dead + "-3.tmp" << false;
        QTest::newRow("no pid") << ".qvnotapid-1." + Machine() + ".tmp" << false;
        QTest::newRow("another program's") << QString("notes.tmp") << false;
    }

    void firstSaveSweepsTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, goes);
        QTemporaryDir dir;
        Touch(dir.filePath(name));
        Save(dir.filePath("letter.crp"));
        QCOMPARE(Entries(dir.path()).contains(name), !goes);
        QVERIFY(Entries(dir.path()).contains("letter.crp"));
    }

    // A link named as a dead save is not followed, nor taken.
    void linkNamedAsADeadSaveStays()
    {
        QTemporaryDir dir, elsewhere;
        const QString target = elsewhere.filePath("keep");
        Touch(target);
        const QString name = ".qv" + QString::number(DeadPid()) + "-1." + Machine() + ".tmp";
        QVERIFY(QFile::link(target, dir.filePath(name)));
        Save(dir.filePath("letter.crp"));
        QVERIFY(Entries(dir.path()).contains(name));
        QVERIFY(QFile::exists(target));
    }

    // Later saves into the same folder do not read it again: a file that turns up after the first stays, and
    // every save leaves only its file. Another folder has its own first save.
    void aFolderIsSweptOncePerRun()
    {
        QTemporaryDir dir, other;
        Save(dir.filePath("first"));
        const QString late = ".qv" + QString::number(DeadPid()) + "-7." + Machine() + ".tmp";
        Touch(dir.filePath(late));
        Touch(other.filePath(late));
        QStringList expected{late, "first"};
        for (int i = 0; i < 200; ++i) {
            const QString name = QString("entry%1").arg(i, 3, 10, QChar(u'0'));
            Save(dir.filePath(name), name.toUtf8());
            expected << name;
        }
        expected.sort();
        QCOMPARE(Entries(dir.path()), expected);
        Save(other.filePath("one"));
        QCOMPARE(Entries(other.path()), QStringList{"one"});
    }

    // The temporary file is named for this machine while it is written, and goes whatever happens.
    void temporaryFileCarriesTheMachine()
    {
        QTemporaryDir dir;
        {
            OutputFile file(dir.filePath("half").toStdString());
            const QStringList during = Entries(dir.path());
            QCOMPARE(during.size(), 1);
            QVERIFY2(during.first().startsWith(".qv" + QString::number(getpid()) + "-") &&
                         during.first().endsWith("." + Machine() + ".tmp"),
                     qPrintable(during.first()));
        }
        QCOMPARE(Entries(dir.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestFileIO)
#include "tst_FileIO.moc"
