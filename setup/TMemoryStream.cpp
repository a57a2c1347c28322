#include "TMemoryStream.h"

#include "Exceptions.h"

#include <QSaveFile>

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

void TMemoryStream::SaveToFile(const QString &FileName) const
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data_) != data_.size() || !file.commit())
        throw EFCreateError(FileName.toStdString(), file.errorString().toStdString());
}
