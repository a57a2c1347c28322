#include "Dialogs.h"
#include "GuiTestMain.h"
#include "TfrmCompressie.h"
#include "TfrmMemo.h"

#include <QTest>

// Started with a .x file that does not exist: the main window stays out of sight, and the archive
// window, the program's face, says that the file cannot be opened.
class TestArchiveArgument : public QObject
{
    Q_OBJECT

private slots:
    void archiveWindowTellsTheFileIsMissing()
    {
        MessageDlg::setNextAnswer(mrOk);
        ShowMainForm();
        QVERIFY(!frmMemo->isVisible());
        QVERIFY(frmCompressie->isVisible());
        QVERIFY(!(frmCompressie->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(MessageDlg::lastText(), QString("Cannot open file /nonexistent/folder/Photos.x"));
        QCOMPARE(frmCompressie->windowTitle(), QString("Compressie"));
        QCOMPARE(frmCompressie->TreeView->topLevelItemCount(), 0);
        QVERIFY(ArchiveIdle);
    }

    void closingItAsksTheMainWindowsQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No: both stay") << mrNo;
        QTest::newRow("Yes: the program ends") << mrYes;
    }

    // Without this, answering No would leave a program running with no window at all.
    void closingItAsksTheMainWindowsQuestion()
    {
        QFETCH(int, answer);
        MessageDlg::setNextAnswer(answer);
        frmCompressie->close();
        QCOMPARE(frmCompressie->isVisible(), answer == mrNo);
        QCOMPARE(CloseConfirmed, answer == mrYes);
        QVERIFY(!frmMemo->isVisible());
    }
};

QUORVELIX_GUI_TEST_MAIN_WITH_ARGS(TestArchiveArgument, QStringList{"/nonexistent/folder/Photos.x"})
#include "tst_ArchiveArgument.moc"
