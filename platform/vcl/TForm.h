#pragma once

#include <QDialog>

// A window of the program beside the main one, with the form events that the windows handle: it
// shows centred on the main window and then runs FormShow, and runs FormActivate when it becomes the
// program's active window on being shown or from another of the program's windows (also when a box
// that it opened closes). Coming back from another program, or from the disabled main window, is no
// new activation. What escapes them goes to the application's handler.
class TForm : public QDialog
{
    Q_OBJECT

public:
    TForm(QWidget *parent, Qt::WindowFlags flags);

    virtual void FormShow() {}
    virtual void FormActivate() {}

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool shownSinceActivation_ = false;
};
