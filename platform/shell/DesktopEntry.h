#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Desktop Entry files (.desktop) in the freedesktop.org format: the Exec line's
// quoting and the [Desktop Entry] group's keys.
namespace DesktopEntry {

// An Exec value that starts `arguments` as given, each one argument whatever it holds, followed by
// `fieldCode` (such as "%f") when not empty. Escaped for the file, ready to follow "Exec=".
QString ExecLine(const QStringList &arguments, const QString &fieldCode = QString());
// The arguments of an Exec value as it stands in the file; field codes are kept as they are.
QStringList SplitExecLine(const QString &value);

// A command line the Windows way ("C:\a b\x.exe" "%1"): arguments separated by blanks, double quotes
// grouping blanks into one argument and taken off. A path here may hold double quotes itself, so the
// two shapes that the program writes, a quoted path alone and a quoted path before "%1", are read as
// such first.
QStringList SplitCommandLine(const QString &commandLine);

using Keys = QList<QPair<QString, QString>>;
// The file's text: the one group [Desktop Entry] and these keys, values escaped.
QByteArray Text(const Keys &keys);
// Writes a file with the one group [Desktop Entry] and these keys; values are escaped here. Writes
// through a temporary file, so a failed write leaves the old file; false on failure, with `error`.
bool Write(const QString &path, const Keys &keys, QString *error = nullptr);
// A key of the [Desktop Entry] group, unescaped; empty when the file or key is missing.
QString Read(const QString &path, const QString &key);
// A string value's escapes: \s \n \t \r \\.
QString EscapeValue(const QString &value);
QString UnescapeValue(const QString &value);

} // namespace DesktopEntry
