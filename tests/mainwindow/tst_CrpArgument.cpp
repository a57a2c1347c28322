#include "EventWait.h"
#include "GuiTestMain.h"
#include "TfrmMemo.h"
#include "TfrmSleutel.h"
#include "TrayIcon.h"

#include <QSystemTrayIcon>
#include <QTest>

// Started with a .crp file: the keys window comes up; its OK opens and deciphers the file with the
// keys it shows, its Cancel leaves the editor empty. The fixture was saved under the default keys. Runs also on
// an X server with a notification area (QUORVELIX_EXPECT_TRAY set), where the window goes into it for real.
class TestCrpArgument : public QObject
{
    Q_OBJECT

    const bool hasTray = qEnvironmentVariableIsSet("QUORVELIX_EXPECT_TRAY");

    // Minimized into the notification area and brought back by a double click on the icon; without one, hidden
    // and shown again as the notification area's component does.
    bool MinimizeAndRestore()
    {
        if (!hasTray) {
            frmMemo->showMinimized();
            frmMemo->hide();
            Application->Restore();
            return true;
        }
        frmMemo->showMinimized();
        if (!QTest::qWaitFor([] { return !frmMemo->isVisible() && TrayIcon::Widgets().size() == 1; }, EventWaitMs))
            return false;
        return TrayIcon::Click(1, 2) && QTest::qWaitFor([] { return frmMemo->isVisible(); }, EventWaitMs);
    }

private slots:
    void initTestCase()
    {
        frmMemo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMemo, EventWaitMs));
    }

    void keysWindowComesUp()
    {
        QVERIFY(frmSleutel->isVisible());
        QVERIFY(!CipherAborted);
        // It takes the keyboard, centred on the main window.
        QTRY_VERIFY(frmSleutel->isActiveWindow());
        const QPoint offset = frmSleutel->frameGeometry().center() - frmMemo->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    void cancelLeavesTheEditorEmpty()
    {
        QTest::mouseClick(frmSleutel->btnAnnuleren, Qt::LeftButton);
        QVERIFY(!frmSleutel->isVisible());
        QCOMPARE(frmMemo->Memo->Text(), QString());
    }

    void okOpensTheFileWithTheKeysShown()
    {
        frmSleutel->show();
        QTest::mouseClick(frmSleutel->btnOk, Qt::LeftButton);
        QCOMPARE(frmMemo->Memo->Text(), QString("Hello from a file."));
        QCOMPARE(frmMemo->windowTitle(), QString("Quorvelix - hello.crp"));
    }

    // Brought back, the window only shows again: no keys window comes up, whose OK would open the file over the
    // edits, and the typed text stays.
    void restoreKeepsTheEdits()
    {
        if (hasTray)
            QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), EventWaitMs);
        if (frmSleutel->isVisible())
            QTest::mouseClick(frmSleutel->btnOk, Qt::LeftButton);
        QCOMPARE(frmMemo->Memo->Text(), QString("Hello from a file."));
        frmMemo->Memo->setFocus();
        QTest::keyClick(frmMemo->Memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(frmMemo->Memo, " EDITED");
        for (int round = 0; round < 2; ++round) {
            QVERIFY(MinimizeAndRestore());
            QTRY_VERIFY(frmMemo->isVisible() && !frmMemo->isMinimized());
            QVERIFY(!frmSleutel->isVisible());
            QCOMPARE(frmMemo->Memo->Text(), QString("Hello from a file. EDITED"));
        }
    }

    void otherKeysGiveOtherText()
    {
        frmSleutel->show();
        frmSleutel->edtSleutel3->setText("103");
        QTest::mouseClick(frmSleutel->btnOk, Qt::LeftButton);
        QVERIFY(frmMemo->Memo->Text() != QString("Hello from a file."));
    }
};

QUORVELIX_GUI_TEST_MAIN_WITH_ARGS(TestCrpArgument, QStringList{QUORVELIX_TEST_DATA "/hello.crp"})
#include "tst_CrpArgument.moc"
