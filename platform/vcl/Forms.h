#pragma once

#include "Exceptions.h"

#include <QApplication>
#include <QStringList>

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
    // Runs the message loop until the main window closes.
    int Run();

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

private:
    QString title_;
};

extern TApplication *Application;

QString ParamStr(int index);
int ParamCount();

// Connects a signal to an event handler that runs guarded by the application object.
template<typename Sender, typename Signal, typename Handler>
void ConnectHandler(Sender *sender, Signal signal, QObject *context, Handler handler)
{
    QObject::connect(sender, signal, context, [handler](auto &&...) { Application->Guard(handler); });
}
