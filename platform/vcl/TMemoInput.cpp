// What the editor does with keys, the input method, the mouse and dragged text.
#include "TMemo.h"

#include "CodePageText.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStyleHints>

#include <array>
#include <climits>
#include <cmath>

namespace {

// The caret moves that keys stand for; HandleMoveKey picks one from the table below and acts on it
// in one switch.
enum class Move {
    NextChar,
    PreviousChar,
    NextWord,
    PreviousWord,
    NextLine,
    PreviousLine,
    NextPage,
    PreviousPage,
    StartOfLine,
    EndOfLine,
    StartOfText,
    EndOfText
};

// One entry of the key table: a standard key sequence, the move it makes, and whether it extends
// the selection instead of dropping it.
struct MoveKey
{
    QKeySequence::StandardKey key;
    Move move;
    bool select;
};

// Searched in order by HandleMoveKey, and the first entry whose sequence the key matches wins; the
// block keys act as the line keys, since a line is never wrapped into more than one row.
constexpr std::array MoveKeys{
    MoveKey{QKeySequence::MoveToNextChar, Move::NextChar, false},
    MoveKey{QKeySequence::MoveToPreviousChar, Move::PreviousChar, false},
    MoveKey{QKeySequence::MoveToNextWord, Move::NextWord, false},
    MoveKey{QKeySequence::MoveToPreviousWord, Move::PreviousWord, false},
    MoveKey{QKeySequence::MoveToNextLine, Move::NextLine, false},
    MoveKey{QKeySequence::MoveToPreviousLine, Move::PreviousLine, false},
    MoveKey{QKeySequence::MoveToNextPage, Move::NextPage, false},
    MoveKey{QKeySequence::MoveToPreviousPage, Move::PreviousPage, false},
    MoveKey{QKeySequence::MoveToStartOfLine, Move::StartOfLine, false},
    MoveKey{QKeySequence::MoveToEndOfLine, Move::EndOfLine, false},
    MoveKey{QKeySequence::MoveToStartOfBlock, Move::StartOfLine, false},
    MoveKey{QKeySequence::MoveToEndOfBlock, Move::EndOfLine, false},
    MoveKey{QKeySequence::MoveToStartOfDocument, Move::StartOfText, false},
    MoveKey{QKeySequence::MoveToEndOfDocument, Move::EndOfText, false},
    MoveKey{QKeySequence::SelectNextChar, Move::NextChar, true},
    MoveKey{QKeySequence::SelectPreviousChar, Move::PreviousChar, true},
    MoveKey{QKeySequence::SelectNextWord, Move::NextWord, true},
    MoveKey{QKeySequence::SelectPreviousWord, Move::PreviousWord, true},
    MoveKey{QKeySequence::SelectNextLine, Move::NextLine, true},
    MoveKey{QKeySequence::SelectPreviousLine, Move::PreviousLine, true},
    MoveKey{QKeySequence::SelectNextPage, Move::NextPage, true},
    MoveKey{QKeySequence::SelectPreviousPage, Move::PreviousPage, true},
    MoveKey{QKeySequence::SelectStartOfLine, Move::StartOfLine, true},
    MoveKey{QKeySequence::SelectEndOfLine, Move::EndOfLine, true},
    MoveKey{QKeySequence::SelectStartOfBlock, Move::StartOfLine, true},
    MoveKey{QKeySequence::SelectEndOfBlock, Move::EndOfLine, true},
    MoveKey{QKeySequence::SelectStartOfDocument, Move::StartOfText, true},
    MoveKey{QKeySequence::SelectEndOfDocument, Move::EndOfText, true},
};

// Characters of the surrounding text that an input method is offered on each side of the caret.
constexpr qsizetype SurroundingReach = 256;

// Milliseconds between two steps of the scrolling while a held mouse is beyond the view.
constexpr int AutoScrollTick = 16;

// The point of the area nearest to the given one.
QPoint Inside(QPoint point, QRect area)
{
    // QRect's right and bottom are its last pixels, so the result stays inside: for an area of 100
    // by 50 at the origin, (150, -10) becomes (99, 0).
    return {std::clamp(point.x(), area.left(), area.right()), std::clamp(point.y(), area.top(), area.bottom())};
}

} // namespace

