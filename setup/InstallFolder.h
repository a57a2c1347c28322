#pragma once

#include <QString>

// Whether a folder can be trusted to hold what Setup installs: a folder that another user may change
// could swap or add files (a library the program then loads, a link Setup would write through).
namespace InstallFolder {

// The first folder on the way to `folder` (the folder itself when it exists, else from its parent, which
// Setup does not make) that belongs to neither this user nor root, or that others may write: the
// install folder never, a parent only with the sticky bit. Empty when there is none.
QString ChangeableByOthers(const QString &folder);

// Makes the folder (one level) with mode 0755, whatever the umask; errno is left as mkdir set it.
bool Make(const QString &folder);

// Makes the folder and the parents it lacks, each with mode 0755.
bool MakePath(const QString &folder);

} // namespace InstallFolder
