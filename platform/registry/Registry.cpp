#include "Registry.h"

#include "DesktopEntry.h"
#include "Exceptions.h"
#include "FileTypes.h"
#include "FixedModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QSettings cannot hold an empty name; the key's default value goes under this one.
const QString DefaultValueName = QStringLiteral("(Default)");
const QString ShellFolders = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
const QString RunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

QStringList Parts(const QString &path)
{
    return path.split(u'\\', Qt::SkipEmptyParts);
}

QString Join(const QString &key, const QString &sub)
{
    if (key.isEmpty())
        return sub;
    return sub.isEmpty() ? key : key + u'\\' + sub;
}

// The store holds the mail settings and the install's records: no other user may read or change
// it, whatever the umask. Folders it makes get 0700.
void MakePrivateFolders(const QString &folder)
{
    if (!folder.isEmpty())
        FixedModes::MakeFolders(folder, 0700);
}

// The folders and files of the store itself are kept from other users (0700 and 0600 as made), also
// when made otherwise before; what the user took away herself (a store made read-only) stays away.
void KeepPrivate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) == 0 && !S_ISLNK(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0)
        ::chmod(name.constData(), info.st_mode & 0700);
}

std::unique_ptr<QSettings> Open(HKEY root)
{
    const QString name =
        root == HKEY_CLASSES_ROOT ? QStringLiteral("HKEY_CLASSES_ROOT.ini") : QStringLiteral("HKEY_CURRENT_USER.ini");
    const QString file = RegistryStore::Folder() + u'/' + name;
    KeepPrivate(file);
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

// Writes what changed, the file 0600 whatever the umask: it is made so before Qt writes it, Qt's new
// file takes the mode of the one it replaces, and the mode is set again after. No umask of the whole
// process is changed, which a file made by another thread meanwhile would take.
void Sync(QSettings &settings)
{
    const QByteArray file = QFile::encodeName(settings.fileName());
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    settings.sync();
    KeepPrivate(settings.fileName());
}

std::optional<QString> Match(const QStringList &names, const QString &wanted)
{
    for (const QString &name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    return std::nullopt;
}

// The stored spelling of a key path: each part matched without regard to case; parts not stored
// keep the spelling given.
QString StoredGroup(QSettings &settings, const QString &key)
{
    QString group;
    for (const QString &part : Parts(key)) {
        settings.beginGroup(group);
        const auto found = Match(settings.childGroups(), part);
        settings.endGroup();
        group += (group.isEmpty() ? QString() : QStringLiteral("/")) + found.value_or(part);
    }
    return group;
}

QString StoredName(QSettings &settings, const QString &group, const QString &name)
{
    const QString wanted = name.isEmpty() ? DefaultValueName : name;
    settings.beginGroup(group);
    const QString stored = Match(settings.childKeys(), wanted).value_or(wanted);
    settings.endGroup();
    return group.isEmpty() ? stored : group + u'/' + stored;
}

// The values that the desktop's own folders answer for.
std::optional<QString> ShellFolder(HKEY root, const QString &key, const QString &name)
{
    if (root != HKEY_CURRENT_USER || Parts(key).join(u'\\').compare(ShellFolders, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (name.compare(QLatin1String("Desktop"), Qt::CaseInsensitive) == 0)
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (name.compare(QLatin1String("Start Menu"), Qt::CaseInsensitive) == 0)
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    return std::nullopt;
}

// A key's default value is named by its key.
void Check(QSettings &settings, const QString &key, const QString &name)
{
    Sync(settings);
    if (settings.status() != QSettings::NoError)
        throw ERegistryException("Failed to set data for '" + (name.isEmpty() ? key : name).toStdString() + "'");
}

// A value under the Run key is the desktop's autostart entry of that name, its Exec line the value's
// command line.
std::optional<QString> AutostartEntry(HKEY root, const QString &key, const QString &name)
{
    if (root != HKEY_CURRENT_USER || Parts(key).join(u'\\').compare(RunKey, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QString file = name.isEmpty() ? DefaultValueName : name;
    file.replace(u'/', u'_');
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/") +
           file + QStringLiteral(".desktop");
}

// An entry that starts one program reads back as its path in double quotes.
QString ReadAutostart(const QString &entry)
{
    const QStringList arguments = DesktopEntry::SplitExecLine(DesktopEntry::Read(entry, QStringLiteral("Exec")));
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << u'"' + argument + u'"';
    return quoted.join(u' ');
}

// The command line's program and arguments: a quoted path, an unquoted path of an existing file, or
// arguments separated by blanks.
QStringList CommandArguments(const QString &value)
{
    if (!value.startsWith(u'"') && QFileInfo(value).isFile())
        return {value};
    return DesktopEntry::SplitCommandLine(value);
}

void WriteAutostart(const QString &entry, const QString &name, const QString &value)
{
    MakePrivateFolders(QFileInfo(entry).path());
    const DesktopEntry::Keys keys = {{QStringLiteral("Type"), QStringLiteral("Application")},
                                     {QStringLiteral("Name"), name},
                                     {QStringLiteral("Exec"), DesktopEntry::ExecLine(CommandArguments(value))},
                                     {QStringLiteral("Icon"), FileTypes::ProgramIcon()},
                                     {QStringLiteral("Terminal"), QStringLiteral("false")}};
    if (!DesktopEntry::Write(entry, keys))
        throw ERegistryException("Failed to set data for '" + name.toStdString() + "'");
}

bool ValueStored(HKEY root, const QString &key, const QString &name)
{
    if (ShellFolder(root, key, name))
        return true;
    if (const auto entry = AutostartEntry(root, key, name))
        return QFileInfo::exists(*entry);
    auto settings = Open(root);
    return settings->contains(StoredName(*settings, StoredGroup(*settings, key), name));
}

QString ReadValue(HKEY root, const QString &key, const QString &name, const QString &fallback)
{
    if (const auto folder = ShellFolder(root, key, name))
        return *folder;
    if (const auto entry = AutostartEntry(root, key, name))
        return QFileInfo::exists(*entry) ? ReadAutostart(*entry) : fallback;
    auto settings = Open(root);
    return settings->value(StoredName(*settings, StoredGroup(*settings, key), name), fallback).toString();
}

void WriteValue(HKEY root, const QString &key, const QString &name, const QString &value)
{
    if (const auto entry = AutostartEntry(root, key, name))
        return WriteAutostart(*entry, name, value);
    auto settings = Open(root);
    const QString stored = StoredName(*settings, StoredGroup(*settings, key), name);
    // The same value again leaves the file as it is: every start writes its file types.
    const QVariant current = settings->value(stored);
    if (current.typeId() == QMetaType::QString && current.toString() == value)
        return;
    settings->setValue(stored, value);
    Check(*settings, key, name);
}

bool RemoveValue(HKEY root, const QString &key, const QString &name)
{
    if (const auto entry = AutostartEntry(root, key, name))
        return QFile::remove(*entry);
    auto settings = Open(root);
    const QString stored = StoredName(*settings, StoredGroup(*settings, key), name);
    if (!settings->contains(stored))
        return false;
    settings->remove(stored);
    Check(*settings, key, name);
    return true;
}

bool RemoveKey(HKEY root, const QString &key)
{
    auto settings = Open(root);
    const QString group = StoredGroup(*settings, key);
    settings->beginGroup(group);
    const bool exists = !settings->allKeys().isEmpty();
    settings->endGroup();
    if (exists) {
        settings->remove(group);
        Sync(*settings);
    }
    return exists;
}

} // namespace

namespace RegistryStore {

QString Folder()
{
    const QString program =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quorvelix");
    const QString folder = program + QStringLiteral("/registry");
    MakePrivateFolders(folder);
    KeepPrivate(program);
    KeepPrivate(folder);
    return folder;
}

} // namespace RegistryStore

// A key path that begins with "\\" starts at the root, any other at the open key.
QString TRegistry::Absolute(const QString &Key) const
{
    return Parts(Key.startsWith(u'\\') ? Key : Join(current_, Key)).join(u'\\');
}

bool TRegistry::OpenKey(const QString &Key, bool CanCreate)
{
    const QString path = Absolute(Key);
    if (!CanCreate && !KeyExists(QStringLiteral("\\") + path))
        return false;
    current_ = path;
    open_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    current_.clear();
    open_ = false;
}

// A key exists while it holds a value, or a key below it does.
bool TRegistry::KeyExists(const QString &Key) const
{
    const QString path = Absolute(Key);
    if (ShellFolder(RootKey, path, QStringLiteral("Desktop")))
        return true;
    auto settings = Open(RootKey);
    settings->beginGroup(StoredGroup(*settings, path));
    return !settings->allKeys().isEmpty();
}

bool TRegistry::DeleteKey(const QString &Key)
{
    return RemoveKey(RootKey, Absolute(Key));
}

bool TRegistry::ValueExists(const QString &Name) const
{
    return open_ && ValueStored(RootKey, current_, Name);
}

QString TRegistry::ReadString(const QString &Name) const
{
    return open_ ? ReadValue(RootKey, current_, Name, QString()) : QString();
}

void TRegistry::WriteString(const QString &Name, const QString &Value)
{
    if (open_)
        WriteValue(RootKey, current_, Name, Value);
}

bool TRegistry::DeleteValue(const QString &Name)
{
    return open_ && RemoveValue(RootKey, current_, Name);
}

QStringList TRegistry::GetValueNames() const
{
    auto settings = Open(RootKey);
    settings->beginGroup(StoredGroup(*settings, current_));
    QStringList names = settings->childKeys();
    for (QString &name : names)
        if (name == DefaultValueName)
            name.clear();
    return names;
}

QStringList TRegistry::GetKeyNames() const
{
    auto settings = Open(RootKey);
    settings->beginGroup(StoredGroup(*settings, current_));
    return settings->childGroups();
}

TRegIniFile::TRegIniFile(const QString &FileName, HKEY Root)
    : key_(Parts(FileName).join(u'\\'))
    , root_(Root)
{}

QString TRegIniFile::KeyOf(const QString &Section) const
{
    return Join(key_, Parts(Section).join(u'\\'));
}

QString TRegIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default) const
{
    return ReadValue(root_, KeyOf(Section), Ident, Default);
}

void TRegIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    WriteValue(root_, KeyOf(Section), Ident, Value);
}

bool TRegIniFile::ValueExists(const QString &Section, const QString &Ident) const
{
    return ValueStored(root_, KeyOf(Section), Ident);
}

void TRegIniFile::EraseSection(const QString &Section)
{
    RemoveKey(root_, KeyOf(Section));
}

void TRegIniFile::DeleteKey(const QString &Section, const QString &Ident)
{
    RemoveValue(root_, KeyOf(Section), Ident);
}