// Keys that the editor keeps from the window's shortcuts: the plain editing keys, and of the
// combinations the moves and deletes by words. Del and the clipboard keys are left to a window that
// has commands for them, which act on the editor; without one they reach the editor as keys.
bool TMemo::IsEditorKey(const QKeyEvent *key)
{
    // Only Shift and the keypad flag count as plain here, so a typed letter and Shift with a
    // letter are kept; any other modifier goes to the table of combinations below.
    if (!(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        static const std::array plain{Qt::Key_Return,  Qt::Key_Enter,  Qt::Key_Home,    Qt::Key_End,  Qt::Key_Backspace,
                                      Qt::Key_Left,    Qt::Key_Right,  Qt::Key_Up,      Qt::Key_Down, Qt::Key_Tab,
                                      Qt::Key_Backtab, Qt::Key_PageUp, Qt::Key_PageDown};
        // Plain Del returns false so that a window command for it still runs.
        if (key->key() == Qt::Key_Delete)
            return key->modifiers() & Qt::ShiftModifier; // Shift+Del cuts, with no command of its own
        // Key codes below Key_Escape are those of characters, so any character key is kept from
        // the shortcuts as well as the listed editing keys.
        return key->key() < Qt::Key_Escape || std::find(plain.begin(), plain.end(), key->key()) != plain.end();
    }
    static const std::array combined{QKeySequence::MoveToNextWord,        QKeySequence::MoveToPreviousWord,
                                     QKeySequence::SelectNextWord,        QKeySequence::SelectPreviousWord,
                                     QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
                                     QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
                                     QKeySequence::DeleteStartOfWord,     QKeySequence::DeleteEndOfWord};
    // Each of these is matched as the platform binds it, so the same test holds whatever keys a
    // platform uses for word moves.
    return std::any_of(combined.begin(), combined.end(),
                       [key](QKeySequence::StandardKey edit) { return key->matches(edit); });
}

bool TMemo::event(QEvent *event)
{
    // Accepting the override keeps the key from firing a window shortcut; it then comes back as a
    // KeyPress, which the branch below handles.
    if (event->type() == QEvent::ShortcutOverride && IsEditorKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    // OnKeyDone runs after every key press, handled or not, so that what follows the caret sees
    // each key.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool handled = HandleKeyPress(key);
        if (OnKeyDone)
            OnKeyDone();
        return handled;
    }
    // The menu key's menu is given a new position: where the caret has scrolled out of view,
    // Inside keeps the point on the viewport's nearest edge.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        // The menu key's menu opens at the caret, given in the viewport's coordinates as a click's is.
        const QPoint inside = Inside(CaretRect().center(), viewport()->rect());
        QContextMenuEvent atCaret(QContextMenuEvent::Keyboard, inside, viewport()->mapToGlobal(inside),
                                  static_cast<QContextMenuEvent *>(event)->modifiers());
        // The base class gets the new event, and its acceptance is copied back, so the caller sees
        // whether a menu was shown.
        const bool handled = QAbstractScrollArea::event(&atCaret);
        event->setAccepted(atCaret.isAccepted());
        return handled;
    }
    return QAbstractScrollArea::event(event);
}

bool TMemo::HandleKeyPress(QKeyEvent *key)
{
    // Tab types a tab instead of moving the focus, and Shift+Tab does nothing: the focus stays here,
    // where the user goes on typing.
    if (IsBacktab(key)) {
        key->accept();
        return true;
    }
    // Tab with no modifier but the keypad goes straight to keyPressEvent, before the base class's
    // event can use it to move the focus.
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier)) {
        keyPressEvent(key);
        return true;
    }
    return QAbstractScrollArea::event(key);
}

