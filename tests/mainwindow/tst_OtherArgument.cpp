#include "GuiTestMain.h"
#include "TfrmMemo.h"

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
        QVERIFY(QTest::qWaitForWindowExposed(frmMemo));
        QVERIFY(!frmMemo->Memo->hasFocus());
        QCOMPARE(frmMemo->Memo->Text(), QString());
    }
};

QUORVELIX_GUI_TEST_MAIN_WITH_ARGS(TestOtherArgument, QStringList{QUORVELIX_CORPUS_DIR "/alice29.txt"})
#include "tst_OtherArgument.moc"
