#pragma once

#include "Forms.h"

#include "ui_TPathDialog.h"

#include <QDialog>

class FolderTree;

// The choice of the folder dialog, read by its callers after ExeCute.
extern QString SelectedPath;
extern bool PathDialogClosed;
extern bool PathDialogAccepted;

// A folder from the file system's tree. Shown modeless; ExeCute returns once it has closed.
class TPathDialog : public QDialog, public Ui::TPathDialog
{
    Q_OBJECT

public:
    explicit TPathDialog(QWidget *parent = nullptr);

    bool ExeCute();
    void btnOkClick();
    void btnAnnulerenClick();
    void FormShow();
    void FormClose();
    // The folder selected in the tree, "" when none is.
    QString TreePath() const;
    void SelectFolder(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    FolderTree *tree_;
};

extern FormInstance<TPathDialog> PathDialog;