bool TMemo::IsBacktab(const QKeyEvent *key)
{
    // Shift+Tab can arrive either as Key_Backtab or as Key_Tab with Shift held, so both are
    // tested.
    return key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
}

bool TMemo::TypesCharacter(const QKeyEvent *key)
{
    const QString text = key->text();
    // An empty text means the key types nothing; that check also makes text[0] below safe to read.
    if (text.isEmpty() || IsBacktab(key))
        return false;
    // A character beyond 16 bits comes as a surrogate pair.
    const char32_t first = text.size() > 1 && QChar::isSurrogate(text[0].unicode())
                               ? QChar::surrogateToUcs4(text[0], text[1])
                               : text[0].unicode();
    // isPrint leaves out control characters, so the CR of Return and the BS of BackSpace never
    // type themselves; the tab is let through by hand.
    return QChar::isPrint(first) || first == U'\t';
}

void TMemo::keyPressEvent(QKeyEvent *event)
{
    // Move keys are tried first, then edit keys, then typed text; anything left falls to the base
    // class.
    if (HandleMoveKey(event) || HandleEditKey(event)) {
        event->accept();
        return;
    }
    if (TypesCharacter(event)) {
        Type(event->text());
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// A combining mark typed after a letter becomes the composed letter when the code page holds it, as
// the same two characters pasted do.
void TMemo::Type(const QString &text)
{
    // Callers only pass text that is not empty, so front() is safe; the composing needs a
    // character before the caret on the same line and no selection to replace.
    if (!HasSelection() && caret_.col > 0 && QChar::isMark(text.front().unicode())) {
        const MemoPos before{caret_.line, caret_.col - 1};
        const QString composed =
            (lines_.At(caret_.line).at(before.col) + text).normalized(QString::NormalizationForm_C);
        // The pair must fuse into no more characters than were typed: "e" and U+0301 give the
        // single "é" and replace the "e", while a mark that composes with nothing keeps size 2 and
        // falls through.
        if (composed.size() <= text.size() && CodePageText::Holds(composed)) {
            UserReplace(before, caret_, composed, Edit::Typing);
            return;
        }
    }
    // What the code page cannot hold is converted by Representable before the insert, and
    // Edit::Typing lets a run of typing merge into one undo step.
    UserInsert(CodePageText::Representable(text), Edit::Typing);
}

bool TMemo::HandleMoveKey(QKeyEvent *event)
{
    const auto found = std::find_if(MoveKeys.begin(), MoveKeys.end(),
                                    [event](const MoveKey &move) { return event->matches(move.key); });
    if (found == MoveKeys.end())
        return false;
    const bool select = found->select;
    // Left and Right without Shift first end a selection at its side.
    if (!select && HasSelection() && (found->move == Move::NextChar || found->move == Move::PreviousChar)) {
        MoveCaret(found->move == Move::NextChar ? SelectionTo() : SelectionFrom(), false);
        return true;
    }
    const MemoPos at = caret_;
    auto toLine = [this, at](qsizetype line) {
        if (wantedX_ < 0)
            wantedX_ = layout_.X(at);
        line = std::clamp<qsizetype>(line, 0, lines_.Count() - 1);
        return MemoPos{line, layout_.ColumnAt(line, wantedX_)};
    };
    switch (found->move) {
    case Move::NextChar:
        // At the end of a line Right goes to the start of the next; at the end of the text the
        // caret stays.
        MoveCaret(at.col < lines_.Length(at.line) ? MemoPos{at.line, at.col + 1}
                  : at.line + 1 < lines_.Count()  ? MemoPos{at.line + 1, 0}
                                                  : at,
                  select);
        break;
    case Move::PreviousChar:
        MoveCaret(at.col > 0    ? MemoPos{at.line, at.col - 1}
                  : at.line > 0 ? MemoPos{at.line - 1, lines_.Length(at.line - 1)}
                                : at,
                  select);
        break;
    case Move::NextWord:
        MoveCaret(lines_.NextWord(at), select);
        break;
    case Move::PreviousWord:
        MoveCaret(lines_.PreviousWord(at), select);
        break;
    case Move::NextLine:
        // Selecting down from the last line takes the rest of it, and up from the first its start.
        if (at.line + 1 < lines_.Count())
            MoveCaret(toLine(at.line + 1), select, true);
        else
            MoveCaret(select ? MemoPos{at.line, lines_.Length(at.line)} : at, select, !select);
        break;
    case Move::PreviousLine:
        if (at.line > 0)
            MoveCaret(toLine(at.line - 1), select, true);
        else
            MoveCaret(select ? MemoPos{at.line, 0} : at, select, !select);
        break;
    case Move::NextPage:
    case Move::PreviousPage: {
        // The view and the caret both move by the rows in view, so the caret keeps its place on
        // screen; setValue clamps the scroll bar at its ends.
        const int rows = found->move == Move::NextPage ? RowsInView() : -RowsInView();
        verticalScrollBar()->setValue(verticalScrollBar()->value() + rows);
        MoveCaret(toLine(at.line + rows), select, true);
        break;
    }
    case Move::StartOfLine:
        MoveCaret({at.line, 0}, select);
        break;
    case Move::EndOfLine:
        MoveCaret({at.line, lines_.Length(at.line)}, select);
        break;
    case Move::StartOfText:
        MoveCaret({}, select);
        break;
    case Move::EndOfText:
        MoveCaret(lines_.End(), select);
        break;
    }
    // Every selecting move offers the new selection to other programs at once.
    if (select)
        SetPrimarySelection();
    return true;
}

bool TMemo::HandleEditKey(QKeyEvent *event)
{
    // BackSpace with Shift also counts, since only modifiers other than Shift are refused.
    const bool backspace = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    // Undo and the clipboard keys are tested before the deletes, so a key bound to both counts as
    // the command.
    if (event->matches(QKeySequence::Undo))
        Undo();
    else if (event->matches(QKeySequence::Copy))
        CopyToClipboard();
    else if (event->matches(QKeySequence::Cut))
        CutToClipboard();
    else if (event->matches(QKeySequence::Paste))
        PasteFromClipboard();
    else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        SetPrimarySelection();
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator))
        UserInsert(QStringLiteral("\n"));
    else if (HasSelection() &&
             (event->matches(QKeySequence::Delete) || backspace || event->matches(QKeySequence::DeleteEndOfWord) ||
              event->matches(QKeySequence::DeleteStartOfWord)))
        ClearSelection();
    else if (event->matches(QKeySequence::Delete))
        DeleteNext();
    else if (backspace) {
        if (caret_ != MemoPos{})
            UserReplace(caret_.col > 0 ? MemoPos{caret_.line, caret_.col - 1}
                                       : MemoPos{caret_.line - 1, lines_.Length(caret_.line - 1)},
                        caret_, {}, Edit::Backspace);
    } else if (event->matches(QKeySequence::DeleteEndOfWord))
        UserReplace(caret_, lines_.NextWord(caret_), {});
    else if (event->matches(QKeySequence::DeleteStartOfWord))
        UserReplace(lines_.PreviousWord(caret_), caret_, {});
    else
        return false;
    return true;
}

