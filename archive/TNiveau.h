#pragma once

#include "Forms.h"

#include "ui_TNiveau.h"

#include <QWidget>

// The compression settings: read from its controls, at the moment of use, by the archive window's
// add commands and the main window's .crp save.
class TNiveau : public QWidget, public Ui::TNiveau
{
    Q_OBJECT

public:
    explicit TNiveau(QWidget *parent = nullptr);

    void chkMaxTimeClick();
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
};

extern FormInstance<TNiveau> Niveau;
