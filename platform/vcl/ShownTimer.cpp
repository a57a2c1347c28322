#include "ShownTimer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

// What the user does anywhere in the program, and what the desktop does to its windows' size and sight. A window
// that only gains or loses the focus or activation changes nothing that a poll shows.
bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Resize:
    case QEvent::Show:
        return true;
    default:
        return false;
    }
}

} // namespace

ShownTimer::ShownTimer(QWidget *window, int interval)
    : QObject(window)
    , window_(window)
{
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, [this] { Ran(); });
    window_->installEventFilter(this);
}

bool ShownTimer::Runs() const
{
    return wanted_ && (always_ || (!idle_ && window_->isVisible() && !window_->isMinimized()));
}

void ShownTimer::start()
{
    wanted_ = true;
    quietRuns_ = 0;
    idle_ = false;
    if (Runs())
        timer_.start();
}

void ShownTimer::stop()
{
    wanted_ = false;
    timer_.stop();
}

void ShownTimer::RestWhenIdle(int runs)
{
    idleRuns_ = runs;
    // The program's filter sees the window's events too.
    window_->removeEventFilter(this);
    QCoreApplication::instance()->installEventFilter(this);
}

void ShownTimer::Wake()
{
    quietRuns_ = 0;
    if (idle_) {
        idle_ = false;
        Follow();
    }
}

void ShownTimer::KeepRunning()
{
    always_ = true;
    Follow();
}

void ShownTimer::Ran()
{
    if (idleRuns_ > 0 && !always_ && ++quietRuns_ >= idleRuns_) {
        idle_ = true;
        timer_.stop();
    }
    emit timeout();
}

// Back in sight or awake, the first run comes as soon as the event loop is free, not an interval later.
void ShownTimer::Follow()
{
    if (!Runs()) {
        timer_.stop();
    } else if (!timer_.isActive()) {
        timer_.start();
        QTimer::singleShot(0, this, [this] {
            if (timer_.isActive())
                emit timeout();
        });
    }
}

bool ShownTimer::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == window_ && (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange))
        Follow();
    if (idleRuns_ > 0 && IsInput(type))
        Wake();
    return QObject::eventFilter(watched, event);
}
