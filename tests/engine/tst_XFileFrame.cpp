/*
 * Tests XFileFrame, which holds an archive as a directory buffer Dir and a content buffer Content,
 * with 1-based entry access. Add performs the steps used to add an entry: write the content at
 * ContentLen, advance the counters, append the directory record with AddEntry, then record the
 * name in Names. Record and FrameFile build raw file images by hand. Each image holds a two-digit
 * base-255 directory length, a two-digit base-255 entry count and the records, then the content.
 * The tests cover exact file layout, count limits, refused entries, lookup, deletion, damaged
 * files and buffer shrinking.
 */
#include "EngineTestUtil.h"
#include "Exceptions.h"
#include "XFileFrame.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// What the archive window does to add an entry.
void Add(XFileFrame &frame, const std::string &name, const QByteArray &content, std::uint8_t kind = 2,
         bool oddLength = false)
{
    // Content goes at the current end, ContentLen, before the counters move past it.
    frame.PutBytes(reinterpret_cast<const std::uint8_t *>(content.constData()), content.size(), frame.ContentLen);
    frame.EntryCount += 1;
    frame.ContentLen += content.size();
    frame.AddEntry(content.size(), name, kind, oddLength);
    // Names is kept by the caller: LoadFromFile leaves it empty and DeleteEntry removes from it.
    // Tests that delete after loading fill it first.
    frame.Names.push_back(name);
}

// Slices Content by EntryOffset and EntrySize. The index follows EntrySize's rules, so it is
// 1-based.
QByteArray EntryBytes(const XFileFrame &frame, int index)
{
    return QByteArray(reinterpret_cast<const char *>(frame.Content.data()) + frame.EntryOffset(index),
                      frame.EntrySize(index));
}

// The size text is padded with spaces to 11 bytes, then come one kind byte, the name length in two
// base-255 digits, and the name. Record("3", 2, "a.txt") is 11 + 1 + 2 + 5 = 19 bytes.
QByteArray Record(const QByteArray &size, int kind, const QByteArray &name)
{
    QByteArray record = size.leftJustified(11, ' ');
    record.append(char(kind)).append(char(name.size() / 255)).append(char(name.size() % 255)).append(name);
    return record;
}

// dirLen counts the two count bytes plus the records, but not its own two bytes; dirLenDelta lets
// a test misstate it. One 19-byte record gives 21, which matches DirLen in
// oneEntryArchiveIs26Bytes.
QByteArray FrameFile(int entryCount, const QByteArray &records, const QByteArray &content, int dirLenDelta = 0)
{
    const int dirLen = 2 + records.size() + dirLenDelta;
    QByteArray file;
    file.append(char(dirLen / 255)).append(char(dirLen % 255));
    file.append(char(entryCount / 255)).append(char(entryCount % 255));
    return file.append(records).append(content);
}

} // namespace

