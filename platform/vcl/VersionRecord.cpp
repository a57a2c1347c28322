#include "VersionRecord.h"

#include "Forms.h"

#include <QFile>

#include <cstring>

namespace VersionInfo {

std::optional<std::array<std::uint16_t, 4>> FileVersion(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Mapped, not read: the program file is searched at every start.
    const qint64 size = file.size();
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    const QByteArray bytes =
        mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size)) : file.readAll();
    // The mark, built here a byte at a time from its reverse, so that this code does not carry it.
    const char reversed[] = "\x02\x01REVxilevrouQ\x7f";
    QByteArray mark;
    for (qsizetype i = qsizetype(sizeof reversed) - 2; i >= 0; --i)
        mark += reversed[i];
    mark += '\0';
    const qsizetype at = bytes.indexOf(mark);
    if (at < 0 || at + qsizetype(sizeof(VersionRecord)) > bytes.size())
        return std::nullopt;
    VersionRecord record;
    std::memcpy(&record, bytes.constData() + at, sizeof record);
    return std::array<std::uint16_t, 4>{record.fileVersion[0], record.fileVersion[1], record.fileVersion[2],
                                        record.fileVersion[3]};
}

QString FileVersionString(const QString &fileName)
{
    const auto version = FileVersion(fileName);
    if (!version)
        return QString();
    return QStringLiteral("%1.%2.%3.%4").arg((*version)[0]).arg((*version)[1]).arg((*version)[2]).arg((*version)[3]);
}

} // namespace VersionInfo

QString GetVersionString()
{
    return VersionInfo::FileVersionString(ParamStr(0));
}
