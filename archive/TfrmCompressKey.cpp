#include "TfrmCompressKey.h"

#include "Forms.h"
#include "KeyFile.h"
#include "Pictures.h"
#include "Registry.h"

#include <QToolBar>
#include <QToolButton>

FormInstance<TfrmCompressKey> frmCompressKey;

namespace {

// The start value of a key: the same on every run, so that archives made without changing the
// keys open with any copy of the program. It is a setting that the program never writes.
int StartKey(const QString &name)
{
    const QString text =
        TRegIniFile(QStringLiteral("Software")).ReadString(QStringLiteral("Quorvelix"), name, QStringLiteral("0"));
    bool whole = false;
    const int value = text.toInt(&whole);
    return whole ? value : 0;
}

void SetUp(TFileDialog &dialog, int n, const QString &title)
{
    dialog.Filter = QStringLiteral("*.ky%1").arg(n);
    dialog.FileName = QStringLiteral("*.ky%1").arg(n);
    dialog.Title = title;
    dialog.InitialDir.clear();
}

} // namespace

TfrmCompressKey::TfrmCompressKey(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setupUi(this);
    setFixedSize(size());
    ToolButton1 = AddToolButton(ToolBar, QStringLiteral(":/images/keys-open.svg"));
    ToolButton2 = AddToolButton(ToolBar, QStringLiteral(":/images/keys-save.svg"));
    for (TUpDown *key : {UpDownSleutel1, UpDownSleutel2})
        key->setMin(0), key->setMax(255);
    UpDownSleutel1->setPosition(StartKey(QStringLiteral("CompressionKey1")));
    UpDownSleutel2->setPosition(StartKey(QStringLiteral("CompressionKey2")));
    UpDownSleutel1->setAssociate(edtKey1);
    UpDownSleutel2->setAssociate(edtKey2);
    ConnectHandler(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    ConnectHandler(ToolButton2, &QToolButton::clicked, this, [this] { ToolButton2Click(); });
    ConnectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    ConnectHandler(btnAnnuleren, &QPushButton::clicked, this, [this] { btnAnnulerenClick(); });
}

// Esc is Annuleren.
void TfrmCompressKey::reject()
{
    Application->Guard([this] { btnAnnulerenClick(); });
}

void TfrmCompressKey::ToolButton2Click()
{
    const QString texts[2] = {edtKey1->text(), edtKey2->text()};
    for (int n = 1; n <= 2; ++n) {
        SetUp(SaveDialog, n, QStringLiteral("Sleutels opslaan..."));
        SaveDialog.DefaultExt = QStringLiteral("ky%1").arg(n);
        if (!SaveDialog.Execute())
            return;
        FWrite->Clear();
        FWrite->LinesAdd(texts[n - 1]);
        KeyFile::WriteLine(SaveDialog.FileName, FWrite->Line(0));
    }
}

void TfrmCompressKey::ToolButton1Click()
{
    QString texts[2] = {edtKey1->text(), edtKey2->text()};
    for (int n = 1; n <= 2; ++n) {
        SetUp(OpenDialog, n, QStringLiteral("Sleutels openen..."));
        if (!OpenDialog.Execute())
            break;
        FWrite->Clear();
        FWrite->SetText(KeyFile::ReadFirstLine(OpenDialog.FileName));
        texts[n - 1] = FWrite->Line(0);
    }
    edtKey1->setText(texts[0]);
    edtKey2->setText(texts[1]);
}

void TfrmCompressKey::Button1Click()
{
    hide();
}

void TfrmCompressKey::btnAnnulerenClick()
{
    hide();
}
