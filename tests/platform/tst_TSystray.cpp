#include "EventWait.h"
#include "Forms.h"
#include "TSystray.h"
#include "TrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

// Runs twice: offscreen, where the desktop has no notification area, and on an X server with trayer
// (QUORVELIX_EXPECT_TRAY set), where the icon is real and is clicked as a user clicks it.
class TestTSystray : public QObject
{
    Q_OBJECT

private:
    QWidget *form = nullptr;
    TSystray *tray = nullptr;
    QStringList clicks;
    const bool hasTray = qEnvironmentVariableIsSet("QUORVELIX_EXPECT_TRAY");

    bool MinimizeToTheTray()
    {
        form->showMinimized();
        return QTest::qWaitFor([this] { return !form->isVisible(); }, EventWaitMs) && tray->IconShown() &&
               QTest::qWaitFor([] { return TrayIcon::Widgets().size() == 1; }, EventWaitMs);
    }

private slots:
    void initTestCase()
    {
        form = new QWidget;
        form->resize(300, 200);
        Application->SetMainForm(form);
        if (hasTray)
            QTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        else
            QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    }

    void init()
    {
        form->showNormal();
        tray = new TSystray(form);
        tray->SetHint("Quorvelix(Compressie, Encryptie)");
        clicks.clear();
    }

    void cleanup()
    {
        delete tray;
        form->showNormal();
        QTRY_VERIFY(TrayIcon::Widgets().isEmpty());
    }

    void defaults()
    {
        QVERIFY(tray->Enabled());
        QVERIFY(!tray->IconShown());
        QVERIFY(tray->Icon().isNull());
        QVERIFY(!tray->PopupMenu());
        QVERIFY(tray->OnDblClick && tray->OnRightClick && !tray->OnLeftClick);
    }

    void disabledAddsNoIcon()
    {
        tray->SetEnabled(false);
        form->showMinimized();
        QVERIFY(!tray->IconShown());
        QVERIFY(form->isVisible());
    }

    void withoutANotificationAreaMinimizingStaysPlain()
    {
        if (hasTray)
            QSKIP("the desktop has a notification area");
        form->showMinimized();
        QVERIFY(!tray->IconShown());
        QVERIFY(form->isVisible());
        QVERIFY(form->isMinimized());
    }

    // The notification area sends a button-down before the double click.
    void doubleClickRestores()
    {
        if (!hasTray)
            QSKIP("no notification area");
        tray->OnLeftClick = [this](QObject *) { clicks << "left"; };
        tray->OnDblClick = [this](QObject *sender) {
            clicks << "double";
            tray->DefaultDblClick(sender);
        };
        QVERIFY(MinimizeToTheTray());
        Application->Minimize();
        QCOMPARE(TrayIcon::Widgets().size(), 1);
        QVERIFY(TrayIcon::Click(1, 2));
        QTRY_VERIFY2(clicks.contains("double"), qPrintable(clicks.join(",")));
        QCOMPARE(clicks.first(), QString("left"));
        QCOMPARE(clicks.last(), QString("double"));
        QVERIFY(form->isVisible());
        QVERIFY(!form->isMinimized());
        QVERIFY(!tray->IconShown());
    }

    void hintAndIcon()
    {
        if (!hasTray)
            QSKIP("no notification area");
        QPixmap red(16, 16);
        red.fill(Qt::red);
        QApplication::setWindowIcon(QIcon(red));
        tray->SetHint(QString(70, u'h'));
        QVERIFY(MinimizeToTheTray());
        QCOMPARE(tray->TrayIcon()->toolTip(), QString(63, u'h'));
        QCOMPARE(tray->TrayIcon()->icon().pixmap(16).toImage(), red.toImage());
        QPixmap blue(16, 16);
        blue.fill(Qt::blue);
        tray->SetIcon(QIcon(blue));
        tray->SetHint(QString());
        QCOMPARE(tray->TrayIcon()->icon().pixmap(16).toImage(), blue.toImage());
        QCOMPARE(tray->TrayIcon()->toolTip(), QString());
    }

    void enabledWhileMinimized()
    {
        if (!hasTray)
            QSKIP("no notification area");
        QVERIFY(MinimizeToTheTray());
        tray->SetEnabled(false);
        QVERIFY(!tray->IconShown());
        QVERIFY(form->isVisible());
        tray->SetEnabled(true);
        QVERIFY(tray->IconShown());
        QTRY_VERIFY(!form->isVisible());
    }

    void rightClickPopsTheMenuUp()
    {
        if (!hasTray)
            QSKIP("no notification area");
        QVERIFY(MinimizeToTheTray());
        QVERIFY(TrayIcon::Click(3, 1));
        // Past the double-click time, so that the next press is a click of its own.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(!QApplication::activePopupWidget());
        QMenu menu;
        menu.addAction("Compress");
        tray->SetPopupMenu(&menu);
        QWidget *popped = nullptr;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&popped] {
            if ((popped = QApplication::activePopupWidget()))
                popped->close();
        });
        closer.start(50);
        QVERIFY(TrayIcon::Click(3, 1));
        QTRY_COMPARE(popped, &menu);
        QCOMPARE(menu.property("popupComponent").value<QObject *>(), tray);
        tray->SetPopupMenu(nullptr);
    }
};

int main(int argc, char **argv)
{
    TApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    TestTSystray test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TSystray.moc"
