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

#include <cstring>

namespace {

// Takes the progress bar off the status bar when the step ends, in whatever way.
struct ProgressOff
{
    TfrmMemo *window;
    ~ProgressOff()
    {
        ProgressActive = false;
        ProgressPercent = 0;
        window->StatusBar->Repaint();
    }
};

void Progress(TfrmMemo &form, double percent)
{
    ProgressPercent = percent;
    form.UpdateStatusBar();
}

// The editor's line as the engine takes it: one character a code-page byte, so that the engine's
// low 8 bits are the byte itself (a "€" is 0x80, not the low byte of U+20AC).
std::u16string EngineText(QStringView line)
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
// Returns the text's length in bytes.
std::size_t DecodedTextLength(const std::uint8_t *decoded, std::size_t end, bool &lineBreak)
{
    lineBreak = false;
    if (end >= 2 && decoded[end - 2] == 0 && decoded[end - 1] == ' ') {
        end -= 2;
        if (end > 0 && decoded[end - 1] == 0) // the filler; an enciphered text never ends with 0
            --end;
        return end;
    }
    const void *zero = std::memchr(decoded, 0, end);
    lineBreak = zero == nullptr;
    return zero ? std::size_t(static_cast<const std::uint8_t *>(zero) - decoded) : end;
}

// Puts the caption back unless the command that changed it got to its end.
struct CaptionUndo
{
    QWidget *window;
    QString before = window->windowTitle();
    bool keep = false;
    ~CaptionUndo()
    {
        if (!keep)
            window->setWindowTitle(before);
    }
};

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
    if (encipherFirst) {
        // The whole text in all its rounds, as Open deciphers it: a selection alone, once, would
        // leave the rest in clear, and the text would not count as enciphered.
        Memo->SetSelLength(0);
        imgBtnCoderenClick();
    }
    DisableAll();
    SaveDialog.Filter = QStringLiteral("*.crp");
    SaveDialog.FileName = QStringLiteral("*.crp");
    SaveDialog.DefaultExt = QStringLiteral("crp");
    SaveDialog.Title = QStringLiteral("Save encryption file...");
    SaveDialog.InitialDir = desktop;
    if (encipherFirst && !Gecodeerd())
        StatusBar->Panel(1).setText(QStringLiteral("File not saved."));
    else if (SaveDialog.Execute())
        WriteCrpFile(SaveDialog.FileName);
    EnableAll();
    EnableMenuItems();
    MemoCompressor->Bytes.Shrink();
}

void TfrmMemo::WriteCrpFile(const QString &fileName)
{
    // The caption names the file only once the file is written.
    CaptionUndo caption{this};
    setWindowTitle(QStringLiteral("Quorvelix - ") + QFileInfo(fileName).fileName());
    StatusBar->Panel(0).setText(QString());
    ProgressOff progressOff{this};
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
    // A slice at a time, so that the window keeps answering over a line of megabytes.
    constexpr qsizetype Slice = 1 << 16;
    for (const QString &line : lines)
        for (qsizetype at = 0; at < line.size(); at += Slice) {
            bytes.AppendText(EngineText(QStringView(line).sliced(at, std::min(Slice, line.size() - at))));
            Application->ProcessMessages();
        }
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
    // A second Abort before the write keeps the file from being written.
    const bool written = !MemoCompressor->Abort;
    caption.keep = written;
    StatusBar->Panel(0).setText(QString());
    StatusBar->Panel(1).setText(written ? QStringLiteral("File saved...") : QStringLiteral("File not saved."));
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

// Reads and decodes the file, and gives back the text that it holds; the job's buffers are given
// back afterwards, also when the file fails.
QString TfrmMemo::ReadCrpText(const QString &FileName)
{
    struct GiveBack
    {
        ~GiveBack() { MemoCompressor->Reset(); }
    } giveBack;
    MemoCompressor->Reset();
    MemoCompressor->LoadFile(FileName.toStdString());
    Progress(*this, 33);
    MemoCompressor->Bytes.ExtractTable();
    Progress(*this, 66);
    MemoCompressor->Decode();
    Progress(*this, 98);
    ProgressPercent = 0;
    const TDataBytes &bytes = MemoCompressor->Bytes;
    bool lineBreak = false;
    const std::size_t length = DecodedTextLength(bytes.Data.data(), std::size_t(bytes.DataLen), lineBreak);
    if (length > std::size_t(MaxTextLength))
        throw Exception(QStringLiteral("%1 holds more text than the editor takes (%2 characters).")
                            .arg(FileName)
                            .arg(MaxTextLength)
                            .toStdString());
    // Slice by slice, with a look at the message queue between slices: first touching megabytes of
    // new memory is slow.
    constexpr qsizetype Slice = 1 << 16;
    QString text(qsizetype(length) + (lineBreak ? 1 : 0), Qt::Uninitialized);
    const auto *from = reinterpret_cast<const char *>(bytes.Data.data());
    for (qsizetype at = 0; at < qsizetype(length); at += Slice) {
        Application->ProcessMessages();
        CodePageText::FromBytes(from + at, std::min(Slice, qsizetype(length) - at), text.data() + at);
    }
    if (lineBreak)
        text.back() = u'\n';
    return text;
}

void TfrmMemo::OpenTarvikFile(const QString &FileName)
{
    StatusBar->Panel(0).setText(QString());
    DisableAll();
    CursorTimer->start();
    imgBtnStop->hide(), imgBtnStopBW->show();
    Memo->viewport()->setCursor(Qt::WaitCursor);
    // The editor keeps its text, and the caption its name, until the file has been read.
    CaptionUndo caption{this};
    setWindowTitle(QStringLiteral("Quorvelix - ") + QFileInfo(FileName.toLower()).fileName());
    drawStatusBar();
    ProgressPercent = 0;
    ProgressActive = true;
    QString text;
    try {
        text = ReadCrpText(FileName);
    } catch (...) {
        ProgressOff{this};
        Memo->viewport()->setCursor(Qt::IBeamCursor);
        throw;
    }
    caption.keep = true;
    Memo->Clear();
    Memo->SetRows(TMemo::SplitRows(text, [] { Application->ProcessMessages(); }));
    text.clear();
    imgButtonDecoderenClick();
    StatusBar->Panel(1).setText(QStringLiteral("File opened."));
    imgBtnStop->hide(), imgBtnStopBW->show();
    Memo->viewport()->setCursor(Qt::IBeamCursor);
    EnableAll();
    EnableMenuItems();
    ProgressActive = false;
    StatusBar->Repaint();
}
