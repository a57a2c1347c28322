#include "Dialogs.h"
#include "EventWait.h"
#include "FileDialogs.h"
#include "GuiTestMain.h"
#include "TestFiles.h"
#include "TfrmCompressie.h"
#include "TfrmMemo.h"
#include "TfrmSleutel.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The main window's close ends the program, after the other windows' own questions: the archive window with
// entries not saved asks too, and a No there keeps the program as it was.
class TestProgramClose : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        frmMemo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMemo, EventWaitMs));
        frmCompressie->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmCompressie, EventWaitMs));
        const QString added = Write(dir.filePath("added.txt"), "added");
        QVERIFY(!added.isEmpty());
        TFileDialog::setNextFiles({added});
        frmCompressie->btnToevoegen->trigger();
        QTRY_VERIFY(ArchiveIdle);
        QVERIFY(!ArchiveSaved);
    }

    void aNoInTheArchiveWindowKeepsTheProgram()
    {
        MessageDlg::reset();
        MessageDlg::setNextAnswer(mrYes); // close Quorvelix
        MessageDlg::setNextAnswer(mrNo);  // the archive is not saved
        frmMemo->close();
        QCOMPARE(MessageDlg::questionsAsked(), 2);
        QVERIFY(frmMemo->isVisible() && !CloseConfirmed && !MemoClosing);
        QVERIFY(frmCompressie->isVisible());
        QCOMPARE(frmCompressie->TreeView->topLevelItemCount(), 1);
    }

    // The program's close that comes while the archive window asks its own question (from the notification area's
    // menu, say) waits for that answer: it asks nothing and ends nothing, and the answer No keeps the entries.
    void aCloseDuringTheArchivesQuestionWaitsForItsAnswer()
    {
        MessageDlg::reset();
        MessageDlg::setNextAnswer(mrNo, [] { frmMemo->Afsluiten2->trigger(); });
        frmCompressie->close();
        QCOMPARE(MessageDlg::questionsAsked(), 1);
        QVERIFY(frmMemo->isVisible() && !CloseConfirmed);
        QVERIFY(frmCompressie->isVisible());
        QCOMPARE(frmCompressie->TreeView->topLevelItemCount(), 1);
    }

    // A No in the archive window leaves the other windows as they were: the dialogs are asked after it.
    void aNoLeavesTheDialogsOpen()
    {
        frmSleutel->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmSleutel, EventWaitMs));
        MessageDlg::reset();
        MessageDlg::setNextAnswer(mrYes);
        MessageDlg::setNextAnswer(mrNo);
        frmMemo->close();
        QCOMPARE(MessageDlg::questionsAsked(), 2);
        QVERIFY(frmSleutel->isVisible() && frmCompressie->isVisible() && frmMemo->isVisible());
        frmSleutel->hide();
    }

    void yesToBothEndsTheProgram()
    {
        MessageDlg::reset();
        MessageDlg::setNextAnswer(mrYes);
        MessageDlg::setNextAnswer(mrYes);
        QTimer::singleShot(0, frmMemo, [] { frmMemo->close(); });
        QTimer::singleShot(EventWaitMs, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(Application->Run(), 0);
        QCOMPARE(MessageDlg::questionsAsked(), 2);
        QVERIFY(!frmMemo->isVisible() && !frmCompressie->isVisible());
    }
};

QUORVELIX_GUI_TEST_MAIN(TestProgramClose)
#include "tst_ProgramClose.moc"
