/*
 * An editor drawn on a scroll area over MemoLines, which keeps its text, and a layout that
 * measures it. The user's edits go through UserReplace, which keeps one undoable edit and joins
 * runs of typing, Backspace or Del into it; the program's setters replace text without undo. After
 * an edit, TextChanged refreshes measuring, scroll bars and painting, and CaretMoved refreshes the
 * blink, input method and accessibility; both call OnChanged. Timers drive the blink, background
 * measuring, auto-scroll and the triple-click window.
 */
#include "TMemo.h"

#include "CodePageText.h"
#include "MemoAccessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Space between the viewport's edge and the text, as a document margin.
constexpr int Margin = 4;

} // namespace

TMemo::TMemo(QWidget *parent)
    : QAbstractScrollArea(parent)
    , layout_(lines_)
{
    // Every change to the lines reaches the layout, so its per-line data keeps step with the text.
    lines_.changed = [this](qsizetype first, qsizetype removed, qsizetype inserted, qsizetype keptColumns) {
        layout_.LinesChanged(first, removed, inserted, keptColumns);
    };
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    layout_.SetFont(font());
    UpdateScrollBars();
    InstallMemoAccessible();
}

TMemo::~TMemo() = default;

int TMemo::LinesCount() const
{
    const qsizetype count = lines_.Count();
    // A trailing empty line after a final break is not counted: "a\n" is held as "a" and "" and
    // counts 1, an empty text counts 0.
    return int(lines_.Length(count - 1) == 0 ? count - 1 : count);
}

QString TMemo::Line(int index) const
{
    return index >= 0 && index < lines_.Count() ? lines_.At(index) : QString();
}

QStringList TMemo::Lines() const
{
    QStringList lines;
    const int count = LinesCount();
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << lines_.At(i);
    return lines;
}

// Unlike Lines, includes a trailing empty line.
QStringList TMemo::Rows() const
{
    QStringList rows;
    rows.reserve(lines_.Count());
    for (qsizetype i = 0; i < lines_.Count(); ++i)
        rows << lines_.At(i);
    return rows;
}

void TMemo::LinesAdd(const QString &line)
{
    // A break before the line only when the last line has text. Example: "a" plus "b" gives
    // "a\nb\n", lines "a", "b" and "".
    QString added = line + u'\n';
    if (lines_.Length(lines_.Count() - 1) > 0)
        added.prepend(u'\n');
    lines_.Replace(lines_.End(), lines_.End(), added);
    // Text added by the program cannot be undone.
    canUndo_ = false;
    TextChanged();
}

