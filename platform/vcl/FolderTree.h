#pragma once

#include <QDir>
#include <QObject>
#include <QStringList>

class QFileSystemModel;
class QTreeView;

// The shell's folder tree in a tree view. Its file-system model exists only while the view's window shows: built
// when the window is shown and let go when it hides, so a window nobody sees reads, watches and looks up icons for
// nothing. The selected folder and the open ones are kept across showings.
class FolderTree : public QObject
{
public:
    enum class Changes { Ignored, Followed };

    FolderTree(QTreeView *view, QDir::Filters filters, Changes changes);

    // The selected folder, "" when none is.
    QString Path() const;
    void Select(const QString &path);
    bool Built() const { return model_ != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Build();
    void Release();
    void Expanded(const QString &folder, bool open);
    void ShowSelected();
    void FollowSelected();

    QTreeView *view_;
    QDir::Filters filters_;
    Changes changes_;
    QFileSystemModel *model_ = nullptr;
    QString selected_;
    QStringList open_;
    bool following_ = false;
};
