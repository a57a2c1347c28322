#include "EventWait.h"
#include "GuiTestMain.h"
#include "TfrmMemo.h"
#include "TfrmSleutel.h"

#include <QTest>

// Started with a .crp file: the keys window comes up; its OK opens and deciphers the file with the
// keys it shows, its Cancel leaves the editor empty. The fixture was saved under the default keys.
class TestCrpArgument : public QObject
{
    Q_OBJECT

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