void TMemo::Clear()
{
    // An editor already empty, with nothing to undo, stays as it is: nothing to repaint or to report.
    if (lines_.TotalLength() == 0 && !canUndo_ && press_ == Press::None && horizontalScrollBar()->value() == 0 &&
        verticalScrollBar()->value() == 0)
        return;
    // Everything goes: text, selection, undo and scroll positions.
    ReplaceAll({});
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

bool TMemo::HasLineBreak(QStringView text)
{
    return MemoLines::HasLineBreak(text);
}

QString TMemo::AsHeld(const QString &text)
{
    if (!HasLineBreak(text))
        return text;
    QString held = FromLineBreaks(text);
    // Every break, whichever form it had, is held as CR LF.
    held.replace(u'\n', QStringLiteral("\r\n"));
    return held;
}

QString TMemo::Text() const
{
    return lines_.Text({}, lines_.End());
}

void TMemo::SetText(const QString &text)
{
    ReplaceAll(MemoLines::Split(text));
}

TMemo::TextRows TMemo::SplitRows(const QString &text, const std::function<void()> &between)
{
    return MemoLines::Split(text, between);
}

void TMemo::SetRows(TextRows rows)
{
    ReplaceAll(std::move(rows));
}

qsizetype TMemo::TextLength() const
{
    return lines_.TotalLength();
}

qsizetype TMemo::SelStart() const
{
    return lines_.Offset(SelectionFrom());
}

void TMemo::SetSelStart(qsizetype start)
{
    MoveCaret(lines_.PosAt(start), false);
}

qsizetype TMemo::SelLength() const
{
    return lines_.Offset(SelectionTo()) - lines_.Offset(SelectionFrom());
}

void TMemo::SetSelLength(qsizetype length)
{
    const MemoPos from = SelectionFrom();
    // A negative length counts as 0; an end past the text is taken back to the text's end by
    // PosAt.
    Select(from, lines_.PosAt(lines_.Offset(from) + std::max<qsizetype>(length, 0)));
    ScrollToShow(caret_);
}

QString TMemo::SelText() const
{
    return lines_.Text(SelectionFrom(), SelectionTo());
}

void TMemo::SetSelText(const QString &text)
{
    if (SelectionFrom() == MemoPos{} && SelectionTo() == lines_.End()) {
        // The whole text: taken as it is, with the caret at the start.
        ReplaceAll(MemoLines::Split(text));
        return;
    }
    // As a replacement by the program, it cannot be undone.
    anchor_ = caret_ = lines_.Replace(SelectionFrom(), SelectionTo(), text);
    canUndo_ = false;
    TextChanged();
    CaretMoved();
}

void TMemo::SelectAll()
{
    Select({}, lines_.End());
}

bool TMemo::CanUndo() const
{
    return canUndo_;
}

void TMemo::Undo()
{
    if (!canUndo_)
        return;
    // The edit is swapped with its reverse: the text it inserted is read out before being
    // replaced, so a second Undo puts the edit back.
    const QString inserted = lines_.Text(undo_.at, undo_.end);
    const MemoPos end = lines_.Replace(undo_.at, undo_.end, undo_.removed);
    // Marked Other, so the next edit never joins the reversed one.
    undo_ = {undo_.at, end, inserted, Edit::Other};
    anchor_ = caret_ = end;
    wantedX_ = -1;
    TextChanged();
    ScrollToShow(caret_);
    CaretMoved();
}

void TMemo::CopyToClipboard()
{
    // Copied with LF breaks, as the clipboard expects them.
    if (HasSelection())
        QGuiApplication::clipboard()->setText(lines_.Text(SelectionFrom(), SelectionTo(), u"\n"));
}

void TMemo::CutToClipboard()
{
    if (!HasSelection())
        return;
    CopyToClipboard();
    // Through UserReplace, so a cut can be undone.
    ClearSelection();
}

void TMemo::PasteFromClipboard()
{
    const QString text = FromClipboard(QGuiApplication::clipboard()->mimeData());
    if (!text.isEmpty())
        UserInsert(text);
}

void TMemo::ClearSelection()
{
    if (HasSelection())
        UserReplace(SelectionFrom(), SelectionTo(), QString());
}

void TMemo::DeleteNext()
{
    if (caret_ == lines_.End())
        return;
    const bool atEnd = caret_.col >= lines_.Length(caret_.line);
    // At a line's end Del joins the next line to this one.
    UserReplace(caret_, atEnd ? MemoPos{caret_.line + 1, 0} : MemoPos{caret_.line, caret_.col + 1}, {}, Edit::Delete);
}

QPoint TMemo::CaretPos() const
{
    const MemoPos end = SelectionTo();
    // The column is capped to fit an int; the y is the line.
    return {int(std::min<qsizetype>(end.col, INT_MAX)), int(end.line)};
}

QString TMemo::FromClipboard(const QMimeData *data) const
{
    return data && data->hasText() ? CodePageText::Representable(data->text()) : QString();
}

void TMemo::UserReplace(MemoPos from, MemoPos to, const QString &text, Edit kind)
{
    // A key with nothing to delete changes nothing, and the last edit stays the one to undo.
    if (from == to && text.isEmpty())
        return;
    // Decided before the text changes, as it compares with the last edit and the current
    // selection.
    const bool goesOn = MergesWithLast(from, to, kind);
    // The removed text and the offset are read before Replace changes them.
    QString removed = lines_.Text(from, to);
    const qsizetype offset = lines_.Offset(from);
    const MemoPos end = lines_.Replace(from, to, text);
    if (QAccessible::isActive())
        NotifyMemoChanged(this, offset, removed, text);
    if (goesOn)
        MergeIntoLast(from, end, std::move(removed), kind);
    else
        undo_ = {from, end, std::move(removed), kind};
    canUndo_ = true;
    anchor_ = caret_ = end;
    wantedX_ = -1;
    TextChanged();
    ScrollToShow(caret_);
    CaretMoved();
}

// Whether an edit goes on where the last one of its kind ended: typing at the end of what was typed
// (a mark that joins the last typed letter included), BackSpace just before what the last one took,
// Del just where it took it.
bool TMemo::MergesWithLast(MemoPos from, MemoPos to, Edit kind) const
{
    if (!canUndo_ || kind != undo_.kind)
        return false;
    switch (kind) {
    case Edit::Typing:
        // No selection, and the typing starts at or after where the last typing began and goes on
        // at its end.
        return !HasSelection() && to == undo_.end && undo_.at <= from;
    case Edit::Backspace:
        // Both need the last edit to have removed text only. Example: BackSpace twice at the end
        // of "abc" first makes at = end = {0,2}; the second removes up to {0,2}, so it joins.
        return undo_.at == undo_.end && to == undo_.at;
    case Edit::Delete:
        return undo_.at == undo_.end && from == undo_.at;
    case Edit::Other:
        break;
    }
    return false;
}

void TMemo::MergeIntoLast(MemoPos from, MemoPos end, QString removed, Edit kind)
{
    if (kind == Edit::Backspace) {
        // BackSpace removes backwards, so the removed text goes in front and the edit's place
        // moves to the new caret.
        undo_.removed.prepend(removed);
        undo_.at = undo_.end = from;
    } else if (kind == Edit::Delete) {
        // Del removes at the same place, so the removed text goes behind.
        undo_.removed += removed;
    } else {
        undo_.end = end;
    }
}

void TMemo::UserInsert(const QString &text, Edit kind)
{
    UserReplace(SelectionFrom(), SelectionTo(), text, kind);
}

void TMemo::ReplaceAll(TextRows rows)
{
    // The old text is read only while assistive tools listen, as that costs a full copy.
    const QString before = QAccessible::isActive() ? Text() : QString();
    lines_.SetAll(std::move(rows));
    if (QAccessible::isActive())
        NotifyMemoChanged(this, 0, before, Text());
    anchor_ = caret_ = {};
    wantedX_ = -1;
    canUndo_ = false;
    undo_ = {};
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    TextChanged();
    CaretMoved();
}

void TMemo::TextChanged()
{
    // What a held mouse button had hold of may be gone.
    if (press_ != Press::None) {
        press_ = Press::None;
        autoScroll_.stop();
    }
    MeasureLater();
    UpdateScrollBars();
    viewport()->update();
    if (OnChanged)
        OnChanged();
}

void TMemo::Select(MemoPos anchor, MemoPos caret)
{
    anchor_ = lines_.Clamp(anchor);
    caret_ = lines_.Clamp(caret);
    wantedX_ = -1;
    CaretMoved();
}

void TMemo::MoveCaret(MemoPos to, bool select, bool keepX)
{
    // Unlike Place, scrolls the caret into view.
    caret_ = lines_.Clamp(to);
    if (!select)
        anchor_ = caret_;
    if (!keepX)
        wantedX_ = -1;
    ScrollToShow(caret_);
    CaretMoved();
}

void TMemo::Place(MemoPos to, bool select)
{
    caret_ = lines_.Clamp(to);
    if (!select)
        anchor_ = caret_;
    wantedX_ = -1;
    CaretMoved();
}

void TMemo::CaretMoved()
{
    RestartBlink();
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    if (QAccessible::isActive())
        NotifyMemoCaret(this);
    if (OnChanged)
        OnChanged();
}

void TMemo::RestartBlink()
{
    caretShown_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // Each toggle takes half the flash time; a flash time of 0 means a steady caret.
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

QPointF TMemo::Origin() const
{
    // Only the x follows the scroll; the vertical scroll counts whole lines and is applied in
    // RectAt.
    return {qreal(Margin - horizontalScrollBar()->value()), qreal(Margin)};
}

int TMemo::RowsInView() const
{
    // At least one row, even in a view shorter than a line.
    return std::max(1, int((viewport()->height() - Margin) / layout_.LineHeight()));
}

QRect TMemo::CaretRect()
{
    return RectAt(caret_);
}

QRect TMemo::RectAt(MemoPos pos)
{
    pos = lines_.Clamp(pos);
    const qreal x = Origin().x() + layout_.X(pos);
    const qreal y = Origin().y() + qreal(pos.line - verticalScrollBar()->value()) * layout_.LineHeight();
    // The caret is 2 pixels wide and one line high.
    return QRect(int(std::floor(x)), int(y), 2, int(layout_.LineHeight()));
}

MemoPos TMemo::PosAt(QPoint point)
{
    // Floor keeps points above the margin negative. With a line height of 16, y = 2 gives row -1,
    // taken to 0 below, while y = -20 gives -2, two lines above the first in view.
    qsizetype row = qsizetype(std::floor((point.y() - Margin) / layout_.LineHeight()));
    // The margin above the first line in view belongs to it; above the view are the lines before.
    if (point.y() >= 0)
        row = std::max<qsizetype>(row, 0);
    const qsizetype line = std::clamp<qsizetype>(verticalScrollBar()->value() + row, 0, lines_.Count() - 1);
    return {line, layout_.ColumnAt(line, point.x() - Origin().x())};
}

void TMemo::ScrollToShow(MemoPos pos)
{
    QScrollBar *vertical = verticalScrollBar();
    const int rows = RowsInView();
    if (pos.line < vertical->value())
        vertical->setValue(int(pos.line));
    else if (pos.line >= vertical->value() + rows)
        vertical->setValue(int(pos.line - rows + 1));
    // Measuring up to the place may widen the text.
    const qreal x = layout_.X(pos);
    UpdateScrollBars();
    // In view are the text's x from value - Margin to value - Margin + width; a caret that leaves
    // it brings a quarter of the view with it.
    QScrollBar *horizontal = horizontalScrollBar();
    const qreal width = viewport()->width();
    // The line's width may still be an estimate, short of where the caret is.
    const int reach = int(std::min<qreal>(INT_MAX / 2, std::ceil(x + 2 * Margin + 2 - width)));
    if (horizontal->maximum() < reach)
        horizontal->setMaximum(reach);
    const qreal left = horizontal->value() - Margin;
    // Example: width 400, value 0, caret x 1000: left is -4, 1000 lies past 392, and the value
    // becomes 1000 + 4 - 400 + 100 = 704.
    if (x < left)
        horizontal->setValue(int(std::max<qreal>(0, x + Margin - width / 4)));
    else if (x > left + width - 2)
        horizontal->setValue(int(std::min<qreal>(INT_MAX / 2, x + Margin - width + width / 4)));
}

void TMemo::UpdateScrollBars()
{
    QScrollBar *vertical = verticalScrollBar();
    const int rows = RowsInView();
    // The last line can sit at the bottom of the view, not the top.
    vertical->setRange(0, int(std::max<qsizetype>(0, std::min<qsizetype>(INT_MAX / 2, lines_.Count() - rows))));
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);
    QScrollBar *horizontal = horizontalScrollBar();
    const qreal width = layout_.MaxWidth() + 2 * Margin + 2;
    // The range runs to the widest measured line plus the margins and the caret's 2 pixels.
    horizontal->setRange(0, int(std::clamp<qreal>(std::ceil(width) - viewport()->width(), 0, INT_MAX / 2)));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(int(std::ceil(2 * layout_.AverageAdvance())));
}

void TMemo::MeasureLater()
{
    if (!layout_.AllMeasured() && !measure_.isActive())
        measure_.start(0, this);
}

void TMemo::scrollContentsBy(int, int)
{
    // Painting reads the scroll values itself, so the deltas are not needed: the whole view is
    // repainted.
    viewport()->update();
}

void TMemo::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TMemo::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        layout_.SetFont(font());
        MeasureLater();
        UpdateScrollBars();
        viewport()->update();
    }
}

void TMemo::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update(CaretRect());
    } else if (event->timerId() == measure_.timerId()) {
        // A slice short enough that the window keeps answering.
        if (!layout_.MeasureSome(1 << 20))
            measure_.stop();
        // Scroll bars follow the widths measured so far.
        UpdateScrollBars();
    } else if (event->timerId() == autoScroll_.timerId()) {
        AutoScroll();
    } else if (event->timerId() == tripleClick_.timerId()) {
        // One run ends the window in which a third click counts as a triple click.
        tripleClick_.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}
