#include "EngineTestUtil.h"
#include "Exceptions.h"
#include "Pump.h"
#include "TCompress.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

class TestTCompress : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        compress = std::make_unique<TCompress>();
        QVERIFY(dir.isValid());
    }

    void createdState()
    {
        QCOMPARE(compress->OrigName, std::string(" "));
        QVERIFY(!compress->Abort);
        QVERIFY(!compress->Encoded);
    }

    void emptyTextStream()
    {
        // The save order of an encrypted text of no lines.
        compress->Reset();
        compress->Bytes.AppendText(u"");
        compress->Bytes.BuildTable(2);
        compress->Bytes.SortTable();
        compress->Encode();
        QCOMPARE(compress->Percent, 0);
        QVERIFY(compress->Encoded);
        compress->Bytes.PrependTable();
        const QString name = dir.filePath("empty.crp");
        compress->SaveFile(name.toStdString());
        const QByteArray file = ReadAll(name);
        QCOMPARE(file.size(), 509);
        QCOMPARE(file.right(3), Bytes({0xFF, 0x00, 0x20}));
        QCOMPARE(file.left(506), QByteArray(reinterpret_cast<const char *>(compress->Bytes.Table.data()), 506));

        compress->Reset();
        QCOMPARE(compress->LoadFile(name.toStdString()), 509);
        compress->Bytes.ExtractTable();
        compress->Decode();
        QCOMPARE(DataOf(compress->Bytes), Bytes({0x00, 0x20}));
    }

    void encode_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("inTable");
        QTest::addColumn<QByteArray>("codes");
        QTest::newRow("pair in slot 0") << QByteArray("ABAB") << true << Bytes({0, 0});
        QTest::newRow("pair absent") << QByteArray("ABAB") << false << Bytes({0xFE, 'A', 'B', 0xFE, 'A', 'B'});
        QTest::newRow("odd length pairs with 0") << QByteArray("ABA") << false << Bytes({0xFE, 'A', 'B', 0xFE, 'A', 0});
        QTest::newRow("empty") << QByteArray() << true << QByteArray();
    }

    void encode()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, inTable);
        QFETCH(QByteArray, codes);
        compress->Reset();
        std::memset(compress->Bytes.Table.data(), 0, 506);
        if (inTable) {
            compress->Bytes.Table[0] = 'A';
            compress->Bytes.Table[1] = 'B';
        }
        compress->Bytes.TimeLimitOn = false;
        CopyIn(compress->Bytes, data);
        compress->Encode();
        QCOMPARE(DataOf(compress->Bytes), codes);
        QVERIFY(compress->Encoded);
    }

    void threeBytesDecodeToFour()
    {
        compress->Reset();
        CopyIn(compress->Bytes, "xyz");
        compress->Bytes.BuildTable(2);
        compress->Bytes.SortTable();
        compress->Encode();
        compress->Bytes.PrependTable();
        compress->Bytes.ExtractTable();
        compress->Decode();
        QCOMPARE(DataOf(compress->Bytes), QByteArray("xyz").append('\0'));
        QVERIFY(!compress->Encoded);
    }

    void percent_data()
    {
        QTest::addColumn<int>("codes");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("percent");
        QTest::newRow("12.5 to the even 12") << 390 << 1024 << 12;
        QTest::newRow("19.4") << 300 << 1000 << 19;
        QTest::newRow("-456") << 50 << 100 << -456;
        QTest::newRow("-27.5 to the even -28") << 4 << 400 << -28;
        QTest::newRow("13.5 to the even 14") << 359 << 1000 << 14;
        QTest::newRow("no codes") << 0 << 100 << 0;
        QTest::newRow("no input") << 5 << 0 << 0;
    }

    void percent()
    {
        QFETCH(int, codes);
        QFETCH(int, input);
        QFETCH(int, percent);
        QCOMPARE(TCompress::SavingPercent(codes, input), percent);
    }

    void decodeEscapes_data()
    {
        QTest::addColumn<QByteArray>("codes");
        QTest::addColumn<QByteArray>("decoded");
        QTest::addColumn<int>("decodedSize");
        QTest::newRow("FD") << Bytes({0xFD, 'x', 'y'}) << QByteArray("xy") << 6;
        QTest::newRow("FE") << Bytes({0xFE, 'x', 'y'}) << QByteArray("xy") << 2;
        QTest::newRow("FF") << Bytes({0xFF, 'x', 'y'}) << QByteArray("xy") << 6;
        QTest::newRow("slot then trailer") << Bytes({0, 0xFF, 0x00, 0x20}) << Bytes({'p', 'q', 0x00, 0x20}) << 8;
        // An escape that the data cuts short is dropped; nothing past the data is read.
        QTest::newRow("FE alone") << Bytes({0, 0xFE}) << QByteArray("pq") << 4;
        QTest::newRow("FE and one byte") << Bytes({0, 0xFE, 'x'}) << QByteArray("pq") << 4;
        QTest::newRow("FF and one byte") << Bytes({0xFF, 'x'}) << QByteArray() << 4;
        QTest::newRow("FD alone") << Bytes({0xFD}) << QByteArray() << 2;
    }

    void decodeEscapes()
    {
        QFETCH(QByteArray, codes);
        QFETCH(QByteArray, decoded);
        QFETCH(int, decodedSize);
        compress->Reset();
        compress->Bytes.Table[0] = 'p';
        compress->Bytes.Table[1] = 'q';
        CopyIn(compress->Bytes, codes);
        QCOMPARE(compress->DecodedSize(), decodedSize);
        compress->Decode();
        QCOMPARE(DataOf(compress->Bytes), decoded);
    }

    void roundTrips_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("text") << QByteArray("the quick brown fox jumps over the lazy dog, the end. ").repeated(300);
        QTest::newRow("random") << RandomBytes(150000, 42);
        QTest::newRow("one byte") << QByteArray("a");
        QTest::newRow("two bytes") << QByteArray("ab");
        QTest::newRow("all escapes") << QByteArray(2000, char(0xFE));
    }

    void roundTrips()
    {
        QFETCH(QByteArray, data);
        compress->Reset();
        CopyIn(compress->Bytes, data);
        compress->Bytes.BuildTable(2);
        compress->Bytes.SortTable();
        compress->Encode();
        compress->Bytes.AddKey(13, 250);
        compress->Bytes.PrependTable();
        const QByteArray stream = DataOf(compress->Bytes);

        compress->Reset();
        CopyIn(compress->Bytes, stream);
        compress->Bytes.ExtractTable();
        compress->Bytes.SubKey(13, 250);
        QCOMPARE(compress->DecodedSize(), int((data.size() + 1) / 2 * 2));
        compress->Decode();
        QByteArray expected = data;
        if (expected.size() % 2)
            expected.append('\0');
        QCOMPARE(DataOf(compress->Bytes), expected);
    }

    void fileErrors()
    {
        const std::string missing = dir.filePath("no such file").toStdString();
        try {
            compress->LoadFile(missing);
            QFAIL("no error");
        } catch (const EFOpenError &error) {
            QCOMPARE(error.Message(), "Cannot open file " + missing);
        }
        QVERIFY_THROWS_EXCEPTION(EFOpenError, compress->LoadFile(dir.path().toStdString()));
        const std::string unwritable = dir.filePath("no folder/x.crp").toStdString();
        try {
            compress->SaveFile(unwritable);
            QFAIL("no error");
        } catch (const EFCreateError &error) {
            QCOMPARE(error.Message(), "Cannot create file " + unwritable + ": " + std::strerror(ENOENT));
        }
    }

    void loadReadsAnyFileWhole()
    {
        const QByteArray archive = RandomBytes(3000, 8);
        const QString name = dir.filePath("some.X");
        QVERIFY(WriteAll(name, archive));
        compress->Reset();
        QCOMPARE(compress->LoadFile(name.toStdString()), 3000);
        QCOMPARE(DataOf(compress->Bytes), archive);
    }

    void loadGrowsForLargeFiles()
    {
        const QByteArray large = RandomBytes(TDataBytes::DefaultCapacity * 2, 4);
        const QString name = dir.filePath("large.bin");
        QVERIFY(WriteAll(name, large));
        compress->Reset();
        QCOMPARE(compress->LoadFile(name.toStdString()), large.size());
        QCOMPARE(compress->Bytes.Extra, 2 * 2 * large.size());
        QCOMPARE(DataOf(compress->Bytes), large);
    }

    // A file of megabytes is written and read back in slices, the window answering between them and
    // while the disk takes the bytes.
    void largeFilesPumpWhileSavedAndLoaded()
    {
        static int pumps = 0;
        SetProcessMessages([] { ++pumps; });
        const QByteArray large = RandomBytes(5 * 1024 * 1024 + 7, 5);
        const QString name = dir.filePath("large.crp");
        compress->Reset();
        CopyIn(compress->Bytes, large);
        pumps = 0;
        compress->SaveFile(name.toStdString());
        const int savePumps = pumps;
        compress->Reset();
        pumps = 0;
        QCOMPARE(compress->LoadFile(name.toStdString()), large.size());
        const int loadPumps = pumps;
        SetProcessMessages(nullptr);
        QVERIFY(savePumps > 5);
        QVERIFY(loadPumps > 5);
        QCOMPARE(DataOf(compress->Bytes), large);
        QCOMPARE(ReadAll(name), large);
    }

    void abortKeepsSaveFromTouchingTheFile()
    {
        const QString name = dir.filePath("kept.crp");
        QVERIFY(WriteAll(name, "old contents"));
        compress->Reset();
        CopyIn(compress->Bytes, "new");
        compress->Abort = true;
        compress->SaveFile(name.toStdString());
        QCOMPARE(ReadAll(name), QByteArray("old contents"));
        QVERIFY(!QFile::exists(dir.filePath("never.crp")));
        compress->SaveFile(dir.filePath("never.crp").toStdString());
        QVERIFY(!QFile::exists(dir.filePath("never.crp")));
    }

    void trailerOnlyWhileEncoded()
    {
        compress->Reset();
        CopyIn(compress->Bytes, "abcd");
        compress->Encode();
        compress->Reset();
        CopyIn(compress->Bytes, "raw");
        const QString name = dir.filePath("raw.bin");
        compress->SaveFile(name.toStdString());
        QCOMPARE(ReadAll(name), QByteArray("raw"));
    }

    void trailerWritesFFAsSpace()
    {
        compress->Reset();
        compress->OrigName = "a\xFF";
        compress->Encode();
        const QString name = dir.filePath("named.crp");
        compress->SaveFile(name.toStdString());
        QCOMPARE(ReadAll(name), Bytes({0xFF, 0x00, 'a', 0x20}));
    }

private:
    std::unique_ptr<TCompress> compress;
    QTemporaryDir dir;
};

QTEST_APPLESS_MAIN(TestTCompress)
#include "tst_TCompress.moc"
