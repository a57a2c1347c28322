/*
 * Exercises TDataBytes with Qt Test, where init gives each test a fresh object and cleanup removes
 * any message pump installed with SetProcessMessages. Most tests fill Data with CopyIn and then
 * drive one stage: BuildTable, SortTable, FindPair/AddPair, moving the table between Data and
 * Table, key shifting, text conversion or buffer growth. The abort tests install AbortingPump,
 * which sets Abort on g_target after a chosen number of pump calls, so a long build or sort can be
 * stopped partway. The three globals outlive single tests, so each test that installs the pump
 * sets them first.
 */
#include "EngineTestUtil.h"
#include "Pump.h"
#include "TDataBytes.h"

#include <QTest>

#include <climits>
#include <memory>

namespace {

// Shared with AbortingPump: g_pumps counts pump calls, g_abortAfter is the call number that raises
// Abort, and g_target is the object to stop.
int g_pumps = 0;
int g_abortAfter = 0;
TDataBytes *g_target = nullptr;

void AbortingPump()
{
    // The pre-increment makes the first call number 1, so a g_abortAfter of 0 never matches and
    // the pump only counts.
    if (++g_pumps == g_abortAfter && g_target)
        g_target->Abort = true;
}

// Byte i is i % 251, so neighbouring bytes differ and pairs read within 251 bytes of each other
// are distinct. A table byte therefore shows which offset it was sampled from; for example, offset
// 256 holds 5.
QByteArray Ascending(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

} // namespace

class TestTDataBytes : public QObject
{
    Q_OBJECT

private slots:
    void init() { bytes = std::make_unique<TDataBytes>(); }
    void cleanup() { SetProcessMessages(nullptr); }

    // A new object has all four buffers at DefaultCapacity, no growth, the time limit on with 255
    // ms per pair, and no abort.
    void createdState()
    {
        QCOMPARE(bytes->Capacity, TDataBytes::DefaultCapacity);
        QCOMPARE(bytes->Extra, 0);
        QVERIFY(bytes->TimeLimitOn);
        QCOMPARE(int(bytes->MaxMsecPerPair), 255);
        QVERIFY(!bytes->Abort);
        for (ByteBuffer *buffer : {&bytes->Data, &bytes->Table, &bytes->Counts, &bytes->Scratch})
            QCOMPARE(buffer->size(), std::size_t(TDataBytes::DefaultCapacity));
    }

    // Rows give the expected sample offsets: odd skips round up to the next even step (3 steps 4,
    // 255 steps 256), 0 steps 256, and fewer than three bytes give no pair. Even 10 bytes leave
    // out offset 8, the final two bytes.
    void samplesOfBuildTable_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("skip");
        QTest::addColumn<QList<int>>("offsets");
        QTest::newRow("0 bytes") << 0 << 2 << QList<int>{};
        QTest::newRow("1 byte") << 1 << 2 << QList<int>{};
        QTest::newRow("2 bytes") << 2 << 2 << QList<int>{};
        QTest::newRow("3 bytes") << 3 << 2 << QList<int>{0};
        QTest::newRow("10 bytes, not the last pair") << 10 << 2 << QList<int>{0, 2, 4, 6};
        QTest::newRow("odd skip steps one more") << 13 << 3 << QList<int>{0, 4, 8};
        QTest::newRow("skip 254") << 600 << 254 << QList<int>{0, 254};
        QTest::newRow("skip 255 samples every 256") << 600 << 255 << QList<int>{0, 256};
        QTest::newRow("skip 0 samples every 256") << 800 << 0 << QList<int>{0, 256, 512};
        // The test casts skip to uint8_t, so 300 reaches BuildTable as 44.
        QTest::newRow("skip 300 arrives as 44") << 100 << (300 % 256) << QList<int>{0, 44};
    }

