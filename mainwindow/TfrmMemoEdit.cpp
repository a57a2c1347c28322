// The edit commands of the Edit menu and the editor's popup, the editor's own key and mouse handlers,
// and the search box.
#include "TfrmMemo.h"

#include "CodePageText.h"
#include "Forms.h"
#include "QtPrinter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <array>

namespace {

// Only a to z are folded, as the search compares.
QByteArray UpperAToZ(QByteArray bytes)
{
    for (char &byte : bytes)
        if (byte >= 'a' && byte <= 'z')
            byte = char(byte - 'a' + 'A');
    return bytes;
}

} // namespace

// The Edit menu's own click runs before any of its items, the shortcuts' too: it comes first.
void TfrmMemo::ConnectEditMenu()
{
    auto on = [this](auto *sender, auto signal, auto handler) { ConnectHandler(sender, signal, this, handler); };
    on(Bewerken1, &QMenu::aboutToShow, [this] { Bewerken1Click(); });
    for (QAction *item : Bewerken1->actions())
        if (!item->isSeparator())
            on(item, &QAction::triggered, [this] { Bewerken1Click(); });
}

void TfrmMemo::ConnectEditHandlers()
{
    auto on = [this](auto *sender, auto signal, auto handler) { ConnectHandler(sender, signal, this, handler); };
    on(Ongedaanmaken1, &QAction::triggered, [this] { Ongedaanmaken1Click(); });
    on(Ongedaanmaken2, &QAction::triggered, [this] { Ongedaanmaken2Click(); });
    on(Knippen1, &QAction::triggered, [this] { Knippen1Click(); });
    on(Knippen2, &QAction::triggered, [this] { Knippen2Click(); });
    on(Kopieren1, &QAction::triggered, [this] { Kopieren1Click(); });
    on(Kopieren2, &QAction::triggered, [this] { Kopieren2Click(); });
    on(Plakken1, &QAction::triggered, [this] { Plakken1Click(); });
    on(Plakken2, &QAction::triggered, [this] { Plakken2Click(); });
    on(Verwijderen1, &QAction::triggered, [this] { Verwijderen1Click(); });
    on(Verwijderen2, &QAction::triggered, [this] { Verwijderen2Click(); });
    on(Allesselecteren1, &QAction::triggered, [this] { Allesselecteren1Click(); });
    on(Allesselecteren2, &QAction::triggered, [this] { Allesselecteren2Click(); });
    on(imgBtnZoeken, &TImage::clicked, [this] { imgBtnZoekenClick(); });
    on(Afdrukken1, &QAction::triggered, [this] { Afdrukken1Click(); });
    // After the command has acted (connected after the items' own handlers).
    for (QAction *item :
         {Ongedaanmaken1, Ongedaanmaken2, Knippen1, Knippen2, Kopieren1, Kopieren2, Plakken1, Plakken2, Verwijderen1,
          Verwijderen2, Allesselecteren1, Allesselecteren2, Coderen1, Coderen2, Decoderen1, Decoderen2, Sleutels1})
        on(item, &QAction::triggered, [this] { EditCommandDone(); });
    Memo->OnKeyDone = [this] { Application->Guard([this] { MemoKeyDone(); }); };
    // What the poll keeps current follows the text, the caret and the clipboard, also between inputs.
    Memo->OnChanged = [this] { CursorTimer->Wake(); };
    if (auto *clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, CursorTimer, &ShownTimer::Wake);
    Memo->installEventFilter(this);
    Memo->viewport()->installEventFilter(this);
    txtZoekWoord->installEventFilter(this);
}

void TfrmMemo::Bewerken1Click()
{
    CursorTimer->stop();
}

void TfrmMemo::Ongedaanmaken1Click()
{
    Memo->Undo();
}

void TfrmMemo::Knippen1Click()
{
    Memo->CopyToClipboard();
    Memo->ClearSelection();
}

void TfrmMemo::Knippen2Click()
{
    Memo->CutToClipboard();
}

void TfrmMemo::Kopieren1Click()
{
    Memo->CopyToClipboard();
}

void TfrmMemo::Plakken1Click()
{
    Memo->PasteFromClipboard();
}

// Delete takes the selection; Del in the editor with nothing selected takes the character after the
// caret, as in every editor (the item's enabled state can lag behind the selection by one key).
void TfrmMemo::Verwijderen1Click()
{
    if (Memo->SelLength() > 0) {
        Memo->ClearSelection();
    } else if (Memo->hasFocus()) {
        Memo->DeleteNext();
    }
}

void TfrmMemo::Allesselecteren1Click()
{
    Memo->SelectAll();
    Memo->SetPrimarySelection();
}

void TfrmMemo::ApplySelectionRule()
{
    const bool selection = Memo->SelLength() > 0;
    for (QAction *item : {Knippen1, Kopieren1, Verwijderen1, Knippen2, Kopieren2, Verwijderen2})
        item->setEnabled(selection);
}

// Save as and Send follow whether the editor holds text.
void TfrmMemo::ApplyTextRule()
{
    const bool hasText = Memo->LinesCount() > 0 || !Memo->Line(0).isEmpty();
    Verzenden1->setEnabled(hasText);
    Opslaan1->setEnabled(hasText);
}

