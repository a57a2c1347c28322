#include "Dialogs.h"
#include "EventWait.h"
#include "FileDialogs.h"
#include "GuiTestMain.h"
#include "TCompress.h"
#include "TfrmCompressie.h"
#include "XFileFrame.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return file.fileName();
}

QStringList NodeTexts()
{
    QStringList texts;
    for (int i = 0; i < frmCompressie->TreeView->topLevelItemCount(); ++i)
        texts << frmCompressie->TreeView->topLevelItem(i)->text(0);
    return texts;
}

void Select(const QList<int> &rows)
{
    frmCompressie->TreeView->clearSelection();
    for (int row : rows)
        frmCompressie->TreeView->topLevelItem(row)->setSelected(true);
    frmCompressie->TimerTimer(); // the poll that enables the commands of a selection
}

} // namespace

class TestArchiveFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QStringList files;
        for (const char *name : {"one.txt", "two.txt", "three.txt", "four.txt"})
            files << Write(dir, QString::fromLatin1(name), QByteArray(100, name[0]));
        frmCompressie->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmCompressie, EventWaitMs));
        TFileDialog::setNextFiles(files);
        frmCompressie->btnToevoegen->trigger();
        TFileDialog::setNextFileName(dir.filePath("four.X"));
        frmCompressie->btnOpslaan->trigger();
        QVERIFY(QFile::exists(dir.filePath("four.X")));
        QCOMPARE(frmCompressie->windowTitle(), QString("Compressie - four.X"));
    }

    void init()
    {
        TFileDialog::reset();
        MessageDlg::reset();
        frmCompressie->show();
    }

    void cleanup() { QVERIFY(ArchiveIdle); }

    void openTwiceShowsTheSameTree()
    {
        for (int i = 0; i < 2; ++i) {
            TFileDialog::setNextFileName(dir.filePath("four.X"));
            frmCompressie->btnOpenen->trigger();
        }
        QCOMPARE(NodeTexts(), QStringList({"one.txt", "two.txt", "three.txt", "four.txt"}));
        QCOMPARE(ArchiveFileFrame->Names.size(), std::size_t(4));
        QVERIFY(ArchiveSaved && !ArchiveProgressActive);
    }

    void openFilesThatAreNoArchive_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("error");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("3 bytes") << QByteArray("abc") << false;
        QTest::newRow("no entries") << QByteArray("\x00\x02\x00\x00", 4) << false;
        QTest::newRow("damaged") << QByteArray("\x00\x20\x00\x05 damaged", 12) << true;
    }

    void openFilesThatAreNoArchive()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, error);
        frmCompressie->StatusBar->Panel(0).setText(QString());
        MessageDlg::reset();
        if (error)
            MessageDlg::setNextAnswer(mrOk);
        TFileDialog::setNextFileName(Write(dir, "odd.X", content));
        frmCompressie->btnOpenen->trigger();
        QCOMPARE(frmCompressie->TreeView->topLevelItemCount(), 0);
        QCOMPARE(ArchiveFileFrame->EntryCount, 0);
        // A damaged file is not shown as opened: a new archive's caption, the error told in a box
        // and kept in panel 0 past the timer's clearing of an empty tree.
        QCOMPARE(frmCompressie->windowTitle(), error ? QString("Compressie") : QString("Compressie - odd.X"));
        QCOMPARE(MessageDlg::questionsAsked(), error ? 1 : 0);
        QCOMPARE(MessageDlg::lastText().contains("is damaged"), error);
        QTest::qWait(200);
        QCOMPARE(frmCompressie->StatusBar->Panel(0).Text().contains("is damaged"), error);
        if (error) {
            frmCompressie->btnNieuwClick();
            QTest::qWait(100);
            QCOMPARE(frmCompressie->StatusBar->Panel(0).Text(), QString());
        }
    }

    void removeThreeSelected()
    {
        TFileDialog::setNextFileName(dir.filePath("four.X"));
        frmCompressie->btnOpenen->trigger();
        Select({0, 1, 3});
        frmCompressie->mnuVerwijderen->trigger();
        QCOMPARE(NodeTexts(), QStringList({"three.txt"}));
        QCOMPARE(ArchiveFileFrame->EntryCount, 1);
        QCOMPARE(ArchiveFileFrame->EntryName(1), std::string("three.txt"));
        QVERIFY(!ArchiveSaved);
    }

    void typedNameWithoutExtensionOverAnExistingArchive_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << mrNo;
        QTest::newRow("Yes") << mrYes;
    }

    void typedNameWithoutExtensionOverAnExistingArchive()
    {
        QFETCH(int, answer);
        const QString old = Write(dir, "kept.X", "an archive of the user's");
        TFileDialog::setNextFileName(dir.filePath("four.X"));
        frmCompressie->btnOpenen->trigger();
        MessageDlg::reset();
        TFileDialog::setNextFileName(dir.filePath("kept"));
        MessageDlg::setNextAnswer(answer);
        if (answer == mrNo)
            TFileDialog::setNextCancel();
        frmCompressie->btnOpslaan->trigger();
        QCOMPARE(MessageDlg::lastText(), QString("kept.X already exists.\nDo you want to replace it?"));
        QFile file(old);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll() == "an archive of the user's", answer == mrNo);
        QCOMPARE(frmCompressie->windowTitle(),
                 answer == mrNo ? QString("Compressie - four.X") : QString("Compressie - kept.X"));
    }

    void removeOneOfTwoEqualNames()
    {
        frmCompressie->btnNieuwClick();
        TFileDialog::setNextFiles({dir.filePath("one.txt"), dir.filePath("two.txt"), dir.filePath("one.txt")});
        frmCompressie->btnToevoegen->trigger();
        Select({2});
        frmCompressie->btnVerwijderen->trigger();
        QCOMPARE(NodeTexts(), QStringList({"one.txt", "two.txt"}));
        QCOMPARE(ArchiveFileFrame->EntryCount, 2);
        // The selected node's own entry went; each node still stands for the entry at its place.
        QCOMPARE(ArchiveFileFrame->EntryName(1), std::string("one.txt"));
        QCOMPARE(ArchiveFileFrame->EntryName(2), std::string("two.txt"));
    }

    void deselectTakesTheCurrentNodeOut()
    {
        TFileDialog::setNextFileName(dir.filePath("four.X"));
        frmCompressie->btnOpenen->trigger();
        Select({0, 1, 2});
        frmCompressie->TreeView->setCurrentItem(frmCompressie->TreeView->topLevelItem(1), 0,
                                                QItemSelectionModel::NoUpdate);
        frmCompressie->btnDeSelect->trigger();
        QCOMPARE(frmCompressie->TreeView->selectedItems().size(), 2);
        QVERIFY(!frmCompressie->TreeView->topLevelItem(1)->isSelected());
    }

    void newDropsUnsavedChanges()
    {
        frmCompressie->btnNieuwClick();
        QCOMPARE(frmCompressie->TreeView->topLevelItemCount(), 0);
        QCOMPARE(ArchiveFileFrame->EntryCount, 0);
        QVERIFY(ArchiveFileFrame->Names.empty());
        QCOMPARE(frmCompressie->windowTitle(), QString("Compressie"));
        QVERIFY(!ArchiveSaved);
        QCOMPARE(MessageDlg::questionsAsked(), 0);
    }

    void closeQuestion_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("saved: no question") << false << mrNone << true;
        QTest::newRow("unsaved, Yes") << true << mrYes << true;
        QTest::newRow("unsaved, No") << true << mrNo << false;
    }

    void closeQuestion()
    {
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(bool, hidden);
        TFileDialog::setNextFileName(dir.filePath("four.X"));
        frmCompressie->btnOpenen->trigger();
        if (changed) {
            Select({0});
            frmCompressie->btnVerwijderen->trigger();
            MessageDlg::setNextAnswer(answer);
        }
        frmCompressie->close();
        QCOMPARE(frmCompressie->isVisible(), !hidden);
        QCOMPARE(MessageDlg::questionsAsked(), changed ? 1 : 0);
        if (changed)
            QCOMPARE(MessageDlg::lastText(),
                     QString("Het bestand is nog niet opgeslagen weet u\r           zeker dat u wilt afsluiten"));
        QCOMPARE(ArchiveCompressor->Abort, answer == mrYes);
        ArchiveCompressor->Reset();
        QCOMPARE(frmCompressie->TreeView->topLevelItemCount(), changed ? 3 : 4);
    }

private:
    QTemporaryDir dir;
};

QUORVELIX_GUI_TEST_MAIN(TestArchiveFile)
#include "tst_ArchiveFile.moc"
