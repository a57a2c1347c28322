#pragma once

#include "Forms.h"

#include "ui_TfrmSleutel.h"

#include <QDialog>

class QToolButton;

// The keys window: the four keys to see and change, key files to open and save, and the OK that
// opens the .crp file named on the command line.
class TfrmSleutel : public QDialog, public Ui::TfrmSleutel
{
    Q_OBJECT

public:
    explicit TfrmSleutel(QWidget *parent = nullptr);

    QToolButton *btnOpenen;
    QToolButton *btnOpslaan;

    void FormShow();
    // Shown at the start with a .crp file: centred on the main window once the desktop has placed
    // it, and the active window.
    void ShowCentredOnMainWindow();
    void MainWindowPlaced(bool activated);
    void btnOkClick();
    void btnAnnulerenClick();
    void btnOpenenClick();
    void btnOpslaanClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void reject() override;

private:
    void TakeKeysOver();
    void CentreOnMainWindow();
    bool followMainWindow_ = false;
};

extern FormInstance<TfrmSleutel> frmSleutel;
