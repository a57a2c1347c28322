#pragma once

// What bench_mail and bench_mail_window share: the servers' settings, the figures' output and the
// check of the subjects listed.
#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdio>

inline QMap<QString, QString> ReadEnv(const QString &path)
{
    QMap<QString, QString> values;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n'))
            if (const qsizetype equals = line.indexOf('='); equals > 0)
                values[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1)).trimmed();
    return values;
}

// One "key<TAB>value" line a figure.
inline void Emit(const QByteArray &key, const QString &value)
{
    std::printf("%s\t%s\n", key.constData(), value.toUtf8().constData());
    std::fflush(stdout);
}

// Whether the subjects are "Message 1" to "Message n", in whatever order the server lists them.
inline bool AllSubjects(const QStringList &subjects)
{
    QSet<QString> expected;
    for (qsizetype i = 1; i <= subjects.size(); ++i)
        expected.insert(QStringLiteral("Message %1").arg(i));
    return QSet<QString>(subjects.begin(), subjects.end()) == expected;
}
