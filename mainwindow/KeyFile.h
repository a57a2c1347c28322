#pragma once

#include <QString>

// One-line key files (.ky1 to .ky4): the key's text and CR LF. A reader takes the first line.
namespace KeyFile {

// Raises the platform's file error when the file cannot be read, and its list-index error when
// the file holds no line.
QString ReadFirstLine(const QString &fileName);

void WriteLine(const QString &fileName, const QString &line);

} // namespace KeyFile
