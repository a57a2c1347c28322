#pragma once

#include "ui_TfrmHelp.h"

#include <QDialog>

// The help window: a legend of the main window's commands and a contact page. It leaves the main
// window usable.
class TfrmHelp : public QDialog, public Ui::TfrmHelp
{
    Q_OBJECT

public:
    explicit TfrmHelp(QWidget *parent = nullptr);

    void FormShow();
    void btnSluitenClick();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;
};

extern TfrmHelp *frmHelp;
