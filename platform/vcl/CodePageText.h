#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// 8-bit text in the system code page (Windows-1252) and back.
namespace CodePageText {

// Each character's code-page byte; the low 8 bits of one that the code page lacks.
QByteArray ToBytes(QStringView text);
// The same into out[0 .. text.size()).
void ToBytes(QStringView text, char *out);

QString FromBytes(const QByteArray &bytes);
QString FromBytes(const char *bytes, qsizetype length);
void FromBytes(const char *bytes, qsizetype length, QChar *out);

// Whether the code page holds every character of the text.
bool Holds(QStringView text);

// The text as the editor holds it: composed (NFC), then every character the code page lacks
// becomes one "?".
QString Representable(QStringView text);

} // namespace CodePageText
