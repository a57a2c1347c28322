#include "EventWait.h"
#include "SetupTestMain.h"

#include "Dialogs.h"
#include "TDlgLocatie.h"
#include "TfrmSetup.h"
#include "TfrmVoorbeeld.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

namespace {

bool OnDesktop()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The window at the top of the screen, as the desktop stacks them.
WId TopOfTheScreen()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {"-root", "-notype", "_NET_CLIENT_LIST_STACKING"});
    if (!xprop.waitForFinished(EventWaitMs))
        return 0;
    const QStringList ids = QString::fromLatin1(xprop.readAllStandardOutput())
                                .split(QRegularExpression(QStringLiteral("[#,\\s]+")), Qt::SkipEmptyParts);
    return ids.isEmpty() ? 0 : ids.last().toULongLong(nullptr, 16);
}

// What a box of Setup was when it came up, and how the desktop showed it.
struct SeenBox
{
    QString text;
    QWidget *owner = nullptr;
    bool transientForOwner = false;
    bool active = false;
    bool onTop = false;
};

// Answers every box of Setup with OK (a question also with OK), once the desktop shows it as the user would
// meet it: active and, on a desktop, the top window of the screen; a box that never gets there is answered
// after the suites' wait and counts as not so.
class BoxWatch : public QObject
{
public:
    BoxWatch()
    {
        connect(&poll_, &QTimer::timeout, this, [this] { Look(); });
        poll_.start(10);
    }
    QList<SeenBox> Seen;

private:
    void Look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box != current_) {
            current_ = box;
            Seen.append(
                {box->text(), box->parentWidget(),
                 box->parentWidget() && box->windowHandle()->transientParent() == box->parentWidget()->windowHandle()});
            since_.start();
        }
        SeenBox &seen = Seen.last();
        seen.active = box->isActiveWindow();
        seen.onTop = !OnDesktop() || TopOfTheScreen() == box->winId();
        // A box with no OK (one that should not come) is answered too, and its text fails the case.
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        if ((seen.active && seen.onTop) || since_.hasExpired(EventWaitMs))
            (ok ? ok : box->buttons().first())->click();
    }

    QTimer poll_;
    QPointer<QMessageBox> current_;
    QElapsedTimer since_;
};

QWidget *Named(const QString &name)
{
    if (name == QLatin1String("setup window"))
        return frmSetup;
    if (name == QLatin1String("folder dialog"))
        return DlgLocatie;
    return frmVoorbeeld;
}

void ShowActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window, EventWaitMs));
}

} // namespace

class tst_SetupBoxes : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch_;

private slots:
    void init()
    {
        // Shown for as long as a case needs it; Setup's own timer would hide it at any moment.
        frmVoorbeeld->CloseTimer->stop();
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
    }
    void cleanup() { frmVoorbeeld->CloseTimer->start(); }

    // Every box of the install belongs to Setup's window and comes up active above it, also while the folder
    // dialog or the example window shows beside it (the user went back to Setup's window, which covers the
    // folder dialog).
    void boxesComeAboveTheSetupWindow_data()
    {
        QTest::addColumn<QStringList>("besides");
        QTest::addColumn<bool>("fails");
        QTest::newRow("alone") << QStringList() << false;
        QTest::newRow("folder dialog shown") << QStringList{"folder dialog"} << false;
        QTest::newRow("example window shown") << QStringList{"example window"} << false;
        QTest::newRow("both shown") << QStringList{"folder dialog", "example window"} << false;
        QTest::newRow("failure, folder dialog shown") << QStringList{"folder dialog"} << true;
    }
    void boxesComeAboveTheSetupWindow()
    {
        QFETCH(QStringList, besides);
        QFETCH(bool, fails);
        const QString menuLink =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications/Quorvelix.desktop";
        // A folder in the launcher's place makes the install fail.
        if (fails)
            QVERIFY(QDir().mkpath(menuLink));
        const QString folder = scratch_.path() + '/' + QTest::currentDataTag();
        ShowActive(frmSetup);
        frmSetup->pnlInstellingen->hide();
        frmSetup->btnVolgende->setEnabled(true);
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        frmSetup->edtLocatie->setText(folder);
        frmSetup->chkDesktop->setChecked(false);
        frmSetup->ChkStartMenu->setChecked(fails);
        for (const QString &name : besides)
            ShowActive(Named(name));
        ShowActive(frmSetup);

        BoxWatch watch;
        QTest::mouseClick(frmSetup->btnVolgende, Qt::LeftButton);
        if (fails)
            QVERIFY(QDir().rmdir(menuLink));

        const QString last = fails ? "Cannot create file " + menuLink + ": " : QString("Installation completed.");
        QCOMPARE(watch.Seen.size(), 2);
        QCOMPARE(watch.Seen[0].text, QString("This folder does not exist do you want to create it?"));
        QVERIFY2(watch.Seen[1].text.startsWith(last), qPrintable(watch.Seen[1].text));
        for (const SeenBox &seen : watch.Seen) {
            const QByteArray what = seen.text.toUtf8();
            QVERIFY2(seen.owner == frmSetup,
                     what + " belongs to " + (seen.owner ? seen.owner->windowTitle() : "none").toUtf8());
            QVERIFY2(seen.transientForOwner, what);
            QVERIFY2(seen.active, what + " never became the active window");
            QVERIFY2(seen.onTop, what + " never came above every other window");
        }
        QCOMPARE(frmSetup->isVisible(), fails);
    }

    // While none of Setup's windows is active (another program has the focus, or a box has just closed), a box
    // belongs to the window the user worked in last, whatever Qt's order of the windows.
    void ownerWhileNoWindowIsActive_data()
    {
        QTest::addColumn<QString>("workedIn");
        QTest::newRow("setup window") << "setup window";
        QTest::newRow("folder dialog") << "folder dialog";
        QTest::newRow("example window") << "example window";
    }
    void ownerWhileNoWindowIsActive()
    {
        if (OnDesktop())
            QSKIP("the desktop hands the focus on by itself");
        QFETCH(QString, workedIn);
        for (const QString &name : QStringList{"setup window", "folder dialog", "example window"})
            ShowActive(Named(name));
        ShowActive(Named(workedIn));
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!QApplication::activeWindow());
        QCOMPARE(DialogOwner(), Named(workedIn));
    }
};

QUORVELIX_SETUP_TEST_MAIN(tst_SetupBoxes)
#include "tst_SetupBoxes.moc"
