#pragma once

#include "MemoLayout.h"
#include "MemoLines.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPoint>
#include <QStringList>

class QKeyEvent;
class QMimeData;

// The editor control: 8-bit text in the system code page, lines without wrapping, both scroll
// bars. A character that the code page lacks becomes "?" as it is typed or pasted. It lays out and
// paints only what is in view, so a line of many megabytes (enciphered text is one line) costs no
// more than a short one.
class TMemo : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TMemo(QWidget *parent = nullptr);
    ~TMemo() override;

    // Lines as the editor counts them: a last line that is empty does not count.
    int LinesCount() const;
    QString Line(int index) const;
    QStringList Lines() const;
    // Every line, a last empty one too: Text() is these with CR LF between them.
    QStringList Rows() const;
    // Appends a line and its line break.
    void LinesAdd(const QString &line);
    void Clear();

    // The whole text with CR LF between its lines, and a whole new text (CR LF, CR and LF all
    // break lines).
    QString Text() const;
    void SetText(const QString &text);
    // The same as rows that SplitRows gave, which can be split with pauses for the message queue.
    using TextRows = std::vector<QString>;
    static TextRows SplitRows(const QString &text, const std::function<void()> &between);
    void SetRows(TextRows rows);

    // The whole text's length as Text() gives it: a line break counts as CR LF.
    qsizetype TextLength() const;

    // Offsets into Text(): a line break counts as the two characters CR LF. Setting the start
    // drops the selection and puts the caret there; setting the length selects from the start on.
    qsizetype SelStart() const;
    void SetSelStart(qsizetype start);
    qsizetype SelLength() const;
    void SetSelLength(qsizetype length);
    QString SelText() const;
    void SetSelText(const QString &text);
    void SelectAll();

    // The control's one-step undo (a second Undo redoes) and its clipboard commands.
    bool CanUndo() const;
    void Undo();
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void ClearSelection();
    // What Del does with nothing selected: the character after the caret goes, or the line break.
    void DeleteNext();
    // Line and column of the end of the selection, counted from 0.
    QPoint CaretPos() const;
    // Offers the selection to other programs as the primary selection, as one the user makes is.
    void SetPrimarySelection();
    // Runs after the editor has acted on each key, so that what shows the caret can follow it.
    std::function<void()> OnKeyDone;
    // Runs whenever the text or the caret changes, by the user or by the program.
    std::function<void()> OnChanged;

    static bool HasLineBreak(QStringView text);
    static QString FromLineBreaks(const QString &text);
    // The text as the editor gives it back once it holds it: every line break a CR LF.
    static QString AsHeld(const QString &text);

    // For the accessibility layer: the text as lines, and the caret.
    const MemoLines &Content() const { return lines_; }
    MemoPos Caret() const { return caret_; }
    // The caret's rectangle in the viewport, and that of any place.
    QRect CaretRect();
    QRect RectAt(MemoPos pos);

    // Whether a key types a character into the editor (a tab included).
    static bool TypesCharacter(const QKeyEvent *key);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // What an edit was, for merging: typing, and runs of BackSpace or of Del, each in a row.
    enum class Edit { Other, Typing, Backspace, Delete };
    struct UndoStep
    {
        MemoPos at;
        MemoPos end; // of the text put in
        QString removed;
        Edit kind = Edit::Other;
    };

    // Edits by the user: one undo step each, a run of one kind in a row merged into one.
    void UserReplace(MemoPos from, MemoPos to, const QString &text, Edit kind = Edit::Other);
    void UserInsert(const QString &text, Edit kind = Edit::Other);
    bool MergesWithLast(MemoPos from, MemoPos to, Edit kind) const;
    void MergeIntoLast(MemoPos from, MemoPos end, QString removed, Edit kind);
    void Type(const QString &text);
    void ReplaceAll(TextRows rows);
    void TextChanged();
    QString FromClipboard(const QMimeData *data) const;

    // Caret and selection.
    bool HasSelection() const { return anchor_ != caret_; }
    MemoPos SelectionFrom() const { return std::min(anchor_, caret_); }
    MemoPos SelectionTo() const { return std::max(anchor_, caret_); }
    void Select(MemoPos anchor, MemoPos caret);
    void MoveCaret(MemoPos to, bool select, bool keepX = false);
    // The caret where the mouse put it: what the user clicked on is in view already.
    void Place(MemoPos to, bool select);
    void CaretMoved();
    void ShowCaret();
    void RestartBlink();

    // Keys.
    static bool IsEditorKey(const QKeyEvent *key);
    static bool IsBacktab(const QKeyEvent *key);
    bool HandleKeyPress(QKeyEvent *key);
    bool HandleEditKey(QKeyEvent *event);
    bool HandleMoveKey(QKeyEvent *event);
    int RowsInView() const;

    // Places on screen.
    QPointF Origin() const;
    MemoPos PosAt(QPoint viewportPoint);
    void ScrollToShow(MemoPos pos);
    void UpdateScrollBars();
    void MeasureLater();
    void AutoScroll();
    std::pair<MemoPos, MemoPos> LineAt(MemoPos pos) const;
    QPoint AutoScrollSteps(QPoint point, QRect area);

    // Painting.
    void PaintLine(QPainter &painter, qsizetype line, qreal y, qreal left, qreal right);
    void PaintRun(QPainter &painter, const QString &text, qsizetype from, qsizetype to, qreal x, qreal y,
                  const QColor &color);

    MemoLines lines_;
    MemoLayout layout_;
    MemoPos caret_, anchor_;
    // x that Up and Down keep to, across short lines.
    qreal wantedX_ = -1;
    UndoStep undo_;
    bool canUndo_ = false;
    // Input method text being composed at the caret.
    QString preedit_;
    bool caretShown_ = true;
    QBasicTimer blink_, measure_, autoScroll_;
    // Mouse.
    enum class Press { None, Select, Words, Lines, MaybeDrag } press_ = Press::None;
    QPoint pressPoint_;
    // What a double or triple click selected, which a held button extends by words or lines.
    std::pair<MemoPos, MemoPos> pressWord_;
    // Runs from a double click for the double-click time: a press in it is a triple click.
    QBasicTimer tripleClick_;
    QPoint doubleClickPoint_;
    // Autoscroll: lines and columns owed from the time passed, and when it was last looked at.
    QPointF scrollOwed_;
    QElapsedTimer scrollClock_;
    MemoPos dropPos_{-1, 0};
};
