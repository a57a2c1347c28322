#include "TMemo.h"

#include "CodePageText.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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

int TMemo::SelLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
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