    void samplesOfBuildTable()
    {
        QFETCH(int, length);
        QFETCH(int, skip);
        QFETCH(QList<int>, offsets);
        const QByteArray data = Ascending(length);
        CopyIn(*bytes, data);
        bytes->BuildTable(static_cast<std::uint8_t>(skip));
        QCOMPARE(bytes->PairCount, int(offsets.size()));
        QCOMPARE(bytes->TableLen, 2 * bytes->PairCount);
        for (int i = 0; i < offsets.size(); ++i) {
            QCOMPARE(bytes->Table[2 * i], std::uint8_t(data[offsets[i]]));
            QCOMPARE(bytes->Table[2 * i + 1], std::uint8_t(data[offsets[i] + 1]));
            // Ascending makes every sampled pair distinct, so each slot is counted once.
            QCOMPARE(bytes->CountsData()[i], 1);
        }
    }

    // 1000 bytes of one value sampled every 2 give 499 hits (offsets 0 to 996). 80002 bytes give
    // 40000 hits, but the count stops at 32768.
    void repeatedByteCountsOnePairUpToTheCap_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("count");
        QTest::newRow("1000 bytes") << 1000 << 499;
        QTest::newRow("80002 bytes, 40000 samples") << 80002 << 32768;
    }

    void repeatedByteCountsOnePairUpToTheCap()
    {
        QFETCH(int, length);
        QFETCH(int, count);
        CopyIn(*bytes, QByteArray(length, 'x'));
        bytes->BuildTable(2);
        QCOMPARE(bytes->PairCount, 1);
        QCOMPARE(bytes->CountsData()[0], count);
        QCOMPARE(bytes->FindPair('x', 'x'), std::uint8_t(0));
        bytes->SortTable(); // the empty slots' zero counts make room before it
        // Sorting may move the pair away from slot 0, so the test only checks that it can still be
        // found.
        QVERIFY(bytes->FindPair('x', 'x') != TDataBytes::NoSlot);
    }

    void findPairTakesTheLowestSlotAndLeftoverSlots()
    {
        // First job fills slots 0 to 2 with ab, cd, ef.
        CopyIn(*bytes, "abcdefgh");
        bytes->BuildTable(2);
        QCOMPARE(bytes->PairCount, 3);
        // Second job stores only "ef" in slot 0: slot 2 still holds ef from before, slot 1 holds cd.
        bytes->Reset();
        CopyIn(*bytes, "efgh");
        bytes->BuildTable(2);
        QCOMPARE(bytes->PairCount, 1);
        QCOMPARE(bytes->FindPair('e', 'f'), std::uint8_t(0));
        QCOMPARE(bytes->FindPair('c', 'd'), std::uint8_t(1));
        QCOMPARE(bytes->FindPair('x', 'y'), TDataBytes::NoSlot);
        QCOMPARE(bytes->CountsData()[1], 1); // counts survive Reset too
    }

    // AddKey(1, 1) shifts the stored bytes, and AddPair then matches against the shifted bytes. bc
    // raises slot 0's count to 2, while ab no longer matches anything and takes new slot 2.
    void addPairAfterTheTableChanged()
    {
        bytes->AddPair('a', 'b');
        bytes->AddPair('c', 'd');
        bytes->AddKey(1, 1); // the job's slots now hold bc and de
        bytes->AddPair('b', 'c');
        QCOMPARE(bytes->PairCount, 2);
        QCOMPARE(bytes->CountsData()[0], 2);
        bytes->AddPair('a', 'b');
        QCOMPARE(bytes->PairCount, 3);
        QCOMPARE(bytes->FindPair('a', 'b'), std::uint8_t(2));
    }

    void getPair()
    {
        // Slot 252 reads Table[504] and Table[505], the last two of its 506 bytes.
        bytes->Table[504] = 7;
        bytes->Table[505] = 9;
        const TPairLookup last = bytes->GetPair(252);
        QCOMPARE(int(last.Status), 0);
        QCOMPARE(int(last.Pair[0]), 7);
        QCOMPARE(int(last.Pair[1]), 9);
        // Slots past 252 report status 255 with both pair bytes 0xFF.
        for (int slot : {253, 254, 255}) {
            const TPairLookup none = bytes->GetPair(static_cast<std::uint8_t>(slot));
            QCOMPARE(int(none.Status), 255);
            QCOMPARE(int(none.Pair[0]), 0xFF);
            QCOMPARE(int(none.Pair[1]), 0xFF);
        }
    }

    // Megabytes move in slices with a pump between them; the bytes come out as one move gives them.
    void extractTableFromMegabytes()
    {
        // 506 table bytes followed by just over 5 MiB, large enough that the move goes in several
        // slices.
        const QByteArray stream = RandomBytes(506 + 5 * 1024 * 1024 + 3, 11);
        CopyIn(*bytes, stream);
        SetProcessMessages(AbortingPump);
        g_pumps = 0;
        // With g_abortAfter at 0 the pump counts calls without stopping the move, and g_target is
        // left as it is.
        g_abortAfter = 0;
        bytes->ExtractTable();
        // More than one pump call shows that the move was split into slices.
        QVERIFY(g_pumps > 1);
        QCOMPARE(DataOf(*bytes), stream.mid(506));
    }

    // Data shorter than the 506-byte table is left whole and Table is not written. With 510 bytes,
    // the first 506 go to Table and 4 stay in Data.
    void extractTable()
    {
        CopyIn(*bytes, QByteArray(505, 'q'));
        bytes->ExtractTable();
        QCOMPARE(bytes->DataLen, 505);
        QCOMPARE(bytes->Table[0], std::uint8_t(0));

        QByteArray stream = RandomBytes(506 + 4, 7);
        CopyIn(*bytes, stream);
        bytes->ExtractTable();
        QCOMPARE(bytes->DataLen, 4);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes->Table.data()), 506), stream.left(506));
        QCOMPARE(DataOf(*bytes), stream.mid(506));
    }

    // Data is full at capacity, so adding the 506 table bytes in front must grow the buffer. The
    // original bytes follow the table unchanged.
    void prependTableGrowsWhenFull()
    {
        const QByteArray data = RandomBytes(TDataBytes::DefaultCapacity, 3);
        CopyIn(*bytes, data);
        bytes->PrependTable();
        QCOMPARE(bytes->DataLen, TDataBytes::DefaultCapacity + 506);
        QVERIFY(bytes->Data.size() >= std::size_t(bytes->DataLen));
        QCOMPARE(DataOf(*bytes).mid(506), data);
    }

    // AddKey adds its first key to Table[0] and its second to Table[505], both mod 256. SubKey
    // with the same keys restores every byte.
    void keysShiftAndShiftBack()
    {
        const QByteArray table = RandomBytes(506, 11);
        std::memcpy(bytes->Table.data(), table.constData(), 506);
        bytes->AddKey(200, 77);
        QCOMPARE(int(bytes->Table[0]), (std::uint8_t(table[0]) + 200) % 256);
        QCOMPARE(int(bytes->Table[505]), (std::uint8_t(table[505]) + 77) % 256);
        bytes->SubKey(200, 77);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes->Table.data()), 506), table);
    }

    // AppendText stores one byte per UTF-16 unit: 0xE9 keeps its value. GetText decodes through a
    // code page in which byte 0x80 is the euro sign.
    void textThroughTheCodePage()
    {
        bytes->AppendText(u"a\u00E9\u20AC");
        QCOMPARE(bytes->DataLen, 3);
        QCOMPARE(int(bytes->Data[1]), 0xE9);
        QCOMPARE(int(bytes->Data[2]), 0xAC); // the low 8 bits
        bytes->Reset();
        bytes->Data[0] = 0x80;
        bytes->DataLen = 1;
        QCOMPARE(bytes->GetText(), std::u16string(u"\u20AC"));
    }

    // Text longer than the capacity is appended in one call, and Extra records the growth.
    void appendTextGrowsPastTheCapacity()
    {
        const std::u16string text(TDataBytes::DefaultCapacity + 10, u'z');
        bytes->AppendText(u"ab");
        bytes->AppendText(text);
        QCOMPARE(bytes->DataLen, int(text.size()) + 2);
        QVERIFY(bytes->Extra > 0);
        QCOMPARE(int(bytes->Data[bytes->DataLen - 1]), int('z'));
    }

    // Runs the full pipeline twice: build, sort, encode, prepend the table, extract it and decode.
    // The second pass shows that Shrink back to DefaultCapacity with Extra 0 still leaves room to
    // grow for the next job.
    void secondJobAfterShrinkGrowsAgain()
    {
        const QByteArray large = RandomBytes(TDataBytes::DefaultCapacity + 5000, 5);
        for (int job = 0; job < 2; ++job) {
            TCompress compress;
            compress.Reset();
            CopyIn(compress.Bytes, large);
            compress.Bytes.BuildTable(2);
            compress.Bytes.SortTable();
            compress.Encode();
            compress.Bytes.PrependTable();
            compress.Bytes.ExtractTable();
            compress.Decode();
            QCOMPARE(DataOf(compress.Bytes), large);
            compress.Bytes.Shrink();
            QCOMPARE(compress.Bytes.Extra, 0);
            QCOMPARE(compress.Bytes.Data.size(), std::size_t(TDataBytes::DefaultCapacity));
        }
    }

    // A growth that cannot be allocated throws bad_alloc and leaves Extra and the Data size as
    // they were.
    void growThatCannotBeHadThrows()
    {
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, bytes->Grow(INT32_MAX / 2));
        QCOMPARE(bytes->Extra, 0);
        QCOMPARE(bytes->Data.size(), std::size_t(TDataBytes::DefaultCapacity));
    }

    void sortWithoutTimeLimitIsComplete()
    {
        // 300 distinct pairs with counts 1 to 300 in rising order: the top 253 must come out falling.
        QByteArray data;
        for (int pair = 0; pair < 300; ++pair)
            for (int n = 0; n <= pair; ++n)
                data.append(char(pair / 256 + 1)).append(char(pair % 256));
        // Two trailing bytes keep the last real pair from being the final two bytes, which
        // BuildTable does not sample.
        data.append("..");
        CopyIn(*bytes, data);
        // With the time limit off the sort cannot stop early, so slot s must hold count 300 - s.
        bytes->TimeLimitOn = false;
        bytes->BuildTable(2);
        QCOMPARE(bytes->PairCount, 300);
        bytes->SortTable();
        for (int slot = 0; slot < 253; ++slot)
            QCOMPARE(bytes->CountsData()[slot], 300 - slot);
    }

    // An Abort already set makes BuildTable store nothing, and SortTable then leaves slot 0's
    // count at 0.
    void abortBeforeBuildTable()
    {
        CopyIn(*bytes, RandomBytes(1000, 1));
        bytes->Abort = true;
        bytes->BuildTable(2);
        QCOMPARE(bytes->PairCount, 0);
        bytes->SortTable();
        QCOMPARE(bytes->CountsData()[0], 0);
    }

    // The pump raises Abort on its third call. Building then stops with some pairs stored, well
    // short of a full table and after few further pumps.
    void abortFromThePumpEndsBuildingMidJob()
    {
        CopyIn(*bytes, RandomBytes(400000, 9));
        g_pumps = 0;
        g_abortAfter = 3;
        g_target = bytes.get();
        SetProcessMessages(AbortingPump);
        bytes->BuildTable(2);
        QVERIFY(bytes->Abort);
        QVERIFY(bytes->PairCount > 0);
        QVERIFY(bytes->PairCount < 50000); // a full build finds about 62000 pairs
        QVERIFY(g_pumps < 10);
    }

    void abortFromThePumpEndsSortingMidJob()
    {
        // Counts rising with the slot: a complete sort moves the highest count to slot 0.
        CopyIn(*bytes, RandomBytes(400000, 9));
        bytes->BuildTable(2);
        const int pairs = bytes->PairCount;
        // Counts are set directly to slot + 1, so the highest count, equal to pairs, sits in the
        // last slot.
        for (int slot = 0; slot < pairs; ++slot)
            bytes->CountsData()[slot] = slot + 1;
        g_pumps = 0;
        g_abortAfter = 2;
        g_target = bytes.get();
        SetProcessMessages(AbortingPump);
        bytes->SortTable();
        QVERIFY(bytes->Abort);
        // A count below pairs in slot 0 shows that the sort stopped before moving the highest
        // count to the front.
        QVERIFY(bytes->CountsData()[0] < pairs);
        QVERIFY(g_pumps < 5);
    }

private:
    // Replaced by init before every test.
    std::unique_ptr<TDataBytes> bytes;
};

// Runs without creating a QApplication; the tests need no event loop.
QTEST_APPLESS_MAIN(TestTDataBytes)
#include "tst_TDataBytes.moc"
