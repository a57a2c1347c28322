#pragma once

#include <QString>
#include <QStringList>

// The user's mimeapps.list ($XDG_CONFIG_HOME/mimeapps.list), edited line by line so that what
// other programs wrote there stays as it was.
class MimeAppsList
{
public:
    explicit MimeAppsList(const QString &path);

    // Makes `handler` (a .desktop file name) the default of `mimeType`, first among its added
    // associations, and no longer removed.
    void MakeDefault(const QString &mimeType, const QString &handler);
    // Makes `handler` the default of `mimeType` and touches nothing else: all that a desktop's own list
    // (gnome-mimeapps.list) may hold.
    void SetDefault(const QString &mimeType, const QString &handler);
    // Takes `handler` out of the type's default and added associations; a line left empty goes, and
    // a group left empty by that.
    void RemoveHandler(const QString &mimeType, const QString &handler);
    const QString &Path() const { return path_; }
    // Writes the file when something changed; false on failure, with `error`.
    bool Save(QString *error);

private:
    qsizetype GroupEnd(const QString &group);
    qsizetype Find(const QString &group, const QString &key) const;
    QStringList List(qsizetype line) const;
    void Set(const QString &group, const QString &key, const QStringList &handlers);
    void RemoveLine(qsizetype line);

    QString path_;
    QStringList lines_;
    bool changed_ = false;
};
