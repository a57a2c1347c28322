#include "TMemoryStream.h"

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
