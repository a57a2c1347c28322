#include "Dialogs.h"
#include "EventWait.h"
#include "FileDialogs.h"
#include "FolderChoice.h"
#include "GuiTestMain.h"
#include "TCompress.h"
#include "TPathDialog.h"
#include "TestFiles.h"
#include "TfrmCompressKey.h"
#include "TfrmCompressie.h"
#include "XFileFrame.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <random>

namespace {

QByteArray Bytes(int size, unsigned seed)
{
    std::mt19937 generator(seed);
    QByteArray bytes(size, '\0');
    const QByteArray words = "pairs of bytes, again and again; ";
    for (int i = 0; i < size; ++i)
        bytes[i] = (seed & 1) ? char(generator()) : words[i % words.size()];
    return bytes;
}

// An entry put straight into the archive, as a stored file of that name.
void AddStored(const std::string &name, const QByteArray &content)
{
    XFileFrame &frame = *ArchiveFileFrame;
    frame.PutBytes(reinterpret_cast<const std::uint8_t *>(content.constData()), int(content.size()), frame.ContentLen);
    frame.EntryCount += 1;
    frame.ContentLen += int(content.size());
    frame.AddEntry(int(content.size()), name, XFileFrame::ekStoredSmall);
    frame.Names.push_back(name);
    new QTreeWidgetItem(frmCompressie->TreeView, QStringList{QString::fromStdString(name)});
}

} // namespace

