#pragma once

#include "TCompress.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <random>
#include <vector>

// Puts bytes into a job's data the way the archive window copies an entry in.
inline void CopyIn(TDataBytes &bytes, const QByteArray &data)
{
    bytes.EnsureRoom(data.size());
    std::memcpy(bytes.Data.data(), data.constData(), static_cast<std::size_t>(data.size()));
    bytes.DataLen = static_cast<std::int32_t>(data.size());
}

inline QByteArray DataOf(const TDataBytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.Data.data()), bytes.DataLen);
}

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

inline QByteArray RandomBytes(int size, unsigned seed)
{
    std::mt19937 generator(seed);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator() & 0xFF);
    return bytes;
}

inline QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
