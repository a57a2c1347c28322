// Painting the editor: only the lines in view, and of each only the characters in view.
#include "TMemo.h"

#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

void TMemo::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const qreal height = layout_.LineHeight();
    const qreal top = Origin().y();
    const qsizetype first = verticalScrollBar()->value();
    const qsizetype fromRow = std::max<qsizetype>(0, qsizetype(std::floor((area.top() - top) / height)));
    const qsizetype toRow = qsizetype(std::ceil((area.bottom() + 1 - top) / height));
    for (qsizetype row = fromRow; row <= toRow && first + row < lines_.Count(); ++row)
        PaintLine(painter, first + row, top + qreal(row) * height, area.left(), area.right() + 1);
    const QColor text = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    if (dropPos_.line >= 0) {
        const qreal x = Origin().x() + layout_.X(dropPos_);
        painter.fillRect(QRectF(x, top + qreal(dropPos_.line - first) * height, 1, height), text);
    }
    if (!preedit_.isEmpty()) {
        // What the input method composes shows at the caret, underlined, until it is committed.
        const QRect caret = CaretRect();
        painter.setFont(layout_.Font());
        const QRectF box(caret.left(), caret.top(), painter.fontMetrics().horizontalAdvance(preedit_), height);
        painter.fillRect(box, palette().color(QPalette::Base));
        painter.setPen(text);
        painter.drawText(QPointF(box.left(), box.top() + layout_.Ascent()), preedit_);
        painter.drawLine(QPointF(box.left(), box.bottom() - 1), QPointF(box.right(), box.bottom() - 1));
    } else if (hasFocus() && caretShown_) {
        painter.fillRect(QRectF(CaretRect().topLeft(), QSizeF(1, height)), text);
    }
}

void TMemo::PaintLine(QPainter &painter, qsizetype line, qreal y, qreal left, qreal right)
{
    const QString &text = lines_.At(line);
    const qreal origin = Origin().x();
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
                                       : hasFocus() ? QPalette::Active
                                                    : QPalette::Inactive;
    const QColor ink = palette().color(group, QPalette::Text);
    const QColor highlight = palette().color(group, QPalette::Highlight);
    const QColor highlightedInk = palette().color(group, QPalette::HighlightedText);
    const MemoPos from = SelectionFrom(), to = SelectionTo();
    const bool selected = HasSelection() && from.line <= line && line <= to.line;
    const qsizetype selectedFrom = !selected ? text.size() : line == from.line ? from.col : 0;
    const qsizetype selectedTo = !selected ? text.size() : line == to.line ? to.col : text.size();

    auto [col, x] = layout_.ColumnStartingAt(line, left - origin);
    while (col < text.size() && origin + x < right) {
        const bool inSelection = col >= selectedFrom && col < selectedTo;
        const qsizetype limit = inSelection ? selectedTo : col < selectedFrom ? selectedFrom : text.size();
        qsizetype end = col;
        qreal endX = x;
        while (end < limit && origin + endX < right)
            endX = layout_.Next(text[end], endX), ++end;
        if (inSelection)
            painter.fillRect(QRectF(origin + x, y, endX - x, layout_.LineHeight()), highlight);
        PaintRun(painter, text, col, end, origin + x, y, inSelection ? highlightedInk : ink);
        col = end;
        x = endX;
    }
    // A selected line break shows as a selected space after the line.
    if (selected && line < to.line) {
        const qreal end = origin + layout_.X({line, text.size()});
        if (end < right)
            painter.fillRect(QRectF(end, y, layout_.AverageAdvance(), layout_.LineHeight()), highlight);
    }
}

void TMemo::PaintRun(QPainter &painter, const QString &text, qsizetype from, qsizetype to, qreal x, qreal y,
                     const QColor &color)
{
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(to - from);
    positions.reserve(to - from);
    const qreal baseline = y + layout_.Ascent();
    painter.setPen(color);
    for (qsizetype i = from; i < to; ++i) {
        const QChar ch = text[i];
        const qreal next = layout_.Next(ch, x);
        if (MemoLayout::ShownAsBox(ch)) {
            const qreal height = layout_.LineHeight();
            painter.drawRect(QRectF(x + 1, y + height / 4, next - x - 2, height / 2));
        } else if (const quint32 glyph = layout_.Glyph(ch)) {
            glyphs << glyph;
            positions << QPointF(x, baseline);
        } else if (ch != u'\t') {
            // A character of another font.
            painter.setFont(layout_.Font());
            painter.drawText(QPointF(x, baseline), QString(ch));
        }
        x = next;
    }
    if (glyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(layout_.RawFont());
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), run);
}
