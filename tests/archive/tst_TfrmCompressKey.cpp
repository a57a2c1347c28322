#include "Dialogs.h"
#include "FileDialogs.h"
#include "GuiTestMain.h"
#include "TfrmCompressKey.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTfrmCompressKey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void init()
    {
        TFileDialog::reset();
        frmCompressKey->edtKey1->setText("0");
        frmCompressKey->edtKey2->setText("0");
    }

    void startValues()
    {
        QCOMPARE(frmCompressKey->windowTitle(), QString("Compressie sleutel"));
        QCOMPARE(frmCompressKey->UpDownSleutel1->Position(), 0);
        QCOMPARE(frmCompressKey->UpDownSleutel2->Position(), 0);
        QCOMPARE(frmCompressKey->edtKey1->echoMode(), QLineEdit::Password);
    }

    void saveChangeAndOpenBack()
    {
        frmCompressKey->edtKey1->setText("17");
        frmCompressKey->edtKey2->setText("255");
        TFileDialog::setNextFileName(dir.filePath("archive.ky1"));
        TFileDialog::setNextFileName(dir.filePath("archive.ky2"));
        frmCompressKey->ToolButton2->click();
        QCOMPARE(TFileDialog::lastShown().Title, QString("Sleutels opslaan..."));
        QCOMPARE(ReadAll(dir.filePath("archive.ky2")), QByteArray("255\r\n"));
        frmCompressKey->edtKey1->setText("1");
        frmCompressKey->edtKey2->setText("2");
        TFileDialog::setNextFileName(dir.filePath("archive.ky1"));
        TFileDialog::setNextFileName(dir.filePath("archive.ky2"));
        frmCompressKey->ToolButton1->click();
        QCOMPARE(TFileDialog::lastShown().Title, QString("Sleutels openen..."));
        QCOMPARE(frmCompressKey->UpDownSleutel1->Position(), 17);
        QCOMPARE(frmCompressKey->UpDownSleutel2->Position(), 255);
    }

    void cancelTheFirstSave()
    {
        TFileDialog::setNextCancel();
        TFileDialog::setNextFileName(dir.filePath("never.ky2"));
        frmCompressKey->ToolButton2->click();
        QCOMPARE(TFileDialog::lastShown().Filter, QString("*.ky1")); // no second dialog
        TFileDialog::reset();
        QVERIFY(!QFile::exists(dir.filePath("never.ky2")));
    }

    void openKeyOneAndCancelKeyTwo()
    {
        QFile file(dir.filePath("main.ky1")); // as the main window writes it
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("99\r\n");
        file.close();
        frmCompressKey->edtKey2->setText("5");
        TFileDialog::setNextFileName(dir.filePath("main.ky1"));
        TFileDialog::setNextCancel();
        frmCompressKey->ToolButton1->click();
        QCOMPARE(frmCompressKey->UpDownSleutel1->Position(), 99);
        QCOMPARE(frmCompressKey->UpDownSleutel2->Position(), 5);
    }

    void anEmptyKeyFileChangesNothing()
    {
        QFile file(dir.filePath("empty.ky1"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        frmCompressKey->edtKey1->setText("33");
        TFileDialog::setNextFileName(dir.filePath("empty.ky1"));
        MessageDlg::setNextAnswer(mrOk);
        frmCompressKey->ToolButton1->click(); // the list-index error goes to the application's handler
        QCOMPARE(frmCompressKey->edtKey1->text(), QString("33"));
        QCOMPARE(MessageDlg::lastText(), QString("List index out of bounds (0)"));
    }

    void annulerenKeepsTheNewValue()
    {
        frmCompressKey->show();
        frmCompressKey->edtKey1->setText("44");
        QTest::mouseClick(frmCompressKey->btnAnnuleren, Qt::LeftButton);
        QVERIFY(!frmCompressKey->isVisible());
        QCOMPARE(frmCompressKey->UpDownSleutel1->Position(), 44);
    }

private:
    QTemporaryDir dir;
};

QUORVELIX_GUI_TEST_MAIN(TestTfrmCompressKey)
#include "tst_TfrmCompressKey.moc"
