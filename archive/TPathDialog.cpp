#include "TPathDialog.h"

#include "FolderTree.h"
#include "Forms.h"

#include <QCloseEvent>

QString SelectedPath;
bool PathDialogClosed = false;
bool PathDialogAccepted = false;
FormInstance<TPathDialog> PathDialog;

TPathDialog::TPathDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setupUi(this);
    setFixedSize(size());
    // The tree is read when it shows, not again on changes on disk.
    tree_ = new FolderTree(ShellTreeView, QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden,
                           FolderTree::Changes::Ignored);
    ShellTreeView->setRootIsDecorated(true);
    ConnectHandler(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    ConnectHandler(btnAnnuleren, &QPushButton::clicked, this, [this] { btnAnnulerenClick(); });
    PathDialogClosed = false;
    PathDialogAccepted = false;
}

void TPathDialog::SelectFolder(const QString &path)
{
    tree_->Select(path);
}

QString TPathDialog::TreePath() const
{
    return tree_->Path();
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