class TestXFileFrame : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        frame = std::make_unique<XFileFrame>();
        QVERIFY(dir.isValid());
    }

    // 2 length bytes, a 21-byte directory (count plus one 19-byte record) and 3 content bytes make
    // 26 bytes.
    void oneEntryArchiveIs26Bytes()
    {
        Add(*frame, "a.txt", "abc");
        const QString name = dir.filePath("one.X");
        frame->SaveToFile(name.toStdString());
        QCOMPARE(ReadAll(name), Bytes({0x00, 0x15, 0x00, 0x01, 0x33, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
                                       0x20, 0x20, 0x02, 0x00, 0x05, 0x61, 0x2E, 0x74, 0x78, 0x74, 0x61, 0x62, 0x63}));
        QCOMPARE(frame->DirLen, 21);
    }

    // An empty archive is only the length field 2 and a count of 0. Asking for entry 1 of it
    // yields zeros and an empty name, not an error.
    void emptyArchive()
    {
        const QString name = dir.filePath("new.X");
        frame->SaveToFile(name.toStdString());
        QCOMPARE(ReadAll(name), Bytes({0x00, 0x02, 0x00, 0x00}));
        frame->LoadFromFile(name.toStdString());
        QCOMPARE(frame->EntryCount, 0);
        QCOMPARE(frame->ContentLen, 0);
        QCOMPARE(frame->EntrySize(1), 0);
        QCOMPARE(int(frame->EntryKind(1)), 0);
        QCOMPARE(frame->EntryName(1), std::string());
        QCOMPARE(frame->EntryOffset(1), 0);
    }

    void shortFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("3 bytes") << Bytes({0x00, 0x02, 0x00});
    }

    // Files under 4 bytes load without an error and leave the frame empty, with DirLen 2.
    void shortFilesChangeNothing()
    {
        QFETCH(QByteArray, file);
        const QString name = dir.filePath("short.X");
        QVERIFY(WriteAll(name, file));
        frame->LoadFromFile(name.toStdString());
        QCOMPARE(frame->EntryCount, 0);
        QCOMPARE(frame->DirLen, 2);
    }

    // Empty names give 14-byte records, so 254 entries make 2 + 254 * 14 = 3558, and 255 entries
    // count as digits 1, 0. A 284-byte name makes a 298-byte record and a directory of 300 = 1 *
    // 255 + 45. 65279 = 255 * 255 + 254 is the largest value two such digits can hold.
    void baseTwoFiftyFiveCounts_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<QByteArray>("dirLenBytes");
        QTest::addColumn<QByteArray>("countBytes");
        QTest::newRow("254 entries") << 254 << 0 << Bytes({3558 / 255, 3558 % 255}) << Bytes({0x00, 0xFE});
        QTest::newRow("255 entries") << 255 << 0 << Bytes({3572 / 255, 3572 % 255}) << Bytes({0x01, 0x00});
        QTest::newRow("directory of 300") << 1 << 284 << Bytes({0x01, 0x2D}) << Bytes({0x00, 0x01});
        QTest::newRow("directory of 65279") << 1 << 65263 << Bytes({0xFF, 0xFE}) << Bytes({0x00, 0x01});
    }

    // Clear before loading, so the last name read back must come from the file.
    void baseTwoFiftyFiveCounts()
    {
        QFETCH(int, entries);
        QFETCH(int, nameLength);
        QFETCH(QByteArray, dirLenBytes);
        QFETCH(QByteArray, countBytes);
        for (int i = 0; i < entries; ++i)
            Add(*frame, std::string(nameLength, 'n'), "");
        const QString name = dir.filePath("counts.X");
        frame->SaveToFile(name.toStdString());
        const QByteArray file = ReadAll(name);
        QCOMPARE(file.left(2), dirLenBytes);
        QCOMPARE(file.mid(2, 2), countBytes);
        frame->Clear();
        frame->LoadFromFile(name.toStdString());
        QCOMPARE(frame->EntryCount, entries);
        QCOMPARE(frame->EntryName(entries), std::string(nameLength, 'n'));
    }

    // A 65264-byte name makes the directory 2 + 65278 = 65280 bytes. A 65280-byte name is itself
    // too long. A count of 65280 cannot grow either.
    void countsThatDoNotFitAreRefused_data()
    {
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<int>("entryCount");
        QTest::newRow("directory past 65279") << 65264 << 1;
        QTest::newRow("name past 65279") << 65280 << 1;
        QTest::newRow("entry count past 65279") << 1 << 65280;
    }

    // A refused entry leaves DirLen and the two count bytes at the front of Dir unchanged.
    void countsThatDoNotFitAreRefused()
    {
        QFETCH(int, nameLength);
        QFETCH(int, entryCount);
        const QByteArray dirBefore(reinterpret_cast<const char *>(frame->Dir.data()), 2);
        frame->EntryCount = entryCount;
        QVERIFY_THROWS_EXCEPTION(EArchiveError, frame->AddEntry(0, std::string(nameLength, 'n'), 2));
        QCOMPARE(frame->DirLen, 2);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame->Dir.data()), 2), dirBefore);
    }

    // The empty middle entry takes no space, so entry 3 starts at offset 5. Its directory record
    // still has the size text "0".
    void entriesAndOffsets()
    {
        Add(*frame, "one", "11111");
        Add(*frame, "sub\\b.log", "");
        Add(*frame, "three", "333");
        QCOMPARE(frame->EntryCount, 3);
        QCOMPARE(frame->EntryOffset(3), 5);
        QCOMPARE(frame->EntrySize(2), 0);
        QCOMPARE(frame->EntryName(2), std::string("sub\\b.log"));
        QCOMPARE(frame->EntrySize(0), 3); // outside 1 to EntryCount: the last entry
        QCOMPARE(frame->EntrySize(4), 3);
        QCOMPARE(EntryBytes(*frame, 3), QByteArray("333"));
        const QByteArray dirBytes(reinterpret_cast<const char *>(frame->Dir.data()), frame->DirLen);
        QVERIFY(dirBytes.contains(Record("0", 2, "sub\\b.log")));
    }

    // Lookup ignores case, including 0xC4 against 0xE4, and returns the first match, so both
    // spellings find entry 1. No match returns 0.
    void indexOfName()
    {
        Add(*frame, "a.txt", "1");
        Add(*frame, "A.txt", "2");
        Add(*frame, "\xC4rger", "3"); // Ärger
        QCOMPARE(frame->IndexOfName("A.TXT"), 1);
        QCOMPARE(frame->IndexOfName("a.TXT"), 1);
        QCOMPARE(frame->IndexOfName("\xE4RGER"), 3);
        QCOMPARE(frame->IndexOfName("b.txt"), 0);
        frame->Clear();
        QCOMPARE(frame->IndexOfName("a.txt"), 0);
    }

    // Unlike EntrySize, DeleteEntry ignores indexes outside 1 to EntryCount. Deleting entry 2
    // closes its gap: "three" becomes entry 2 at offset 2. The first two Dir bytes, the base-255
    // count, read 2.
    void deleteEntry()
    {
        Add(*frame, "one", "11");
        Add(*frame, "two", "2222");
        Add(*frame, "three", "333");
        for (int outside : {0, 4, -1})
            frame->DeleteEntry(outside);
        QCOMPARE(frame->EntryCount, 3);
        frame->DeleteEntry(2);
        QCOMPARE(frame->EntryCount, 2);
        QCOMPARE(frame->EntryName(2), std::string("three"));
        QCOMPARE(frame->EntryOffset(2), 2);
        QCOMPARE(EntryBytes(*frame, 2), QByteArray("333"));
        QCOMPARE(frame->Names, (std::vector<std::string>{"one", "three"}));
        QCOMPARE(int(frame->Dir[0]) * 255 + frame->Dir[1], 2);
        QCOMPARE(frame->ContentLen, 5);
    }

    // The first entry is three times the default capacity, which forces Content to grow. The kind
    // byte 1 is kept through save and load.
    void saveAndLoad()
    {
        const QByteArray big = RandomBytes(3 * XFileFrame::DefaultCapacity, 2);
        Add(*frame, "big", big, 1);
        Add(*frame, "small", "s");
        const QString name = dir.filePath("two.X");
        frame->SaveToFile(name.toStdString());

        XFileFrame loaded;
        loaded.LoadFromFile(name.toStdString());
        QCOMPARE(loaded.EntryCount, 2);
        QCOMPARE(int(loaded.EntryKind(1)), 1);
        QCOMPARE(EntryBytes(loaded, 1), big);
        QCOMPARE(EntryBytes(loaded, 2), QByteArray("s"));
        QCOMPARE(loaded.ContentLen, big.size() + 1);
        QVERIFY(loaded.Names.empty()); // left to the caller
    }

    // Each row pairs a damaged image with words its error message must contain.
    // Record(...).left(17) keeps the 14 fixed bytes and only 3 of the 5 name bytes. Sizes that are
    // empty, signed or beyond 32 bits are rejected as bad size fields.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("fault");
        const QByteArray a = Record("3", 2, "a.txt");
        QTest::newRow("directory past the end") << FrameFile(1, a, "abc", 10) << "runs past the end of the file";
        QTest::newRow("directory too short") << Bytes({0x00, 0x01, 0x00, 0x00}) << "too short";
        QTest::newRow("record past the directory") << FrameFile(1, a.left(10), "") << "past the end of its directory";
        QTest::newRow("name past the directory")
            << FrameFile(1, Record("3", 2, "a.txt").left(17), "abc") << "past the end of its directory";
        QTest::newRow("sizes beyond the content") << FrameFile(1, Record("4", 2, "a.txt"), "abc") << "add up to more";
        QTest::newRow("size without digits") << FrameFile(1, Record("", 2, "a.txt"), "abc") << "size field";
        QTest::newRow("size with a sign") << FrameFile(1, Record("-3", 2, "a.txt"), "abc") << "size field";
        QTest::newRow("size past 32 bits") << FrameFile(1, Record("9999999999", 2, "a"), "a") << "size field";
        QTest::newRow("more records than counted") << FrameFile(1, a + a, "abcabc") << "more records";
        QTest::newRow("fewer records than counted") << FrameFile(3, a + a, "abcabc") << "fewer records";
    }

    // An entry added before the failed load must be gone afterwards: a failure leaves the frame
    // empty and the message names the file.
    void damagedFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, fault);
        Add(*frame, "old", "old");
        const QString name = dir.filePath("damaged.X");
        QVERIFY(WriteAll(name, file));
        try {
            frame->LoadFromFile(name.toStdString());
            QFAIL("no error");
        } catch (const EArchiveError &error) {
            const QString message = QString::fromStdString(error.Message());
            QVERIFY2(message.contains(name) && message.contains(fault), qPrintable(message));
        }
        QCOMPARE(frame->EntryCount, 0);
        QCOMPARE(frame->DirLen, 2);
        QCOMPARE(frame->ContentLen, 0);
        QVERIFY(frame->Names.empty());
    }

    // The odd-length mark is an 'o' in the last of the 11 size characters. It survives save and
    // load, moves with its entry when an earlier entry is deleted, and reads false on an empty
    // frame.
    void oddLengthMark()
    {
        Add(*frame, "even", "abcd", 1);
        Add(*frame, "odd", "efgh", 1, true);
        Add(*frame, "last", "ij", 2);
        const QByteArray dirBytes(reinterpret_cast<const char *>(frame->Dir.data()), frame->DirLen);
        QVERIFY(dirBytes.contains(Record("4", 1, "even")));
        QVERIFY(dirBytes.contains(Record("4" + QByteArray(9, ' ') + "o", 1, "odd")));
        const QString name = dir.filePath("odd.X");
        frame->SaveToFile(name.toStdString());
        XFileFrame loaded;
        loaded.LoadFromFile(name.toStdString());
        QCOMPARE(loaded.EntrySize(2), 4);
        QVERIFY(!loaded.EntryOddLength(1) && loaded.EntryOddLength(2) && !loaded.EntryOddLength(3));
        for (int i = 0; i < 3; ++i)
            loaded.Names.push_back(loaded.EntryName(i + 1));
        loaded.DeleteEntry(1);
        QVERIFY(loaded.EntryOddLength(1) && !loaded.EntryOddLength(2));
        QVERIFY(!XFileFrame().EntryOddLength(1));
    }

    // Content past the sum of the entry sizes is dropped on load: ContentLen is 3, so the next
    // entry is written over XYZ.
    void bytesBehindTheLastEntryBelongToNone()
    {
        const QString name = dir.filePath("trailing.X");
        QVERIFY(WriteAll(name, FrameFile(1, Record("3", 2, "a.txt"), "abcXYZ")));
        frame->LoadFromFile(name.toStdString());
        QCOMPARE(frame->ContentLen, 3);
        frame->Names.push_back(frame->EntryName(1));
        Add(*frame, "b.txt", "def");
        QCOMPARE(EntryBytes(*frame, 2), QByteArray("def"));
    }

    // A missing file gives EFOpenError with the exact path in its message. Saving into a directory
    // that does not exist gives EFCreateError.
    void fileErrors()
    {
        const std::string missing = dir.filePath("missing.X").toStdString();
        try {
            frame->LoadFromFile(missing);
            QFAIL("no error");
        } catch (const EFOpenError &error) {
            QCOMPARE(error.Message(), "Cannot open file " + missing);
        }
        QVERIFY_THROWS_EXCEPTION(EFCreateError, frame->SaveToFile(dir.filePath("none/x.X").toStdString()));
    }

    // Shrink followed by Clear returns Content and the directory buffer to their default sizes and
    // resets Growth to 0.
    void shrinkGivesBackWhatGrowAdded()
    {
        Add(*frame, "big", RandomBytes(2 * XFileFrame::DefaultCapacity, 1));
        QVERIFY(frame->Growth > 0);
        frame->Shrink();
        frame->Clear();
        QCOMPARE(frame->Growth, 0);
        QCOMPARE(frame->Content.size(), std::size_t(XFileFrame::DefaultCapacity));
        QCOMPARE(frame->DirCapacity, XFileFrame::DefaultDirCapacity);
    }

private:
    // Replaced by init before every test.
    std::unique_ptr<XFileFrame> frame;
    // Created once for the whole test object, so tests that reuse a file name overwrite the
    // earlier file.
    QTemporaryDir dir;
};

// Runs without creating a QApplication.
QTEST_APPLESS_MAIN(TestXFileFrame)
#include "tst_XFileFrame.moc"
