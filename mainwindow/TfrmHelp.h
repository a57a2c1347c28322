#pragma once

#include "Forms.h"

#include "ui_TfrmHelp.h"

#include "TForm.h"

// The help window: a legend of the main window's commands and a contact page. It leaves the main
// window usable.
class TfrmHelp : public TForm, public Ui::TfrmHelp
{
    Q_OBJECT

public:
    explicit TfrmHelp(QWidget *parent = nullptr);

    void FormShow() override;
    void btnSluitenClick();

protected:
    void reject() override;
};

extern FormInstance<TfrmHelp> frmHelp;
