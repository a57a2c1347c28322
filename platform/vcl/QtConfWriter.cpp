// Writes the qt.conf that the programs carry as a resource: Qt's own folders as this Qt library has
// them built in. A qt.conf carried inside the program is read before one beside it, so none that
// another user puts beside the program can move Qt's plugins (or any other folder) into hers.
#include <QFile>
#include <QLibraryInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream out(&file);
    const struct
    {
        const char *key;
        QLibraryInfo::LibraryPath path;
    } paths[] = {{"Prefix", QLibraryInfo::PrefixPath},
                 {"Documentation", QLibraryInfo::DocumentationPath},
                 {"Headers", QLibraryInfo::HeadersPath},
                 {"Libraries", QLibraryInfo::LibrariesPath},
                 {"LibraryExecutables", QLibraryInfo::LibraryExecutablesPath},
                 {"Binaries", QLibraryInfo::BinariesPath},
                 {"Plugins", QLibraryInfo::PluginsPath},
                 {"QmlImports", QLibraryInfo::QmlImportsPath},
                 {"ArchData", QLibraryInfo::ArchDataPath},
                 {"Data", QLibraryInfo::DataPath},
                 {"Translations", QLibraryInfo::TranslationsPath},
                 {"Examples", QLibraryInfo::ExamplesPath},
                 {"Tests", QLibraryInfo::TestsPath},
                 {"Settings", QLibraryInfo::SettingsPath}};
    out << "[Paths]\n";
    for (const auto &entry : paths)
        out << entry.key << '=' << QLibraryInfo::path(entry.path) << '\n';
    return 0;
}
