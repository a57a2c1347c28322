#include "Dialogs.h"
#include "EventWait.h"
#include "FileDialogs.h"
#include "GuiTestMain.h"
#include "TCompress.h"
#include "TestFiles.h"
#include "TfrmCompressie.h"
#include "TfrmMemo.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString ArchiveQuestion = QStringLiteral("Het bestand is nog niet opgeslagen weet u") + QChar(13) +
                                QString(11, u' ') + QStringLiteral("zeker dat u wilt afsluiten");
const QString MainQuestion = QStringLiteral("Are you sure you want to close Quorvelix ?");

} // namespace

// Started on an existing .X file: the archive window shows it and acts as the program; its close is the
// program's.
class TestArchiveStart : public QObject
{
    Q_OBJECT

    QStringList asked;

    // Answers the next questions in turn, noting each one asked.
    void Answer(const QList<int> &answers)
    {
        asked.clear();
        MessageDlg::reset();
        for (int answer : answers)
            MessageDlg::setNextAnswer(answer, [this] { asked << MessageDlg::lastText(); });
    }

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

    // With entries not saved, the archive's question comes first: a No to either question keeps the window, its
    // entries and a job that may run, and the program.
    void unsavedEntriesAreAskedAboutFirst_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::newRow("No to the archive's") << QList<int>{mrNo} << QStringList{ArchiveQuestion};
        QTest::newRow("Yes to the archive's, No to the program's")
            << QList<int>{mrYes, mrNo} << QStringList{ArchiveQuestion, MainQuestion};
    }

    void unsavedEntriesAreAskedAboutFirst()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, questions);
        if (ArchiveSaved) {
            QVERIFY(dir.isValid());
            const QString added = Write(dir.filePath("added.txt"), "added");
            QVERIFY(!added.isEmpty());
            TFileDialog::setNextFiles({added});
            frmCompressie->btnToevoegen->trigger();
            QTRY_VERIFY(ArchiveIdle);
        }
        QCOMPARE(frmCompressie->TreeView->topLevelItemCount(), 2);
        QVERIFY(!ArchiveSaved);
        Answer(answers);
        frmCompressie->close();
        QCOMPARE(asked, questions);
        QVERIFY(frmCompressie->isVisible());
        QCOMPARE(frmCompressie->TreeView->topLevelItemCount(), 2);
        QVERIFY(!ArchiveCompressor->Abort && !ArchiveCompressor->Bytes.Abort);
        QVERIFY(!CloseConfirmed);
    }

    // The first entry clicked and Del pressed, as a user does: the entry goes, as by Remove. The start's read makes
    // the window stay on top and then not, which gives it a new window of the desktop's: the widgets must count it
    // active again, or no shortcut acts in it.
    void delRemovesTheSelectedEntry()
    {
        QVERIFY(QTest::qWaitForWindowActive(frmCompressie, EventWaitMs));
        QCOMPARE(QApplication::activeWindow(), frmCompressie.get());
        QTreeWidget *tree = frmCompressie->TreeView;
        const int count = tree->topLevelItemCount();
        const QString second = tree->topLevelItem(1)->text(0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
        QTRY_VERIFY(frmCompressie->btnVerwijderen->isEnabled());
        QTest::keyClick(tree, Qt::Key_Delete);
        QCOMPARE(tree->topLevelItemCount(), count - 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), second);
    }

    // Both questions answered Yes, the program ends: its message loop returns, with no window left.
    void closingItEndsTheProgram()
    {
        Answer({mrYes, mrYes});
        QTimer::singleShot(0, frmCompressie, [] { frmCompressie->close(); });
        QTimer::singleShot(EventWaitMs, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(Application->Run(), 0);
        QCOMPARE(asked, (QStringList{ArchiveQuestion, MainQuestion}));
        QVERIFY(!frmCompressie->isVisible());
        QVERIFY(!frmMemo->isVisible() && CloseConfirmed);
        QVERIFY(ArchiveCompressor->Abort && ArchiveCompressor->Bytes.Abort);
    }

private:
    QTemporaryDir dir;
};

QUORVELIX_GUI_TEST_MAIN_WITH_ARGS(TestArchiveStart, QStringList{QUORVELIX_TEST_DATA "/one-entry.X"})
#include "tst_ArchiveStart.moc"
