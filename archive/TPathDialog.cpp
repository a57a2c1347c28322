#include "TPathDialog.h"

#include "Forms.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileSystemModel>

QString SelectedPath;
bool PathDialogClosed = false;
bool PathDialogAccepted = false;
TPathDialog *PathDialog = nullptr;

TPathDialog::TPathDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , model_(new QFileSystemModel(this))
{
    setupUi(this);
    setFixedSize(size());
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    model_->setRootPath(QDir::rootPath());
    ShellTreeView->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column)
        ShellTreeView->hideColumn(column);
    ShellTreeView->setRootIsDecorated(true);
    SelectFolder(QDir::homePath());
    ConnectHandler(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    ConnectHandler(btnAnnuleren, &QPushButton::clicked, this, [this] { btnAnnulerenClick(); });
    PathDialogClosed = false;
    PathDialogAccepted = false;
}

void TPathDialog::SelectFolder(const QString &path)
{
    const QModelIndex index = model_->index(path);
    ShellTreeView->setCurrentIndex(index);
    ShellTreeView->scrollTo(index);
}

QString TPathDialog::TreePath() const
{
    const QModelIndexList selected = ShellTreeView->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : model_->filePath(selected.first());
}

// Waits for the dialog to close in a message loop of its own, asleep while no message comes.
bool TPathDialog::ExeCute()
{
    show();
    while (!PathDialogClosed) {
        Application->ProcessMessages();
        if (!PathDialogClosed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return PathDialogAccepted;
}

void TPathDialog::btnOkClick()
{
    SelectedPath = TreePath();
    PathDialogClosed = true;
    PathDialogAccepted = true;
    close();
}

void TPathDialog::btnAnnulerenClick()
{
    SelectedPath.clear();
    PathDialogAccepted = false;
    close();
}

void TPathDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Application->Guard([this] { FormShow(); });
}

void TPathDialog::FormShow()
{
    ShellTreeView->update();
    ShellTreeView->setFocus();
    PathDialogClosed = false;
    PathDialogAccepted = false;
}

// Every close hides the window; unlike a plain dialog's, it does not count as Annuleren.
void TPathDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
    Application->Guard([this] { FormClose(); });
}

void TPathDialog::FormClose()
{
    PathDialogClosed = true;
}

// Esc is Annuleren.
void TPathDialog::reject()
{
    Application->Guard([this] { btnAnnulerenClick(); });
}
