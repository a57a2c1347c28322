#pragma once

#include "Exceptions.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>

// The application object: title, the message pump of long loops, and the handler of every
// exception that escapes an event handler.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    void Initialize() {}
    void SetTitle(const QString &title);
    QString Title() const;
    // Processes pending messages when about 10 ms have passed since it last did.
    void ProcessMessages();
    // Runs the message loop until the main window closes, whatever other windows are open then; at once
    // when it closed before the loop began (during the start's own work, which processes messages).
    int Run();
    // Asks every shown window but `besides` to close, as a close of the program does, the windows before the
    // dialogs; false when one stays (its own question answered No) or still asks its question.
    static bool CloseOtherWindows(const QWidget *besides);
    // A window says so while the question of its own close is open; the program's close waits for the answer.
    static void SetCloseUndecided(QWidget *window, bool undecided);
    // A shown window whose close question is open, or none.
    static QWidget *CloseUndecided();

    // The main window: its minimizing and restoring are the application's.
    void SetMainForm(QWidget *form) { mainForm_ = form; }
    QWidget *MainForm() const { return mainForm_; }
    void Minimize();
    // Brings the minimized or hidden main window back as it was before.
    void Restore();
    // Called when the main window has become minimized and when it is no longer.
    std::function<void()> OnMinimize;
    std::function<void()> OnRestore;

    // OnException gets the exception's message; without a handler the exception ends the program.
    std::function<void(const QString &message)> OnException;
    void HandleException(std::exception_ptr error);

    // Runs one event handler; what escapes it goes to HandleException.
    template<typename F>
    void Guard(F &&handler)
    {
        try {
            handler();
        } catch (...) {
            HandleException(std::current_exception());
        }
    }

    // The command line, ParamStr(0) being the program. Tests set their own.
    QStringList Params;

    // A test hook called on every ProcessMessages, so that a test can act in the middle of a
    // running command as a user would; none by default.
    std::function<void()> OnProcessMessages;

    bool notify(QObject *receiver, QEvent *event) override;

    // Where the window that has just become active came from: none of the program's windows was
    // active (the user comes back from another program), the main window while disabled (a click
    // on it hands the activation on to the window that disabled it), or another of its windows.
    enum class ActivationSource { Outside, DisabledMainForm, OwnWindow };
    ActivationSource ActivatedFrom() const { return activatedFrom_; }
    // The shown window that was active last, also while none is; none when none of them was.
    QWidget *LastActive() const;

private:
    void WatchMainForm(QObject *receiver, QEvent *event);
    void WatchActivation(QObject *receiver, const QEvent *event);

    QString title_;
    QPointer<QWidget> mainForm_;
    bool minimized_ = false;
    bool running_ = false;
    bool mainFormClosed_ = false;
    QPointer<QWidget> activeWindow_;
    // The windows that were active, the latest first.
    QList<QPointer<QWidget>> wereActive_;
    bool ownWindowActive_ = false;
    ActivationSource activatedFrom_ = ActivationSource::Outside;
};

extern TApplication *Application;

// The single instance of one of the program's windows, made at its first use and never destroyed: a window that
// a run never uses costs nothing at start.
template<class Form>
class FormInstance
{
public:
    Form *get() const
    {
        if (!form_)
            form_ = new Form();
        return form_;
    }
    Form *operator->() const { return get(); }
    Form &operator*() const { return *get(); }
    operator Form *() const { return get(); }
    // Whether it has been made, without making it.
    bool Made() const { return form_ != nullptr; }
    FormInstance &operator=(Form *form)
    {
        form_ = form;
        return *this;
    }

private:
    mutable Form *form_ = nullptr;
};

// Whether a top-level widget is a window of the program that shows: no tooltip or popup menu.
bool ShownWindow(const QWidget *window);

// Places a window at the centre of another, frames included.
void CentreOn(QWidget *window, const QWidget *on);

// The form style fsStayOnTop or fsNormal of a window, which stays shown when it was: the keyboard's
// shortcuts act in it as before.
void SetStaysOnTop(QWidget *window, bool onTop);

QString ParamStr(int index);
int ParamCount();

// Connects a signal to an event handler that runs guarded by the application object.
template<typename Sender, typename Signal, typename Handler>
void ConnectHandler(Sender *sender, Signal signal, QObject *context, Handler handler)
{
    QObject::connect(sender, signal, context, [handler](auto &&...) { Application->Guard(handler); });
}
