#include "CodePage1252.h"

#include <QTest>

class TestCodePage1252 : public QObject
{
    Q_OBJECT

private slots:
    void everyByteRoundTrips()
    {
        for (int b = 0; b < 256; ++b) {
            const char16_t ch = CodePage1252::ToUnicode(static_cast<std::uint8_t>(b));
            const auto back = CodePage1252::FromUnicode(ch);
            QVERIFY2(back && *back == b, qPrintable(QString::number(b)));
        }
    }

    void knownCharacters_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("unicode");
        QTest::newRow("euro") << 0x80 << 0x20AC;
        QTest::newRow("unassigned 81") << 0x81 << 0x81;
        QTest::newRow("unassigned 9D") << 0x9D << 0x9D;
        QTest::newRow("S caron") << 0x8A << 0x0160;
        QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
        QTest::newRow("e acute") << 0xE9 << 0xE9;
        QTest::newRow("nbsp") << 0xA0 << 0xA0;
    }

    void knownCharacters()
    {
        QFETCH(int, byte);
        QFETCH(int, unicode);
        QCOMPARE(int(CodePage1252::ToUnicode(static_cast<std::uint8_t>(byte))), unicode);
    }

    void charactersOutsideTheCodePage()
    {
        QVERIFY(!CodePage1252::FromUnicode(u'\u4E00'));
        QVERIFY(!CodePage1252::FromUnicode(u'\u0100'));
        QVERIFY(!CodePage1252::FromUnicode(u'\u0080')); // 0x80 is the euro sign
    }

    void caseInsensitiveNames()
    {
        QVERIFY(CodePage1252::SameText("A.TXT", "a.txt"));
        QVERIFY(CodePage1252::SameText("\xC4\x8A\x9F", "\xE4\x9A\xFF")); // Ä Š Ÿ against ä š ÿ
        QVERIFY(!CodePage1252::SameText("\xD7", "\xF7"));                // × and ÷ are no letters
        QVERIFY(!CodePage1252::SameText("a.txt", "a.txt "));
    }
};

QTEST_APPLESS_MAIN(TestCodePage1252)
#include "tst_CodePage1252.moc"
