#include "Dialogs.h"
#include "EventWait.h"
#include "GuiTestMain.h"
#include "TfrmCompressie.h"
#include "TfrmMemo.h"

#include <QTest>
#include <QTimer>

// Started on a .X file, the archive window closed while the start still reads it (the read processes
// messages): the program ends at once instead of running on with no window.
class TestArchiveStartClosed : public QObject
{
    Q_OBJECT

private slots:
    void closedDuringTheReadEndsTheProgram()
    {
        MessageDlg::setNextAnswer(mrYes); // the program's question; nothing is unsaved yet
        Application->OnProcessMessages = [] {
            Application->OnProcessMessages = nullptr;
            frmCompressie->close();
        };
        ShowMainForm();
        QCOMPARE(MessageDlg::questionsAsked(), 1);
        QVERIFY(!frmCompressie->isVisible() && CloseConfirmed);
        QTimer::singleShot(EventWaitMs, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(Application->Run(), 0);
    }
};

QUORVELIX_GUI_TEST_MAIN_WITH_ARGS(TestArchiveStartClosed, QStringList{QUORVELIX_TEST_DATA "/one-entry.X"})
#include "tst_ArchiveStartClosed.moc"
