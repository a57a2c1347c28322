#include "FileTypes.h"

#include "DesktopEntry.h"
#include "Exceptions.h"
#include "FixedModes.h"
#include "MimeAppsList.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

namespace FileTypes {

namespace {

const QString IconName = QStringLiteral("quorvelix");
const QString IconResource = QStringLiteral(":/images/quorvelix.svg");
const QStringList ProgramExtensions{QStringLiteral(".x"), QStringLiteral(".crp")};

struct FileType
{
    QString extension; // with its dot
    QString key;
    QStringList command;
};

QString DataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

[[noreturn]] void Fail(const QString &path, const QString &error)
{
    throw EInOutError(QStringLiteral("Cannot publish the file types: %1: %2").arg(path, error).toStdString());
}

// Writes the file when its content differs; true when it did. Its folders get 0755 and the file 0644,
// whatever the umask: a handler that others could rewrite would run their command.
bool Update(const QString &path, const QByteArray &content)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content) {
        // Written so by an earlier start under an open umask: others keep reading it, no longer writing.
        if (current.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
            FixedModes::SetMode(current, 0644);
        return false;
    }
    FixedModes::MakeFolders(QFileInfo(path).path(), 0755);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !FixedModes::SetMode(file, 0644) || file.write(content) != content.size() ||
        !file.commit())
        Fail(path, file.errorString());
    return true;
}

// The key becomes a file name, a MIME type and a line of mimeapps.list: Latin letters and digits only (a loop, as
// the first regular expression of a run costs a millisecond at start).
bool IsTypeKey(const QString &key)
{
    return !key.isEmpty() && std::all_of(key.begin(), key.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
    });
}

// Only the types that the program registers; anything else in the store is not ours to publish.
QList<FileType> StoredTypes()
{
    TRegistry registry;
    registry.RootKey = HKEY_CLASSES_ROOT;
    QList<FileType> types;
    for (const QString &name : registry.GetKeyNames()) {
        if (!ProgramExtensions.contains(name, Qt::CaseInsensitive) || !registry.OpenKey(u'\\' + name, false))
            continue;
        FileType type{name.toLower(), registry.ReadString(QString()), {}};
        registry.CloseKey();
        if (!IsTypeKey(type.key) ||
            !registry.OpenKey(u'\\' + type.key + QStringLiteral("\\shell\\open\\command"), false))
            continue;
        type.command = DesktopEntry::SplitCommandLine(registry.ReadString(QString()));
        registry.CloseKey();
        if (!type.command.isEmpty())
            types << type;
    }
    return types;
}

QByteArray Package(const QList<FileType> &types)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    for (const FileType &type : types) {
        xml += QStringLiteral("  <mime-type type=\"%1\">\n").arg(MimeType(type.key).toHtmlEscaped());
        xml += QStringLiteral("    <comment>%1 file</comment>\n").arg(type.extension.mid(1).toUpper().toHtmlEscaped());
        xml += QStringLiteral("    <icon name=\"%1\"/>\n").arg(IconName);
        // The highest weight: another program's glob for the same extension loses to ours. A case-sensitive one
        // ("*.X") is tried before any other by the readers that know no weights: ours is there too.
        xml += QStringLiteral("    <glob pattern=\"*%1\" weight=\"100\"/>\n").arg(type.extension.toHtmlEscaped());
        xml += QStringLiteral("    <glob pattern=\"*%1\" weight=\"100\" case-sensitive=\"true\"/>\n")
                   .arg(type.extension.toUpper().toHtmlEscaped());
        xml += QStringLiteral("  </mime-type>\n");
    }
    return (xml + QStringLiteral("</mime-info>\n")).toUtf8();
}

// The open command's "%1" is the opened file: the Exec line's %f.
QByteArray HandlerEntry(const FileType &type)
{
    QStringList arguments = type.command;
    const bool takesFile = arguments.size() > 1 && arguments.last() == QLatin1String("%1");
    if (takesFile)
        arguments.removeLast();
    QByteArray text = "[Desktop Entry]\nType=Application\nName=Quorvelix\n";
    text += "Exec=" + DesktopEntry::ExecLine(arguments, takesFile ? QStringLiteral("%f") : QString()).toUtf8() + '\n';
    text += "Icon=" + IconName.toUtf8() + '\n';
    text += "MimeType=" + MimeType(type.key).toUtf8() + ";\n";
    text += "NoDisplay=true\nTerminal=false\n";
    return text;
}

// The program's types in the classes store go with the program; another program's stay.
void RemoveStoredTypes(const QString &program)
{
    TRegistry registry;
    registry.RootKey = HKEY_CLASSES_ROOT;
    for (const FileType &type : StoredTypes())
        if (QDir::cleanPath(type.command.first()) == QDir::cleanPath(program)) {
            registry.DeleteKey(u'\\' + type.key);
            registry.DeleteKey(u'\\' + type.extension);
        }
}

// The icon, and the theme's folders that it leaves empty.
void RemoveIcon()
{
    const QString icons = DataHome() + QStringLiteral("/icons");
    const QString apps = icons + QStringLiteral("/hicolor/scalable/apps");
    QFile::remove(apps + u'/' + IconName + QStringLiteral(".svg"));
    QString folder = apps;
    while (folder.startsWith(icons) && QDir().rmdir(folder))
        folder = QFileInfo(folder).path();
}

bool IsDesktopName(const QString &name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' ||
               u == u'_';
    });
}

