#include "TMemoryStream.h"

#include "Exceptions.h"

#include "FileIO.h"

#include <QFile>

void TMemoryStream::Clear()
{
    data_.clear();
    position_ = 0;
}

void TMemoryStream::Write(const char *data, qint64 size)
{
    data_.replace(position_, qMin(size, data_.size() - position_), data, size);
    position_ += size;
}

// Written whole or not at all, and a failure names the system's reason ("No space left on device").
void TMemoryStream::SaveToFile(const QString &FileName) const
{
    OutputFile file(QFile::encodeName(FileName).toStdString());
    file.write(reinterpret_cast<const std::uint8_t *>(data_.constData()), std::size_t(data_.size()));
    file.close();
}
