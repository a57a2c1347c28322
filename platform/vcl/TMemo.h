#pragma once

#include <QPlainTextEdit>
#include <QPoint>
#include <QStringList>

// The editor control: 8-bit text in the system code page, lines without wrapping, both scroll
// bars. A character that the code page lacks becomes "?" as it is typed or pasted.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TMemo(QWidget *parent = nullptr);

    // Lines as the editor counts them: a last line that is empty does not count.
    int LinesCount() const;
    QString Line(int index) const;
    QStringList Lines() const;
    // Appends a line and its line break.
    void LinesAdd(const QString &line);
    void Clear();

    // The whole text with CR LF between its lines, and a whole new text (CR LF, CR and LF all
    // break lines).
    QString Text() const;
    void SetText(const QString &text);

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

    // The control's one-step undo and its clipboard commands.
    bool CanUndo() const;
    void Undo();
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void ClearSelection();
    // Line and column of the end of the selection, counted from 0.
    QPoint CaretPos() const;

    static QString WithLineBreaks(const QString &editorText);
    static QString FromLineBreaks(const QString &text);
    // The text as the editor gives it back once it holds it: every line break a CR LF.
    static QString AsHeld(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
};
