#pragma once

#include "ui_TDlgLocatie.h"

#include "TForm.h"

class FolderTree;

// The install folder from the file system's tree: each click writes it into the setup window's
// folder edit at once. Shown modeless; closing it only hides it.
class TDlgLocatie : public TForm, public Ui::TDlgLocatie
{
    Q_OBJECT

public:
    explicit TDlgLocatie(QWidget *parent = nullptr);

    void ShellTreeView1Click();
    void btnOkClick();
    // The folder selected in the tree, "" when none is.
    QString Path() const;
    void SelectFolder(const QString &path);

private:
    FolderTree *tree_;
};

extern TDlgLocatie *DlgLocatie;
