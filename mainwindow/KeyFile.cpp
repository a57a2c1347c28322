#include "KeyFile.h"

#include "CodePageText.h"
#include "Exceptions.h"
#include "FileIO.h"

#include <QFile>

namespace KeyFile {

QString ReadFirstLine(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(fileName.toStdString());
    const QByteArray line = file.readLine(1 << 20);
    if (line.isEmpty())
        throw Exception("List index out of bounds (0)");
    qsizetype end = line.indexOf('\n');
    end = end < 0 ? line.size() : end;
    const qsizetype cr = line.left(end).indexOf('\r');
    return CodePageText::FromBytes(line.left(cr < 0 ? end : cr));
}

void WriteLine(const QString &fileName, const QString &line)
{
    const QByteArray bytes = CodePageText::ToBytes(line) + "\r\n";
    OutputFile file(fileName.toStdString());
    file.write(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
    file.close();
}

} // namespace KeyFile
