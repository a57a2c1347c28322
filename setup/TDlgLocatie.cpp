#include "TDlgLocatie.h"

#include "Forms.h"
#include "TfrmSetup.h"

#include <QDir>
#include <QFileSystemModel>

TDlgLocatie *DlgLocatie = nullptr;

TDlgLocatie::TDlgLocatie(QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , model_(new QFileSystemModel(this))
{
    setupUi(this);
    setFixedSize(size());
    // Folders only; the model follows changes on disk by itself.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(QDir::rootPath());
    ShellTreeView1->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column)
        ShellTreeView1->hideColumn(column);
    SelectFolder(QDir::homePath());
    ConnectHandler(ShellTreeView1, &QTreeView::clicked, this, [this] { ShellTreeView1Click(); });
    ConnectHandler(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

void TDlgLocatie::SelectFolder(const QString &path)
{
    const QModelIndex index = model_->index(path);
    ShellTreeView1->setCurrentIndex(index);
    ShellTreeView1->scrollTo(index);
}

QString TDlgLocatie::Path() const
{
    const QModelIndexList selected = ShellTreeView1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : model_->filePath(selected.first());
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
