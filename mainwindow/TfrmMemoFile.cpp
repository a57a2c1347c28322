// Save as and Open of the encrypted text file (.crp): the enciphered line compressed by the
// main window's own compression job.
#include "TfrmMemo.h"

#include "CodePageText.h"
#include "Forms.h"
#include "Registry.h"
#include "TCompress.h"
#include "TNiveau.h"

#include <QFileInfo>
#include <QTimer>

namespace {

void Progress(TfrmMemo &form, double percent)
{
    ProgressPercent = percent;
    form.UpdateStatusBar();
}

// The editor's line as the engine takes it: one character a code-page byte, so that the engine's
// low 8 bits are the byte itself (a "€" is 0x80, not the low byte of U+20AC).
std::u16string EngineText(const QString &line)
{
    const QByteArray bytes = CodePageText::ToBytes(line);
    std::u16string text(std::size_t(bytes.size()), u'\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[std::size_t(i)] = static_cast<unsigned char>(bytes[i]);
    return text;
}

// The text that a decoded file holds: a file that Save as wrote ends with its trailer, decoded as
// the bytes 0 and 32 (after a filler 0 when the text's length was odd); the zero bytes of an
// enciphered text before it are kept. Of any other file, the bytes before its first zero byte.
QString DecodedText(const std::u16string &decoded, bool &lineBreak)
{
    std::size_t end = decoded.size();
    lineBreak = false;
    if (end >= 2 && decoded[end - 2] == u'\0' && decoded[end - 1] == u' ') {
        end -= 2;
        if (end > 0 && decoded[end - 1] == u'\0') // the filler; an enciphered text never ends with 0
            --end;
    } else {
        const std::size_t zero = decoded.find(u'\0');
        lineBreak = zero == std::u16string::npos;
        end = std::min(end, zero);
    }
    return QString::fromStdU16String(decoded.substr(0, end));
}

} // namespace

QString TfrmMemo::DesktopFolder()
{
    return TRegIniFile(QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"))
        .ReadString(QString(), QStringLiteral("Desktop"), QString());
}

void TfrmMemo::EnableMenuItems()
{
    for (QAction *menu : MainMenu->actions())
        if (menu->menu())
            for (QAction *item : menu->menu()->actions())
                item->setEnabled(true);
}

void TfrmMemo::imgOpslaanClick()
{
    const QString desktop = DesktopFolder();
    DisableAll();
    imgBtnStop->hide(), imgBtnStopBW->show();
    CursorTimer->start();
    const bool encipherFirst = !Gecodeerd();
    if (encipherFirst)
        imgBtnCoderenClick();
    DisableAll();
    SaveDialog.Filter = QStringLiteral("*.crp");
    SaveDialog.FileName = QStringLiteral("*.crp");
    SaveDialog.DefaultExt = QStringLiteral("crp");
    SaveDialog.Title = QStringLiteral("Save encryption file...");
    SaveDialog.InitialDir = desktop;
    if (!(encipherFirst && !Gecodeerd()) && SaveDialog.Execute())
        WriteCrpFile(SaveDialog.FileName);
    EnableAll();
    EnableMenuItems();
    MemoCompressor->Bytes.Shrink();
}

void TfrmMemo::WriteCrpFile(const QString &fileName)
{
    setWindowTitle(QStringLiteral("Quorvelix - ") + QFileInfo(fileName).fileName());
    StatusBar->Panel(0).setText(QString());
    MemoCompressor->Reset();
    ProgressPercent = 0;
    ProgressActive = true;
    drawStatusBar();
    TDataBytes &bytes = MemoCompressor->Bytes;
    const QStringList lines = Memo->Lines();
    qsizetype sum = 0;
    for (const QString &line : lines)
        sum += line.size();
    if (sum >= bytes.Capacity)
        bytes.Grow(static_cast<std::int32_t>(sum));
    for (const QString &line : lines)
        bytes.AppendText(EngineText(line));
    Progress(*this, 15);
    bytes.BuildTable(static_cast<std::uint8_t>(Niveau->UpDownSkipBytes->Position()));
    Progress(*this, 30);
    bytes.SortTable();
    Progress(*this, 45);
    MemoCompressor->Encode();
    Progress(*this, 60);
    bytes.PrependTable();
    Progress(*this, 75);
    MemoCompressor->SaveFile(fileName.toStdString());
    Progress(*this, 90);
    StatusBar->Panel(0).setText(QString());
    StatusBar->Panel(1).setText(QStringLiteral("File saved..."));
    ProgressActive = false;
    ProgressPercent = 0;
    StatusBar->Repaint();
}

void TfrmMemo::OpenenClick()
{
    OpenDialog.InitialDir = DesktopFolder();
    OpenDialog.FileName = QStringLiteral("*.crp");
    OpenDialog.Filter = QStringLiteral("*.crp");
    OpenDialog.Title = QStringLiteral("Open encrypted file...");
    CipherAborted = false;
    if (OpenDialog.Execute())
        OpenTarvikFile(OpenDialog.FileName);
}

void TfrmMemo::OpenTarvikFile(const QString &FileName)
{
    StatusBar->Panel(0).setText(QString());
    DisableAll();
    CursorTimer->start();
    imgBtnStop->hide(), imgBtnStopBW->show();
    Memo->viewport()->setCursor(Qt::WaitCursor);
    Memo->Clear();
    setWindowTitle(QStringLiteral("Quorvelix - ") + QFileInfo(FileName.toLower()).fileName());
    drawStatusBar();
    ProgressPercent = 0;
    ProgressActive = true;
    MemoCompressor->Reset();
    MemoCompressor->LoadFile(FileName.toStdString());
    Progress(*this, 33);
    MemoCompressor->Bytes.ExtractTable();
    Progress(*this, 66);
    MemoCompressor->Decode();
    Progress(*this, 98);
    ProgressPercent = 0;
    Memo->Clear();
    bool lineBreak = false;
    const QString text = DecodedText(MemoCompressor->Bytes.GetText(), lineBreak);
    Memo->SetText(lineBreak ? text + u'\n' : text);
    imgButtonDecoderenClick();
    StatusBar->Panel(1).setText(QStringLiteral("File opened."));
    imgBtnStop->hide(), imgBtnStopBW->show();
    Memo->viewport()->setCursor(Qt::IBeamCursor);
    EnableAll();
    EnableMenuItems();
    ProgressActive = false;
    StatusBar->Repaint();
}
