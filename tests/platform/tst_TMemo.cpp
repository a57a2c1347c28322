/*
 * Drives one TMemo per test through real key, mouse, wheel, input-method, drag-and-drop and
 * accessibility events, and checks the outcome only through the editor's own getters, its scroll
 * bars and the system clipboard. init makes a fresh, shown, focused 400 by 200 editor and empties
 * the clipboard before each test or data row, and cleanup destroys it, so no state passes from one
 * row to the next. Offsets count CR LF as two characters, while CaretPos is a (column, line)
 * point. Mouse tests first call FindGrid, which finds the editor's margins by clicking, and only
 * then can At turn a (column, line) into a viewport pixel from those margins and the viewport
 * font.
 */
#include "EventWait.h"
#include "TMemo.h"

#include "CodePageText.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>

// The editor as a user meets it: real key, mouse, wheel, input-method and drop events and the
// system clipboard, read back only through the editor's own interface.
namespace {

// Three lines: offsets 0..3 "abc", 5..10 "defgh", 12..14 "ij"; CR LF at 3 and 10.
const QString Abc = QStringLiteral("abc\r\ndefgh\r\nij");
// Lines of one letter, so that a column is the same x on every line: line 1 starts at 6, line 2 at 15.
const QString Vertical = QStringLiteral("xxxx\r\nxxxxxxx\r\nxx");
// Words for Ctrl+Left/Right: "one" 0, "two" 4, "three" 9, "four" 16.
const QString Words = QStringLiteral("one two  three\r\nfour");
// Lines for the mouse: line 1 starts at 15, line 2 at 30.
const QString Mouse = QStringLiteral("one two three\r\nfour five six\r\nseven");

// One key event with its text for each character (a surrogate pair is one), as a keyboard layout
// gives them; QTest::keyClicks only passes Latin-1.
void Type(QWidget *widget, const QString &text)
{
    // Each code point becomes one click whose key is the code point of its upper case, so 'a' is
    // sent as Qt::Key_A with the text "a", and a surrogate pair is sent whole as one event with
    // its one code point as the key.
    for (const char32_t code : text.toUcs4()) {
        const QString ch = QString::fromUcs4(&code, 1);
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(ch.toUpper().toUcs4().front()), ch, Qt::NoModifier);
    }
}

QString Clipboard()
{
    // Reads only the clipboard's normal mode, not the primary selection, which
    // keyboardSelectionIsThePrimarySelection reads on its own.
    return QGuiApplication::clipboard()->text();
}

