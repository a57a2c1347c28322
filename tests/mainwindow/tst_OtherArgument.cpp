#include "Dialogs.h"
#include "EventWait.h"
#include "GuiTestMain.h"
#include "TfrmCompressie.h"
#include "TfrmMemo.h"
#include "TfrmSleutel.h"

#include <QTest>

// Started with an existing file that is neither a .x nor a .crp: nothing opens, no focus moves.
class TestOtherArgument : public QObject
{
    Q_OBJECT

private slots:
    void nothingOpens()
    {
        QVERIFY(!(frmMemo->windowFlags() & Qt::FramelessWindowHint));
        frmMemo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMemo, EventWaitMs));
        QVERIFY(!frmMemo->Memo->hasFocus());
        // The file was never opened: no window was made for it, the status bar tells of no open,
        // and nothing was asked or said.
        QCOMPARE(frmMemo->StatusBar->Panel(1).Text(), QString());
        QVERIFY(!frmSleutel.Made() && !frmCompressie.Made());
        QCOMPARE(MessageDlg::questionsAsked(), 0);
        QCOMPARE(MessageDlg::lastText(), QString());
        QVERIFY(frmMemo->isVisible() && !frmMemo->isMinimized());
    }
};

QUORVELIX_GUI_TEST_MAIN_WITH_ARGS(TestOtherArgument, QStringList{QUORVELIX_CORPUS_DIR "/" QUORVELIX_CORPUS_TEXT})
#include "tst_OtherArgument.moc"
