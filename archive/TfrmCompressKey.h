#pragma once

#include "Forms.h"

#include "FileDialogs.h"
#include "ui_TfrmCompressKey.h"

#include <QDialog>

class QToolButton;

// The compression key: two numbers that shift every pair of a packed entry's table; read by the
// archive window's add and extract commands at the moment they need them.
class TfrmCompressKey : public QDialog, public Ui::TfrmCompressKey
{
    Q_OBJECT

public:
    explicit TfrmCompressKey(QWidget *parent = nullptr);

    QToolButton *ToolButton1;
    QToolButton *ToolButton2;
    TOpenDialog OpenDialog;
    TSaveDialog SaveDialog;

    void ToolButton1Click();
    void ToolButton2Click();
    void Button1Click();
    void btnAnnulerenClick();

protected:
    void reject() override;
};

extern FormInstance<TfrmCompressKey> frmCompressKey;
