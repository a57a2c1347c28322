#include "GuiTestMain.h"
#include "TfrmMemo.h"

#include <QTest>

// Started with a .x file that does not exist: the main window is still made invisible.
class TestArchiveArgument : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowIsBorderlessAndSeeThrough()
    {
        QVERIFY(frmMemo->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(frmMemo->testAttribute(Qt::WA_TranslucentBackground));
        frmMemo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMemo));
        frmMemo->CursorTimerTimer();
        QCOMPARE(frmMemo->Width(), 210);
        QCOMPARE(frmMemo->Height(), 180);
        QVERIFY(frmMemo->Memo->hasFocus());
    }
};

QUORVELIX_GUI_TEST_MAIN_WITH_ARGS(TestArchiveArgument, QStringList{"/nonexistent/folder/Photos.x"})
#include "tst_ArchiveArgument.moc"
