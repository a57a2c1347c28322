#pragma once

#include "EventWait.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

// The program's icon in a real notification area (trayer, on an X server of the test's own), clicked as a
// user clicks it.
namespace TrayIcon {

// The widgets that the notification area embeds for the icons.
inline QList<QWidget *> Widgets()
{
    QList<QWidget *> found;
    for (QWidget *widget : QApplication::allWidgets())
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0 && widget->isVisible())
            found << widget;
    return found;
}

// A click of the X server's own on the icon, as the notification area passes it on.
inline bool Click(int button, int times)
{
    QWidget *icon = Widgets().value(0);
    if (!icon || !QTest::qWaitForWindowExposed(icon, EventWaitMs))
        return false;
    // The notification area moves the icon into its place once it has embedded it.
    if (!QTest::qWaitFor([icon] { return icon->mapToGlobal(QPoint()).y() < 24; }, EventWaitMs))
        return false;
    const QPoint at = icon->mapToGlobal(icon->rect().center());
    return QProcess::execute("xdotool",
                             {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
                              QString::number(times), "--delay", "80", QString::number(button)}) == 0;
}

} // namespace TrayIcon
