#pragma once

#include "ui_Tinfo.h"

#include <QDialog>

// The About window: the product, its version and a link to its web address. While it is the
// active window the main window is disabled; closing it, by any means, enables it again.
class Tinfo : public QDialog, public Ui::Tinfo
{
    Q_OBJECT

public:
    explicit Tinfo(QWidget *parent = nullptr);

    void FormShow();
    void FormActivate();
    void FormClose();
    void FormKeyDown(int key);
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

extern Tinfo *info;
