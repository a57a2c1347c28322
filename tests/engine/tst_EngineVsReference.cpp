#include "EngineTestUtil.h"
#include "ReferenceCompress.h"
#include "TCompress.h"

#include <QDir>
#include <QTest>

#include <algorithm>

namespace {

struct Settings
{
    std::uint8_t skip = 2;
    bool timeLimitOn = true;
    std::uint8_t maxMsec = TDataBytes::DefaultMaxMsec;
};

QByteArray AllPairs()
{
    // Every one of the 65536 pairs once, in a scrambled order.
    QByteArray bytes(2 * 65536, '\0');
    for (int i = 0; i < 65536; ++i) {
        const int pair = int((unsigned(i) * 40503u) & 0xFFFFu);
        bytes[2 * i] = char(pair >> 8);
        bytes[2 * i + 1] = char(pair & 0xFF);
    }
    return bytes;
}

QByteArray SkewedPairs()
{
    // About 3000 distinct pairs with many equal counts, so that ties decide the order.
    QByteArray bytes;
    std::mt19937 generator(77);
    for (int i = 0; i < 60000; ++i) {
        const int pair = int(generator() % 3000) % (1 + int(generator() % 3000));
        bytes.append(char(pair >> 8)).append(char(pair));
    }
    return bytes;
}

QByteArray StreamOf(const ReferenceCompress &reference)
{
    const auto bytes = reference.DataBytes();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

// The transcription's sort ends a pass after MaxMsecPerPair of its clock. A pass takes far less than
// a millisecond, and the engine keeps to a budget only when it is 0; a clock that stands still gives
// the transcription the same passes however long the machine stalls it.
std::int64_t StoppedClock()
{
    return 0;
}

QByteArray TableBytes(const std::uint8_t *table, int length)
{
    return QByteArray(reinterpret_cast<const char *>(table), length);
}

} // namespace

Q_DECLARE_METATYPE(Settings)

class TestEngineVsReference : public QObject
{
    Q_OBJECT

private slots:
    void sameStreams_data()
    {
        QTest::addColumn<QList<QByteArray>>("jobs");
        QTest::addColumn<Settings>("settings");
        const QDir corpus(QUORVELIX_CORPUS_DIR);
        const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 10);
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << QList<QByteArray>{ReadAll(corpus.filePath(file))} << Settings{};
        const QByteArray alice = ReadAll(corpus.filePath(QUORVELIX_CORPUS_TEXT));
        const QByteArray random = RandomBytes(150 * 1024, 1);
        QTest::newRow("one repeated byte") << QList<QByteArray>{QByteArray(70001, 'r')} << Settings{};
        QTest::newRow("all 65536 pairs") << QList<QByteArray>{AllPairs()} << Settings{};
        QTest::newRow("random bytes") << QList<QByteArray>{random} << Settings{};
        QTest::newRow("skewed counts") << QList<QByteArray>{SkewedPairs()} << Settings{};
        for (int length = 0; length <= 3; ++length)
            QTest::newRow(qPrintable(QString("length %1").arg(length)))
                << QList<QByteArray>{QByteArray("xyz").left(length)} << Settings{};
        QTest::newRow("two jobs, large then small")
            << QList<QByteArray>{alice, QByteArray("a small second job")} << Settings{};
        QTest::newRow("two jobs, small then random")
            << QList<QByteArray>{QByteArray("hello"), random.left(20000)} << Settings{};
        QTest::newRow("no time limit") << QList<QByteArray>{alice} << Settings{2, false, 255};
        // The budget itself: a pass of 0 ms ends after its first step, whatever the clock says.
        QTest::newRow("no time per pair") << QList<QByteArray>{alice, SkewedPairs()} << Settings{2, true, 0};
        QTest::newRow("1 ms per pair") << QList<QByteArray>{SkewedPairs()} << Settings{2, true, 1};
        QTest::newRow("skip 3") << QList<QByteArray>{alice} << Settings{3, true, 255};
        QTest::newRow("skip 255") << QList<QByteArray>{alice} << Settings{255, true, 255};
        QTest::newRow("skip 44") << QList<QByteArray>{random} << Settings{44, true, 255};
    }

    void sameStreams()
    {
        QFETCH(QList<QByteArray>, jobs);
        QFETCH(Settings, settings);
        TCompress engine;
        ReferenceCompress reference;
        reference.Clock = StoppedClock;
        for (const QByteArray &data : jobs) {
            engine.Reset();
            reference.Reset();
            engine.Bytes.TimeLimitOn = reference.TimeLimitOn = settings.timeLimitOn;
            engine.Bytes.MaxMsecPerPair = reference.MaxMsecPerPair = settings.maxMsec;
            CopyIn(engine.Bytes, data);
            reference.SetData(reinterpret_cast<const std::uint8_t *>(data.constData()), std::size_t(data.size()));
            engine.Bytes.BuildTable(settings.skip);
            reference.BuildTable(settings.skip);
            QCOMPARE(engine.Bytes.PairCount, reference.PairCount);
            engine.Bytes.SortTable();
            reference.SortTable();
            const int slotCount = std::max(engine.Bytes.PairCount, 253);
            QCOMPARE(TableBytes(engine.Bytes.Table.data(), 2 * slotCount),
                     TableBytes(reference.Table.data(), 2 * slotCount));
            QVERIFY(
                std::equal(engine.Bytes.CountsData(), engine.Bytes.CountsData() + slotCount, reference.Counts.data()));
            engine.Encode();
            reference.Encode();
            engine.Bytes.PrependTable();
            reference.PrependTable();
            QCOMPARE(engine.Percent, reference.Percent);
            QCOMPARE(engine.Bytes.TableLen, reference.TableLen);
            const QByteArray stream = DataOf(engine.Bytes);
            QCOMPARE(stream, StreamOf(reference));

            engine.Reset();
            reference.Reset();
            CopyIn(engine.Bytes, stream);
            reference.SetData(reinterpret_cast<const std::uint8_t *>(stream.constData()), std::size_t(stream.size()));
            engine.Bytes.ExtractTable();
            reference.ExtractTable();
            engine.Decode();
            reference.Decode();
            QCOMPARE(DataOf(engine.Bytes), StreamOf(reference));
            QCOMPARE(DataOf(engine.Bytes).left(data.size()), data);
        }
    }
};

QTEST_APPLESS_MAIN(TestEngineVsReference)
#include "tst_EngineVsReference.moc"
