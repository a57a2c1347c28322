#include "Forms.h"

#include "QtIntf.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QThreadPool>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <new>

TApplication *Application = nullptr;

namespace {

const char *const CloseUndecidedProperty = "closeUndecided";

// Qt looks for its plugins (the platform, its theme, styles, image formats) in the system's plugin
// folder only: never beside the program, where another user may have put one, nor where
// QT_PLUGIN_PATH says. This runs before the application object is made, which loads the platform
// and its theme: Qt then keeps the list set here, less every folder that it held before it was set,
// so the program's own folder is made one of those first (through QT_PLUGIN_PATH, restored at once).
// Qt splits that variable at every colon, so the folder goes in under a name without one: its
// descriptor's entry in /proc, which Qt resolves to the folder's real path, whatever that holds.
int &SystemPluginsOnly(int &argc)
{
    const QByteArray own =
        QFile::encodeName(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path());
    const int folder = ::open(own.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const bool hadPath = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
    const QByteArray path = qgetenv("QT_PLUGIN_PATH");
    const QByteArray alias = folder >= 0 ? "/proc/self/fd/" + QByteArray::number(folder) : own;
    qputenv("QT_PLUGIN_PATH", alias + (hadPath ? ':' + path : QByteArray()));
    QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});
    if (folder >= 0)
        ::close(folder);
    if (hadPath)
        qputenv("QT_PLUGIN_PATH", path);
    else
        qunsetenv("QT_PLUGIN_PATH");
    return argc;
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(SystemPluginsOnly(argc), argv)
{
    Application = this;
    // Qt splits every gradient or picture fill taller than about a hundred lines over a pool of threads; for
    // windows this small the threads cost more than they save (the first paint took twice as long), so the pool
    // keeps one.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The program's own path in full, as the system knows it, whatever the command line said.
    Params << applicationFilePath();
    for (int i = 1; i < argc; ++i)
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
    // A window hidden in the notification area must not end the program when another one closes.
    setQuitOnLastWindowClosed(false);
    if (mainFormClosed_)
        return 0;
    running_ = true;
    const int result = exec();
    running_ = false;
    return result;
}

// Only the windows and dialogs: the notification area's icon is a top-level widget too, and the way back to
// the main window should a window stay. The windows first: a No in one of them leaves the dialogs open.
bool TApplication::CloseOtherWindows(const QWidget *besides)
{
    // Qt's close of a window whose close is under way returns true without asking it.
    if (CloseUndecided())
        return false;
    for (bool dialogs : {false, true})
        for (const QPointer<QWidget> window : QApplication::topLevelWidgets()) {
            const bool closes =
                dialogs ? qobject_cast<QDialog *>(window) != nullptr : qobject_cast<QMainWindow *>(window) != nullptr;
            if (!window || window == besides || !window->isVisible() || !closes)
                continue;
            if (!window->close())
                return false;
        }
    return true;
}

void TApplication::SetCloseUndecided(QWidget *window, bool undecided)
{
    window->setProperty(CloseUndecidedProperty, undecided);
}

QWidget *TApplication::CloseUndecided()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->property(CloseUndecidedProperty).toBool())
            return window;
    return nullptr;
}

void TApplication::Minimize()
{
    if (mainForm_)
        mainForm_->showMinimized();
}

void TApplication::Restore()
{
    if (!mainForm_)
        return;
    mainForm_->setWindowState(mainForm_->windowState() & ~Qt::WindowMinimized);
    mainForm_->show();
    mainForm_->raise();
    mainForm_->activateWindow();
}

void TApplication::WatchMainForm(QObject *receiver, QEvent *event)
{
    if (!mainForm_ || receiver != mainForm_)
        return;
    // Not quit(): Qt's quit asks every window again and is dropped when one stays, which left the
    // program running without its main window. The other windows had their say before this close.
    if (event->type() == QEvent::Close && event->isAccepted()) {
        mainFormClosed_ = true;
        if (running_)
            exit(0);
    }
    if (event->type() != QEvent::WindowStateChange || mainForm_->isMinimized() == minimized_)
        return;
    minimized_ = mainForm_->isMinimized();
    const auto handler = minimized_ ? OnMinimize : OnRestore;
    if (handler)
        Guard(handler);
}

void TApplication::HandleException(std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        message = QStringLiteral("Out of memory");
    } catch (const Exception &e) {
        message = QString::fromStdString(e.Message());
    } catch (const std::exception &e) {
        message = QString::fromStdString(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    if (!OnException)
        std::rethrow_exception(error);
    OnException(message);
}

// Whether the desktop's focus is on one of the program's windows, hidden ones included: a window that
// hides (a box that closes) leaves no active window for a moment, but keeps the focus until the
// desktop hands it to the next window.
static bool FocusOnOwnWindow()
{
    const QWindow *focus = QGuiApplication::focusWindow();
    if (!focus)
        return false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [focus](const QWidget *w) { return w->windowHandle() == focus; });
}

// Seen before the window itself hears of it.
void TApplication::WatchActivation(QObject *receiver, const QEvent *event)
{
    if (event->type() != QEvent::ActivationChange || !receiver->isWidgetType() ||
        !static_cast<QWidget *>(receiver)->isWindow())
        return;
    auto *window = static_cast<QWidget *>(receiver);
    QWidget *active = activeWindow();
    if (active == window) {
        wereActive_.removeIf([window](const QPointer<QWidget> &was) { return !was || was == window; });
        wereActive_.prepend(window);
    }
    if (!active) {
        ownWindowActive_ = ownWindowActive_ && FocusOnOwnWindow();
        activeWindow_ = nullptr;
    } else if (active == window && activeWindow_ != window) {
        if (!ownWindowActive_)
            activatedFrom_ = ActivationSource::Outside;
        else if (activeWindow_ && activeWindow_ == mainForm_ && !mainForm_->isEnabled())
            activatedFrom_ = ActivationSource::DisabledMainForm;
        else
            activatedFrom_ = ActivationSource::OwnWindow;
        activeWindow_ = window;
        ownWindowActive_ = true;
    }
}

QWidget *TApplication::LastActive() const
{
    for (QWidget *window : wereActive_)
        if (window && ShownWindow(window))
            return window;
    return nullptr;
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        WatchActivation(receiver, event);
        const bool result = QApplication::notify(receiver, event);
        WatchMainForm(receiver, event);
        return result;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

bool ShownWindow(const QWidget *window)
{
    return window->isVisible() && window->windowType() != Qt::ToolTip && window->windowType() != Qt::Popup;
}

void CentreOn(QWidget *window, const QWidget *on)
{
    const QRect frame = window->frameGeometry();
    window->move(on->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
}

void SetStaysOnTop(QWidget *window, bool onTop)
{
    const bool shown = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown)
        window->show();
    // Qt hides the window and gives it a new one of the desktop's. While the desktop's focus stays on
    // it, Qt's window keeps the focus and nothing tells the widgets, which counted no window active
    // after the hide: no shortcut matched in the window (Del, Ctrl+T) until another one had the focus.
    if (shown && QGuiApplication::focusWindow() == window->windowHandle() && QApplication::activeWindow() != window)
        QApplication::setActiveWindow(window);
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
