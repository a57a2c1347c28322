#include "Dialogs.h"
#include "FileDialogs.h"
#include "GuiTestMain.h"
#include "TCompress.h"
#include "TfrmMemo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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

} // namespace

class TestCrpFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        frmMemo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMemo));
        QTest::qWait(200); // the clear that follows start-up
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
