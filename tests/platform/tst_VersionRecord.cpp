#include "VersionRecord.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

QUORVELIX_VERSION_RECORD({1, 20, 300, 4000}, "1.2", "A test", "Test", "tst", "tst_versionrecord", 0x0413, 1252);

class TestVersionRecord : public QObject
{
    Q_OBJECT

private slots:
    // The record that an executable was built with, read back from its file; a file without one, or
    // none at all, gives no version.
    void fileVersions()
    {
        QCOMPARE(VersionInfo::FileVersionString(QCoreApplication::applicationFilePath()), QString("1.20.300.4000"));
        QCOMPARE(VersionInfo::FileVersionString(QStringLiteral(QUORVELIX_PROGRAM)), QString("2.0.1.329"));
        QTemporaryDir dir;
        QCOMPARE(VersionInfo::FileVersionString(Write(dir.filePath("plain.txt"), QByteArray(5000, 'x'))), QString());
        QCOMPARE(VersionInfo::FileVersionString(dir.filePath("missing")), QString());
        // A record cut off by the file's end is no record. The mark is put together here, so that this
        // test's own file holds it only in its record.
        const QByteArray mark = QByteArray("\x7f") + "QuorvelixVER" + QByteArray("\x01\x02") + '\0';
        QCOMPARE(VersionInfo::FileVersionString(Write(dir.filePath("cut"), mark + QByteArray(4, '\1'))), QString());
    }
};

QTEST_GUILESS_MAIN(TestVersionRecord)
#include "tst_VersionRecord.moc"