class TestArchiveExtract : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(source.isValid());
        frmCompressie->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmCompressie, EventWaitMs));
    }

    void init()
    {
        frmCompressie->btnNieuwClick();
        TFileDialog::reset();
        frmCompressKey->edtKey1->setText("9");
        frmCompressKey->edtKey2->setText("200");
    }

    void cleanup()
    {
        QVERIFY(ArchiveIdle);
        Application->OnProcessMessages = nullptr;
    }

    void everyFileComesBackByteForByte()
    {
        const QList<int> sizes = {0, 1, 1024, 1025, 1026, 3001, 154753, 154754, 154755, 200001};
        QStringList files;
        for (int i = 0; i < sizes.size(); ++i)
            files << Write(source.filePath(QString("f%1.bin").arg(sizes[i])), Bytes(sizes[i], unsigned(i)));
        TFileDialog::setNextFiles(files);
        frmCompressie->btnToevoegen->trigger();
        QTemporaryDir target;
        ChooseFolder(target.path());
        frmCompressie->btnDecomprimeren->trigger(); // nothing selected: every entry
        for (const QString &file : files)
            QCOMPARE(Read(target.filePath(QFileInfo(file).fileName())), Read(file));
        QCOMPARE(frmCompressie->TreeView->selectedItems().size(), 0);
    }

    void otherKeysGiveOtherBytesOfTheSameLength()
    {
        const QString file = Write(source.filePath("keyed.txt"), Bytes(5000, 2));
        TFileDialog::setNextFiles({file});
        frmCompressie->btnToevoegen->trigger();
        frmCompressKey->edtKey1->setText("10");
        QTemporaryDir target;
        frmCompressie->TreeView->topLevelItem(0)->setSelected(true);
        frmCompressie->TreeView->setCurrentItem(frmCompressie->TreeView->topLevelItem(0));
        ChooseFolder(target.path());
        frmCompressie->TimerTimer(); // the poll that enables the commands of a selection
        frmCompressie->mnuDecomprimeren->trigger();
        const QByteArray extracted = Read(target.filePath("keyed.txt"));
        QCOMPARE(extracted.size(), 5000);
        QVERIFY(extracted != Read(file));
    }

    void foldersOfTheNameAreMade()
    {
        AddStored("sub\\deep\\a.txt", "deep down");
        QTemporaryDir target;
        ChooseFolder(target.path());
        frmCompressie->btnDecomprimerenClick();
        QCOMPARE(Read(target.filePath("sub/deep/a.txt")), QByteArray("deep down"));
    }

    void hostileNamesWriteNothingOutside()
    {
        QTemporaryDir outside;
        QTemporaryDir target;
        QVERIFY(QFile::link(outside.path(), target.filePath("link")));
        const std::string up = "..\\" + QFileInfo(outside.path()).fileName().toStdString() + "\\x";
        for (const std::string &name :
             {up, std::string("\\abs"), std::string("a/../../x"), std::string("C:x"), std::string("a\\\\b"),
              std::string(".\\dot"), std::string("link\\x"), std::string("ok.txt")})
            AddStored(name, "hostile");
        ChooseFolder(target.path());
        MessageDlg::setNextAnswer(mrOk);
        frmCompressie->btnDecomprimerenClick();
        // Every name left out is told.
        for (const QString &name : {"\\abs", "a/../../x", "C:x", "link\\x"})
            QVERIFY2(MessageDlg::lastText().contains(name + ": de naam zou buiten de gekozen map uitkomen"),
                     qPrintable(MessageDlg::lastText()));
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"link", "ok.txt"}));
    }

    void cancelledFolderWritesNothing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Annuleren") << QString();
        QTest::newRow("closed") << QString("close");
    }

    void cancelledFolderWritesNothing()
    {
        QFETCH(QString, answer);
        AddStored("never.txt", "x");
        SelectedPath = "/kept/from/before";
        ChooseFolder(answer);
        QVERIFY(!PathDialog->ExeCute());
        QCOMPARE(SelectedPath, answer.isEmpty() ? QString() : QString("/kept/from/before"));
        QVERIFY(!PathDialog->isVisible());
    }

    void doubleClickInAnEmptyTreeWritesNothing()
    {
        QTemporaryDir target;
        ChooseFolder(target.path());
        QTest::mouseDClick(frmCompressie->TreeView->viewport(), Qt::LeftButton);
        QVERIFY(!PathDialog->isVisible() && !Application->OnProcessMessages); // the dialog came and went
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void folderDialogOk()
    {
        QTemporaryDir target;
        ChooseFolder(target.path());
        QVERIFY(PathDialog->ExeCute());
        QCOMPARE(SelectedPath, target.path());
    }

    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 Byte";
        QTest::newRow("1") << qint64(1) << "1 Byte";
        QTest::newRow("2") << qint64(2) << "2 Bytes";
        QTest::newRow("1023") << qint64(1023) << "1023 Bytes";
        QTest::newRow("1024") << qint64(1024) << "1 KByte";
        QTest::newRow("2047") << qint64(2047) << "1 KByte";
        QTest::newRow("2048") << qint64(2048) << "2 KBytes";
        QTest::newRow("1048575") << qint64(1048575) << "1023 KBytes";
        QTest::newRow("1048576") << qint64(1048576) << "1 MByte";
        QTest::newRow("5 MiB") << qint64(5 << 20) << "5 MBytes";
    }

    void sizeTexts()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(TfrmCompressie::SizeText(n), text);
    }

    void detailsOfTheSelection()
    {
        AddStored("hundred.txt", QByteArray(100, 'h'));
        const QString packed = Write(source.filePath("odd.txt"), Bytes(3001, 4));
        TFileDialog::setNextFiles({packed});
        frmCompressie->btnToevoegen->trigger();
        QTreeWidget *tree = frmCompressie->TreeView;
        tree->setCurrentItem(tree->topLevelItem(0));
        QCOMPARE(frmCompressie->StatusBar->Panel(0).Text(), QString("100 Bytes"));
        QCOMPARE(frmCompressie->StatusBar->Panel(1).Text(), QString("0 %"));
        tree->setCurrentItem(tree->topLevelItem(1));
        // The count runs over the stored table too (about 506 bytes more), less the odd file's extra byte.
        QCOMPARE(frmCompressie->StatusBar->Panel(0).Text(), QString("3 KBytes"));
        tree->topLevelItem(0)->setSelected(true);
        QCOMPARE(tree->selectedItems().size(), 2);
        QCOMPARE(frmCompressie->StatusBar->Panel(0).Text(), QString("3 KBytes")); // both together
        tree->clearSelection();
        QCOMPARE(frmCompressie->StatusBar->Panel(0).Text(), QString("3 KBytes"));
    }

private:
    QTemporaryDir source;
};

QUORVELIX_GUI_TEST_MAIN(TestArchiveExtract)
#include "tst_ArchiveExtract.moc"
