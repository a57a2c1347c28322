#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstring>

// Real files for the tests, in their temporary folders.

// Writes the file, making its folders; returns its path, or "" when it cannot be written.
inline QString Write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

// The system's reason for an error number, in the test's language, as the program shows it.
inline QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file's bytes, or "<missing>" when there is no such file.
inline QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
