#include "ShownTimer.h"

#include <QEvent>
#include <QWidget>

ShownTimer::ShownTimer(QWidget *window, int interval)
    : QObject(window)
    , window_(window)
{
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &ShownTimer::timeout);
    window_->installEventFilter(this);
}

bool ShownTimer::Runs() const
{
    return wanted_ && (whileHidden_ || (window_->isVisible() && !window_->isMinimized()));
}

void ShownTimer::start()
{
    wanted_ = true;
    if (Runs())
        timer_.start();
}

void ShownTimer::stop()
{
    wanted_ = false;
    timer_.stop();
}

void ShownTimer::RunWhileHidden()
{
    whileHidden_ = true;
    Follow();
}

// Back in sight, the first run comes as soon as the event loop is free, not an interval later.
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
    return QObject::eventFilter(watched, event);
}