void TMemo::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    // A plain commit goes through Type, so it composes and merges as typed keys do.
    if (!commit.isEmpty() && event->replacementLength() == 0) {
        Type(commit);
    } else if (!commit.isEmpty() || event->replacementLength() > 0) {
        // With a selection the selection is replaced and the method's replacement range is
        // ignored; without one, the range is taken relative to the caret on its line and clamped,
        // so caret column 10 with start -3 and length 3 replaces columns 7 to 10.
        MemoPos from = SelectionFrom(), to = SelectionTo();
        if (event->replacementLength() > 0 && !HasSelection()) {
            const qsizetype length = lines_.Length(caret_.line);
            from.col = std::clamp<qsizetype>(caret_.col + event->replacementStart(), 0, length);
            to.col = std::clamp<qsizetype>(from.col + event->replacementLength(), 0, length);
        }
        UserReplace(from, to, CodePageText::Representable(commit), Edit::Typing);
    }
    // The preedit text is kept for painting at the caret; an empty one ends the composing.
    preedit_ = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // CaretRect measures the layout and is not const, hence the cast.
    auto *self = const_cast<TMemo *>(this);
    // The caret's line, cut to a reach around the caret: a line can be megabytes long.
    const qsizetype start = std::max<qsizetype>(0, caret_.col - SurroundingReach);
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImCursorRectangle:
        // The caret rectangle is in the viewport's coordinates and is shifted by the viewport's
        // offset into the widget's.
        return QRect(self->CaretRect().translated(viewport()->geometry().topLeft()));
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImSurroundingText:
        return lines_.At(caret_.line).mid(start, 2 * SurroundingReach);
    case Qt::ImCursorPosition:
        return int(caret_.col - start);
    case Qt::ImAnchorPosition:
        // An anchor on another line is reported at the caret, as if nothing were selected; one on
        // this line is clamped into the window.
        return int(
            (anchor_.line == caret_.line ? std::clamp(anchor_.col, start, start + 2 * SurroundingReach) : caret_.col) -
            start);
    case Qt::ImAbsolutePosition:
        return lines_.Offset(caret_);
    case Qt::ImCurrentSelection:
        // Selections longer than the window are reported as empty rather than copied out whole.
        return SelLength() <= 2 * SurroundingReach ? SelText() : QString();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TMemo::mousePressEvent(QMouseEvent *event)
{
    const MemoPos at = PosAt(event->position().toPoint());
    // The middle button pastes the primary selection where it is clicked; the caret moves there
    // even when there is nothing to paste.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        const QString text = FromClipboard(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
        Place(at, false);
        if (!text.isEmpty())
            UserInsert(text);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    pressPoint_ = event->position().toPoint();
    // A press within the drag distance of the last double click, while its timer runs, is a triple
    // click.
    const bool tripleClick = tripleClick_.isActive() &&
                             (pressPoint_ - doubleClickPoint_).manhattanLength() < QApplication::startDragDistance();
    // Stopping the timer here means a fourth press starts a new click rather than another triple.
    tripleClick_.stop();
    if (tripleClick && !(event->modifiers() & Qt::ShiftModifier)) {
        pressWord_ = LineAt(at);
        Select(pressWord_.first, pressWord_.second);
        press_ = Press::Lines;
    } else if (event->modifiers() & Qt::ShiftModifier) {
        Place(at, true);
        press_ = Press::Select;
    } else if (HasSelection() && SelectionFrom() <= at && at < SelectionTo()) {
        press_ = Press::MaybeDrag;
    } else {
        Place(at, false);
        press_ = Press::Select;
    }
}

