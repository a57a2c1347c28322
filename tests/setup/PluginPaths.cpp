// The application object's plugin folders, in a copy of this program wherever it lies: exactly the
// system's plugin folder, whatever the folder of the copy is called. Prints them and fails otherwise.
#include "Forms.h"

#include <QLibraryInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    TApplication application(argc, argv);
    const QStringList paths = QCoreApplication::libraryPaths();
    if (paths == QStringList{QLibraryInfo::path(QLibraryInfo::PluginsPath)})
        return 0;
    for (const QString &path : paths)
        std::fprintf(stderr, "plugin folder: \"%s\"\n", qPrintable(path));
    return 1;
}
