#include "TForm.h"

#include "Forms.h"

#include <QShowEvent>

#include <utility>

TForm::TForm(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{}

void TForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    shownSinceActivation_ = true;
    if (const QWidget *main = Application ? Application->MainForm() : nullptr;
        main && main->isVisible() && main != this)
        CentreOn(this, main);
    Application->Guard([this] { FormShow(); });
}

void TForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // An activation can arrive after the window has hidden (the desktop hands it back when a
    // dialog of the window closes): a hidden window is not activated.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !isVisible())
        return;
    const bool shown = std::exchange(shownSinceActivation_, false);
    if (shown || Application->ActivatedFrom() == TApplication::ActivationSource::OwnWindow)
        Application->Guard([this] { FormActivate(); });
}
