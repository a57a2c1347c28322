// Encrypt and Decrypt over the editor's text, Abort, and New.
#include "TfrmMemo.h"

#include "Dialogs.h"
#include "Forms.h"
#include "TCompress.h"

#include <QTimer>

namespace {

// The rows joined with CR LF, as the editor's SelText gives them, a slice at a time with a look at
// the message queue between slices: the first touch of megabytes of new memory is slow.
QString JoinedWithPumps(const QStringList &rows)
{
    if (rows.size() == 1)
        return rows.front();
    constexpr qsizetype Slice = 1 << 16;
    qsizetype size = 2 * (rows.size() - 1);
    for (const QString &row : rows)
        size += row.size();
    QString text;
    text.reserve(size);
    qsizetype sincePump = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text += QStringLiteral("\r\n");
        const QStringView row(rows[i]);
        for (qsizetype at = 0; at < row.size(); at += Slice) {
            const QStringView slice = row.sliced(at, std::min(Slice, row.size() - at));
            text += slice;
            sincePump += slice.size();
            if (sincePump >= Slice) {
                Application->ProcessMessages();
                sincePump = 0;
            }
        }
    }
    return text;
}

// Whether the text holds a line break, looked for a slice at a time with a look at the message
// queue between slices.
bool HasLineBreakWithPumps(const QString &text)
{
    constexpr qsizetype Slice = 1 << 20;
    for (qsizetype at = 0; at < text.size(); at += Slice) {
        if (TMemo::HasLineBreak(QStringView(text).sliced(at, std::min(Slice, text.size() - at))))
            return true;
        Application->ProcessMessages();
    }
    return false;
}

void Pump()
{
    Application->ProcessMessages();
}

} // namespace

void TfrmMemo::imgBtnCoderenClick()
{
    RunCipherCommand(true);
}

void TfrmMemo::imgButtonDecoderenClick()
{
    RunCipherCommand(false);
}

void TfrmMemo::RunCipherCommand(bool encipher)
{
    CipherAborted = false;
    DisableAll();
    Memo->viewport()->setCursor(Qt::WaitCursor);
    *UndoLines = Memo->Lines();
    const QStringList rows = Memo->Rows();
    const qsizetype selStart = Memo->SelStart(), selLength = Memo->SelLength();
    const bool selection = selLength > 0;
    qsizetype total = 0;
    for (const QString &line : *UndoLines)
        total += line.size();
    // The window shows itself busy before the work begins; the text is in hand already.
    Application->ProcessMessages();
    bool fits = true;
    if (total != 0) {
        const int key4 = Scale4->Position();
        const bool confirmed = !encipher || key4 < 3 ||
                               MessageDlg(QStringLiteral("Weet u zeker dat u ") + QString::number(key4 * 32) +
                                              QStringLiteral(" bits codering wilt gebruiken."),
                                          mtInformation, {mbYes, mbNo}, 0) == mrYes;
        if (confirmed)
            fits = RunRounds(encipher, selection ? 0 : key4 + 1, rows);
    }
    if (!fits) {
        // Stopped as by Abort, with the reason on the status bar; the editor never took a result, so
        // its text stays exactly as it was, and so does the selection.
        CipherAborted = true;
        StatusBar->Panel(1).setText(QStringLiteral("Text too large for another round."));
        Memo->SetSelStart(selStart);
        Memo->SetSelLength(selLength);
    } else if (CipherAborted && !MemoClosing) {
        RestoreUndoLines();
    }
    if (!encipher) {
        ProgressPercent = 0;
        ProgressActive = false;
    }
    Memo->viewport()->setCursor(Qt::IBeamCursor);
    EnableAll();
    Memo->setFocus();
}

// Runs the rounds over the whole text (its rows as the command found them), or once over the
// selection when rounds is 0. Returns false, running nothing more, when a round's result would not
// fit in the editor.
bool TfrmMemo::RunRounds(bool encipher, int rounds, const QStringList &rows)
{
    auto cipher = [this, encipher](const QString &text) {
        return encipher ? CodeLine(text, CipherKey1, CipherKey2, CipherKey3)
                        : DeCodeLine(text, CipherKey1, CipherKey2, CipherKey3);
    };
    // Enciphered, a selection grows the editor's text by three times its length, and a round over the
    // whole text makes it four times as long.
    auto fits = [this, encipher](qsizetype grows) {
        return !encipher || Memo->TextLength() + 3 * grows <= MaxTextLength;
    };
    if (rounds == 0) {
        const QString selected = Memo->SelText();
        if (!fits(Memo->SelLength()))
            return false;
        Memo->SetSelText(cipher(selected));
        return true;
    }
    // The rounds run on the text in hand; the editor takes the result once, at the end, which
    // spares it laying out every round's longer line.
    Memo->SelectAll();
    QString text = JoinedWithPumps(rows);
    bool changed = false;
    for (int round = 0; round < rounds; ++round) {
        if (encipher && 4 * text.size() > MaxTextLength)
            return false;
        QString next = cipher(text);
        if (CipherAborted)
            break;
        // The next round takes the text as the editor would hold it; the last one's goes to the editor.
        const bool last = round + 1 == rounds;
        text = last || !HasLineBreakWithPumps(next) ? next : TMemo::AsHeld(next);
        changed = true;
    }
    // A stopped run's text is put back by the caller, unless the window is closing.
    if (changed && (!CipherAborted || MemoClosing)) {
        Memo->SelectAll();
        Memo->SetRows(TMemo::SplitRows(text, Pump));
    }
    return true;
}

void TfrmMemo::RestoreUndoLines()
{
    Memo->Clear();
    const QString joined = UndoLines->join(QString());
    if (RegelGecodeerd(joined)) {
        Memo->SelectAll();
        Memo->SetSelText(joined);
    } else {
        QString lines;
        for (const QString &line : *UndoLines)
            lines += line + u'\n';
        Memo->SetText(lines);
    }
}

void TfrmMemo::btnStopClick()
{
    if (MemoCompressor->Bytes.Abort)
        MemoCompressor->Abort = true;
    else
        MemoCompressor->Bytes.Abort = true;
    Memo->viewport()->setCursor(Qt::IBeamCursor);
    CipherAborted = true;
}

void TfrmMemo::Leegmaken1Click()
{
    setWindowTitle(QStringLiteral("Quorvelix"));
    Opslaan1->setEnabled(false);
    StatusBar->Panel(2).setText(QStringLiteral("Line: 0"));
    StatusBar->Panel(3).setText(QStringLiteral("Col: 0"));
    StatusBar->Panel(1).setText(QStringLiteral("New file."));
    CipherAborted = true;
    Memo->Clear();
    delayedClear->start();
    // By every route (an Edit shortcut before it may have left the poll stopped): the items follow the empty editor.
    EditCommandDone();
}

void TfrmMemo::imgBtnLeegmakenClick()
{
    CursorTimer->start();
    Leegmaken1Click();
    Memo->setFocus();
}
