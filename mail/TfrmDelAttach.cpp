// The attachment list of the send window.
#include "TfrmDelAttach.h"

#include "Forms.h"
#include "TMail.h"
#include "TNMSMTP.h"
#include "TfrmMemo.h"

#include <QFileInfo>
#include <QMenu>
#include <QShowEvent>
#include <QTimer>

FormInstance<TfrmDelAttach> frmDelAttach;

namespace {

QStringList &Attachments()
{
    return Mail->NMSMTP->PostMessage.Attachments;
}

} // namespace

TfrmDelAttach::TfrmDelAttach(QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setupUi(this);
    setFixedSize(size());
    btnToevoegen->setDefault(true);
    PopupMenu = new QMenu(this);
    Verwijderen1 = PopupMenu->addAction(QStringLiteral("&Verwijderen"));
    FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Its poll rests while the window is hidden.
    Timer1 = new ShownTimer(this, 200);
    ConnectHandler(btnToevoegen, &QPushButton::clicked, this, [this] { btnToevoegenClick(); });
    ConnectHandler(btnVerwijderen, &QPushButton::clicked, this, [this] { btnVerwijderenClick(); });
    ConnectHandler(btnSluiten, &QPushButton::clicked, this, [this] { btnSluitenClick(); });
    ConnectHandler(Verwijderen1, &QAction::triggered, this, [this] { btnVerwijderenClick(); });
    ConnectHandler(FileList, &QWidget::customContextMenuRequested, this, [this] { PopupMenu->popup(QCursor::pos()); });
    ConnectHandler(Timer1, &ShownTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

void TfrmDelAttach::reject()
{
    Application->Guard([this] { btnSluitenClick(); });
}

int TfrmDelAttach::SelectedRow() const
{
    const int row = FileList->currentRow();
    return row >= 0 && FileList->currentItem()->isSelected() ? row : -1;
}

void TfrmDelAttach::FormActivate()
{
    FileList->clear();
    FileList->addItems(Attachments());
    if (FileList->count() > 0)
        FileList->setCurrentRow(0);
    FileList->setFocus();
}

void TfrmDelAttach::btnToevoegenClick()
{
    btnToevoegen->setEnabled(false);
    if (OpenDialog.Execute())
        Attachments() << QFileInfo(OpenDialog.FileName).absoluteFilePath();
    FormActivate();
    btnToevoegen->setEnabled(true);
}

// A row that a send has made stale removes nothing.
void TfrmDelAttach::btnVerwijderenClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    btnVerwijderen->setEnabled(false);
    if (row < Attachments().size() && Attachments().at(row) == FileList->item(row)->text())
        Attachments().removeAt(row);
    FormActivate();
    btnVerwijderen->setEnabled(FileList->count() > 0);
}

void TfrmDelAttach::btnSluitenClick()
{
    hide();
}

void TfrmDelAttach::Timer1Timer()
{
    Verwijderen1->setEnabled(FileList->count() > 0);
    btnVerwijderen->setEnabled(SelectedRow() >= 0);
}
