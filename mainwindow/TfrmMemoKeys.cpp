// The key set: the key edits, and four one-line key files (.ky1 to .ky4).
#include "TfrmMemo.h"

#include "Forms.h"
#include "KeyFile.h"
#include "SysUtils.h"
#include "TfrmSleutel.h"

#include <QTimer>

namespace {

void SetUpKeyDialog(TFileDialog &dialog, int n, const QString &title, const QString &desktop)
{
    dialog.Filter = QStringLiteral("*.ky%1").arg(n);
    dialog.DefaultExt = QStringLiteral("ky%1").arg(n);
    dialog.FileName = QStringLiteral("*.ky%1").arg(n);
    dialog.InitialDir = desktop;
    dialog.Title = title;
}

} // namespace

void TfrmMemo::Sleutels1Click()
{
    frmSleutel->show();
}

void TfrmMemo::imgCodeOpenenClick()
{
    const QString desktop = DesktopFolder();
    CursorTimer->start();
    QStringList texts = {QString::number(CipherKey1), QString::number(CipherKey2), QString::number(CipherKey3),
                         QString::number(CipherKey4)};
    int answered = 0;
    for (int n = 1; n <= 4; ++n) {
        SetUpKeyDialog(OpenDialog, n, QStringLiteral("Open keys..."), desktop);
        if (!OpenDialog.Execute())
            break;
        FWrite->Clear();
        FWrite->SetText(KeyFile::ReadFirstLine(OpenDialog.FileName));
        texts[n - 1] = FWrite->Line(0);
        ++answered;
    }
    StatusBar->Panel(0).setText(answered == 4 ? QStringLiteral("Keys opened.") : QString());
    if (frmSleutel->isVisible()) {
        QLineEdit *const edits[] = {frmSleutel->edtSleutel1, frmSleutel->edtSleutel2, frmSleutel->edtSleutel3,
                                    frmSleutel->edtSleutel4};
        for (int i = 0; i < 4; ++i)
            edits[i]->setText(texts[i]);
    }
    int numbers[4];
    for (int i = 0; i < 4; ++i)
        numbers[i] = StrToInt(texts[i]);
    CipherKey1 = static_cast<std::uint8_t>(numbers[0]);
    CipherKey2 = static_cast<std::uint8_t>(numbers[1]);
    CipherKey3 = static_cast<std::uint8_t>(numbers[2]);
    CipherKey4 = numbers[3];
    TUpDown *const scales[] = {Scale1, scale2, Scale3, Scale4};
    QLineEdit *const keys[] = {CodeKey1, codeKey2, codeKey3, CodeKey4};
    for (int i = 0; i < 4; ++i)
        scales[i]->setPosition(numbers[i]);
    for (int i = 0; i < 4; ++i)
        keys[i]->setText(texts[i]);
}

void TfrmMemo::imgCodeOpslaanClick()
{
    const QString desktop = DesktopFolder();
    CursorTimer->start();
    const QStringList texts = {CodeKey1->text(), codeKey2->text(), codeKey3->text(), CodeKey4->text()};
    int written = 0;
    for (int n = 1; n <= 4; ++n) {
        SetUpKeyDialog(SaveDialog, n, QStringLiteral("Save keys..."), desktop);
        if (!SaveDialog.Execute())
            break;
        FWrite->Clear();
        FWrite->LinesAdd(texts[n - 1]);
        KeyFile::WriteLine(SaveDialog.FileName, FWrite->Line(0));
        ++written;
    }
    StatusBar->Panel(0).setText(written == 4 ? QStringLiteral("Keys saved.") : QString());
}
