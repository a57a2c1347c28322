#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

// A window's poll that rests while the window is hidden or minimized, so a window nobody sees costs nothing.
// start() and stop() say whether the poll is wanted; when its window shows again, a wanted poll runs once at
// once, so nothing it keeps current is seen stale, and then on its interval again.
class ShownTimer : public QObject
{
    Q_OBJECT

public:
    ShownTimer(QWidget *window, int interval);

    void start();
    void stop();
    // Wanted, whether or not it rests.
    bool isActive() const { return wanted_; }
    bool Resting() const { return wanted_ && !timer_.isActive(); }
    // From now on the poll also rests once `runs` runs in a row have passed with no input to the program and no
    // Wake(): whatever else changes what the poll shows must wake it.
    void RestWhenIdle(int runs);
    // Something the poll shows may have changed: a poll resting for want of input runs at once again.
    void Wake();
    // From now on the poll runs also while its window is out of sight or nothing happens.
    void KeepRunning();

signals:
    void timeout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Runs() const;
    void Follow();
    void Ran();

    QWidget *window_;
    QTimer timer_;
    bool wanted_ = false;
    bool always_ = false;
    int idleRuns_ = 0;
    int quietRuns_ = 0;
    bool idle_ = false;
};
