#pragma once

#include <QString>

#include <sys/types.h>

class QFileDevice;
class QProcess;

// What the program publishes on the desktop and keeps in the settings gets its mode from the program,
// never from the umask: a handler or a list that another user could rewrite would run her command.
namespace FixedModes {

// Makes the missing folders of `folder`, each with exactly `mode`; true when the folder is there.
bool MakeFolders(const QString &folder, mode_t mode);
// Gives the open file (a QSaveFile before its commit) exactly `mode`, by its descriptor.
bool SetMode(QFileDevice &file, mode_t mode);
// 0644 for a new file or one that others could read already; 0600 for one that the user kept private.
mode_t PublishedMode(const QString &path);
// Runs the desktop's database tools under a umask of 022, so that what they write is the user's alone.
void RunWithPlainUmask(QProcess &process);

} // namespace FixedModes
