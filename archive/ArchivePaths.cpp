#include "ArchivePaths.h"

#include "Forms.h"

#include <QDir>
#include <QFileInfo>

namespace {

// "\" at both ends, "/" taken as "\".
QString Normalised(const QString &path)
{
    QString normal = path;
    normal.replace(u'/', u'\\');
    if (!normal.endsWith(u'\\'))
        normal += u'\\';
    if (!normal.startsWith(u'\\'))
        normal.prepend(u'\\');
    return normal;
}

} // namespace

int ImageIndexForFile(const QString &Ext)
{
    static const struct
    {
        const char *extensions;
        int image;
    } table[] = {
        {".EXE .COM", 3}, {".GIF .JPG .BMP", 5}, {".WAV .MP3 .AVI .MPG .MID", 9},
        {".REG", 6},      {".LOG .TXT .DOC", 1}, {".DLL .SYS", 8},
        {".INI", 4},      {".CRP", 7},           {".X", 2},
    };
    const QString upper = Ext.toUpper();
    if (upper.isEmpty())
        return 0;
    for (const auto &row : table)
        if (QString::fromLatin1(row.extensions).split(u' ').contains(upper))
            return row.image;
    return 0;
}

int PathDepth(const QString &Path)
{
    return int(Normalised(Path).count(u'\\')) - 1;
}

void PathComponent(const QString &Path, int N, QString &Component)
{
    const QStringList names = Normalised(Path).split(u'\\');
    // names[0] and the last are the empty ends.
    Component = N >= 1 && N < names.size() - 1 ? names[N] : QString();
}

QStringList ListFilesRecursive(const QString &Root)
{
    QStringList files;
    QStringList folders{Root};
    for (qsizetype i = 0; i < folders.size(); ++i) {
        Application->ProcessMessages();
        const QDir dir(folders[i]);
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            Application->ProcessMessages();
            if (entry.isDir()) {
                if (!entry.isSymLink())
                    folders << entry.filePath();
            } else if (entry.isFile()) {
                files << entry.filePath();
            }
        }
    }
    return files;
}

QString RelativeEntryName(const QString &ChosenFolder, const QString &FilePath)
{
    const QString folder = QDir::cleanPath(ChosenFolder);
    const QString name = QFileInfo(folder).fileName();
    QString relative = QDir(folder).relativeFilePath(FilePath);
    relative.replace(u'/', u'\\');
    return name.isEmpty() ? relative : name + u'\\' + relative;
}
