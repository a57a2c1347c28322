#include "Dialogs.h"
#include "GuiTestMain.h"
#include "TfrmCompressie.h"
#include "TfrmMemo.h"

#include <QTest>

// Started on an existing .X file: the archive window shows it and acts as the program.
class TestArchiveStart : public QObject
{
    Q_OBJECT

private slots:
    void archiveWindowShowsTheFile()
    {
        ShowMainForm();
        // The main window is never shown: no empty copy of it beside the archive window.
        QVERIFY(!frmMemo->isVisible());
        QVERIFY(frmCompressie->isVisible());
        QVERIFY(!(frmCompressie->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(frmCompressie->windowTitle(), QString("Compressie - one-entry.X"));
        QCOMPARE(frmCompressie->TreeView->topLevelItemCount(), 1);
        QCOMPARE(frmCompressie->TreeView->topLevelItem(0)->text(0), QString("a.txt"));
        QVERIFY(ArchiveSaved);
    }

    void closingItClosesTheMainWindow()
    {
        MessageDlg::setNextAnswer(mrYes); // the main window's own question
        frmCompressie->close();
        QVERIFY(!frmCompressie->isVisible());
        QVERIFY(!frmMemo->isVisible() && CloseConfirmed);
    }
};

QUORVELIX_GUI_TEST_MAIN_WITH_ARGS(TestArchiveStart, QStringList{QUORVELIX_TEST_DATA "/one-entry.X"})
#include "tst_ArchiveStart.moc"
