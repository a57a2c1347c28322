#pragma once

#include <QByteArray>
#include <QString>

// A stream held in memory, as the carried files pass through on their way to disk.
class TMemoryStream
{
public:
    void Clear();
    void Write(const char *data, qint64 size);
    void Seek(qint64 position) { position_ = qBound<qint64>(0, position, data_.size()); }
    qint64 Position() const { return position_; }
    qint64 Size() const { return data_.size(); }
    const QByteArray &Memory() const { return data_; }

private:
    QByteArray data_;
    qint64 position_ = 0;
};