// The clipboard's line breaks are the system's; compared here as LF.
QString WithLf(QString text)
{
    // For example, "c\r\nd" from the clipboard reads as "c\nd", whichever break the platform used.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void Wheel(QWidget *viewport, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The wheel turns over the viewport's centre; angle is in eighths of a degree, so 120 is one
    // notch, and a negative y turns the wheel toward the user, which the tests expect to scroll
    // down.
    const QPointF at = QRectF(viewport->rect()).center();
    // The pixel delta is left empty, so the editor can only go by the angle; false marks the
    // direction as not inverted, and the event goes straight to the viewport.
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

class TestTMemo : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A new editor for every test function and every data row; the unique_ptr owns it and
        // cleanup releases it.
        memo = std::make_unique<TMemo>();
        memo->resize(400, 200);
        memo->show();
        // Key tests send to the widget that has focus, so the window is activated and focus set,
        // then the test waits up to EventWaitMs for the window to be active before any key is
        // sent.
        QApplication::setActiveWindow(memo.get());
        memo->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(memo.get(), EventWaitMs));
        // Emptied so that a clipboard test never reads text left there by an earlier one, and
        // pasteIsFiltered starts from what its row sets.
        QGuiApplication::clipboard()->clear();
    }

    // Destroying the editor closes its window before the next row's init shows another one.
    void cleanup() { memo.reset(); }

    // Each row sets a text and a selection, plays a key sequence, and states the text, SelStart,
    // SelLength and CaretPos expected after it.
    void keys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<int>("expectedStart");
        QTest::addColumn<int>("expectedLength");
        QTest::addColumn<QPoint>("expectedCaret");

        // Adds one row with all eight columns in the order addColumn declared them.
        const auto row = [](const char *name, const QString &text, int start, int length, QKeySequence keys,
                            const QString &expectedText, int expectedStart, int expectedLength, QPoint caret) {
            QTest::newRow(name) << text << start << length << keys << expectedText << expectedStart << expectedLength
                                << caret;
        };
        // For keys that only move the caret or the selection: the expected text is the starting
        // text.
        const auto move = [&row](const char *name, const QString &text, int start, int length, QKeySequence keys,
                                 int expectedStart, int expectedLength, QPoint caret) {
            row(name, text, start, length, keys, text, expectedStart, expectedLength, caret);
        };
        const Qt::Key bs = Qt::Key_Backspace;
        const Qt::Key del = Qt::Key_Delete;
        const Qt::Key enter = Qt::Key_Return;

        // Backspace at 2 removes 'b' at offset 1 and leaves the caret at 1; at 5, just after CR
        // LF, it removes both characters of the break at once, joining the lines and putting the
        // caret at 3, the end of "abc".
        row("backspace", Abc, 2, 0, bs, "ac\r\ndefgh\r\nij", 1, 0, {1, 0});
        row("backspace joins lines", Abc, 5, 0, bs, "abcdefgh\r\nij", 3, 0, {3, 0});
        row("backspace at text start", Abc, 0, 0, bs, Abc, 0, 0, {0, 0});
        row("backspace removes selection", Abc, 1, 5, bs, "aefgh\r\nij", 1, 0, {1, 0});
        // Delete at 1 removes 'b' after the caret, which stays at 1; at 3 it removes the whole CR
        // LF after "abc", so the caret stays at 3 on the joined line.
        row("delete", Abc, 1, 0, del, "ac\r\ndefgh\r\nij", 1, 0, {1, 0});
        row("delete joins lines", Abc, 3, 0, del, "abcdefgh\r\nij", 3, 0, {3, 0});
        row("delete at text end", Abc, 14, 0, del, Abc, 14, 0, {2, 2});
        row("delete removes selection", Abc, 6, 8, del, "abc\r\nd", 6, 0, {1, 1});
        row("enter splits line", Abc, 7, 0, enter, "abc\r\nde\r\nfgh\r\nij", 9, 0, {0, 2});
        row("enter at line end", Abc, 3, 0, enter, "abc\r\n\r\ndefgh\r\nij", 5, 0, {0, 1});
        row("enter replaces selection", Abc, 1, 1, enter, "a\r\nc\r\ndefgh\r\nij", 3, 0, {0, 1});

        // In every row here with a selection left, expectedCaret is the selection's end, SelStart
        // + SelLength, whichever end the keys moved: shift+left from 5 selects 3..5 and still
        // reports (0, 1), which is offset 5.
        move("right", Abc, 1, 0, Qt::Key_Right, 2, 0, {2, 0});
        // Right at 3 passes the whole CR LF and lands on 5; no row ever leaves the caret at 4,
        // between CR and LF.
        move("right over line break", Abc, 3, 0, Qt::Key_Right, 5, 0, {0, 1});
        move("right at text end", Abc, 14, 0, Qt::Key_Right, 14, 0, {2, 2});
        // With a selection, Right and Left only collapse it: 1..6 becomes a caret at 6 for Right
        // and at 1 for Left, with no further move.
        move("right collapses selection to its end", Abc, 1, 5, Qt::Key_Right, 6, 0, {1, 1});
        move("left", Abc, 2, 0, Qt::Key_Left, 1, 0, {1, 0});
        move("left over line break", Abc, 5, 0, Qt::Key_Left, 3, 0, {3, 0});
        move("left at text start", Abc, 0, 0, Qt::Key_Left, 0, 0, {0, 0});
        move("left collapses selection to its start", Abc, 1, 5, Qt::Key_Left, 1, 0, {1, 0});
        // Two shift+right presses from 1 select 1..3; in the later row shift+left then takes one
        // back, leaving 1..2 with the end at column 2.
        move("shift+right", Abc, 1, 0, QKeySequence(Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Right), 1, 2,
             {3, 0});
        move("shift+right over line break", Abc, 3, 0, Qt::SHIFT | Qt::Key_Right, 3, 2, {0, 1});
        move("shift+left over line break", Abc, 5, 0, Qt::SHIFT | Qt::Key_Left, 3, 2, {0, 1});
        move("shift+left shrinks selection", Abc, 1, 0,
             QKeySequence(Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Left), 1, 1,
             {2, 0});

        move("up", Vertical, 9, 0, Qt::Key_Up, 3, 0, {3, 0});
        move("up to a shorter line", Vertical, 12, 0, Qt::Key_Up, 4, 0, {4, 0});
        move("up on the first line", Vertical, 2, 0, Qt::Key_Up, 2, 0, {2, 0});
        move("down", Vertical, 1, 0, Qt::Key_Down, 7, 0, {1, 1});
        move("down to a shorter line", Vertical, 12, 0, Qt::Key_Down, 17, 0, {2, 2});
        move("down on the last line", Vertical, 16, 0, Qt::Key_Down, 16, 0, {1, 2});
        move("down and up keep the column", Vertical, 12, 0, QKeySequence(Qt::Key_Down, Qt::Key_Up), 12, 0, {6, 1});
        // Shift+down from 1 reaches 7, selecting 6 characters including the first break; shift+up
        // from 16 reaches 7, selecting 7..16, nine characters.
        move("shift+down", Vertical, 1, 0, Qt::SHIFT | Qt::Key_Down, 1, 6, {1, 1});
        move("shift+up", Vertical, 16, 0, Qt::SHIFT | Qt::Key_Up, 7, 9, {1, 2});
        // Up on the first line or Down on the last moves nothing without Shift, but with Shift
        // extends the selection to that line's start or end.
        move("shift+up on the first line selects to its start", Vertical, 2, 0, Qt::SHIFT | Qt::Key_Up, 0, 2, {2, 0});
        move("shift+down on the last line selects to its end", Vertical, 16, 0, Qt::SHIFT | Qt::Key_Down, 16, 1,
             {2, 2});
        // Shift+Tab and Backtab must neither insert a tab nor move the caret.
        move("shift+tab types nothing", Abc, 1, 0, Qt::SHIFT | Qt::Key_Tab, 1, 0, {1, 0});
        move("backtab types nothing", Abc, 1, 0, Qt::SHIFT | Qt::Key_Backtab, 1, 0, {1, 0});

        // Home and End stay on the caret's line: from 8 they go to 5 and 10, the ends of "defgh",
        // without its CR LF.
        move("home", Abc, 8, 0, Qt::Key_Home, 5, 0, {0, 1});
        move("end", Abc, 6, 0, Qt::Key_End, 10, 0, {5, 1});
        move("shift+home", Abc, 8, 0, Qt::SHIFT | Qt::Key_Home, 5, 3, {3, 1});
        // Shift+home from 8 anchors at 8 and moves the caret end to 5; shift+right then moves that
        // same end to 6, leaving 6..8.
        move("shift+home moves the caret end", Abc, 8, 0,
             QKeySequence(Qt::SHIFT | Qt::Key_Home, Qt::SHIFT | Qt::Key_Right), 6, 2, {3, 1});
        move("shift+end", Abc, 6, 0, Qt::SHIFT | Qt::Key_End, 6, 4, {5, 1});
        // Ctrl+Home and Ctrl+End go to offsets 0 and 14; with Shift the selection runs from the
        // old caret, 0..8 and 2..14.
        move("ctrl+home", Abc, 8, 0, Qt::CTRL | Qt::Key_Home, 0, 0, {0, 0});
        move("ctrl+end", Abc, 2, 0, Qt::CTRL | Qt::Key_End, 14, 0, {2, 2});
        move("shift+ctrl+home", Abc, 8, 0, Qt::SHIFT | Qt::CTRL | Qt::Key_Home, 0, 8, {3, 1});
        move("shift+ctrl+end", Abc, 2, 0, Qt::SHIFT | Qt::CTRL | Qt::Key_End, 2, 12, {2, 2});

        move("ctrl+right", Words, 0, 0, Qt::CTRL | Qt::Key_Right, 4, 0, {4, 0});
        move("ctrl+right skips spaces", Words, 4, 0, Qt::CTRL | Qt::Key_Right, 9, 0, {9, 0});
        move("ctrl+right from inside a word", Words, 5, 0, Qt::CTRL | Qt::Key_Right, 9, 0, {9, 0});
        move("ctrl+right at line end", Words, 14, 0, Qt::CTRL | Qt::Key_Right, 16, 0, {0, 1});
        // Ctrl+Left goes to the start of the word before the caret, or of the word it stands in:
        // from 11 inside "three" to 9, from 8 among the spaces to 4.
        move("ctrl+left", Words, 9, 0, Qt::CTRL | Qt::Key_Left, 4, 0, {4, 0});
        move("ctrl+left from inside a word", Words, 11, 0, Qt::CTRL | Qt::Key_Left, 9, 0, {9, 0});
        move("ctrl+left from spaces", Words, 8, 0, Qt::CTRL | Qt::Key_Left, 4, 0, {4, 0});
        // Shift+Ctrl+Right from 0 selects "one " up to 4; Shift+Ctrl+Left from 9 selects 4..9 and
        // reports the end, column 9.
        move("shift+ctrl+right", Words, 0, 0, Qt::SHIFT | Qt::CTRL | Qt::Key_Right, 0, 4, {4, 0});
        move("shift+ctrl+left", Words, 9, 0, Qt::SHIFT | Qt::CTRL | Qt::Key_Left, 4, 5, {9, 0});
    }

    void keys()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QKeySequence, keys);
        memo->SetText(text);
        memo->SetSelStart(start);
        // The selection is read back right after it is set, so a failing row shows whether the
        // setters or the keys went wrong.
        memo->SetSelLength(length);
        QCOMPARE(memo->SelStart(), start);
        QCOMPARE(memo->SelLength(), length);

        // Sends each key combination of the sequence in turn, press and release, to the focused
        // editor.
        QTest::keySequence(memo.get(), keys);

        QTEST(memo->Text(), "expectedText");
        QTEST(int(memo->SelStart()), "expectedStart");
        QTEST(int(memo->SelLength()), "expectedLength");
        QTEST(memo->CaretPos(), "expectedCaret");
        // TextLength must agree with the length of Text after every edit, with CR LF counted as
        // two characters.
        QCOMPARE(memo->TextLength(), memo->Text().size());
    }

    void typing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<int>("expectedStart");

        // expectedStart is where the caret ends; typing always leaves no selection, which the test
        // checks apart.
        QTest::newRow("into empty text") << "" << 0 << 0 << "hello"
                                         << "hello" << 5;
        QTest::newRow("into a line") << "ac" << 1 << 0 << "b"
                                     << "abc" << 2;
        QTest::newRow("on the second line") << Abc << 7 << 0 << "XY"
                                            << "abc\r\ndeXYfgh\r\nij" << 9;
        QTest::newRow("over a selection across lines") << Abc << 1 << 5 << "X"
                                                       << "aXefgh\r\nij" << 2;
        // A character with no place in the editor's code page becomes '?', one per character:
        // U+0436 becomes '?' and 'x' stays, so the caret is at 2.
        QTest::newRow("Cyrillic becomes ?") << "" << 0 << 0 << "\u0436x"
                                            << "?x" << 2;
        QTest::newRow("CJK becomes ?") << "ab" << 1 << 0 << "\u4e2d"
                                       << "a?b" << 2;
        // é, €, ÿ and Š are kept as they are, so four typed characters give four, caret at 4.
        QTest::newRow("code-page letters stay") << "" << 0 << 0 << "\u00e9\u20ac\u00ff\u0160"
                                                << "\u00e9\u20ac\u00ff\u0160" << 4;
        QTest::newRow("an emoji is one ?") << "ab" << 1 << 0 << "\U0001F600\U0001F600"
                                           << "a??b" << 3;
        // The combining acute after 'e' merges with it into U+00E9, so five typed code points give
        // four characters; after 'q' no composed letter exists in the code page, so the accent
        // alone becomes '?'.
        QTest::newRow("an accent typed after its letter joins it") << "" << 0 << 0 << "cafe\u0301"
                                                                   << "caf\u00e9" << 4;
        QTest::newRow("an accent that makes no code-page letter") << "" << 0 << 0 << "q\u0301"
                                                                  << "q?" << 2;
    }

    void typing()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, typed);
        memo->SetText(text);
        memo->SetSelStart(start);
        memo->SetSelLength(length);

        // Through Type, so each character arrives as a key event carrying its text, as from a
        // keyboard layout.
        Type(memo.get(), typed);

        QTEST(memo->Text(), "expectedText");
        QTEST(int(memo->SelStart()), "expectedStart");
        QCOMPARE(memo->SelLength(), 0);
    }

    void inputMethodCommit()
    {
        // Without the attribute no input method reaches the editor, whatever this event does.
        QVERIFY(memo->testAttribute(Qt::WA_InputMethodEnabled));
        memo->SetText("ab");
        memo->SetSelStart(1);
        // A commit-only input-method event, as when a composition ends: the committed text passes
        // the same filter as typing, U+0436 becoming '?', and lands at the caret, 1, leaving it at
        // 3.
        QInputMethodEvent event;
        event.setCommitString(QStringLiteral("\u0436\u00e9"));
        QApplication::sendEvent(memo.get(), &event);
        QCOMPARE(memo->Text(), QStringLiteral("a?\u00e9b"));
        QCOMPARE(memo->SelStart(), 3);
    }

    void pageKeys()
    {
        QStringList lines;
        for (int i = 0; i < 60; ++i)
            lines << QStringLiteral("line %1").arg(i, 2, 10, QChar(u'0'));
        memo->SetText(lines.join("\r\n"));
        const int lineStride = lines[0].size() + 2;
        // How many lines fit in the viewport, by the viewport font; the range checks below need
        // more than two.
        const int page = memo->viewport()->height() / QFontMetrics(memo->viewport()->font()).lineSpacing();
        QVERIFY(page > 2);
        memo->SetSelStart(2);

        // A page is about as many lines as the view shows; the exact step is the editor's own.
        QTest::keyClick(memo.get(), Qt::Key_PageDown);
        const QPoint down = memo->CaretPos();
        QVERIFY2(down.y() >= page - 2 && down.y() <= page, qPrintable(QString("%1 of %2").arg(down.y()).arg(page)));
        QCOMPARE(down.x(), 2);
        QVERIFY(memo->verticalScrollBar()->value() > 0);
        QTest::keyClick(memo.get(), Qt::Key_PageUp);
        // Page Up must come back to exactly where Page Down started, and scroll the view back to
        // its top.
        QCOMPARE(memo->CaretPos(), QPoint(2, 0));
        QCOMPARE(memo->verticalScrollBar()->value(), 0);

        QTest::keyClick(memo.get(), Qt::Key_PageDown, Qt::ShiftModifier);
        QCOMPARE(memo->SelStart(), 2);
        // Shift+PageDown covers the same lines at the same column, so the selection spans whole
        // strides: 9 lines down gives 9 * 9 = 81 offsets.
        QCOMPARE(memo->SelLength(), down.y() * lineStride);
        QTest::keyClick(memo.get(), Qt::Key_PageUp, Qt::ShiftModifier);
        QCOMPARE(memo->SelStart(), 2);
        QCOMPARE(memo->SelLength(), 0);

        for (int i = 0; i < 60 / (page - 2) + 2; ++i)
            QTest::keyClick(memo.get(), Qt::Key_PageDown);
        QCOMPARE(memo->CaretPos().y(), 59);
        QCOMPARE(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
    }

    void mouse_data()
    {
        QTest::addColumn<int>("gesture");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("expectedStart");
        QTest::addColumn<int>("expectedLength");
        QTest::addColumn<QPoint>("expectedCaret");

        // Points are (column, line); a column past the line's end clicks right of it.
        QTest::newRow("click") << int(Click) << QPoint(4, 0) << QPoint() << 4 << 0 << QPoint(4, 0);
        QTest::newRow("click at line start") << int(Click) << QPoint(0, 1) << QPoint() << 15 << 0 << QPoint(0, 1);
        QTest::newRow("click mid-line") << int(Click) << QPoint(9, 1) << QPoint() << 24 << 0 << QPoint(9, 1);
        // Clicks at (40, 2) and (40, 6) land on offset 35, the end of "seven": right of the last
        // line, or below the text, the caret goes to the text's end.
        QTest::newRow("click right of line end") << int(Click) << QPoint(40, 2) << QPoint() << 35 << 0 << QPoint(5, 2);
        QTest::newRow("click below the text") << int(Click) << QPoint(40, 6) << QPoint() << 35 << 0 << QPoint(5, 2);
        // Drag from (4, 0), offset 4, to (3, 1), offset 18, selects 14; dragged backwards it
        // selects the same range, and CaretPos is again its end (3, 1).
        QTest::newRow("drag") << int(Drag) << QPoint(4, 0) << QPoint(3, 1) << 4 << 14 << QPoint(3, 1);
        QTest::newRow("drag within a line") << int(Drag) << QPoint(5, 1) << QPoint(9, 1) << 20 << 4 << QPoint(9, 1);
        QTest::newRow("drag backwards") << int(Drag) << QPoint(3, 1) << QPoint(4, 0) << 4 << 14 << QPoint(3, 1);
        // Shift+click extends from the earlier click: 4 to (2, 2), offset 32, gives length 28;
        // clicked before the anchor, offset 23 back to 4, it gives 4..23.
        QTest::newRow("shift+click") << int(ShiftClick) << QPoint(4, 0) << QPoint(2, 2) << 4 << 28 << QPoint(2, 2);
        QTest::newRow("shift+click before")
            << int(ShiftClick) << QPoint(8, 1) << QPoint(4, 0) << 4 << 19 << QPoint(8, 1);
        QTest::newRow("triple click: the line and its break")
            << int(TripleClick) << QPoint(6, 1) << QPoint() << 15 << 15 << QPoint(0, 2);
        QTest::newRow("triple click on the last line")
            << int(TripleClick) << QPoint(2, 2) << QPoint() << 30 << 5 << QPoint(5, 2);
        QTest::newRow("triple click, dragged up a line")
            << int(TripleClickDrag) << QPoint(6, 1) << QPoint(3, 0) << 0 << 30 << QPoint(0, 2);
    }

    void mouse()
    {
        QFETCH(int, gesture);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        memo->SetText(Mouse);
        FindGrid();
        // FindGrid fails through QCOMPARE and QVERIFY, which return only from FindGrid itself, so
        // the test must check and stop here.
        if (QTest::currentTestFailed())
            return;
        QWidget *viewport = memo->viewport();

        switch (gesture) {
        case Click:
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, At(from));
            break;
        case Drag:
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, At(from));
            // A move half way first, so the editor sees a drag in progress rather than one jump to
            // the end.
            QTest::mouseMove(viewport, (At(from) + At(to)) / 2);
            QTest::mouseMove(viewport, At(to));
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, At(to));
            break;
        case ShiftClick:
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, At(from));
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, At(to));
            break;
        case TripleClick:
        case TripleClickDrag:
            // A click and a double click make two presses; after the release, the fresh press is
            // the third of the series, which the rows expect the editor to take as a triple click.
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, At(from));
            QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, At(from));
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, At(from));
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, At(from));
            if (gesture == TripleClickDrag)
                QTest::mouseMove(viewport, At(to));
            // A plain triple click is released where it was pressed; the dragged one where the
            // mouse went.
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, gesture == TripleClick ? At(from) : At(to));
            break;
        }

        // No gesture may change the text, whatever it selects.
        QCOMPARE(memo->Text(), Mouse);
        QTEST(int(memo->SelStart()), "expectedStart");
        QTEST(int(memo->SelLength()), "expectedLength");
        QTEST(memo->CaretPos(), "expectedCaret");
    }

    void doubleClickSelectsAWord_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("expectedStart");
        QTest::addColumn<QString>("word");

        // (1, 0) is in "one" and (5, 0) in "two"; (11, 0) is in "three", which begins at offset 8;
        // (6, 1) is the 'v' of "five", which begins at 20.
        QTest::newRow("first word") << QPoint(1, 0) << 0 << "one";
        QTest::newRow("mid-line word") << QPoint(5, 0) << 4 << "two";
        QTest::newRow("last word of a line") << QPoint(11, 0) << 8 << "three";
        QTest::newRow("word on a later line") << QPoint(6, 1) << 20 << "five";
    }

    void doubleClickSelectsAWord()
    {
        QFETCH(QPoint, at);
        memo->SetText(Mouse);
        FindGrid();
        if (QTest::currentTestFailed())
            return;
        // In the middle of the character's cell, so that no neighbour is ever meant.
        const QString line = memo->Line(at.y());
        // At gives the boundary before the column; adding half the character's width puts the
        // click on the character's middle.
        const QPoint point = At(at) + QPoint(int(metrics().horizontalAdvance(line.at(at.x())) / 2), 0);
        QWidget *viewport = memo->viewport();
        // Press and release, then the double click and its release, as a real double click
        // arrives.
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, point);

        // Whether the spaces after the word come with it is the editor's own choice.
        QTEST(int(memo->SelStart()), "expectedStart");
        QFETCH(QString, word);
        const QString selected = memo->SelText();
        // The selection must be the word alone or the word followed by spaces: at (5, 0) both
        // "two" and "two " pass.
        QVERIFY2(QRegularExpression(QStringLiteral("^%1 *$").arg(word)).match(selected).hasMatch(),
                 qPrintable(selected));
    }

    void dropInsertsRepresentableText()
    {
        memo->SetText(Mouse);
        FindGrid();
        if (QTest::currentTestFailed())
            return;
        // Drops are enabled on the editor but delivered to its viewport, where the events below
        // go.
        QVERIFY(memo->acceptDrops());
        QWidget *viewport = memo->viewport();
        QMimeData data;
        // U+0436 has no place in the code page, while € and 'x' do; dropped at (2, 1), offset 17,
        // they insert "?€x" between "fo" and "ur".
        data.setText(QStringLiteral("\u0436\u20acx"));
        const QPoint at = At({2, 1});

        // Enter, move and drop are each sent as a drag would deliver them, and the editor must
        // accept each one.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());

        QCOMPARE(memo->Text(), QStringLiteral("one two three\r\nfo?\u20acxur five six\r\nseven"));
    }

    void undo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QString>("undoneText");

        QTest::newRow("typed word") << "ab" << 1 << 0 << int(TypeText) << "xyz"
                                    << "axyzb"
                                    << "ab";
        // All typing since the last other action is one undo step, spaces included, so "two words"
        // goes back to the empty text.
        QTest::newRow("typed words") << "" << 0 << 0 << int(TypeText) << "two words"
                                     << "two words"
                                     << "";
        QTest::newRow("typing over a selection") << "abcd" << 1 << 2 << int(TypeText) << "X"
                                                 << "aXd"
                                                 << "abcd";
        // Typed "x", then Left, then the argument: only the last typing is undone.
        QTest::newRow("typing after a move") << "ab" << 2 << 0 << int(TypeAfterMove) << "y"
                                             << "abyx"
                                             << "abx";
        QTest::newRow("paste") << "ab" << 1 << 0 << int(Paste) << "P\nQ"
                               << "aP\r\nQb"
                               << "ab";
        QTest::newRow("paste over a selection") << "abcd" << 1 << 2 << int(Paste) << "Z"
                                                << "aZd"
                                                << "abcd";
        // Cut of 2..6 removes "c\r\nd"; undo puts Abc back whole.
        QTest::newRow("cut") << Abc << 2 << 4 << int(Cut) << ""
                             << "abefgh\r\nij" << Abc;
        // A run of BackSpace or of Del comes back whole, as typing does.
        QTest::newRow("backspace three times") << "abcdef" << 6 << 0 << int(Backspaces) << "3"
                                               << "abc"
                                               << "abcdef";
        // Three BackSpaces from 6 remove 'd', the whole CR LF and 'c'; four Deletes from 2 remove
        // 'c', the CR LF, 'd' and 'e'.
        QTest::newRow("backspace over a line break") << Abc << 6 << 0 << int(Backspaces) << "3"
                                                     << "abefgh\r\nij" << Abc;
        QTest::newRow("delete four times") << "abcdef" << 1 << 0 << int(Deletes) << "4"
                                           << "af"
                                           << "abcdef";
        QTest::newRow("delete over a line break") << Abc << 2 << 0 << int(Deletes) << "4"
                                                  << "abfgh\r\nij" << Abc;
        // Typed "x", then the argument's BackSpaces: only the BackSpaces are undone.
        QTest::newRow("backspace after typing") << "ab" << 2 << 0 << int(TypeThenBackspaces) << "2"
                                                << "a"
                                                << "abx";
    }

    void undo()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, action);
        QFETCH(QString, argument);
        QFETCH(QString, expectedText);
        QFETCH(QString, undoneText);
        // undoneText is always the row's text or that text after typing "x", so SetText and the
        // setters must leave nothing to undo.
        QVERIFY(!memo->CanUndo());
        memo->SetText(text);
        memo->SetSelStart(start);
        memo->SetSelLength(length);

        switch (action) {
        case TypeText:
            Type(memo.get(), argument);
            break;
        case TypeAfterMove:
            Type(memo.get(), "x");
            QTest::keyClick(memo.get(), Qt::Key_Left);
            Type(memo.get(), argument);
            break;
        case Paste:
            QGuiApplication::clipboard()->setText(argument);
            // The paste goes through the clipboard, so the "P\nQ" row also checks that LF is
            // stored as CR LF.
            memo->PasteFromClipboard();
            break;
        case Cut:
            memo->CutToClipboard();
            break;
        case TypeThenBackspaces:
            Type(memo.get(), "x");
            // Typing "x" first, then the same BackSpaces as the Backspaces rows, so the undo step
            // must begin at the first BackSpace.
            [[fallthrough]];
        case Backspaces:
        case Deletes:
            for (int i = 0; i < argument.toInt(); ++i)
                QTest::keyClick(memo.get(), action == Deletes ? Qt::Key_Delete : Qt::Key_Backspace);
            break;
        }
        QCOMPARE(memo->Text(), expectedText);
        QVERIFY(memo->CanUndo());

        // One step back; the next undo takes it forward again.
        memo->Undo();
        QCOMPARE(memo->Text(), undoneText);
        // CanUndo stays true after an undo, and a second Undo brings expectedText back, so Undo
        // toggles between the two texts.
        QVERIFY(memo->CanUndo());
        memo->Undo();
        QCOMPARE(memo->Text(), expectedText);
    }

    void clearOfAnEmptyEditor_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("changes");
        QTest::newRow("never typed in") << QString() << false;
        QTest::newRow("typed, then erased: the undo goes") << "ab" << true;
    }
    // Emptying an empty editor is no change to report, unless it takes an undo with it.
    void clearOfAnEmptyEditor()
    {
        QFETCH(QString, typed);
        QFETCH(bool, changes);
        // Type with an empty string sends nothing, so the first row leaves the editor untouched
        // and with no undo.
        Type(memo.get(), typed);
        for (qsizetype i = 0; i < typed.size(); ++i)
            QTest::keyClick(memo.get(), Qt::Key_Backspace);
        QCOMPARE(memo->Text(), QString());
        QCOMPARE(memo->CanUndo(), changes);
        int reported = 0;
        // Counts notifications from Clear only, being set after the typing and erasing.
        memo->OnChanged = [&reported] { ++reported; };
        memo->Clear();
        QCOMPARE(reported > 0, changes);
        // In both rows Clear leaves nothing to undo, whether or not there was something before.
        QVERIFY(!memo->CanUndo());
        QCOMPARE(memo->Text(), QString());
    }

    void clipboardCommands_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("methods") << false;
        QTest::newRow("keys") << true;
    }

    void clipboardCommands()
    {
        QFETCH(bool, byKeys);
        // Runs each command by its Ctrl key or by the TMemo method, so the two rows show keys and
        // methods behave alike.
        const auto command = [this, byKeys](Qt::Key key, void (TMemo::*method)()) {
            if (byKeys)
                QTest::keyClick(memo.get(), key, Qt::ControlModifier);
            else
                (memo.get()->*method)();
        };
        memo->SetText(Abc);
        memo->SetSelStart(2);
        memo->SetSelLength(4);

        command(Qt::Key_C, &TMemo::CopyToClipboard);
        // Selection 2..6 of Abc is "c\r\nd"; copying leaves text and selection as they were.
        QCOMPARE(WithLf(Clipboard()), QStringLiteral("c\nd"));
        QCOMPARE(memo->Text(), Abc);
        QCOMPARE(memo->SelStart(), 2);
        QCOMPARE(memo->SelLength(), 4);

        command(Qt::Key_X, &TMemo::CutToClipboard);
        QCOMPARE(WithLf(Clipboard()), QStringLiteral("c\nd"));
        // Cut removes the selection and leaves the caret at its start, 2.
        QCOMPARE(memo->Text(), QStringLiteral("abefgh\r\nij"));
        QCOMPARE(memo->SelStart(), 2);
        QCOMPARE(memo->SelLength(), 0);

        command(Qt::Key_V, &TMemo::PasteFromClipboard);
        // Pasting at 2 puts "c\r\nd" back, giving Abc, with the caret after the pasted text at 6.
        QCOMPARE(memo->Text(), Abc);
        QCOMPARE(memo->SelStart(), 6);

        QGuiApplication::clipboard()->setText(QStringLiteral("\u20ac\u0436"));
        // From 6 this selects "ef"; the paste puts "€?" in its place, U+0436 filtered to '?',
        // caret at 8.
        memo->SetSelLength(2);
        command(Qt::Key_V, &TMemo::PasteFromClipboard);
        QCOMPARE(memo->Text(), QStringLiteral("abc\r\nd\u20ac?gh\r\nij"));
        QCOMPARE(memo->SelStart(), 8);
    }

    void copiedLinesKeepTheirBreaks()
    {
        // Ten characters, with an empty line and a final break.
        memo->SetText("ab\r\n\r\ncd\r\n");
        memo->SelectAll();
        QCOMPARE(memo->SelLength(), 10);
        memo->CopyToClipboard();
        const QString copied = Clipboard();
        // The breaks must reach the clipboard as line breaks, not as U+2029.
        QVERIFY(!copied.contains(QChar::ParagraphSeparator));
        QCOMPARE(WithLf(copied), QStringLiteral("ab\n\ncd\n"));

        // Clear and paste round-trip the text exactly, final break included.
        memo->Clear();
        memo->PasteFromClipboard();
        QCOMPARE(memo->Text(), QStringLiteral("ab\r\n\r\ncd\r\n"));
    }

    void pasteIsFiltered_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expectedText");

        QTest::newRow("euro stays, Cyrillic becomes ?") << "\u20ac\u0436"
                                                        << "\u20ac?";
        // Each break kind on the clipboard, CR LF, LF or a lone CR, becomes CR LF.
        QTest::newRow("CR LF") << "a\r\nb"
                               << "a\r\nb";
        QTest::newRow("LF") << "a\nb"
                            << "a\r\nb";
        QTest::newRow("CR") << "a\rb"
                            << "a\r\nb";
        QTest::newRow("lines to filter") << "\u0436\n\u044f\r\n"
                                         << "?\r\n?\r\n";
        QTest::newRow("an emoji is one ?") << "a\U0001F600b"
                                           << "a?b";
        // 'e' with a combining acute becomes one 'é', so the text is three characters, like the
        // precomposed 'é' after it.
        QTest::newRow("a decomposed accent is composed") << "e\u0301t\u00e9"
                                                         << "\u00e9t\u00e9";
    }

    void pasteIsFiltered()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, expectedText);
        QGuiApplication::clipboard()->setText(clipboard);
        memo->PasteFromClipboard();
        QCOMPARE(memo->Text(), expectedText);
        // The editor is empty before the paste, so the caret ends at the text's length.
        QCOMPARE(memo->SelStart(), expectedText.size());
    }

    void selectionOffsets_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expectedStart");
        QTest::addColumn<int>("expectedLength");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QPoint>("expectedCaret");

        // Each row sets a selection on Abc and reads it back with its text and CaretPos.
        QTest::newRow("within a line") << 1 << 2 << 1 << 2 << "bc" << QPoint(3, 0);
        QTest::newRow("across a line break") << 2 << 4 << 2 << 4 << "c\r\nd" << QPoint(1, 1);
        QTest::newRow("just the line break") << 3 << 2 << 3 << 2 << "\r\n" << QPoint(0, 1);
        QTest::newRow("across two line breaks") << 1 << 12 << 1 << 12 << "bc\r\ndefgh\r\ni" << QPoint(1, 2);
        QTest::newRow("whole text") << 0 << 14 << 0 << 14 << Abc << QPoint(2, 2);
        QTest::newRow("caret at a line start") << 12 << 0 << 12 << 0 << "" << QPoint(0, 2);
        // Offsets past the end are clamped: start 12 with length 50 gives length 2, and start 50
        // gives 14.
        QTest::newRow("length past the end") << 12 << 50 << 12 << 2 << "ij" << QPoint(2, 2);
        QTest::newRow("start past the end") << 50 << 0 << 14 << 0 << "" << QPoint(2, 2);
    }

    void selectionOffsets()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        memo->SetText(Abc);
        QCOMPARE(memo->TextLength(), 14);
        memo->SetSelStart(start);
        memo->SetSelLength(length);
        QTEST(int(memo->SelStart()), "expectedStart");
        QTEST(int(memo->SelLength()), "expectedLength");
        QTEST(memo->SelText(), "expectedText");
        QTEST(memo->CaretPos(), "expectedCaret");
    }

    void selectAll()
    {
        memo->SetText(Abc);
        memo->SetSelStart(7);
        memo->SelectAll();
        QCOMPARE(memo->SelStart(), 0);
        QCOMPARE(memo->SelLength(), 14);
        QCOMPARE(memo->SelText(), Abc);
        QCOMPARE(memo->CaretPos(), QPoint(2, 2));
        // ClearSelection removes the selected text, here all of it; empty text has no lines at
        // all, so LinesCount is 0.
        memo->ClearSelection();
        QCOMPARE(memo->Text(), QString());
        QCOMPARE(memo->LinesCount(), 0);
    }

    void offsetInsideALineBreak()
    {
        // Between CR and LF is no place for the caret: it goes to one side of the break.
        memo->SetText(Abc);
        // Offset 4 is between CR and LF; either neighbour, 3 or 5, is accepted.
        memo->SetSelStart(4);
        QVERIFY2(memo->SelStart() == 3 || memo->SelStart() == 5, qPrintable(QString::number(memo->SelStart())));
        memo->SetSelStart(1);
        // 1..4 would end inside the break, so the length becomes 2 or 4; replacing the selection
        // with "X" then keeps or removes the whole break, never half of it.
        memo->SetSelLength(3);
        QVERIFY2(memo->SelLength() == 2 || memo->SelLength() == 4, qPrintable(QString::number(memo->SelLength())));
        memo->SetSelText("X");
        QVERIFY(memo->Text() == "aX\r\ndefgh\r\nij" || memo->Text() == "aXdefgh\r\nij");
    }

    void setSelText_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<int>("expectedStart");

        // Breaks in the replacement become CR LF and the caret goes after it: "x\ry" at 14 becomes
        // "x\r\ny", four characters, caret at 18.
        QTest::newRow("within a line") << 1 << 2 << "XY"
                                       << "aXY\r\ndefgh\r\nij" << 3;
        // 2..6 is "c\r\nd"; its replacement "1\r\n2" is four characters, so the caret ends at 2 +
        // 4 = 6.
        QTest::newRow("across a break, with CR LF") << 2 << 4 << "1\r\n2"
                                                    << "ab1\r\n2efgh\r\nij" << 6;
        QTest::newRow("insert with LF") << 0 << 0 << "x\ny"
                                        << "x\r\nyabc\r\ndefgh\r\nij" << 4;
        QTest::newRow("insert with CR") << 14 << 0 << "x\ry"
                                        << "abc\r\ndefgh\r\nijx\r\ny" << 18;
        // An empty replacement deletes the selection, here 1..6.
        QTest::newRow("empty deletes") << 1 << 5 << ""
                                       << "aefgh\r\nij" << 1;
        // The cipher commands replace the whole text so; its start is what the user then sees.
        QTest::newRow("whole text, caret to its start") << 0 << 14 << "new\r\ntext"
                                                        << "new\r\ntext" << 0;
    }

    void setSelText()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, replacement);
        memo->SetText(Abc);
        memo->SetSelStart(start);
        memo->SetSelLength(length);
        // SetSelText replaces the selection in one call, which typing would do key by key.
        memo->SetSelText(replacement);
        QTEST(memo->Text(), "expectedText");
        // The caret follows the new text, as after typing it, unless the text was replaced whole.
        QTEST(int(memo->SelStart()), "expectedStart");
        QCOMPARE(memo->SelLength(), 0);
    }

    void setText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QStringList>("expectedLines");

        // A final break does not start another line: "a\r\n" has one line, "a\r\n\r\n" two, and
        // empty text none.
        QTest::newRow("CR LF") << "a\r\nb"
                               << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("LF") << "a\nb"
                            << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("CR") << "a\rb"
                            << "a\r\nb" << QStringList{"a", "b"};
        // LF then CR are two separate breaks, not one pair, so "a\n\rb" has an empty line between.
        QTest::newRow("LF CR is two breaks") << "a\n\rb"
                                             << "a\r\n\r\nb" << QStringList{"a", "", "b"};
        QTest::newRow("final break") << "a\r\n"
                                     << "a\r\n"
                                     << QStringList{"a"};
        QTest::newRow("empty last line") << "a\r\n\r\n"
                                         << "a\r\n\r\n"
                                         << QStringList{"a", ""};
        QTest::newRow("one line") << "a"
                                  << "a" << QStringList{"a"};
        QTest::newRow("only a break") << "\n"
                                      << "\r\n"
                                      << QStringList{""};
        QTest::newRow("empty") << ""
                               << "" << QStringList{};
    }

    void setText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expectedText);
        QFETCH(QStringList, expectedLines);
        // Old text first, so every row replaces some text and no old line may survive.
        memo->SetText("old\r\ntext");
        memo->SetText(text);
        QCOMPARE(memo->Text(), expectedText);
        QCOMPARE(memo->TextLength(), expectedText.size());
        QCOMPARE(memo->LinesCount(), expectedLines.size());
        QCOMPARE(memo->Lines(), expectedLines);
        for (int i = 0; i < expectedLines.size(); ++i)
            QCOMPARE(memo->Line(i), expectedLines[i]);
    }

    void linesAdd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QStringList>("expectedLines");

        // LinesAdd appends the line and a CR LF, first adding a break if the text does not end
        // with one, as "a" becomes "a\r\nb\r\n".
        QTest::newRow("to empty text") << ""
                                       << "x"
                                       << "x\r\n"
                                       << QStringList{"x"};
        QTest::newRow("after a line without break") << "a"
                                                    << "b"
                                                    << "a\r\nb\r\n"
                                                    << QStringList{"a", "b"};
        QTest::newRow("after a final break") << "a\r\n"
                                             << "b"
                                             << "a\r\nb\r\n"
                                             << QStringList{"a", "b"};
        QTest::newRow("an empty line") << "a\r\n"
                                       << ""
                                       << "a\r\n\r\n"
                                       << QStringList{"a", ""};
        // A line holding CR LF adds two lines, each ended by a break.
        QTest::newRow("two lines at once") << ""
                                           << "p\r\nq"
                                           << "p\r\nq\r\n"
                                           << QStringList{"p", "q"};
    }

    void linesAdd()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QFETCH(QStringList, expectedLines);
        memo->SetText(text);
        memo->LinesAdd(line);
        QTEST(memo->Text(), "expectedText");
        QCOMPARE(memo->LinesCount(), expectedLines.size());
        QCOMPARE(memo->Lines(), expectedLines);

        // A second LinesAdd goes after the first, showing the text ends with a break each time.
        memo->LinesAdd("last");
        QCOMPARE(memo->LinesCount(), expectedLines.size() + 1);
        QCOMPARE(memo->Line(expectedLines.size()), QStringLiteral("last"));
        QVERIFY(memo->Text().endsWith("last\r\n"));
    }

    void wheel()
    {
        QStringList lines;
        // 100 lines of 300 letters, wider and taller than the view, so both scroll bars have room.
        for (int i = 0; i < 100; ++i)
            lines << QString(300, QChar(u'a' + i % 26));
        memo->SetText(lines.join("\r\n"));
        memo->SetSelStart(3);
        QScrollBar *vertical = memo->verticalScrollBar();
        QScrollBar *horizontal = memo->horizontalScrollBar();
        QVERIFY(vertical->maximum() > 0);
        QVERIFY(horizontal->maximum() > 0);
        QCOMPARE(vertical->value(), 0);
        QCOMPARE(horizontal->value(), 0);

        // One notch toward the user scrolls down, a second further; 240 back, two notches, returns
        // exactly to the top, so each notch moves the same amount.
        Wheel(memo->viewport(), {0, -120});
        const int down = vertical->value();
        QVERIFY(down > 0);
        QCOMPARE(horizontal->value(), 0);
        Wheel(memo->viewport(), {0, -120});
        QVERIFY(vertical->value() > down);
        Wheel(memo->viewport(), {0, 240});
        QCOMPARE(vertical->value(), 0);

        // A horizontal angle scrolls only the horizontal bar, and back again to 0.
        Wheel(memo->viewport(), {-120, 0});
        QVERIFY(horizontal->value() > 0);
        QCOMPARE(vertical->value(), 0);
        Wheel(memo->viewport(), {120, 0});
        QCOMPARE(horizontal->value(), 0);

        // Scrolling leaves the caret where it was.
        QCOMPARE(memo->SelStart(), 3);
        QCOMPARE(memo->SelLength(), 0);
    }

    void longLine()
    {
        // 16 Mi characters by default; TMEMO_LONG_LINE sets another positive count.
        qsizetype length = 16 * 1024 * 1024;
        if (qEnvironmentVariableIsSet("TMEMO_LONG_LINE")) {
            bool ok = false;
            length = qEnvironmentVariable("TMEMO_LONG_LINE").toLongLong(&ok);
            QVERIFY2(ok && length > 0, "TMEMO_LONG_LINE must be a positive number of characters");
        }
        // Filled letter by letter, 'a' to 'z' repeating; Uninitialized skips a fill that the loop
        // overwrites anyway.
        QString line(length, Qt::Uninitialized);
        for (qsizetype i = 0; i < length; ++i)
            line[i] = QChar(char16_t(u'a' + i % 26));
        memo->SetText(line);
        QCOMPARE(memo->TextLength(), length);
        QCOMPARE(memo->LinesCount(), 1);

        QScrollBar *horizontal = memo->horizontalScrollBar();
        QVERIFY(horizontal->maximum() > 0);
        QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier);
        // Ctrl+End reaches column length on the only line, and the view scrolls right to show it.
        QCOMPARE(memo->CaretPos(), QPoint(int(length), 0));
        QCOMPARE(memo->SelStart(), length);
        QVERIFY(horizontal->value() > 0);
        QTest::keyClick(memo.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(memo->SelStart(), 0);
        QCOMPARE(horizontal->value(), 0);

        // Scrolled all the way right, the view shows the line's last characters: a click at its left
        // edge lands no more than a view's width of pixels before the end, one right of the end on it.
        horizontal->setValue(horizontal->maximum());
        QWidget *viewport = memo->viewport();
        const int y = int(metrics().height() / 2) + 2;
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, {1, y});
        const int leftmost = memo->CaretPos().x();
        // A view w pixels wide holds fewer than w characters, so the leftmost character seen is
        // within w of the end.
        QVERIFY2(leftmost >= length - viewport->width() && leftmost < length, qPrintable(QString::number(leftmost)));
        // Near the right edge the view shows past the line's end, so the click goes to the end.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, {viewport->width() - 2, y});
        QCOMPARE(memo->CaretPos(), QPoint(int(length), 0));

        // Shift+Home from the end selects the whole line; CaretPos stays at the selection's end.
        QTest::keyClick(memo.get(), Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(memo->SelStart(), 0);
        QCOMPARE(memo->SelLength(), length);
        QCOMPARE(memo->CaretPos(), QPoint(int(length), 0));
        // QCOMPARE would print both strings, megabytes long, on failure; == does not.
        QVERIFY(memo->SelText() == line);

        memo->CopyToClipboard();
        QVERIFY(Clipboard() == line);

        // Typing at the end of the line and taking it back.
        QTest::keyClick(memo.get(), Qt::Key_End);
        QTest::keyClicks(memo.get(), "Z");
        QCOMPARE(memo->TextLength(), length + 1);
        QCOMPARE(memo->CaretPos(), QPoint(int(length + 1), 0));
        // BackSpace removes the typed 'Z', and the line must equal the original.
        QTest::keyClick(memo.get(), Qt::Key_Backspace);
        QCOMPARE(memo->TextLength(), length);
        QCOMPARE(memo->CaretPos(), QPoint(int(length), 0));
        QVERIFY(memo->Text() == line);
    }

    // Rows split with pauses between slices of the text: a line break on a slice's edge, CR LF across
    // it, and a text of one line, which comes back as the same string.
    void splitRowsAcrossSlices_data()
    {
        // Break offsets around 65536: CR LF at 65535 straddles it, LF at 65536 starts there, CR at
        // 65535 ends just before, and CR LF CR LF from 65534 puts a pair on each side.
        QTest::addColumn<qsizetype>("at");
        QTest::addColumn<QString>("lineBreak");
        QTest::newRow("CR LF across the edge") << qsizetype(65535) << QString("\r\n");
        QTest::newRow("LF first of a slice") << qsizetype(65536) << QString("\n");
        QTest::newRow("CR last of a slice") << qsizetype(65535) << QString("\r");
        QTest::newRow("CR then LF on both sides") << qsizetype(65534) << QString("\r\n\r\n");
    }

    void splitRowsAcrossSlices()
    {
        QFETCH(qsizetype, at);
        QFETCH(QString, lineBreak);
        // 'a' up to the given offset, the break, then 70000 'b', so the text runs well past the
        // edge.
        const QString text = QString(at, u'a') + lineBreak + QString(70000, u'b');
        int pauses = 0;
        // SplitRows calls the function between slices; at least one call shows the text was cut
        // into slices.
        memo->SetRows(TMemo::SplitRows(text, [&pauses] { ++pauses; }));
        QVERIFY(pauses > 0);
        // AsHeld gives the text in the editor's form, which Text must match, breaks and all.
        QVERIFY(memo->Text() == TMemo::AsHeld(text));
        // Lines = CR count + LF count - CR LF pairs + 1: "\r\n\r\n" gives 2 + 2 - 2 + 1 = 3; a
        // lone "\r" gives 0 + 1 - 0 + 1 = 2.
        QCOMPARE(memo->LinesCount(),
                 lineBreak.count(u'\n') + lineBreak.count(u'\r') - lineBreak.count(QStringLiteral("\r\n")) + 1);

        const QString line(200000, u'c');
        // A text with no break comes back as one row pointing at the same characters, so it was
        // not copied.
        const TMemo::TextRows one = TMemo::SplitRows(line, [] {});
        QCOMPARE(one.size(), std::size_t(1));
        QVERIFY(one.front().constData() == line.constData());
    }

    // What a screen reader asks: the text with its CR LF breaks, the caret, the selection and a line
    // by its offset.
    void screenReaderText()
    {
        memo->SetText(Abc);
        memo->SetSelStart(6);
        memo->SetSelLength(3);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(memo.get());
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QAccessibleTextInterface *text = accessible->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 14);
        QCOMPARE(text->text(0, 14), Abc);
        QCOMPARE(accessible->text(QAccessible::Value), Abc);
        // The accessible cursor is the selection's end, 9, as CaretPos is.
        QCOMPARE(text->cursorPosition(), 9);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 6);
        QCOMPARE(end, 9);
        // Offset 7 lies in "defgh", so the line is 5..10, without its CR LF.
        QCOMPARE(text->textAtOffset(7, QAccessible::LineBoundary, &start, &end), QString("defgh"));
        QCOMPARE(start, 5);
        QCOMPARE(end, 10);
        // Setting selection 12..14 through the interface selects "ij" in the editor.
        text->setSelection(0, 12, 14);
        QCOMPARE(memo->SelText(), QString("ij"));
    }

    // Every byte of the code page in view, a line of megabytes scrolled to its end, and the caret there:
    // painted without a fault, and not blank.
    void paintsEveryCharacter_data()
    {
        QTest::addColumn<qsizetype>("repeats");
        QTest::newRow("each byte once") << qsizetype(1);
        QTest::newRow("a line of 4 MiB") << qsizetype(16 * 1024);
    }

    void paintsEveryCharacter()
    {
        QFETCH(qsizetype, repeats);
        QByteArray bytes;
        // All 256 byte values but CR and LF, so 254 per repeat and one single line.
        for (int byte = 0; byte < 256; ++byte)
            if (byte != '\r' && byte != '\n')
                bytes += char(byte);
        // 16 Ki repeats make 254 * 16384 = 4,161,536 characters.
        memo->SetText(CodePageText::FromBytes(bytes.repeated(repeats)));
        QCOMPARE(memo->LinesCount(), 1);
        // Ctrl+End scrolls the view to the line's end, where painting must still work.
        QTest::keyClick(memo.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(memo->CaretPos().x(), int(254 * repeats));
        const QImage shot = memo->viewport()->grab().toImage();
        // The bottom-right pixel is taken as the background; the view passes if any pixel differs
        // from it.
        const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
        bool inked = false;
        for (int y = 0; y < shot.height() && !inked; ++y)
            for (int x = 0; x < shot.width() && !inked; ++x)
                inked = shot.pixel(x, y) != background;
        QVERIFY(inked);
    }

    // A key that has nothing to delete changes nothing, so the last edit can still be undone.
    void keyWithNothingToDeleteKeepsUndo_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        // At the text's end Ctrl+Delete has nothing after it to delete; Home then Ctrl+Backspace
        // at the start has nothing before it.
        QTest::newRow("ctrl+delete at the text's end") << QKeySequence(Qt::CTRL | Qt::Key_Delete);
        QTest::newRow("ctrl+backspace at the text's start")
            << QKeySequence(QKeyCombination(Qt::Key_Home), QKeyCombination(Qt::CTRL | Qt::Key_Backspace));
    }

    void keyWithNothingToDeleteKeepsUndo()
    {
        QFETCH(QKeySequence, keys);
        Type(memo.get(), "abc");
        QTest::keySequence(memo.get(), keys);
        QCOMPARE(memo->Text(), QStringLiteral("abc"));
        // One undo removes the whole typed "abc", which shows the key made no undo step of its
        // own.
        memo->Undo();
        QCOMPARE(memo->Text(), QString());
    }

    // Own selected text dropped at its own start or end stays where it is, once.
    void dropOwnSelectionOnItsEdge_data()
    {
        QTest::addColumn<int>("dropColumn");
        QTest::newRow("at its start") << 0;
        QTest::newRow("at its end") << 5;
    }

    void dropOwnSelectionOnItsEdge()
    {
        // The offscreen platform ends every drag at once; run with -platform minimal:enable_fonts.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a platform that carries a drag to its drop");
        QFETCH(int, dropColumn);
        memo->SetText("hello world");
        memo->SetSelStart(0);
        memo->SetSelLength(5);
        QWidget *viewport = memo->viewport();
        // A point 1 pixel inside the left edge of a column's cell on the only line, at the cell's
        // vertical middle.
        const auto columnPoint = [this](qsizetype col) {
            const QRect rect = memo->RectAt({0, col});
            return QPoint(rect.left() + 1, rect.center().y());
        };
        // Pressing at column 2 grabs the selection "hello"; dropping at column 0 or 5 puts it back
        // where it was.
        const QPoint inside = columnPoint(2), target = columnPoint(dropColumn);
        QWindow *window = memo->windowHandle();
        // The move below starts a drag that runs until its drop, so the drop's moves and release
        // are queued on a timer that fires during it; two moves give the target a move event
        // there.
        QTimer::singleShot(50, this, [&] {
            const QPoint at = viewport->mapTo(memo.get(), target);
            QTest::mouseMove(window, at + QPoint(1, 0));
            QTest::mouseMove(window, at);
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
        });
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, inside);
        // Three times the start distance, so the editor surely starts a drag.
        QTest::mouseMove(viewport, inside + QPoint(3 * QApplication::startDragDistance(), 0));

        // The text must be unchanged: neither doubled nor moved.
        QCOMPARE(memo->Text(), QStringLiteral("hello world"));
    }

    // Held after a double click, the mouse goes on selecting by words over a text that changed meanwhile.
    void wordSelectionAfterAnEdit()
    {
        memo->SetText(Mouse);
        FindGrid();
        if (QTest::currentTestFailed())
            return;
        QWidget *viewport = memo->viewport();
        // (10, 0) is inside "three", offsets 8..13.
        const QPoint three = At({10, 0});
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, three);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, three);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, three);
        QVERIFY(memo->SelText().startsWith("three"));
        Type(memo.get(), "x");
        QCOMPARE(memo->Line(0), QStringLiteral("one two x"));
        QTest::mouseMove(viewport, At({1, 0}));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, At({1, 0}));

        // The selection reached by moving to (1, 0) must lie inside the new, shorter text and
        // match what Text holds there.
        QVERIFY2(memo->SelStart() + memo->SelLength() <= memo->TextLength(),
                 qPrintable(QString("%1 + %2").arg(memo->SelStart()).arg(memo->SelLength())));
        QCOMPARE(memo->SelText(), memo->Text().mid(memo->SelStart(), memo->SelLength()));
    }

    // Selecting with the mouse held below the view scrolls the text while the mouse goes on moving.
    void dragBelowTheViewScrolls()
    {
        QStringList lines;
        for (int i = 0; i < 100; ++i)
            lines << QStringLiteral("line %1").arg(i);
        memo->SetText(lines.join("\r\n"));
        QWidget *viewport = memo->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, {10, 10});
        const int below = viewport->height() + 20;
        // The cursor itself, which the editor follows while the mouse rests, and its moves.
        for (int i = 0; i < 30; ++i) {
            // x alternates between 10 and 11 so that each move is a real move.
            const QPoint at(10 + i % 2, below);
            QCursor::setPos(viewport->mapToGlobal(at));
            QTest::mouseMove(viewport, at);
            // 30 pauses of 20 ms give the editor's scrolling time to run.
            QTest::qWait(20);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, {10, below});
        QVERIFY(memo->verticalScrollBar()->value() > 0);
    }

    // The farther beyond the view the held mouse is, the faster the text scrolls under it.
    void autoscrollSpeedsUpWithTheDistance()
    {
        QStringList lines;
        // 200000 lines, so half a second of fast scrolling never reaches the bottom.
        for (int i = 0; i < 200000; ++i)
            lines << QStringLiteral("line %1").arg(i);
        memo->SetText(lines.join("\r\n"));
        QWidget *viewport = memo->viewport();
        QScrollBar *vertical = memo->verticalScrollBar();
        // Resets caret and scroll, holds the mouse the given pixels below the view for 500 ms, and
        // returns the scroll value reached.
        const auto scrolled = [&](int beyond) {
            memo->SetSelStart(0);
            vertical->setValue(0);
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, {10, 10});
            const QPoint below(10, viewport->height() + beyond);
            QCursor::setPos(viewport->mapToGlobal(below));
            QTest::mouseMove(viewport, below);
            QTest::qWait(500);
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, below);
            return vertical->value();
        };
        const int nearBy = scrolled(10);
        const int farOut = scrolled(200);
        QVERIFY(nearBy > 0);
        // 200 pixels beyond must scroll more than 20 times as far as 10 pixels beyond.
        QVERIFY2(farOut > 20 * nearBy, qPrintable(QString("%1 lines near, %2 far out").arg(nearBy).arg(farOut)));
        // The selection follows to the last line in view.
        QVERIFY(memo->CaretPos().y() > vertical->value());
        QVERIFY(memo->SelStart() < 5);
    }

    // A click in the margin above the first line in view is on that line, not on the hidden one above.
    void clickInTheTopMarginOfAScrolledView()
    {
        QStringList lines;
        for (int i = 0; i < 100; ++i)
            lines << QStringLiteral("line %1").arg(i);
        memo->SetText(lines.join("\r\n"));
        memo->verticalScrollBar()->setValue(10);
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, {10, 1});
        QCOMPARE(memo->CaretPos().y(), 10);
        // The click must not scroll the view either.
        QCOMPARE(memo->verticalScrollBar()->value(), 10);
    }

    // Under X, a selection made with the keyboard is offered as the primary selection, as one made
    // with the mouse is.
    void keyboardSelectionIsThePrimarySelection()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Only platforms with a primary selection can run this.
        if (!clipboard->supportsSelection())
            QSKIP("no primary selection on this platform; tst_tmemo_x11 runs this under X");
        memo->SetText(Abc);
        memo->SetSelStart(1);
        // From 1, Shift+Right selects "b"; Shift+Down then moves the end to 7, selecting
        // "bc\r\nde"; Ctrl+A selects all.
        QTest::keyClick(memo.get(), Qt::Key_Right, Qt::ShiftModifier);
        // QTRY_COMPARE retries for a while, as the selection may be offered after the key returns.
        QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("b"));
        QTest::keyClick(memo.get(), Qt::Key_Down, Qt::ShiftModifier);
        QTRY_COMPARE(WithLf(clipboard->text(QClipboard::Selection)), QStringLiteral("bc\nde"));
        QTest::keyClick(memo.get(), Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(WithLf(clipboard->text(QClipboard::Selection)), WithLf(Abc));
    }

    // Typing near the end of a line wider than the view keeps the caret in view, whatever the
    // characters' widths.
    void caretInViewAfterTypingInAWideLine()
    {
        const QChar wide = u'W';
        // W must be clearly wider than the average character, so that placing the caret by average
        // width would put it visibly wrong.
        QVERIFY2(metrics().horizontalAdvance(wide) > 1.2 * metrics().averageCharWidth(), "the font's W is not wide");
        memo->SetText(QString(300, wide));
        // End then Left puts the caret one before the end of the 300-W line, in a view scrolled
        // right.
        QTest::keyClick(memo.get(), Qt::Key_End);
        QTest::keyClick(memo.get(), Qt::Key_Left);
        Type(memo.get(), QString(wide));
        // Time for any deferred scroll before the caret is read.
        QTest::qWait(50);

        // The caret's left edge must lie within the viewport's width.
        const QRect caret = memo->CaretRect();
        QVERIFY2(caret.left() >= 0 && caret.left() < memo->viewport()->width(),
                 qPrintable(QString("caret at %1 of %2").arg(caret.left()).arg(memo->viewport()->width())));
    }

    // A screen reader stepping through the text by characters, words and lines passes the line breaks.
    void screenReaderStepsOverLineBreaks_data()
    {
        QTest::addColumn<int>("boundary");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<int>("expectedStart");
        QTest::addColumn<int>("expectedEnd");

        QTest::newRow("line after the first") << int(QAccessible::LineBoundary) << 0 << "defgh" << 5 << 10;
        QTest::newRow("word after a line's last") << int(QAccessible::WordBoundary) << 7 << "ij" << 12 << 14;
        QTest::newRow("character after a line's last") << int(QAccessible::CharBoundary) << 2 << "\r\n" << 3 << 5;
        QTest::newRow("character after a line break") << int(QAccessible::CharBoundary) << 3 << "d" << 5 << 6;
    }

    void screenReaderStepsOverLineBreaks()
    {
        QFETCH(int, boundary);
        QFETCH(int, offset);
        memo->SetText(Abc);
        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(memo.get())->textInterface();
        QVERIFY(text);
        int start = -1, end = -1;
        const QString after = text->textAfterOffset(offset, QAccessible::TextBoundaryType(boundary), &start, &end);
        QTEST(after, "expectedText");
        QTEST(start, "expectedStart");
        QTEST(end, "expectedEnd");
    }

    // Asking where a character stands moves neither the caret nor the column that Up and Down keep.
    void screenReaderQueryLeavesTheCaret()
    {
        memo->SetText("xxxxxxx\r\nxx\r\nxxxxxxx");
        memo->SetSelStart(6);
        QTest::keyClick(memo.get(), Qt::Key_Down);
        QCOMPARE(memo->CaretPos(), QPoint(2, 1));
        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(memo.get())->textInterface();
        QVERIFY(text);
        // Asking for a character's rectangle must not disturb the remembered column: the next Down
        // goes back to column 6.
        text->characterRect(0);
        QCOMPARE(memo->CaretPos(), QPoint(2, 1));
        QTest::keyClick(memo.get(), Qt::Key_Down);
        QCOMPARE(memo->CaretPos(), QPoint(6, 2));
    }

