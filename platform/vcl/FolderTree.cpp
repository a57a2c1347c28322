#include "FolderTree.h"

#include <QEvent>
#include <QFileSystemModel>
#include <QTreeView>

FolderTree::FolderTree(QTreeView *view, QDir::Filters filters, Changes changes)
    : QObject(view)
    , view_(view)
    , filters_(filters)
    , changes_(changes)
    , selected_(QDir::homePath())
{
    view_->window()->installEventFilter(this);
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
    if (watched == view_->window() && event->type() == QEvent::Show && !model_)
        Build();
    else if (watched == view_->window() && event->type() == QEvent::Hide && model_)
        Release();
    return QObject::eventFilter(watched, event);
}

void FolderTree::Build()
{
    model_ = new QFileSystemModel(this);
    model_->setOption(QFileSystemModel::DontWatchForChanges, changes_ == Changes::Ignored);
    model_->setFilter(filters_);
    model_->setRootPath(QDir::rootPath());
    view_->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column)
        view_->hideColumn(column);
    const QStringList open = open_;
    for (const QString &folder : open)
        view_->expand(model_->index(folder));
    Select(selected_);
}

void FolderTree::Release()
{
    selected_ = Path();
    view_->setModel(nullptr);
    delete model_;
    model_ = nullptr;
}

void FolderTree::Expanded(const QString &folder, bool open)
{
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
    const QModelIndex index = model_->index(path);
    view_->setCurrentIndex(index);
    view_->scrollTo(index);
}