void TfrmMemo::ApplyClipboardRule()
{
    const bool clipboardText = MemoClipboard->HasText();
    Plakken1->setEnabled(clipboardText);
    Plakken2->setEnabled(clipboardText);
}

// An Edit shortcut or the Edit menu stops the poll: what the command changed is shown at once, so that the
// next command (Ctrl+S after Ctrl+V into an empty editor, Copy after Select all) is not refused.
void TfrmMemo::EditCommandDone()
{
    ShowCaretPos();
    if (!MemoIdle)
        return;
    ApplyClipboardRule();
    ApplyTextRule();
    ApplySelectionRule();
}

void TfrmMemo::MemoKeyDown(int key)
{
    ApplySelectionRule();
    // As a shortcut's focus, which selects the search text, so that typing replaces it.
    if (key == Qt::Key_F3)
        txtZoekWoord->setFocus(Qt::ShortcutFocusReason);
}

// The caret texts once the editor has acted on the key, so that they show where it put the caret.
void TfrmMemo::MemoKeyDone()
{
    ShowCaretPos();
}

void TfrmMemo::MemoKeyPress()
{
    ApplySelectionRule();
    Opslaan1->setEnabled(true);
    StatusBar->Panel(1).setText(QStringLiteral("File changed(Save)."));
}

void TfrmMemo::MemoMouseDown()
{
    ApplySelectionRule();
}

void TfrmMemo::MemoEnter()
{
    ShowCaretPos();
    CursorTimer->start();
}

void TfrmMemo::MM()
{
    CursorTimer->start();
}

void TfrmMemo::txtZoekWoordClick()
{
    CursorTimer->start();
    txtZoekWoord->selectAll();
}

void TfrmMemo::txtZoekWoordKeyDown(int key)
{
    if (key == Qt::Key_F3 || key == Qt::Key_Escape)
        Memo->setFocus();
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        imgBtnZoekenClick();
}

void TfrmMemo::imgBtnZoekenClick()
{
    CursorTimer->start();
    const QByteArray wanted = UpperAToZ(CodePageText::ToBytes(txtZoekWoord->text()));
    if (wanted.isEmpty())
        return;
    int line = Memo->CaretPos().y();
    qsizetype offset = 0;
    for (int above = 0; above < line; ++above)
        offset += Memo->Line(above).size() + 2;
    for (; line < Memo->LinesCount(); ++line) {
        Application->ProcessMessages();
        const QString text = Memo->Line(line);
        const qsizetype at = UpperAToZ(CodePageText::ToBytes(text)).indexOf(wanted);
        if (at >= 0) {
            Memo->setFocus();
            Memo->SetSelStart(offset + at);
            Memo->SetSelLength(wanted.size());
            return;
        }
        offset += text.size() + 2;
    }
}

// Every line of the text, as many times over as the dialog's copies, in one document on the printer
// that the user chose there.
void TfrmMemo::Afdrukken1Click()
{
    if (!PrintDialog.Execute())
        return;
    Clx::TPrinter printer(&PrintDialog.Printer());
    printer.Title = windowTitle();
    Clx::TPrinterText channel(printer);
    channel.Rewrite();
    const QStringList lines = Memo->Lines();
    for (int copy = 0; copy < PrintDialog.Copies; ++copy)
        for (const QString &line : lines)
            channel.WriteLine(line);
    channel.CloseFile();
}

// The window's Edit shortcuts act on the editor also from the search box, which would take them.
bool TfrmMemo::SearchBoxGivesUp(QKeyEvent *key) const
{
    const std::array<std::pair<QKeySequence::StandardKey, QAction *>, 6> edits{
        {{QKeySequence::Undo, Ongedaanmaken1},
         {QKeySequence::Cut, Knippen1},
         {QKeySequence::Copy, Kopieren1},
         {QKeySequence::Paste, Plakken1},
         {QKeySequence::SelectAll, Allesselecteren1},
         {QKeySequence::Delete, Verwijderen1}}};
    for (const auto &[sequence, item] : edits)
        if (key->matches(sequence) && item->isEnabled())
            return true;
    return false;
}

bool TfrmMemo::EditEventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == Memo && type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        Application->Guard([this, key] {
            MemoKeyDown(key->key());
            if (TMemo::TypesCharacter(key))
                MemoKeyPress();
        });
    } else if (watched == Memo && type == QEvent::FocusIn) {
        Application->Guard([this] { MemoEnter(); });
    } else if (watched == Memo->viewport() && type == QEvent::MouseButtonPress) {
        Application->Guard([this] { MemoMouseDown(); });
    } else if (watched == Memo->viewport() && type == QEvent::MouseButtonRelease) {
        Application->Guard([this] { MM(); });
    } else if (watched == txtZoekWoord && type == QEvent::ShortcutOverride) {
        if (SearchBoxGivesUp(static_cast<QKeyEvent *>(event))) {
            event->ignore();
            return true;
        }
    } else if (watched == txtZoekWoord && type == QEvent::MouseButtonRelease) {
        QTimer::singleShot(0, this, [this] { Application->Guard([this] { txtZoekWoordClick(); }); });
    } else if (watched == txtZoekWoord && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        Application->Guard([this, key] { txtZoekWoordKeyDown(key); });
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return false;
}
