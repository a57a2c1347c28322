#include "TextCipher.h"

#include <QTest>

#include <set>
#include <vector>

using TextCipher::Keys;

namespace {

std::vector<std::uint8_t> Encipher(const std::vector<std::uint8_t> &in, Keys keys)
{
    std::vector<std::uint8_t> out(4 * in.size());
    TextCipher::Noise noise;
    TextCipher::Encipher(in.data(), in.size(), out.data(), keys, noise);
    return out;
}

std::vector<std::uint8_t> Decipher(const std::vector<std::uint8_t> &in, Keys keys)
{
    std::vector<std::uint8_t> out(TextCipher::DecipheredLength(in.size()));
    const std::size_t written = TextCipher::Decipher(in.data(), in.size(), out.data(), keys);
    out.resize(written);
    return out;
}

std::vector<std::uint8_t> AllBytes()
{
    std::vector<std::uint8_t> bytes(256);
    for (int b = 0; b < 256; ++b)
        bytes[b] = std::uint8_t(b);
    return bytes;
}

std::uint8_t ByteFor(int shifted, Keys keys)
{
    return std::uint8_t(shifted - keys.K3 / 2);
}

} // namespace

Q_DECLARE_METATYPE(Keys)

class TestTextCipher : public QObject
{
    Q_OBJECT

private slots:
    void keySets_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::newRow("lowest") << Keys{5, 7, 10};
        QTest::newRow("highest") << Keys{127, 31, 254};
        QTest::newRow("zero bytes: K2 7, K1 above 32") << Keys{40, 7, 100};
        QTest::newRow("q and r both 13: K2 15, K1 above 13") << Keys{20, 15, 77};
        QTest::newRow("K2 14") << Keys{14, 14, 11};
        QTest::newRow("K2 18, odd K3") << Keys{99, 18, 253};
        QTest::newRow("default") << Keys{23, 11, 101};
    }

    void everyByteComesBack_data() { keySets_data(); }
    void everyByteComesBack()
    {
        QFETCH(Keys, keys);
        const std::vector<std::uint8_t> bytes = AllBytes();
        QCOMPARE(Decipher(Encipher(bytes, keys), keys), bytes);
    }

    void outputBytesStayInTheirRanges_data() { keySets_data(); }
    void outputBytesStayInTheirRanges()
    {
        QFETCH(Keys, keys);
        const std::vector<std::uint8_t> out = Encipher(AllBytes(), keys);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const int b = out[i];
            const bool inRange = b <= 4 || (b >= 65 && b <= 164) || b == 222 || b == 223 || b >= 225;
            QVERIFY2(inRange, qPrintable(QString("byte %1 at %2").arg(b).arg(i)));
            if (b <= 4)
                QCOMPARE(i % 4, std::size_t(1));
            QVERIFY(b != '\r' && b != '\n');
        }
        QVERIFY(TextCipher::CountsAsEnciphered(out.data(), out.size()));
    }

    void markedGroups_data() { keySets_data(); }
    void markedGroups()
    {
        QFETCH(Keys, keys);
        const std::vector<std::uint8_t> space = Encipher({ByteFor(32, keys)}, keys);
        QCOMPARE(int(space[1]), 222);
        QCOMPARE(int(space[2]), 222);
        QVERIFY(space[0] >= 68 && space[0] <= 157);
        QVERIFY(space[3] >= 68 && space[3] <= 157);
        const std::vector<std::uint8_t> ret = Encipher({ByteFor(13, keys)}, keys);
        QCOMPARE(ret, (std::vector<std::uint8_t>{237, 222, 222, 222}));
    }

    void ordinaryFillerComesFromTheClock()
    {
        const std::vector<std::uint8_t> out = Encipher({'a', 'b'}, {23, 11, 101});
        QVERIFY(out[3] >= 65 && out[3] <= 164);
        QCOMPARE(out[3], out[7]);
    }

    void shortLastGroups_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<int>("length");
        QTest::newRow("4n + 1 ignores the last") << 1 << 2;
        QTest::newRow("4n + 2 gives one more") << 2 << 3;
        QTest::newRow("4n + 3 gives one more") << 3 << 3;
    }

    void shortLastGroups()
    {
        QFETCH(int, extra);
        QFETCH(int, length);
        const Keys keys{23, 11, 101};
        std::vector<std::uint8_t> in = Encipher({'x', 'y', 'z'}, keys);
        in.resize(8 + extra);
        const std::vector<std::uint8_t> out = Decipher(in, keys);
        QCOMPARE(int(out.size()), length);
        QCOMPARE(int(out[0]), int('x'));
        QCOMPARE(int(out[1]), int('y'));
    }

    void emptyStrings()
    {
        QVERIFY(Encipher({}, {5, 7, 10}).empty());
        QVERIFY(Decipher({}, {5, 7, 10}).empty());
        QVERIFY(Decipher({0x41}, {5, 7, 10}).empty());
    }

    void countsAsEnciphered_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enciphered");
        const std::vector<std::uint8_t> cipher = Encipher({'h', 'i', ' ', 0xE9}, {23, 11, 101});
        const QByteArray enciphered(reinterpret_cast<const char *>(cipher.data()), qsizetype(cipher.size()));
        QTest::newRow("enciphered") << enciphered << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("plain ascii") << QByteArray("plain text!!") << false;
        QTest::newRow("plain with e acute") << QByteArray("caf\xE9") << false;
        QTest::newRow("plain with e diaeresis and euro") << QByteArray("\xEB\x80\x80x") << false;
        QTest::newRow("a group short") << enciphered.left(15) << false;
        QTest::newRow("with a line break") << QByteArray(enciphered).insert(8, "\r\n\r\n") << false;
    }

    void countsAsEnciphered()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, enciphered);
        QCOMPARE(TextCipher::CountsAsEnciphered(reinterpret_cast<const std::uint8_t *>(text.constData()),
                                                std::size_t(text.size())),
                 enciphered);
    }
};

QTEST_APPLESS_MAIN(TestTextCipher)
#include "tst_TextCipher.moc"
