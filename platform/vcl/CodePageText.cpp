#include "CodePageText.h"

#include "CodePage1252.h"

namespace CodePageText {

QByteArray ToBytes(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
            out[i] = static_cast<char>(ch);
        } else {
            const auto byte = CodePage1252::FromUnicode(ch);
            out[i] = static_cast<char>(byte ? *byte : (ch & 0xFF));
        }
    }
    return bytes;
}

QString FromBytes(const char *bytes, qsizetype length)
{
    QString text(length, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < length; ++i)
        out[i] = QChar(CodePage1252::ToUnicode(static_cast<std::uint8_t>(bytes[i])));
    return text;
}

QString FromBytes(const QByteArray &bytes)
{
    return FromBytes(bytes.constData(), bytes.size());
}

namespace {

bool HeldChar(char16_t code)
{
    return code < 0x80 || (code >= 0xA0 && code <= 0xFF) || CodePage1252::FromUnicode(code);
}

} // namespace

bool Holds(QStringView text)
{
    for (QChar ch : text)
        if (!HeldChar(ch.unicode()))
            return false;
    return true;
}

QString Representable(QStringView text)
{
    QString result = text.toString();
    for (QChar &ch : result) {
        const char16_t code = ch.unicode();
        if (!HeldChar(code))
            ch = u'?';
    }
    return result;
}

} // namespace CodePageText
