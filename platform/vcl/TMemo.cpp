#include "TMemo.h"

#include "CodePageText.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

TMemo::TMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Wrapped layout of one long line grows with the square of its length; enciphered text is one line.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

int TMemo::LinesCount() const
{
    const QTextDocument *doc = document();
    int count = doc->blockCount();
    if (doc->lastBlock().length() <= 1)
        --count;
    return count;
}

QString TMemo::Line(int index) const
{
    return document()->findBlockByNumber(index).text();
}

QStringList TMemo::Lines() const
{
    QStringList lines;
    const int count = LinesCount();
    lines.reserve(count);
    QTextBlock block = document()->firstBlock();
    for (int i = 0; i < count; ++i, block = block.next())
        lines << block.text();
    return lines;
}

void TMemo::LinesAdd(const QString &line)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QString added = FromLineBreaks(line) + u'\n';
    if (document()->lastBlock().length() > 1)
        added.prepend(u'\n');
    cursor.insertText(added);
}

void TMemo::Clear()
{
    clear();
}

QString TMemo::WithLineBreaks(const QString &editorText)
{
    QString text = editorText;
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

QString TMemo::FromLineBreaks(const QString &text)
{
    if (!text.contains(u'\r'))
        return text;
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    return lines;
}

QString TMemo::AsHeld(const QString &text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString held = FromLineBreaks(text);
    held.replace(u'\n', QStringLiteral("\r\n"));
    return held;
}

QString TMemo::Text() const
{
    return WithLineBreaks(document()->toRawText());
}

void TMemo::SetText(const QString &text)
{
    setPlainText(FromLineBreaks(text));
}

qsizetype TMemo::TextLength() const
{
    return document()->characterCount() - 1 + document()->blockCount() - 1;
}

namespace {

// Offsets counted with CR LF line breaks and the document's own, with one character per break.
qsizetype HeldOffset(const QTextDocument *doc, int position)
{
    return position + doc->findBlock(position).blockNumber();
}

int DocumentPosition(const QTextDocument *doc, qsizetype offset)
{
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
        const qsizetype start = block.position() + block.blockNumber();
        if (offset <= start + block.length() - 1)
            return block.position() + int(std::clamp<qsizetype>(offset - start, 0, block.length() - 1));
    }
    return doc->characterCount() - 1;
}

} // namespace

qsizetype TMemo::SelStart() const
{
    return HeldOffset(document(), textCursor().selectionStart());
}

void TMemo::SetSelStart(qsizetype start)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(DocumentPosition(document(), std::max<qsizetype>(start, 0)));
    setTextCursor(cursor);
}

qsizetype TMemo::SelLength() const
{
    const QTextCursor cursor = textCursor();
    return HeldOffset(document(), cursor.selectionEnd()) - HeldOffset(document(), cursor.selectionStart());
}

void TMemo::SetSelLength(qsizetype length)
{
    QTextCursor cursor = textCursor();
    const qsizetype start = SelStart();
    cursor.setPosition(cursor.selectionStart());
    cursor.setPosition(DocumentPosition(document(), start + std::max<qsizetype>(length, 0)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QString TMemo::SelText() const
{
    return WithLineBreaks(textCursor().selectedText());
}

void TMemo::SetSelText(const QString &text)
{
    QTextCursor cursor = textCursor();
    const int all = document()->characterCount() - 1;
    if (cursor.selectionStart() == 0 && cursor.selectionEnd() == all) {
        // Replacing the whole text: far quicker than an edit of the document.
        SetText(text);
        return;
    }
    cursor.insertText(FromLineBreaks(text));
    setTextCursor(cursor);
}

void TMemo::SelectAll()
{
    selectAll();
}

bool TMemo::CanUndo() const
{
    return document()->isUndoAvailable();
}

void TMemo::Undo()
{
    undo();
}

void TMemo::CutToClipboard()
{
    cut();
}

void TMemo::CopyToClipboard()
{
    copy();
}

void TMemo::PasteFromClipboard()
{
    paste();
}

void TMemo::ClearSelection()
{
    textCursor().removeSelectedText();
}

QPoint TMemo::CaretPos() const
{
    QTextCursor end(document());
    end.setPosition(textCursor().selectionEnd());
    return {end.positionInBlock(), end.blockNumber()};
}

void TMemo::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const QString kept = CodePageText::Representable(text);
    if (kept == text) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent replaced(event->type(), event->key(), event->modifiers(), kept, event->isAutoRepeat(), event->count());
    QPlainTextEdit::keyPressEvent(&replaced);
}

void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    insertPlainText(CodePageText::Representable(source->text()));
}

void TMemo::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    const QString kept = CodePageText::Representable(commit);
    if (kept != commit)
        event->setCommitString(kept, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(event);
}