// The user's mimeapps.list first, then the lists of the current desktop that exist (gnome-mimeapps.list for
// XDG_CURRENT_DESKTOP=GNOME), which that desktop reads before it: a default there would win over ours.
QStringList MimeAppsLists()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QStringList lists{config + QStringLiteral("/mimeapps.list")};
    for (const QString &desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts)) {
        const QString list = config + u'/' + desktop.toLower() + QStringLiteral("-mimeapps.list");
        if (IsDesktopName(desktop) && QFileInfo(list).isFile() && !lists.contains(list))
            lists << list;
    }
    return lists;
}

void Save(MimeAppsList &list)
{
    QString error;
    if (!list.Save(&error))
        Fail(QFileInfo(list.Path()).fileName(), error);
}

// The names of our handlers (Handler), and perhaps of another program's.
const QString HandlerPattern = QStringLiteral("quorvelix-*.desktop");

// Whether a handler of our types is left (another install's): another file that happens to share
// the name's prefix is not ours.
bool HandlersLeft(const QString &applications)
{
    const QString prefix = MimeType(QString());
    for (const QString &handler : QDir(applications).entryList({HandlerPattern}, QDir::Files | QDir::CaseSensitive)) {
        const QString types = DesktopEntry::Read(applications + u'/' + handler, QStringLiteral("MimeType"));
        for (const QString &type : types.split(u';', Qt::SkipEmptyParts))
            if (type.startsWith(prefix))
                return true;
    }
    return false;
}

void Refresh(const QString &tool, const QString &folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    QProcess process;
    FixedModes::RunWithPlainUmask(process);
    process.start(program, {folder});
    if (!process.waitForFinished(30000))
        process.kill(), process.waitForFinished(1000);
}

} // namespace

QString MimeType(const QString &typeKey)
{
    return QStringLiteral("application/x-quorvelix-") + typeKey.toLower();
}

QString Handler(const QString &typeKey)
{
    return QStringLiteral("quorvelix-") + typeKey.toLower() + QStringLiteral(".desktop");
}

QString ProgramIcon()
{
    QFile resource(IconResource);
    if (resource.open(QIODevice::ReadOnly))
        Update(DataHome() + QStringLiteral("/icons/hicolor/scalable/apps/") + IconName + QStringLiteral(".svg"),
               resource.readAll());
    return IconName;
}

void Publish()
{
    const QList<FileType> types = StoredTypes();
    ProgramIcon();
    const QString mime = DataHome() + QStringLiteral("/mime");
    const QString applications = DataHome() + QStringLiteral("/applications");
    const bool packageChanged = Update(mime + QStringLiteral("/packages/quorvelix.xml"), Package(types));
    bool handlersChanged = false;
    for (const FileType &type : types)
        handlersChanged |= Update(applications + u'/' + Handler(type.key), HandlerEntry(type));
    const QStringList lists = MimeAppsLists();
    for (const QString &path : lists) {
        MimeAppsList list(path);
        const bool usersOwn = path == lists.first();
        for (const FileType &type : types)
            if (usersOwn)
                list.MakeDefault(MimeType(type.key), Handler(type.key));
            else
                list.SetDefault(MimeType(type.key), Handler(type.key));
        Save(list);
    }
    if (packageChanged || !QFileInfo::exists(mime + QStringLiteral("/mime.cache")))
        Refresh(QStringLiteral("update-mime-database"), mime);
    if (handlersChanged)
        Refresh(QStringLiteral("update-desktop-database"), applications);
}

void Unpublish(const QString &program)
{
    RemoveStoredTypes(program);
    const QString applications = DataHome() + QStringLiteral("/applications");
    std::vector<MimeAppsList> lists;
    for (const QString &path : MimeAppsLists())
        lists.emplace_back(path);
    bool removed = false;
    for (const QString &handler : QDir(applications).entryList({HandlerPattern}, QDir::Files | QDir::CaseSensitive)) {
        const QString path = applications + u'/' + handler;
        const QStringList exec = DesktopEntry::SplitExecLine(DesktopEntry::Read(path, QStringLiteral("Exec")));
        if (exec.isEmpty() || QDir::cleanPath(exec.first()) != QDir::cleanPath(program))
            continue;
        for (const QString &type : DesktopEntry::Read(path, QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts))
            for (MimeAppsList &list : lists)
                list.RemoveHandler(type, handler);
        removed |= QFile::remove(path);
    }
    for (MimeAppsList &list : lists)
        Save(list);
    if (!removed)
        return;
    if (!HandlersLeft(applications)) {
        const QString mime = DataHome() + QStringLiteral("/mime");
        if (QFile::remove(mime + QStringLiteral("/packages/quorvelix.xml"))) {
            // Everything in the folder but its packages is made from them: with no package left, all
            // of it was made for this program's alone.
            if (QDir(mime + QStringLiteral("/packages"))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                QDir(mime).removeRecursively();
            else
                Refresh(QStringLiteral("update-mime-database"), mime);
        }
        RemoveIcon();
    }
    Refresh(QStringLiteral("update-desktop-database"), applications);
    // A cache that no longer lists any type was made for this program's handlers alone.
    QFile cache(applications + QStringLiteral("/mimeinfo.cache"));
    if (cache.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = cache.readAll().split('\n');
        cache.close();
        if (std::all_of(lines.begin(), lines.end(), [](const QByteArray &line) {
                const QByteArray text = line.trimmed();
                return text.isEmpty() || text.startsWith('[') || text.startsWith('#');
            }))
            cache.remove();
    }
}

} // namespace FileTypes
