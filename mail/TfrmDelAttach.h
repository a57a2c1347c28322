#pragma once

#include "Forms.h"

#include "FileDialogs.h"
#include "ShownTimer.h"
#include "TForm.h"
#include "ui_TfrmDelAttach.h"

class QMenu;

// The files that the next message of the send window carries, to add to and remove from. It keeps
// no list of its own: it edits the send window's.
class TfrmDelAttach : public TForm, public Ui::TfrmDelAttach
{
    Q_OBJECT

public:
    explicit TfrmDelAttach(QWidget *parent = nullptr);

    QMenu *PopupMenu;
    QAction *Verwijderen1;
    ShownTimer *Timer1;
    TOpenDialog OpenDialog;

    void FormActivate() override;
    void btnToevoegenClick();
    void btnVerwijderenClick();
    void btnSluitenClick();
    void Timer1Timer();

protected:
    void reject() override;

private:
    // The selected row, or -1.
    int SelectedRow() const;
};

extern FormInstance<TfrmDelAttach> frmDelAttach;
