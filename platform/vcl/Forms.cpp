#include "Forms.h"

#include "QtIntf.h"

#include <QWidget>

#include <new>

TApplication *Application = nullptr;

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    Application = this;
    for (int i = 0; i < argc; ++i)
        Params << QString::fromLocal8Bit(argv[i]);
}

TApplication::~TApplication()
{
    if (Application == this)
        Application = nullptr;
}

// Kept apart from Qt's display name, which Qt would append to every window's caption.
void TApplication::SetTitle(const QString &title)
{
    title_ = title;
}

QString TApplication::Title() const
{
    return title_;
}

void TApplication::ProcessMessages()
{
    if (OnProcessMessages) {
        // A copy: the hook may replace or clear itself.
        const auto hook = OnProcessMessages;
        hook();
    }
    Clx::ProcessMessages();
}

int TApplication::Run()
{
    return exec();
}

void TApplication::HandleException(std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        message = QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        message = QString::fromStdString(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    if (!OnException)
        std::rethrow_exception(error);
    OnException(message);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

QString ParamStr(int index)
{
    if (!Application || index < 0 || index >= Application->Params.size())
        return {};
    return Application->Params.at(index);
}

int ParamCount()
{
    return Application ? int(Application->Params.size()) - 1 : 0;
}