void TMemo::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    doubleClickPoint_ = event->position().toPoint();
    // Starts the window in which the next press counts as a triple click, and selects the word
    // under the double click.
    tripleClick_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    pressWord_ = lines_.WordAt(PosAt(doubleClickPoint_));
    Select(pressWord_.first, pressWord_.second);
    press_ = Press::Words;
}

void TMemo::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // Until the mouse has moved the drag distance nothing happens, and a release in that time is a
    // plain click.
    if (press_ == Press::MaybeDrag) {
        if ((point - pressPoint_).manhattanLength() < QApplication::startDragDistance())
            return;
        // The press ends before the drag, so that moves and the release during exec do not touch
        // the selection.
        press_ = Press::None;
        const MemoPos from = SelectionFrom(), to = SelectionTo();
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setText(lines_.Text(from, to, u"\n"));
        drag->setMimeData(data);
        // A move into this editor is done by its drop; a move elsewhere takes the text away here.
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        if (done == Qt::MoveAction && drag->target() != this && drag->target() != viewport() &&
            SelectionFrom() == from && SelectionTo() == to)
            ClearSelection();
        return;
    }
    if (press_ == Press::None)
        return;
    const MemoPos at = PosAt(point);
    // A held double or triple click grows by whole words or lines, anchored at the far side of the
    // first one: with "cat" at columns 4 to 7, dragging into a word at 0 to 3 gives anchor 7 and
    // caret 0.
    if (press_ == Press::Words || press_ == Press::Lines) {
        const auto word = press_ == Press::Words ? lines_.WordAt(at) : LineAt(at);
        if (at < pressWord_.first)
            anchor_ = lines_.Clamp(pressWord_.second), Place(word.first, true);
        else
            anchor_ = lines_.Clamp(pressWord_.first), Place(std::max(word.second, pressWord_.second), true);
    } else {
        Place(at, true);
    }
    // Autoscroll starts when the mouse leaves the view and stops when it comes back; its clock and
    // owed steps start again from zero each time.
    if (viewport()->rect().contains(point)) {
        autoScroll_.stop();
    } else if (!autoScroll_.isActive()) {
        autoScroll_.start(AutoScrollTick, this);
        scrollClock_.start();
        scrollOwed_ = {};
    }
}

