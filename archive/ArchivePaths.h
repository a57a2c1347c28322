#pragma once

#include <QString>
#include <QStringList>

// Path functions of the archive window. Entry names hold "\" between folders, whatever the
// platform; these functions take "/" as a separator as well, so that native paths fit them too.

// The picture of FileIcons for a file extension with its dot (0 when none fits).
int ImageIndexForFile(const QString &Ext);

// The number of names in a path: 3 for C:\Data\Photos and for Photos\Sub\b.jpg, 1 for D:\.
int PathDepth(const QString &Path);

// The N-th name of a path, counted from 1; "" for N = 0 or past the last name.
void PathComponent(const QString &Path, int N, QString &Component);

// Every file under Root as a full path, breadth first: the files directly in Root, then those of
// each folder in the order the folders were found; names in each folder in alphabetical order.
// Links to folders are not followed, so that a link to a folder above cannot make the walk endless.
QStringList ListFilesRecursive(const QString &Root);

// The entry name of a file found under the chosen folder: from the folder's own name on
// (Photos\Sub\b.jpg for /data/Photos/Sub/b.jpg when /data/Photos was chosen).
QString RelativeEntryName(const QString &ChosenFolder, const QString &FilePath);