private:
    // Kinds of mouse gesture for the mouse rows and edit actions for the undo rows, stored in
    // their data columns as int.
    enum Gesture { Click, Drag, ShiftClick, TripleClick, TripleClickDrag };
    enum Action { TypeText, TypeAfterMove, Paste, Cut, Backspaces, Deletes, TypeThenBackspaces };

    // Metrics of the viewport font; At and FindGrid measure text widths by it.
    QFontMetricsF metrics() const { return QFontMetricsF(memo->viewport()->font()); }

    // Where column 0 and line 0 begin: the editor's margins are its own, so they are found where a
    // click first lands on column 1 and on line 1.
    void FindGrid()
    {
        QWidget *viewport = memo->viewport();
        pitch = metrics().lineSpacing();
        top = -1;
        for (int y = 0; y < viewport->height() && top < 0; ++y) {
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, {1, y});
            QCOMPARE(memo->CaretPos().x(), 0);
            if (memo->CaretPos().y() == 1)
                top = y - pitch;
        }
        // A top more than half a line above the view means the scan found no sensible edge.
        QVERIFY(top > -pitch / 2);
        left = -1;
        const int y = int(top + pitch / 2);
        const qreal first = metrics().horizontalAdvance(memo->Line(0).at(0));
        for (int x = 0; x < viewport->width() && left < 0; ++x) {
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, {x, y});
            QCOMPARE(memo->CaretPos().y(), 0);
            if (memo->CaretPos().x() == 1)
                left = x - first / 2;
            else
                QCOMPARE(memo->CaretPos().x(), 0);
        }
        QVERIFY(left > -first / 2);
        // The scans moved the caret; it goes back to 0.
        memo->SetSelStart(0);
    }

    // The boundary before the column, on the middle of the line: half a character either side
    // still means that column.
    QPoint At(QPoint position) const
    {
        // A line past the last is measured on the last line, while y still goes to the asked line,
        // below the text.
        const QString line = memo->Line(std::min(position.y(), memo->LinesCount() - 1));
        // x is left plus the width of the characters before the column: (9, 1) on Mouse adds the
        // width of "four five".
        qreal x = left + metrics().horizontalAdvance(line.left(position.x()));
        // A column past the line's end lands 3 average characters right of the end, clearly beyond
        // it.
        if (position.x() > line.size())
            x += 3 * metrics().averageCharWidth();
        return {int(std::lround(x)), int(std::lround(top + (position.y() + 0.5) * pitch))};
    }

    std::unique_ptr<TMemo> memo;
    qreal left = 0;
    qreal top = 0;
    qreal pitch = 0;
};

// Makes a main that creates the application and runs every private slot, once per data row.
QTEST_MAIN(TestTMemo)
#include "tst_TMemo.moc"