// A line with its line break, as a triple click selects it.
std::pair<MemoPos, MemoPos> TMemo::LineAt(MemoPos pos) const
{
    const qsizetype line = lines_.Clamp(pos).line;
    // The last line has no line break, so its end is the end of the text.
    return {{line, 0}, line + 1 < lines_.Count() ? MemoPos{line + 1, 0} : lines_.End()};
}

void TMemo::mouseReleaseEvent(QMouseEvent *event)
{
    // A press in the selection that never became a drag is a click: the caret goes there and the
    // selection is dropped.
    if (press_ == Press::MaybeDrag)
        Place(PosAt(event->position().toPoint()), false);
    if (press_ != Press::None)
        SetPrimarySelection();
    press_ = Press::None;
    autoScroll_.stop();
}

void TMemo::AutoScroll()
{
    // The cursor is read from the system, since a mouse held still beyond the view sends no move
    // events.
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    const QRect area = viewport()->rect();
    if (press_ == Press::None || area.contains(point)) {
        autoScroll_.stop();
        return;
    }
    const QPoint steps = AutoScrollSteps(point, area);
    QScrollBar *vertical = verticalScrollBar();
    QScrollBar *horizontal = horizontalScrollBar();
    // Vertical steps are lines added to the scroll value; horizontal steps are multiplied by the
    // single step, and both are summed in 64 bits and clamped to the scroll bar's range.
    vertical->setValue(int(std::clamp<qint64>(qint64(vertical->value()) + steps.y(), 0, vertical->maximum())));
    horizontal->setValue(int(std::clamp<qint64>(
        qint64(horizontal->value()) + qint64(steps.x()) * horizontal->singleStep(), 0, horizontal->maximum())));
    // The caret follows the point of the view nearest the mouse, so the selection grows as the
    // view scrolls.
    Place(PosAt(Inside(point, area)), true);
}

// Lines (y) and column steps (x) to scroll for the time since the last look: the farther the mouse
// is beyond the view, the faster, growing with the square of the distance (a line every 100 ms
// just outside, some 2000 a second 100 pixels out), so that a long text can be crossed by dragging.
QPoint TMemo::AutoScrollSteps(QPoint point, QRect area)
{
    // Each side gives pixels beyond the edge, at least 7, and steps of distance squared over 4900
    // per millisecond: 7 pixels gives 0.01 per ms, one line per 100 ms; 100 pixels gives about
    // 2.04 per ms.
    const qreal ms = qreal(scrollClock_.restart());
    auto owed = [ms](int before, int after) {
        const int beyond = before > 0 ? before : after > 0 ? after : 0;
        if (beyond == 0)
            return 0.0;
        const qreal distance = std::max(beyond, 7);
        return (before > 0 ? -1 : 1) * distance * distance / 4900 * ms;
    };
    scrollOwed_ += QPointF(owed(area.left() - point.x(), point.x() - area.right()),
                           owed(area.top() - point.y(), point.y() - area.bottom()));
    // Only whole steps are taken, truncated toward zero, and the fraction carries over: 0.35 per
    // tick gives a step on the third tick with 0.05 left; the clamp keeps the conversion to int in
    // range.
    const QPoint steps(int(std::trunc(std::clamp<qreal>(scrollOwed_.x(), -INT_MAX / 2, INT_MAX / 2))),
                       int(std::trunc(std::clamp<qreal>(scrollOwed_.y(), -INT_MAX / 2, INT_MAX / 2))));
    scrollOwed_ -= steps;
    return steps;
}

