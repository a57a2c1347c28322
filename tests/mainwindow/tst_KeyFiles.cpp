#include "Dialogs.h"
#include "EventWait.h"
#include "FileDialogs.h"
#include "GuiTestMain.h"
#include "TfrmMemo.h"
#include "TfrmSleutel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void SetKeys(const QStringList &keys)
{
    QLineEdit *const edits[] = {frmMemo->CodeKey1, frmMemo->codeKey2, frmMemo->codeKey3, frmMemo->CodeKey4};
    for (int i = 0; i < 4; ++i)
        edits[i]->setText(keys[i]);
}

QList<int> KeysInForce()
{
    return {CipherKey1, CipherKey2, CipherKey3, CipherKey4};
}

} // namespace

class TestKeyFiles : public QObject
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
        TFileDialog::reset();
        SetKeys({"23", "11", "101", "1"});
        frmSleutel->hide();
        frmMemo->StatusBar->Panel(0).setText(QString());
    }

    void cleanup() { QVERIFY(MemoIdle); }

    void saveAllFourAndOpenThemBack()
    {
        SetKeys({"99", "30", "200", "1000"});
        for (int n = 1; n <= 4; ++n)
            TFileDialog::setNextFileName(dir.filePath(QString("all.ky%1").arg(n)));
        QTest::mouseClick(frmMemo->imgCodeOpslaan, Qt::LeftButton);
        QCOMPARE(TFileDialog::lastShown().Title, QString("Save keys..."));
        QCOMPARE(TFileDialog::lastShown().Filter, QString("*.ky4"));
        QCOMPARE(frmMemo->StatusBar->Panel(0).Text(), QString("Keys saved."));
        QCOMPARE(ReadAll(dir.filePath("all.ky4")), QByteArray("1000\r\n"));

        SetKeys({"23", "11", "101", "1"});
        for (int n = 1; n <= 4; ++n)
            TFileDialog::setNextFileName(dir.filePath(QString("all.ky%1").arg(n)));
        QTest::mouseClick(frmMemo->imgCodeOpenen, Qt::LeftButton);
        QCOMPARE(TFileDialog::lastShown().Title, QString("Open keys..."));
        QCOMPARE(frmMemo->StatusBar->Panel(0).Text(), QString("Keys opened."));
        QCOMPARE(KeysInForce(), QList<int>({99, 30, 200, 1000}));
        QCOMPARE(frmMemo->CodeKey4->text(), QString("1000"));
    }

    void fourthSaveCancelled()
    {
        for (int n = 1; n <= 3; ++n)
            TFileDialog::setNextFileName(dir.filePath(QString("three.ky%1").arg(n)));
        TFileDialog::setNextCancel();
        QTest::mouseClick(frmMemo->imgCodeOpslaan, Qt::LeftButton);
        QCOMPARE(frmMemo->StatusBar->Panel(0).Text(), QString());
        QVERIFY(QFile::exists(dir.filePath("three.ky3")));
        QVERIFY(!QFile::exists(dir.filePath("three.ky4")));
    }

    void thirdOpenCancelled()
    {
        Write(dir.filePath("a.ky1"), "40\r\n");
        Write(dir.filePath("a.ky2"), "20\r\nmore lines\r\n99\r\n");
        TFileDialog::setNextFileName(dir.filePath("a.ky1"));
        TFileDialog::setNextFileName(dir.filePath("a.ky2"));
        TFileDialog::setNextCancel();
        QTest::mouseClick(frmMemo->imgCodeOpenen, Qt::LeftButton);
        QCOMPARE(KeysInForce(), QList<int>({40, 20, 101, 1}));
        QCOMPARE(frmMemo->StatusBar->Panel(0).Text(), QString());
    }

    void valueAboveTheRange()
    {
        Write(dir.filePath("high.ky1"), "500");
        TFileDialog::setNextFileName(dir.filePath("high.ky1"));
        TFileDialog::setNextCancel();
        QTest::mouseClick(frmMemo->imgCodeOpenen, Qt::LeftButton);
        QCOMPARE(int(CipherKey1), 127);
        QCOMPARE(frmMemo->CodeKey1->text(), QString("500"));
    }

    // "mine" typed for key 1 names mine.ky1; answered No, that file is kept and nothing more is asked.
    void typedNameWithoutExtensionOverAnExistingKeyFile()
    {
        QFile old(dir.filePath("mine.ky1"));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("77\r\n") == 4);
        old.close();
        MessageDlg::reset();
        TFileDialog::setNextFileName(dir.filePath("mine"));
        MessageDlg::setNextAnswer(mrNo);
        TFileDialog::setNextCancel();
        QTest::mouseClick(frmMemo->imgCodeOpslaan, Qt::LeftButton);
        QCOMPARE(MessageDlg::lastText(), QString("mine.ky1 already exists.\nDo you want to replace it?"));
        QCOMPARE(ReadAll(dir.filePath("mine.ky1")), QByteArray("77\r\n"));
        QVERIFY(!QFile::exists(dir.filePath("mine")));
    }

    // The keys window takes the keyboard when it shows: Enter is its OK, Esc its Annuleren; neither
    // reaches the editor.
    void keysWindowTakesEnterAndEsc_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("key2");
        QTest::newRow("Enter: OK takes the keys over") << int(Qt::Key_Return) << 12;
        QTest::newRow("Esc: Annuleren") << int(Qt::Key_Escape) << 11;
    }

    void keysWindowTakesEnterAndEsc()
    {
        QFETCH(int, key);
        QFETCH(int, key2);
        frmMemo->Memo->SetText("editor text");
        frmMemo->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMemo, EventWaitMs));
        QTest::keyClick(frmMemo->Memo, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(frmMemo->Memo->Text(), QString("editor text"));
        QVERIFY(frmSleutel->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), frmSleutel);
        QVERIFY(frmSleutel->btnOk->isDefault());
        frmSleutel->edtSleutel2->setText("12");
        QVERIFY(frmSleutel->focusWidget());
        QTest::keyClick(frmSleutel->focusWidget(), Qt::Key(key));
        QVERIFY(!frmSleutel->isVisible());
        QCOMPARE(int(CipherKey2), key2);
        QCOMPARE(frmMemo->Memo->Text(), QString("editor text"));
        frmMemo->Memo->Clear();
    }

    void keyFileWithText_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("text") << QByteArray("secret\r\n") << "'secret' is not a valid integer value";
        QTest::newRow("empty") << QByteArray() << "List index out of bounds (0)";
    }

    void keyFileWithText()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        MessageDlg::setNextAnswer(mrOk);
        Write(dir.filePath("bad.ky1"), content);
        TFileDialog::setNextFileName(dir.filePath("bad.ky1"));
        TFileDialog::setNextCancel();
        // The conversion error ends the command and reaches the application's handler.
        frmMemo->DisableAll();
        Application->Guard([] { frmMemo->imgCodeOpenenClick(); });
        QVERIFY(MemoIdle);
        QCOMPARE(KeysInForce(), QList<int>({23, 11, 101, 1}));
        QCOMPARE(frmMemo->CodeKey1->text(), QString("23"));
        QCOMPARE(MessageDlg::lastText(), error);
    }

    void keysWindowOkTakesTheKeysOver()
    {
        frmMemo->Sleutels1->trigger();
        QVERIFY(frmSleutel->isVisible());
        QCOMPARE(frmSleutel->edtSleutel3->text(), QString("101"));
        frmSleutel->edtSleutel1->setText("77");
        frmSleutel->edtSleutel4->setText("2");
        QTest::mouseClick(frmSleutel->btnOk, Qt::LeftButton);
        QVERIFY(!frmSleutel->isVisible());
        QCOMPARE(KeysInForce(), QList<int>({77, 11, 101, 2}));
        QCOMPARE(frmMemo->Memo->Text(), QString()); // no argument: nothing opened
    }

    void keysWindowCancelTakesNothing()
    {
        frmSleutel->show();
        frmSleutel->edtSleutel1->setText("77");
        QTest::mouseClick(frmSleutel->btnAnnuleren, Qt::LeftButton);
        QVERIFY(!frmSleutel->isVisible());
        QCOMPARE(int(CipherKey1), 23);
    }

    void keysWindowOkWithTextStaysOpen()
    {
        frmSleutel->show();
        frmSleutel->edtSleutel2->setText("twelve");
        MessageDlg::setNextAnswer(mrOk);
        QTest::mouseClick(frmSleutel->btnOk, Qt::LeftButton);
        QVERIFY(frmSleutel->isVisible());
        QCOMPARE(MessageDlg::lastText(), QString("'twelve' is not a valid integer value"));
        QCOMPARE(int(CipherKey2), 11);
        frmSleutel->hide();
    }

private:
    QTemporaryDir dir;
};

QUORVELIX_GUI_TEST_MAIN(TestKeyFiles)
#include "tst_KeyFiles.moc"
