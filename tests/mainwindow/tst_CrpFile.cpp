#include "Dialogs.h"
#include "EventWait.h"
#include "FileDialogs.h"
#include "GuiTestMain.h"
#include "TCompress.h"
#include "TestFiles.h"
#include "TfrmMemo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Click(TImage *image)
{
    QVERIFY(image->isVisible() && image->isEnabled());
    QTest::mouseClick(image, Qt::LeftButton);
}

// Stop presses during the engine's work on the file, at its first steps.
int g_stopPresses = 0;
void PressStop()
{
    if (g_stopPresses > 0 && frmMemo->imgBtnStop->isVisible()) {
        --g_stopPresses;
        QTest::mouseClick(frmMemo->imgBtnStop, Qt::LeftButton);
    }
    Clx::ProcessMessages();
}

void SetKeys(int k1, int k2, int k3, int k4)
{
    frmMemo->CodeKey1->setText(QString::number(k1));
    frmMemo->codeKey2->setText(QString::number(k2));
    frmMemo->codeKey3->setText(QString::number(k3));
    frmMemo->CodeKey4->setText(QString::number(k4));
}

// Makes writes to files fail with EFBIG ("File too large") once a file passes `bytes`, as a full disk
// would after the first bytes; put back when it goes out of scope.
struct FileSizeLimit
{
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before); }
    rlimit before{};
};

QByteArray WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return content;
}

} // namespace

class TestCrpFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        frmMemo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMemo, EventWaitMs));
    }

    void init()
    {
        MessageDlg::reset();
        TFileDialog::reset();
        SetKeys(23, 11, 101, 1);
        frmMemo->Memo->Clear();
        CipherAborted = false;
        SetProcessMessages(&Clx::ProcessMessages);
    }

    void cleanup() { QVERIFY(MemoIdle); }

    void saveAndOpenAPlainText()
    {
        const QString name = dir.filePath("Letter.CRP");
        frmMemo->Memo->SetText("Dear Anna,\r\nthe caf\u00e9 opens at 8.");
        TFileDialog::setNextFileName(name);
        Click(frmMemo->imgOpslaan);
        QCOMPARE(TFileDialog::lastShown().Title, QString("Save encryption file..."));
        QCOMPARE(TFileDialog::lastShown().InitialDir, TfrmMemo::DesktopFolder());
        QVERIFY(frmMemo->Gecodeerd());
        QCOMPARE(frmMemo->windowTitle(), QString("Quorvelix - Letter.CRP"));
        QCOMPARE(frmMemo->StatusBar->Panel(1).Text(), QString("File saved..."));
        const QByteArray file = ReadAll(name);
        QCOMPARE(file.right(3), QByteArray("\xFF\x00\x20", 3));
        QCOMPARE(file.left(506), QByteArray(reinterpret_cast<const char *>(MemoCompressor->Bytes.Table.data()), 506));
        const QString enciphered = frmMemo->Memo->Text();

        frmMemo->Memo->Clear();
        TFileDialog::setNextFileName(name);
        Click(frmMemo->imgOpenen);
        QCOMPARE(TFileDialog::lastShown().Title, QString("Open encrypted file..."));
        QCOMPARE(frmMemo->Memo->Text(), QString("Dear Anna,\r\nthe caf\u00e9 opens at 8."));
        QCOMPARE(frmMemo->windowTitle(), QString("Quorvelix - letter.crp"));
        QCOMPARE(frmMemo->StatusBar->Panel(1).Text(), QString("File opened."));
        QVERIFY(!enciphered.isEmpty());
    }

    // Two lines typed, the first selected, Ctrl+S: the whole text is enciphered, the dialog comes up, and the file
    // opens as the two lines. Where the text stays plain (the key-4 question answered No), nothing is written, and
    // the status bar says so.
    void saveWithASelection_data()
    {
        QTest::addColumn<int>("key4");
        QTest::addColumn<int>("answer");
        QTest::newRow("saved") << 1 << int(mrNone);
        QTest::newRow("question answered No") << 3 << int(mrNo);
    }

    void saveWithASelection()
    {
        QFETCH(int, key4);
        QFETCH(int, answer);
        const bool written = answer != mrNo;
        const QString name = dir.filePath(QString("selection-%1.crp").arg(key4));
        SetKeys(23, 11, 101, key4);
        frmMemo->activateWindow();
        frmMemo->Memo->setFocus();
        QTest::keyClicks(frmMemo->Memo, "first line");
        QTest::keyClick(frmMemo->Memo, Qt::Key_Return);
        QTest::keyClicks(frmMemo->Memo, "second line");
        QTest::keyClick(frmMemo->Memo, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(frmMemo->Memo, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(frmMemo->Memo->SelText(), QString("first line"));
        if (answer != mrNone)
            MessageDlg::setNextAnswer(answer);
        TFileDialog::setNextFileName(name);
        QTest::keyClick(frmMemo->Memo, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(TFileDialog::lastShown().Title, written ? QString("Save encryption file...") : QString());
        QCOMPARE(QFile::exists(name), written);
        QCOMPARE(frmMemo->StatusBar->Panel(1).Text(), written ? QString("File saved...") : QString("File not saved."));
        if (!written) {
            QCOMPARE(frmMemo->Memo->Text(), QString("first line\r\nsecond line"));
            return;
        }
        QVERIFY(frmMemo->Gecodeerd());
        frmMemo->Memo->Clear();
        TFileDialog::setNextFileName(name);
        Click(frmMemo->imgOpenen);
        QCOMPARE(frmMemo->Memo->Text(), QString("first line\r\nsecond line"));
    }

    void keyFourQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("Yes") << mrYes << true;
        QTest::newRow("No") << mrNo << false;
    }

    void keyFourQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, written);
        const QString name = dir.filePath(QString("question-%1.crp").arg(answer));
        SetKeys(23, 11, 101, 3);
        frmMemo->Memo->SetText("ok");
        MessageDlg::setNextAnswer(answer);
        if (written)
            TFileDialog::setNextFileName(name);
        Click(frmMemo->imgOpslaan);
        QCOMPARE(QFile::exists(name), written);
        QCOMPARE(frmMemo->Gecodeerd(), written);
    }

    void alreadyEncipheredIsWrittenAsItIs()
    {
        const QString cipher = frmMemo->CodeLine("as it is", 23, 11, 101);
        frmMemo->Memo->SetText(cipher);
        SetKeys(23, 11, 101, 3); // no question: Encrypt does not run
        TFileDialog::setNextFileName(dir.filePath("as-is.crp"));
        frmMemo->CursorTimerTimer(); // the poll enables Save as for a text
        frmMemo->Opslaan1->trigger();
        QCOMPARE(MessageDlg::questionsAsked(), 0);
        QCOMPARE(frmMemo->Memo->Text(), cipher);
        QVERIFY(ReadAll(dir.filePath("as-is.crp")).size() > 509);
    }

    void emptyEditorWritesNothing()
    {
        Click(frmMemo->imgOpslaan);
        QVERIFY(TFileDialog::lastShown().Title.isEmpty()); // no dialog came up
        QVERIFY(frmMemo->Memo->Text().isEmpty());
    }

    void cancelInTheDialog()
    {
        frmMemo->Memo->SetText("kept enciphered");
        TFileDialog::setNextCancel();
        Click(frmMemo->imgOpslaan);
        QVERIFY(frmMemo->Gecodeerd());
        QCOMPARE(MemoCompressor->Bytes.Extra, 0);
    }

    // Typed without its extension, the name still names the existing file, and the question comes.
    void typedNameWithoutExtensionOverAnExistingFile_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No: the file stays, the dialog shows again") << mrNo;
        QTest::newRow("Yes: replaced") << mrYes;
    }

    void typedNameWithoutExtensionOverAnExistingFile()
    {
        QFETCH(int, answer);
        const QByteArray old = WriteFile(dir.filePath("Note.crp"), "a good old file");
        frmMemo->Memo->SetText("new words");
        TFileDialog::setNextFileName(dir.filePath("Note"));
        MessageDlg::setNextAnswer(answer);
        if (answer == mrNo)
            TFileDialog::setNextCancel(); // back in the dialog, the user cancels
        const QString title = frmMemo->windowTitle();
        Click(frmMemo->imgOpslaan);
        QCOMPARE(MessageDlg::lastText(), QString("Note.crp already exists.\nDo you want to replace it?"));
        QCOMPARE(ReadAll(dir.filePath("Note.crp")) == old, answer == mrNo);
        QVERIFY(!QFile::exists(dir.filePath("Note")));
        QCOMPARE(frmMemo->windowTitle(), answer == mrNo ? title : QString("Quorvelix - Note.crp"));
    }

    // A save that cannot be completed leaves the old file byte for byte, no stray file, the caption
    // as it was, and says why.
    void failedSaveKeepsTheOldFile()
    {
        const QString name = dir.filePath("kept.crp");
        const QByteArray old = WriteFile(name, QByteArray(653, 'k'));
        frmMemo->Memo->SetText(QString(20000, 'z'));
        const QString title = frmMemo->windowTitle();
        TFileDialog::setNextFileName(name);
        MessageDlg::setNextAnswer(mrYes); // replace it
        MessageDlg::setNextAnswer(mrOk);  // the error
        {
            FileSizeLimit limit(100);
            Click(frmMemo->imgOpslaan);
        }
        QCOMPARE(MessageDlg::lastText(), "Cannot write file " + name + ": " + SystemReason(EFBIG));
        QCOMPARE(ReadAll(name), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(".tmp"), QStringList());
        QCOMPARE(frmMemo->windowTitle(), title);
        QVERIFY(!ProgressActive);
    }

    void saveOntoAFullFileSystem()
    {
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        QTemporaryDir mountPoint;
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=16k", "tmpfs", mountPoint.path()}) != 0)
            QSKIP("no tmpfs here");
        const QString name = mountPoint.filePath("letter.crp");
        const QByteArray old = WriteFile(name, QByteArray(653, 'g'));
        frmMemo->Memo->SetText(QString(40000, 'q'));
        TFileDialog::setNextFileName(name);
        MessageDlg::setNextAnswer(mrYes);
        MessageDlg::setNextAnswer(mrOk);
        Click(frmMemo->imgOpslaan);
        const QByteArray after = ReadAll(name);
        const QStringList left = QDir(mountPoint.path()).entryList(QDir::Hidden | QDir::Files);
        QProcess::execute("umount", {mountPoint.path()});
        QCOMPARE(MessageDlg::lastText(), "Cannot write file " + name + ": " + SystemReason(ENOSPC));
        QCOMPARE(after, old);
        QCOMPARE(left, QStringList({"letter.crp"}));
    }

    // Opening fails with a word, and the editor keeps its text and the caption its name.
    void unreadableFileIsTold_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << "missing.crp"
                                 << "Cannot open file %1";
        QTest::newRow("a folder") << "folder.crp"
                                  << "Cannot open file %1";
        QTest::newRow("more text than the editor takes")
            << "huge.crp"
            << "%1 holds more text than the editor takes (16777216 characters).";
    }

    void unreadableFileIsTold()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        const QString name = dir.filePath(file);
        QDir(dir.path()).mkdir("folder.crp");
        if (file == "huge.crp") {
            // 17 Mi literal pairs, no zero: escape codes after an empty table.
            QByteArray content(506, '\0');
            QByteArray codes = QByteArray("\xFE"
                                          "ab",
                                          3)
                                   .repeated(8700000);
            WriteFile(name, content + codes);
        }
        frmMemo->Memo->SetText("my unsaved words");
        const QString title = frmMemo->windowTitle();
        MessageDlg::setNextAnswer(mrOk);
        TFileDialog::setNextFileName(name);
        Click(frmMemo->imgOpenen);
        QCOMPARE(MessageDlg::lastText(), error.arg(name));
        QCOMPARE(frmMemo->Memo->Text(), QString("my unsaved words"));
        QCOMPARE(frmMemo->windowTitle(), title);
        QVERIFY(!ProgressActive);
    }

    void abortDuringTheWrite_data()
    {
        QTest::addColumn<int>("presses");
        QTest::addColumn<bool>("written");
        QTest::newRow("once: the table stops, the file is written") << 1 << true;
        QTest::newRow("twice: nothing is written") << 2 << false;
    }

    void abortDuringTheWrite()
    {
        QFETCH(int, presses);
        QFETCH(bool, written);
        const QString name = dir.filePath(QString("aborted-%1.crp").arg(presses));
        QFile old(name);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        frmMemo->Memo->SetText(QString(3000, 'w'));
        TFileDialog::setNextFileName(name);
        MessageDlg::setNextAnswer(mrYes); // replace the old file
        g_stopPresses = presses;
        SetProcessMessages(&PressStop);
        Click(frmMemo->imgOpslaan);
        QCOMPARE(g_stopPresses, 0);
        QCOMPARE(ReadAll(name) != "old", written);
        QCOMPARE(frmMemo->StatusBar->Panel(1).Text(), written ? QString("File saved...") : QString("File not saved."));
        if (!written)
            return;
        frmMemo->Memo->Clear();
        frmMemo->OpenTarvikFile(name);
        QCOMPARE(frmMemo->Memo->Text(), QString(3000, 'w'));
    }

    void zeroBytesOfTheCipherSurviveTheFile()
    {
        // Key 2 at 7 with key 1 above 32 gives zero bytes; the text is saved as it stands.
        SetKeys(40, 7, 100, 1);
        const QString cipher = frmMemo->CodeLine(QString(QChar(0xE0 - 50)) + "abc", 40, 7, 100);
        QVERIFY(cipher.contains(QChar(0)));
        frmMemo->Memo->SetText(cipher);
        const QString name = dir.filePath("zeros.crp");
        TFileDialog::setNextFileName(name);
        Click(frmMemo->imgOpslaan);
        frmMemo->Memo->Clear();
        frmMemo->OpenTarvikFile(name); // deciphers in two rounds
        const QString once = frmMemo->DeCodeLine(cipher, 40, 7, 100);
        QCOMPARE(frmMemo->Memo->Text(), TMemo::AsHeld(frmMemo->DeCodeLine(once, 40, 7, 100)));
    }

    void filesThatAreNoCrp_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("3 bytes") << QByteArray("abc");
        QTest::newRow("a table and a short escape") << QByteArray(506, 'x').append('\xFE');
        QByteArray noise(5000, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919) >> 3);
        QTest::newRow("noise") << noise;
    }

    void filesThatAreNoCrp()
    {
        QFETCH(QByteArray, content);
        const QString name = dir.filePath("not.crp");
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        frmMemo->OpenTarvikFile(name);
        QCOMPARE(frmMemo->StatusBar->Panel(1).Text(), QString("File opened."));
    }

    void otherKeysGiveOtherText()
    {
        frmMemo->Memo->SetText("the real text");
        const QString name = dir.filePath("keys.crp");
        TFileDialog::setNextFileName(name);
        Click(frmMemo->imgOpslaan);
        SetKeys(99, 30, 200, 1);
        frmMemo->OpenTarvikFile(name);
        QVERIFY(frmMemo->Memo->Text() != QString("the real text"));
    }

    void keyEditsSetTheKeysInForce()
    {
        SetKeys(40, 9, 200, 7);
        QCOMPARE(int(CipherKey1), 40);
        QCOMPARE(CipherKey4, 7);
        frmMemo->codeKey2->setText("200"); // above the range: the key stays
        QCOMPARE(int(CipherKey2), 9);
        frmMemo->codeKey2->setText("x");
        QCOMPARE(int(CipherKey2), 9);
        QCOMPARE(frmMemo->codeKey2->text(), QString("x"));
        frmMemo->CodeKey4->setText("1000");
        QCOMPARE(CipherKey4, 1000);
    }

private:
    QTemporaryDir dir;
};

QUORVELIX_GUI_TEST_MAIN(TestCrpFile)
#include "tst_CrpFile.moc"