void TMemo::SetPrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Nothing is offered where the platform has no primary selection; line breaks are given as LF.
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(lines_.Text(SelectionFrom(), SelectionTo(), u"\n"), QClipboard::Selection);
}

void TMemo::dragEnterEvent(QDragEnterEvent *event)
{
    // Only text can be dropped, so other drags are refused at once.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMemo::dragMoveEvent(QDragMoveEvent *event)
{
    const MemoPos at = PosAt(event->position().toPoint());
    // Over the editor's own selection, its edges included, a drop would change nothing, so it is
    // refused and the drop marker is hidden; {-1, 0} means no marker.
    const bool ownSelection = event->source() == this && SelectionFrom() <= at && at <= SelectionTo();
    if (!event->mimeData()->hasText() || ownSelection) {
        dropPos_ = {-1, 0};
        event->ignore();
    } else {
        dropPos_ = at;
        event->acceptProposedAction();
    }
    viewport()->update();
}

void TMemo::dragLeaveEvent(QDragLeaveEvent *)
{
    // The marker is cleared when the drag leaves, so none is left painted.
    dropPos_ = {-1, 0};
    viewport()->update();
}

void TMemo::dropEvent(QDropEvent *event)
{
    dropPos_ = {-1, 0};
    const MemoPos at = PosAt(event->position().toPoint());
    const QString text = FromClipboard(event->mimeData());
    const MemoPos from = SelectionFrom(), to = SelectionTo();
    // Data that gives no text is refused and the marker, already cleared, is repainted away.
    if (text.isEmpty()) {
        event->ignore();
        viewport()->update();
        return;
    }
    // Accepting as a copy tells the drag in mouseMoveEvent that nothing is to be removed.
    if (event->source() == this && from <= at && at <= to) {
        // Onto itself or its own edge: the text stays where it is, and the drag takes nothing away.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        viewport()->update();
        return;
    }
    setFocus();
    // The drop point is kept as an offset, since positions after it shift with the edit.
    const qsizetype dropped = lines_.Offset(at);
    if (event->source() == this && event->dropAction() == Qt::MoveAction && HasSelection()) {
        // A move within the editor is one edit, so that one Undo takes it back.
        const qsizetype length = SelLength();
        // Dropping before the selection replaces drop point to selection end with the text
        // followed by what lay between: "abcdEF" with "EF" dropped at 2 becomes "abEFcd", with
        // "EF" selected at 2 to 4.
        if (at < from) {
            UserReplace(at, to, text + lines_.Text(at, from));
            Select(at, lines_.PosAt(dropped + length));
        } else {
            // Dropping after it replaces selection start to drop point: "ABcdef" with "AB" dropped
            // at 4 becomes "cdABef", and the selection goes to 4 - 2 = 2 to 4.
            UserReplace(from, at, lines_.Text(to, at) + text);
            const qsizetype start = dropped - length;
            Select(lines_.PosAt(start), lines_.PosAt(start + length));
        }
    } else {
        // A copy, or text from elsewhere, is inserted at the drop point and selected from its
        // offset to the caret that the insert leaves after it.
        Place(at, false);
        UserInsert(text);
        Select(lines_.PosAt(dropped), caret_);
    }
    event->acceptProposedAction();
}

void TMemo::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The blinking restarts, so the caret shows as soon as the focus comes back.
    RestartBlink();
    viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    // The blink stops and any press ends, so a release elsewhere cannot leave a selection in
    // progress.
    press_ = Press::None;
    viewport()->update();
}
