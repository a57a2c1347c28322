#include "ArchivePaths.h"
#include "GuiTestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestArchivePaths : public QObject
{
    Q_OBJECT

private slots:
    void imageIndex_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("image");
        const QList<QPair<QString, int>> rows = {
            {".exe", 3}, {".COM", 3}, {".jpg", 5}, {".Bmp", 5}, {".mp3", 9}, {".MID", 9},
            {".reg", 6}, {".txt", 1}, {".DOC", 1}, {".dll", 8}, {".ini", 4}, {".crp", 7},
            {".x", 2},   {".zip", 0}, {"", 0},     {".", 0},    {"TXT", 0},
        };
        for (const auto &row : rows)
            QTest::newRow(qPrintable(row.first.isEmpty() ? QString("empty") : row.first)) << row.first << row.second;
    }

    void imageIndex()
    {
        QFETCH(QString, ext);
        QFETCH(int, image);
        QCOMPARE(ImageIndexForFile(ext), image);
    }

    void depthAndComponents_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("drive and folders") << "C:\\Data\\Photos" << 3 << QStringList{"C:", "Data", "Photos"};
        QTest::newRow("a drive") << "D:\\" << 1 << QStringList{"D:"};
        QTest::newRow("an entry name") << "Photos\\Sub\\b.jpg" << 3 << QStringList{"Photos", "Sub", "b.jpg"};
        QTest::newRow("a native path") << "/data/Photos" << 2 << QStringList{"data", "Photos"};
        QTest::newRow("one name") << "a.txt" << 1 << QStringList{"a.txt"};
    }

    void depthAndComponents()
    {
        QFETCH(QString, path);
        QFETCH(int, depth);
        QFETCH(QStringList, names);
        QCOMPARE(PathDepth(path), depth);
        QString component = "unset";
        PathComponent(path, 0, component);
        QCOMPARE(component, QString());
        for (int n = 1; n <= depth; ++n) {
            PathComponent(path, n, component);
            QCOMPARE(component, names[n - 1]);
        }
        PathComponent(path, depth + 1, component);
        QCOMPARE(component, QString());
    }

    void folderWalkIsBreadthFirst()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath("Photos");
        for (const char *folder : {"Photos/Sub/Deeper", "Photos/Another"})
            QVERIFY(QDir().mkpath(dir.filePath(QString::fromLatin1(folder))));
        for (const char *file : {"Photos/b.jpg", "Photos/a.jpg", "Photos/Sub/c.txt", "Photos/Sub/Deeper/d.txt",
                                 "Photos/Another/e.txt", "Photos/.hidden"}) {
            QFile f(dir.filePath(QString::fromLatin1(file)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A link back up must not make the walk endless.
        QVERIFY(QFile::link(root, dir.filePath("Photos/Sub/loop")));
        QStringList names;
        for (const QString &file : ListFilesRecursive(root))
            names << RelativeEntryName(root, file);
        QCOMPARE(names, QStringList({"Photos\\.hidden", "Photos\\a.jpg", "Photos\\b.jpg", "Photos\\Another\\e.txt",
                                     "Photos\\Sub\\c.txt", "Photos\\Sub\\Deeper\\d.txt"}));
    }

    void entryNames_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("sub-folder") << "/data/Photos"
                                    << "/data/Photos/Sub/b.jpg"
                                    << "Photos\\Sub\\b.jpg";
        QTest::newRow("trailing slash") << "/data/Photos/"
                                        << "/data/Photos/a.jpg"
                                        << "Photos\\a.jpg";
        QTest::newRow("the root") << "/"
                                  << "/etc/hosts"
                                  << "etc\\hosts";
    }

    void entryNames()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QString, name);
        QCOMPARE(RelativeEntryName(folder, file), name);
    }
};

QUORVELIX_GUI_TEST_MAIN(TestArchivePaths)
#include "tst_ArchivePaths.moc"
