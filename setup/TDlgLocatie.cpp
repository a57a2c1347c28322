#include "TDlgLocatie.h"

#include "FolderTree.h"
#include "Forms.h"
#include "TfrmSetup.h"

TDlgLocatie *DlgLocatie = nullptr;

TDlgLocatie::TDlgLocatie(QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setupUi(this);
    setFixedSize(size());
    // Folders only; while it shows, the tree follows changes on disk by itself.
    tree_ = new FolderTree(ShellTreeView1, QDir::AllDirs | QDir::NoDotAndDotDot, FolderTree::Changes::Followed);
    ConnectHandler(ShellTreeView1, &QTreeView::clicked, this, [this] { ShellTreeView1Click(); });
    ConnectHandler(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

void TDlgLocatie::SelectFolder(const QString &path)
{
    tree_->Select(path);
}

QString TDlgLocatie::Path() const
{
    return tree_->Path();
}

void TDlgLocatie::ShellTreeView1Click()
{
    QString folder = Path();
    if (chkSubMap->isChecked())
        folder += QStringLiteral("/Quorvelix");
    frmSetup->edtLocatie->setText(folder);
}

void TDlgLocatie::btnOkClick()
{
    close();
}
