#pragma once

#include "Forms.h"

#include "ui_Tinfo.h"

#include "TForm.h"

// The About window: the product, its version and a link to its web address. While it is the
// active window the main window is disabled; closing it, by any means, enables it again.
class Tinfo : public TForm, public Ui::Tinfo
{
    Q_OBJECT

public:
    explicit Tinfo(QWidget *parent = nullptr);

    void FormShow() override;
    void FormActivate() override;
    void FormClose();
    void FormKeyDown(int key);
    void Button1Click();

protected:
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

extern FormInstance<Tinfo> info;
