#pragma once

#include <QString>
#include <QStringList>

// The registry, as the windows use it: one INI file per root key in
// $XDG_CONFIG_HOME/Quorvelix/registry/, key and value names compared without regard to case as in
// the registry. The shell's folder values ("...\Explorer\Shell Folders") come from the desktop's own
// folders.
enum class HKEY { HKEY_CURRENT_USER, HKEY_CLASSES_ROOT };
constexpr HKEY HKEY_CURRENT_USER = HKEY::HKEY_CURRENT_USER;
constexpr HKEY HKEY_CLASSES_ROOT = HKEY::HKEY_CLASSES_ROOT;

class TRegistry
{
public:
    HKEY RootKey = HKEY_CURRENT_USER;

    // Opens a key (a path with "\" between its parts); with CanCreate a missing key is made.
    bool OpenKey(const QString &Key, bool CanCreate);
    void CloseKey();
    QString CurrentPath() const { return current_; }
    bool KeyExists(const QString &Key) const;
    bool DeleteKey(const QString &Key);
    bool ValueExists(const QString &Name) const;
    // A missing value reads as "".
    QString ReadString(const QString &Name) const;
    void WriteString(const QString &Name, const QString &Value);
    bool DeleteValue(const QString &Name);
    QStringList GetValueNames() const;
    // The keys right below the open key (below the root when none is open).
    QStringList GetKeyNames() const;

private:
    QString Absolute(const QString &Key) const;

    QString current_;
    bool open_ = false;
};

// The registry as an INI file: a section is a sub-key of the key it was made on, the empty section
// the key itself.
class TRegIniFile
{
public:
    explicit TRegIniFile(const QString &FileName, HKEY Root = HKEY_CURRENT_USER);

    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const;
    void WriteString(const QString &Section, const QString &Ident, const QString &Value);
    bool ValueExists(const QString &Section, const QString &Ident) const;
    // Deletes a section with all its values.
    void EraseSection(const QString &Section);
    // Deletes one value of a section.
    void DeleteKey(const QString &Section, const QString &Ident);

private:
    QString KeyOf(const QString &Section) const;

    QString key_;
    HKEY root_;
};

namespace RegistryStore {
// The folder of the store's files, made when missing.
QString Folder();
} // namespace RegistryStore
