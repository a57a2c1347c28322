/*
 * Exposes a TMemo to screen readers through Qt's accessibility framework. A factory, registered
 * once, gives each widget whose class name is TMemo an accessible object. That object answers
 * text, selection, caret and boundary queries from the memo's MemoLines content, turning offsets
 * into line and column positions with PosAt and back with Offset. The two Notify functions send
 * caret moves and edits to assistive tools as Qt accessibility events, with offsets counted the
 * same way.
 */
#include "MemoAccessible.h"

#include "TMemo.h"

#include <QAccessibleWidget>
#include <QScrollBar>

namespace {

// Offsets are those of TMemo::Text(): a line break counts as CR LF.
class MemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit MemoAccessible(TMemo *memo)
        : QAccessibleWidget(memo, QAccessible::EditableText)
    {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt reaches the text methods only through interface_cast; the base class answers for
        // every other interface type.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        // The widget's own state gets these flags on top, which mark it as multi-line editable
        // text whose selection can be read.
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        // Only the Value text is the memo's whole text; name, description and the rest come from
        // the widget.
        return t == QAccessible::Value ? Memo()->Text() : QAccessibleWidget::text(t);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // The memo has at most one selection, so only index 0 is reported, and an empty selection
        // counts as none: both offsets stay 0.
        if (selectionIndex == 0 && Memo()->SelLength() > 0) {
            *startOffset = int(Memo()->SelStart());
            *endOffset = int(Memo()->SelStart() + Memo()->SelLength());
        }
    }
    int selectionCount() const override { return Memo()->SelLength() > 0 ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { Memo()->SetSelStart(Memo()->SelStart() + Memo()->SelLength()); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        // The length is set after the start, from the offsets' difference; an end before the start
        // gives a negative length, passed on as it is.
        Memo()->SetSelStart(startOffset);
        Memo()->SetSelLength(endOffset - startOffset);
    }
    // The caret's line and column become an offset by MemoLines::Offset, in which each earlier
    // line break counts two units.
    int cursorPosition() const override { return int(Lines().Offset(Memo()->Caret())); }
    void setCursorPosition(int position) override { Memo()->SetSelStart(position); }
    QString text(int startOffset, int endOffset) const override
    {
        // Both offsets are mapped to positions first, so a range that crosses line breaks is taken
        // from the line structure.
        return Lines().Text(Lines().PosAt(startOffset), Lines().PosAt(endOffset));
    }
    int characterCount() const override { return int(Memo()->TextLength()); }

    QRect characterRect(int offset) const override
    {
        TMemo *memo = Memo();
        const QRect rect = memo->RectAt(Lines().PosAt(offset));
        const QPoint topLeft = memo->viewport()->mapToGlobal(rect.topLeft());
        // The rect has the line's height at that place but the font's average character width, at
        // least 1 pixel, not the character's own advance; its corner goes from viewport to screen
        // coordinates.
        return {topLeft, QSize(std::max(1, memo->fontMetrics().averageCharWidth()), rect.height())};
    }
    // -1 tells the asking tool that no offset is found at any point.
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // Scrolling is done by selecting the range, so the memo is left with that substring
        // selected.
        Memo()->SetSelStart(startIndex);
        Memo()->SetSelLength(endIndex - startIndex);
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        // No formatting attributes: the empty run at the offset says no text carries any.
        return {};
    }

    // Boundaries from the line that holds the offset, never the whole text.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        const MemoLines &lines = Lines();
        const MemoPos at = lines.PosAt(offset);
        MemoPos from = at, to = at;
        switch (type) {
        case QAccessible::CharBoundary:
            // A line break is one unit: its CR LF.
            to = at.col < lines.Length(at.line) ? MemoPos{at.line, at.col + 1}
                 : at.line + 1 < lines.Count()  ? MemoPos{at.line + 1, 0}
                                                : at;
            break;
        case QAccessible::WordBoundary:
            std::tie(from, to) = lines.WordAt(at);
            break;
        case QAccessible::NoBoundary:
            from = {}, to = lines.End();
            break;
        // Line, sentence and paragraph boundaries all give the offset's line without its break.
        default:
            from = {at.line, 0}, to = {at.line, lines.Length(at.line)};
            break;
        }
        *startOffset = int(lines.Offset(from));
        *endOffset = int(lines.Offset(to));
        return lines.Text(from, to);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        int start = 0, end = 0;
        textAtOffset(offset, type, &start, &end);
        // The unit before is the one holding the offset just before this unit's start; at start 0
        // there is none, and an empty range at 0 is returned.
        if (start <= 0) {
            *startOffset = *endOffset = 0;
            return {};
        }
        return textAtOffset(start - 1, type, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        int start = 0, end = 0;
        textAtOffset(offset, type, &start, &end);
        const MemoPos at = Lines().PosAt(end);
        // A word or a line goes on past the line break that ends it.
        if (type != QAccessible::CharBoundary && at.col == Lines().Length(at.line) && at.line + 1 < Lines().Count())
            end = int(Lines().Offset({at.line + 1, 0}));
        // Past the last unit the answer is an empty range at the text's end.
        if (end >= characterCount()) {
            *startOffset = *endOffset = characterCount();
            return {};
        }
        return textAtOffset(end, type, startOffset, endOffset);
    }

private:
    // The accessible object is made only for a widget named TMemo by MemoFactory, which the static
    // cast relies on.
    TMemo *Memo() const { return static_cast<TMemo *>(widget()); }
    const MemoLines &Lines() const { return Memo()->Content(); }
};

QAccessibleInterface *MemoFactory(const QString &className, QObject *object)
{
    // Any other class gets nullptr, so Qt goes on to its other factories.
    if (className == QLatin1String("TMemo") && object && object->isWidgetType())
        return new MemoAccessible(static_cast<TMemo *>(object));
    return nullptr;
}

} // namespace

void InstallMemoAccessible()
{
    // The static local's initializer runs only on the first call, so repeated calls register the
    // factory once.
    static const bool installed = [] {
        QAccessible::installFactory(MemoFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void NotifyMemoCaret(TMemo *memo)
{
    QAccessibleTextCursorEvent event(memo, int(memo->Content().Offset(memo->Caret())));
    QAccessible::updateAccessibility(&event);
}

void NotifyMemoChanged(TMemo *memo, qsizetype offset, const QString &removed, const QString &inserted)
{
    // Nothing removed sends an insert, nothing inserted a remove, both an update: typing "x" over
    // the selected "ab" at offset 5 sends an update with "ab" and "x". Both empty sends an insert
    // of empty text.
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(memo, int(offset), inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(memo, int(offset), removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(memo, int(offset), removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}
