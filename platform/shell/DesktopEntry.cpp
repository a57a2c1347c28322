#include "DesktopEntry.h"

#include "FixedModes.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace DesktopEntry {

namespace {

// Characters that make an argument need quotes, and those that must be escaped inside them.
const QString Reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
const QString EscapedInQuotes = QStringLiteral("\"`$\\");

QString QuoteArgument(QString argument)
{
    argument.replace(u'%', QStringLiteral("%%"));
    const bool plain = !argument.isEmpty() &&
                       std::none_of(argument.begin(), argument.end(), [](QChar c) { return Reserved.contains(c); });
    if (plain)
        return argument;
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        if (EscapedInQuotes.contains(c))
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

} // namespace

QString EscapeValue(const QString &value)
{
    QString escaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u' ' && i == 0)
            escaped += QStringLiteral("\\s");
        else
            escaped += c;
    }
    return escaped;
}

QString UnescapeValue(const QString &value)
{
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            plain += u' ';
        else if (next == u'n')
            plain += u'\n';
        else if (next == u't')
            plain += u'\t';
        else if (next == u'r')
            plain += u'\r';
        else if (next == u'\\')
            plain += u'\\';
        else
            plain += u'\\', plain += next;
    }
    return plain;
}

QString ExecLine(const QStringList &arguments, const QString &fieldCode)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << QuoteArgument(argument);
    if (!fieldCode.isEmpty())
        quoted << fieldCode;
    return EscapeValue(quoted.join(u' '));
}

QStringList SplitExecLine(const QString &value)
{
    const QString line = UnescapeValue(value);
    QStringList arguments;
    QString current;
    bool inArgument = false, quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"')
                quoted = false;
            else if (c == u'\\' && i + 1 < line.size() && EscapedInQuotes.contains(line[i + 1]))
                current += line[++i];
            else
                current += c;
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                arguments << current, current.clear(), inArgument = false;
        } else if (c == u'"') {
            quoted = inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments << current;
    for (QString &argument : arguments)
        if (!argument.startsWith(u'%') || argument.size() != 2)
            argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

QStringList SplitCommandLine(const QString &commandLine)
{
    const QString fileArgument = QStringLiteral("\" \"%1\"");
    if (commandLine.size() > fileArgument.size() && commandLine.startsWith(u'"') && commandLine.endsWith(fileArgument))
        return {commandLine.mid(1, commandLine.size() - fileArgument.size() - 1), QStringLiteral("%1")};
    if (commandLine.size() >= 2 && commandLine.startsWith(u'"') && commandLine.endsWith(u'"'))
        return {commandLine.mid(1, commandLine.size() - 2)};
    QStringList arguments;
    QString current;
    bool inArgument = false, quoted = false;
    for (QChar c : commandLine) {
        if (c == u'"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == u' ' || c == u'\t') && !quoted) {
            if (inArgument)
                arguments << current, current.clear(), inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments << current;
    return arguments;
}

QByteArray Text(const Keys &keys)
{
    QByteArray text = "[Desktop Entry]\n";
    for (const auto &[key, value] : keys)
        text += key.toUtf8() + '=' + (key == QLatin1String("Exec") ? value : EscapeValue(value)).toUtf8() + '\n';
    return text;
}

bool Write(const QString &path, const Keys &keys, QString *error)
{
    QSaveFile file(path);
    // A launcher's command runs as the user: 0644 whatever the umask.
    if (file.open(QIODevice::WriteOnly) && FixedModes::SetMode(file, 0644)) {
        const QByteArray text = Text(keys);
        if (file.write(text) == text.size() && file.commit())
            return true;
    }
    if (error)
        *error = file.errorString();
    return false;
}

QString Read(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype equals = line.indexOf(u'=');
        if (line.startsWith(u'['))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && equals > 0 && line.left(equals).trimmed() == key) {
            const QString value = line.mid(equals + 1).trimmed();
            return key == QLatin1String("Exec") ? value : UnescapeValue(value);
        }
    }
    return QString();
}

} // namespace DesktopEntry
