/*
 * Shows folders in a tree view through a QFileSystemModel that exists only while the view's window
 * is shown. The event filter builds the model on Show and releases it on Hide, and the selected
 * folder and the list of open folders carry the state across. After each folder read or re-sort, a
 * deferred step brings the selected row back into view. That continues until a click, wheel or key
 * in the tree clears following_.
 */
#include "FolderTree.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

namespace {

// The desktop's folder picture for every folder, looked up once: the model would look one up for every entry
// that it reads, files included, on every showing.
class FolderIcons : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType) const override { return Folder(); }
    QIcon icon(const QFileInfo &) const override { return Folder(); }

private:
    static QIcon Folder()
    {
        // Made on first use, after the application exists, since it needs the style; the style's
        // folder icon is used when the theme has none.
        static const QIcon folder =
            QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon));
        return folder;
    }
};

} // namespace

// The view is the parent, so the tree goes when the view does; until the first showing, the home
// folder is the selection.
FolderTree::FolderTree(QTreeView *view, QDir::Filters filters, Changes changes)
    : QObject(view)
    , view_(view)
    , filters_(filters)
    , changes_(changes)
    , selected_(QDir::homePath())
{
    // The window's events drive building and releasing; the view's and viewport's input stops
    // following.
    view_->window()->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);
    connect(view_, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (model_)
            Expanded(model_->filePath(index), true);
    });
    connect(view_, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (model_)
            Expanded(model_->filePath(index), false);
    });
}

bool FolderTree::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // After the user clicks, scrolls or types in the tree, later reads stop moving the view away
    // from where they are looking.
    if ((watched == view_->viewport() || watched == view_) &&
        (type == QEvent::MouseButtonPress || type == QEvent::Wheel || type == QEvent::KeyPress))
        following_ = false;
    if (watched == view_->window() && type == QEvent::Show && !model_)
        Build();
    else if (watched == view_->window() && type == QEvent::Hide && model_)
        Release();
    return QObject::eventFilter(watched, event);
}

void FolderTree::Build()
{
    model_ = new QFileSystemModel(this);
    // One provider serves every tree for the whole run, since each model only points at it.
    static FolderIcons icons;
    model_->setIconProvider(&icons);
    model_->setOption(QFileSystemModel::DontWatchForChanges, changes_ == Changes::Ignored);
    model_->setFilter(filters_);
    model_->setRootPath(QDir::rootPath());
    view_->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column)
        view_->hideColumn(column);
    // A copy is iterated because each expand emits expanded, and Expanded then edits open_ during
    // the loop.
    const QStringList open = open_;
    for (const QString &folder : open)
        view_->expand(model_->index(folder));
    // The rows come in as the model reads the folders, and each read sorts them anew: the selected one is
    // brought into view again after each, until the user takes the tree in hand.
    following_ = true;
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this] { FollowSelected(); });
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { FollowSelected(); });
    Select(selected_);
}

void FolderTree::Release()
{
    // The selection is read before the model goes, so it survives the hide; with nothing selected
    // it becomes "", and on the next Build that gives an invalid index, which ShowSelected
    // ignores.
    selected_ = Path();
    // The view is detached first so it never refers to the deleted model.
    view_->setModel(nullptr);
    delete model_;
    model_ = nullptr;
}

void FolderTree::Expanded(const QString &folder, bool open)
{
    // removeAll and then append keeps each folder in the list once.
    open_.removeAll(folder);
    if (open)
        open_ << folder;
}

QString FolderTree::Path() const
{
    if (!model_)
        return selected_;
    const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : model_->filePath(selected.first());
}

void FolderTree::Select(const QString &path)
{
    if (!model_) {
        selected_ = path;
        return;
    }
    view_->setCurrentIndex(model_->index(path));
    ShowSelected();
}

void FolderTree::FollowSelected()
{
    if (following_)
        QTimer::singleShot(0, this, [this] {
            if (following_ && model_)
                ShowSelected();
        });
}

void FolderTree::ShowSelected()
{
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid())
        return;
    // Every ancestor is opened so that scrollTo can reach the row.
    for (QModelIndex folder = current.parent(); folder.isValid(); folder = folder.parent())
        view_->expand(folder);
    view_->scrollTo(current);
}
