#include "MimeAppsList.h"

#include "FixedModes.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString Defaults = QStringLiteral("Default Applications");
const QString Added = QStringLiteral("Added Associations");
const QString Removed = QStringLiteral("Removed Associations");

bool IsGroup(const QString &line)
{
    return line.trimmed().startsWith(u'[');
}

QString KeyOf(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.left(equals).trimmed();
}

} // namespace

MimeAppsList::MimeAppsList(const QString &path)
    : path_(path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        lines_ = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines_.isEmpty() && lines_.last().isEmpty())
        lines_.removeLast();
}

// The line after the group's last line; the group is added at the end when missing.
qsizetype MimeAppsList::GroupEnd(const QString &group)
{
    const QString header = u'[' + group + u']';
    qsizetype start = lines_.indexOf(header);
    if (start < 0) {
        lines_ << header;
        return lines_.size();
    }
    qsizetype end = start + 1;
    while (end < lines_.size() && !IsGroup(lines_[end]))
        ++end;
    while (end > start + 1 && lines_[end - 1].trimmed().isEmpty())
        --end;
    return end;
}

qsizetype MimeAppsList::Find(const QString &group, const QString &key) const
{
    bool inGroup = false;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (IsGroup(lines_[i]))
            inGroup = lines_[i].trimmed() == u'[' + group + u']';
        else if (inGroup && KeyOf(lines_[i]) == key)
            return i;
    }
    return -1;
}

QStringList MimeAppsList::List(qsizetype line) const
{
    if (line < 0)
        return {};
    return lines_[line].mid(lines_[line].indexOf(u'=') + 1).trimmed().split(u';', Qt::SkipEmptyParts);
}

void MimeAppsList::Set(const QString &group, const QString &key, const QStringList &handlers)
{
    const qsizetype line = Find(group, key);
    const QString text = key + u'=' + handlers.join(u';') + (handlers.isEmpty() ? QString() : QStringLiteral(";"));
    if (line >= 0 && lines_[line] == text)
        return;
    changed_ = true;
    if (line >= 0 && handlers.isEmpty())
        RemoveLine(line);
    else if (line >= 0)
        lines_[line] = text;
    else if (!handlers.isEmpty())
        lines_.insert(GroupEnd(group), text);
}

// A group that loses its last line goes with it, blank lines and all.
void MimeAppsList::RemoveLine(qsizetype line)
{
    lines_.removeAt(line);
    qsizetype start = line;
    while (start > 0 && !IsGroup(lines_[start - 1]))
        --start;
    qsizetype end = line;
    while (end < lines_.size() && !IsGroup(lines_[end]))
        ++end;
    for (qsizetype i = start; i < end; ++i)
        if (!lines_[i].trimmed().isEmpty())
            return;
    if (start == 0)
        return; // lines before the first group are no group's
    lines_.remove(start - 1, end - start + 1);
    while (!lines_.isEmpty() && lines_.last().trimmed().isEmpty())
        lines_.removeLast();
}

void MimeAppsList::SetDefault(const QString &mimeType, const QString &handler)
{
    Set(Defaults, mimeType, {handler});
}

void MimeAppsList::MakeDefault(const QString &mimeType, const QString &handler)
{
    SetDefault(mimeType, handler);
    QStringList added = List(Find(Added, mimeType));
    added.removeAll(handler);
    added.prepend(handler);
    Set(Added, mimeType, added);
    QStringList removed = List(Find(Removed, mimeType));
    if (removed.removeAll(handler) > 0)
        Set(Removed, mimeType, removed);
}

void MimeAppsList::RemoveHandler(const QString &mimeType, const QString &handler)
{
    for (const QString &group : {Defaults, Added}) {
        QStringList handlers = List(Find(group, mimeType));
        if (handlers.removeAll(handler) > 0)
            Set(group, mimeType, handlers);
    }
}

bool MimeAppsList::Save(QString *error)
{
    if (!changed_)
        return true;
    // A list that held only our lines goes.
    if (lines_.isEmpty()) {
        changed_ = false;
        if (QFile::remove(path_) || !QFile::exists(path_))
            return true;
    }
    QSaveFile file(path_);
    const QByteArray text = (lines_.join(u'\n') + u'\n').toUtf8();
    // Its defaults choose what runs on a double click: nobody else may change them, whatever the umask.
    const mode_t mode = FixedModes::PublishedMode(path_);
    if (FixedModes::MakeFolders(QFileInfo(path_).path(), 0755) && file.open(QIODevice::WriteOnly) &&
        FixedModes::SetMode(file, mode) && file.write(text) == text.size() && file.commit()) {
        changed_ = false;
        return true;
    }
    *error = file.errorString();
    return false;
}
