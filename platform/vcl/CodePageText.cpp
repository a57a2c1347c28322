/*
 * Converts between UTF-16 text and single-byte Windows-1252 text, one byte per UTF-16 unit, and
 * checks or forces text into what that code page holds. ToBytes and HeldChar both use the same
 * fast range test, with CodePage1252 consulted only outside it. FromBytes goes through a 256-entry
 * table filled once from CodePage1252::ToUnicode. Representable builds on Holds and HeldChar, so
 * its output always passes Holds.
 */
#include "CodePageText.h"

#include "CodePage1252.h"

#include <array>

namespace CodePageText {

QByteArray ToBytes(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    // The buffer is exactly text.size() bytes, because each UTF-16 unit gives one byte; a
    // surrogate pair gives two.
    ToBytes(text, bytes.data());
    return bytes;
}

void ToBytes(QStringView text, char *out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        // Below 0x80 and from 0xA0 to 0xFF, Windows-1252 bytes equal the Unicode values, so no
        // lookup is needed.
        if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
            out[i] = static_cast<char>(ch);
        } else {
            const auto byte = CodePage1252::FromUnicode(ch);
            // A character the code page lacks keeps its low byte; for example, U+4E2D becomes
            // 0x2D.
            out[i] = static_cast<char>(byte ? *byte : (ch & 0xFF));
        }
    }
}

QString FromBytes(const char *bytes, qsizetype length)
{
    QString text(length, Qt::Uninitialized);
    FromBytes(bytes, length, text.data());
    return text;
}

void FromBytes(const char *bytes, qsizetype length, QChar *out)
{
    // This is built on the first call only, through a function-local static.
    static const auto table = [] {
        std::array<char16_t, 256> codes{};
        for (int byte = 0; byte < 256; ++byte)
            codes[std::size_t(byte)] = CodePage1252::ToUnicode(std::uint8_t(byte));
        return codes;
    }();
    for (qsizetype i = 0; i < length; ++i)
        out[i] = QChar(table[static_cast<std::uint8_t>(bytes[i])]);
}

QString FromBytes(const QByteArray &bytes)
{
    return FromBytes(bytes.constData(), bytes.size());
}

namespace {

bool HeldChar(char16_t code)
{
    // This is true exactly when ToBytes maps the unit without its low-byte fallback.
    return code < 0x80 || (code >= 0xA0 && code <= 0xFF) || CodePage1252::FromUnicode(code);
}

} // namespace

// Empty text holds, so Representable returns it unchanged.
bool Holds(QStringView text)
{
    for (QChar ch : text)
        if (!HeldChar(ch.unicode()))
            return false;
    return true;
}

QString Representable(QStringView text)
{
    if (Holds(text))
        return text.toString();
    // Composed first, so that "e" with a combining accent is the "é" that the code page holds; then
    // one "?" for each character it lacks, also for one beyond 16 bits (a surrogate pair).
    const QString composed = text.toString().normalized(QString::NormalizationForm_C);
    QString result;
    // The result never outgrows composed, since a surrogate pair shrinks to one character.
    result.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar ch = composed[i];
        if (ch.isHighSurrogate() && i + 1 < composed.size() && composed[i + 1].isLowSurrogate())
            ++i;
        result += HeldChar(ch.unicode()) ? ch : QChar(u'?');
    }
    return result;
}

} // namespace CodePageText
