#include "Dialogs.h"
#include "EventWait.h"
#include "FileDialogs.h"
#include "GuiTestMain.h"
#include "TCompress.h"
#include "TMail.h"
#include "TNiveau.h"
#include "TPathDialog.h"
#include "TfrmCompressKey.h"
#include "TfrmCompressie.h"
#include "TfrmDelAttach.h"
#include "TfrmHelp.h"
#include "TfrmMemo.h"
#include "TfrmSleutel.h"
#include "Tinfo.h"
#include "TmailOntvangen.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

void ClickImage(TImage *image)
{
    QVERIFY(image->isVisible() && image->isEnabled());
    QTest::mouseClick(image, Qt::LeftButton);
}

// What the user does in the middle of a running command, at its first chance once `when` holds.
void WhileRunning(std::function<bool()> when, std::function<void()> act)
{
    Application->OnProcessMessages = [when, act] {
        if (when()) {
            Application->OnProcessMessages = nullptr;
            act();
        }
    };
}

// True from the running command's nth round on: a round runs with the progress bar active, and
// between rounds the bar is off.
std::function<bool()> InRound(int n)
{
    struct Seen
    {
        int rounds = 0;
        bool active = false;
    };
    auto seen = std::make_shared<Seen>();
    return [seen, n] {
        if (ProgressActive && !seen->active)
            ++seen->rounds;
        seen->active = ProgressActive;
        return seen->rounds >= n;
    };
}

qsizetype EditorLength()
{
    return frmMemo->Memo->TextLength();
}

} // namespace

class TestTfrmMemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A start makes the main window only; the others come at their first use.
        QVERIFY(!frmSleutel.Made() && !Mail.Made() && !mailOntvangen.Made() && !frmDelAttach.Made());
        QVERIFY(!frmHelp.Made() && !info.Made() && !Niveau.Made() && !frmCompressie.Made() && !PathDialog.Made());
        QVERIFY(!frmCompressKey.Made());
        // The hidden archive window's poll would count as steps of the commands under test.
        frmCompressie->Timer->stop();
        frmMemo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMemo, EventWaitMs));
    }

    void init()
    {
        // The second clear that New starts belongs to the test that clicked New.
        QTRY_VERIFY(!frmMemo->delayedClear->isActive());
        MessageDlg::reset();
        Application->OnProcessMessages = nullptr;
        frmMemo->SetSize(711, 492);
        frmMemo->Scale4->setPosition(1);
        frmMemo->Memo->Clear();
        CipherAborted = false;
        frmMemo->EnableAll();
    }

    void cleanup()
    {
        QVERIFY(MemoIdle);
        QCOMPARE(MessageDlg::lastText().isEmpty(), MessageDlg::questionsAsked() == 0);
    }

    void idleStateAtStart()
    {
        QVERIFY(frmMemo->imgBtnStopBW->isVisible());
        QVERIFY(!frmMemo->imgBtnStop->isVisible());
        QVERIFY(frmMemo->imgBtnCoderen->isEnabled());
        QCOMPARE(frmMemo->windowTitle(), QString("Quorvelix"));
        QVERIFY(!frmMemo->StatusBar->Panel(4).Text().isEmpty());
        // The application's title is not Qt's display name, which the desktop would see appended
        // to every caption ("Quorvelix — Quorvelix").
        QCOMPARE(Application->Title(), QString("Quorvelix"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    }

    // The program's status texts show whole in their panels, in a large font too; the panels after a widened one
    // move along and keep their own texts whole.
    void statusTextsShowWhole_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<QString>("text");
        const QStringList fileTexts{"Text too large for another round.",
                                    "File saved...",
                                    "File not saved.",
                                    "File opened.",
                                    "File changed(Save).",
                                    "New file."};
        for (const QString &text : fileTexts)
            QTest::newRow(qPrintable(text)) << 1 << text;
        for (const char *text : {"Closing...", "Keys opened.", "Keys saved.", "Reply to message."})
            QTest::newRow(text) << 0 << QString(text);
    }

    void statusTextsShowWhole()
    {
        QFETCH(int, panel);
        QFETCH(QString, text);
        TStatusBar *bar = frmMemo->StatusBar;
        const QFont font = bar->font();
        bar->setFont(QFont(font.family(), 2 * QFontInfo(font).pointSize()));
        const auto restore = qScopeGuard([bar, font] { bar->setFont(font); });
        bar->Panel(panel).setText(text);
        QVERIFY2(bar->fontMetrics().horizontalAdvance(text) <= bar->TextRect(panel).width(), qPrintable(text));
        for (int next = panel + 1; next < 4; ++next) {
            QVERIFY(bar->PanelRect(next).left() > bar->PanelRect(next - 1).right());
            QVERIFY(bar->fontMetrics().horizontalAdvance(bar->Panel(next).Text()) <= bar->TextRect(next).width());
        }
        bar->Panel(panel).setText(QString());
    }

    void keyFourQuestion_data()
    {
        QTest::addColumn<int>("key4");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("growth");
        QTest::newRow("key 4 of 1 asks nothing") << 1 << mrNone << QString() << 16;
        QTest::newRow("key 4 of 2 asks nothing") << 2 << mrNone << QString() << 64;
        QTest::newRow("key 4 of 3, Yes") << 3 << mrYes << "Weet u zeker dat u 96 bits codering wilt gebruiken." << 256;
        QTest::newRow("key 4 of 3, No") << 3 << mrNo << "Weet u zeker dat u 96 bits codering wilt gebruiken." << 1;
        QTest::newRow("key 4 of 1000, No")
            << 1000 << mrNo << "Weet u zeker dat u 32000 bits codering wilt gebruiken." << 1;
    }

    void keyFourQuestion()
    {
        QFETCH(int, key4);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(int, growth);
        frmMemo->Memo->SetText("ab");
        frmMemo->Scale4->setPosition(key4);
        if (answer != mrNone)
            MessageDlg::setNextAnswer(answer);
        ClickImage(frmMemo->imgBtnCoderen);
        QCOMPARE(MessageDlg::lastText(), question);
        QCOMPARE(EditorLength(), 2 * growth);
        QVERIFY(!CipherAborted);
        QVERIFY(frmMemo->Memo->hasFocus());
    }

    void encryptThenDecryptGivesTheTextBack()
    {
        const QString text = "First line, caf\u00e9 \u20ac 5\r\n\r\nthird line ends here";
        frmMemo->Memo->SetText(text);
        frmMemo->Coderen1->trigger();
        QCOMPARE(frmMemo->Memo->LinesCount(), 1);
        QVERIFY(frmMemo->Gecodeerd());
        frmMemo->Decoderen1->trigger();
        QCOMPARE(frmMemo->Memo->Text(), text);
        QVERIFY(!frmMemo->Gecodeerd());
    }

    void selectionIsEncipheredOnce()
    {
        frmMemo->Memo->SetText("hello world");
        frmMemo->Memo->SetSelStart(6);
        frmMemo->Memo->SetSelLength(5);
        frmMemo->Scale4->setPosition(3);
        MessageDlg::setNextAnswer(mrYes);
        frmMemo->Coderen2->trigger();
        QCOMPARE(MessageDlg::lastText(), QString("Weet u zeker dat u 96 bits codering wilt gebruiken."));
        const QString text = frmMemo->Memo->Text();
        QCOMPARE(text.size(), 6 + 20);
        QVERIFY(text.startsWith("hello "));
        QCOMPARE(frmMemo->DeCodeLine(text.mid(6), CipherKey1, CipherKey2, CipherKey3), QString("world"));
    }

    void emptyLinesAreLeftAlone()
    {
        frmMemo->Memo->SetText("\n\n\n");
        frmMemo->Scale4->setPosition(5);
        ClickImage(frmMemo->imgBtnCoderen);
        QCOMPARE(MessageDlg::questionsAsked(), 0);
        QCOMPARE(frmMemo->Memo->Text(), QString("\r\n\r\n\r\n"));
        QCOMPARE(UndoLines->size(), 3);
    }

    void abortInTheSecondOfThreeRounds()
    {
        frmMemo->Memo->SetText("line one\r\nline two");
        frmMemo->Scale4->setPosition(2);
        WhileRunning(InRound(2), [] { ClickImage(frmMemo->imgBtnStop); });
        ClickImage(frmMemo->imgBtnCoderen);
        QVERIFY(CipherAborted);
        QCOMPARE(frmMemo->Memo->Text(), QString("line one\r\nline two\r\n"));
        QCOMPARE(*UndoLines, QStringList({"line one", "line two"}));
    }

    void abortOfAPlainTextWithAccentsKeepsItsLines()
    {
        frmMemo->Memo->SetText("caf\u00e9\r\nna\u00efve");
        WhileRunning([] { return true; }, [] { ClickImage(frmMemo->imgBtnStop); });
        ClickImage(frmMemo->imgBtnCoderen);
        QVERIFY(CipherAborted);
        QCOMPARE(frmMemo->Memo->Text(), QString("caf\u00e9\r\nna\u00efve\r\n"));
    }

    void abortOfDecryptGivesTheEncipheredLineBack()
    {
        const QString line = frmMemo->CodeLine("secret", CipherKey1, CipherKey2, CipherKey3);
        frmMemo->Memo->SetText(line);
        WhileRunning([] { return true; }, [] { ClickImage(frmMemo->imgBtnStop); });
        ClickImage(frmMemo->imgButtonDecoderen);
        QVERIFY(CipherAborted);
        QCOMPARE(frmMemo->Memo->Text(), line);
        QVERIFY(!ProgressActive);
    }

    void abortedCipherCallsReturnTheirInput()
    {
        CipherAborted = true;
        QCOMPARE(frmMemo->CodeLine("abc", 23, 11, 101), QString("abc"));
        QCOMPARE(frmMemo->DeCodeLine("abcd", 23, 11, 101), QString("abcd"));
        QVERIFY(!ProgressActive);
    }

    void euroSignComesBack()
    {
        const QString text = "\u20ac \u0160\u0178\u2122 \u00ff";
        const QString cipher = frmMemo->CodeLine(text, 40, 7, 100);
        QCOMPARE(frmMemo->DeCodeLine(cipher, 40, 7, 100), text);
    }

    void zeroBytesStayInTheEditor()
    {
        // K2 7 with K1 above 32 gives 0 bytes for shifted values 224 to 230.
        const QString cipher = frmMemo->CodeLine(QString(QChar(0xE0 - 50)), 40, 7, 100);
        QCOMPARE(cipher.at(1).unicode(), char16_t(0));
        frmMemo->Memo->SetText(cipher);
        QCOMPARE(frmMemo->Memo->Text(), cipher);
        QVERIFY(frmMemo->Gecodeerd());
    }

    // A round that would make the text longer than the editor takes is not run, also when it is
    // not the first: each round makes the text four times as long.
    // The text stays byte for byte, a single line too, which gets no line break added, and so does
    // the caret.
    void textTooLargeForAnotherRound_data()
    {
        QTest::addColumn<qsizetype>("fits");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("the first round") << TfrmMemo::MaxTextLength / 4 << false;
        QTest::newRow("the second round") << TfrmMemo::MaxTextLength / 16 << false;
        QTest::newRow("the second round, one line") << TfrmMemo::MaxTextLength / 16 << true;
    }

    void textTooLargeForAnotherRound()
    {
        QFETCH(qsizetype, fits);
        QFETCH(bool, oneLine);
        QString text;
        const QString line = QString(78, 'x');
        while (text.size() <= fits)
            text += oneLine ? line : line + "\r\n";
        frmMemo->Memo->SetText(text);
        frmMemo->Memo->SetSelStart(3);
        frmMemo->Scale4->setPosition(1);
        ClickImage(frmMemo->imgBtnCoderen);
        QVERIFY(CipherAborted);
        QCOMPARE(frmMemo->StatusBar->Panel(1).Text(), QString("Text too large for another round."));
        QVERIFY(frmMemo->Memo->Text() == text);
        QCOMPARE(frmMemo->Memo->SelStart(), 3);
        QCOMPARE(frmMemo->Memo->SelLength(), 0);
    }

    void newEmptiesTheEditor()
    {
        frmMemo->setWindowTitle("other");
        frmMemo->Memo->SetText("some text");
        frmMemo->CursorTimerTimer();
        QVERIFY(frmMemo->Opslaan1->isEnabled());
        ClickImage(frmMemo->imgBtnLeegmaken);
        QCOMPARE(frmMemo->Memo->Text(), QString());
        QCOMPARE(frmMemo->windowTitle(), QString("Quorvelix"));
        QCOMPARE(frmMemo->StatusBar->Panel(1).Text(), QString("New file."));
        QCOMPARE(frmMemo->StatusBar->Panel(2).Text(), QString("Line: 0"));
        QCOMPARE(frmMemo->StatusBar->Panel(3).Text(), QString("Col: 0"));
        QVERIFY(!frmMemo->Opslaan1->isEnabled());
        QVERIFY(CipherAborted);
        QVERIFY(frmMemo->delayedClear->isActive());
        QTest::keyClicks(frmMemo->Memo, "typed");
        frmMemo->CursorTimerTimer();
        QVERIFY(frmMemo->Opslaan1->isEnabled());
    }

    void widthRules_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("keys");
        QTest::newRow("674") << 674 << false << true;
        QTest::newRow("675") << 675 << true << true;
        QTest::newRow("515") << 515 << false << false;
        QTest::newRow("516") << 516 << false << true;
    }

    void widthRules()
    {
        QFETCH(int, width);
        QFETCH(bool, search);
        QFETCH(bool, keys);
        frmMemo->SetSize(width, 400);
        QCOMPARE(frmMemo->Width(), width);
        QCOMPARE(frmMemo->txtZoekWoord->isVisible(), search);
        QCOMPARE(frmMemo->Bevel2->isVisible(), search);
        QCOMPARE(frmMemo->imgBtnZoeken->isVisible(), search);
        for (QWidget *w : {(QWidget *)frmMemo->lblSleutel, (QWidget *)frmMemo->CodeKey1, (QWidget *)frmMemo->Scale4})
            QCOMPARE(w->isVisible(), keys);
        if (!keys)
            QVERIFY(!frmMemo->imgCodeOpenen->isVisible() && !frmMemo->imgCodeOpslaanBW->isVisible());
        if (search)
            QVERIFY(frmMemo->txtZoekWoord->geometry().left() > frmMemo->imgButtonDecoderen->geometry().right());
    }

    void sizeFloor()
    {
        frmMemo->SetSize(200, 150);
        frmMemo->CursorTimerTimer();
        QCOMPARE(frmMemo->Width(), 210);
        QCOMPARE(frmMemo->Height(), 180);
    }

    void pollEnablesSaveAsAndSend_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("one line break") << QString("\r\n") << true;
        QTest::newRow("a word") << QString("word") << true;
    }

    void pollEnablesSaveAsAndSend()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        frmMemo->Memo->SetText(text);
        frmMemo->CursorTimerTimer();
        QCOMPARE(frmMemo->Opslaan1->isEnabled(), enabled);
        QCOMPARE(frmMemo->Verzenden1->isEnabled(), enabled);
    }

    void pasteFollowsTheClipboard()
    {
        QGuiApplication::clipboard()->setText("from the clipboard");
        frmMemo->CursorTimerTimer();
        QVERIFY(frmMemo->Plakken1->isEnabled() && frmMemo->Plakken2->isEnabled());
        QGuiApplication::clipboard()->clear();
        frmMemo->CursorTimerTimer();
        QVERIFY(!frmMemo->Plakken1->isEnabled() && !frmMemo->Plakken2->isEnabled());
    }

    void caretAndSelectionInThePoll()
    {
        frmMemo->Memo->SetText("ab\r\ncdef");
        frmMemo->Memo->SetSelStart(1);
        frmMemo->Memo->SetSelLength(6);
        frmMemo->CursorTimerTimer();
        QCOMPARE(frmMemo->StatusBar->Panel(2).Text(), QString("Line: 1"));
        QCOMPARE(frmMemo->StatusBar->Panel(3).Text(), QString("Col: 3"));
        QVERIFY(frmMemo->Kopieren1->isEnabled() && frmMemo->Knippen2->isEnabled());
    }

    void busyState()
    {
        frmMemo->DisableAll();
        QVERIFY(!MemoIdle);
        QVERIFY(frmMemo->imgBtnStop->isVisible() && !frmMemo->imgBtnStopBW->isVisible());
        QVERIFY(!frmMemo->Memo->isEnabled() && !frmMemo->CodeKey1->isEnabled());
        QVERIFY(!frmMemo->Leegmaken1->isEnabled() && !frmMemo->Help1->isEnabled());
        QVERIFY(frmMemo->Afsluiten1->isEnabled());
        QVERIFY(!frmMemo->CursorTimer->isActive());
        frmMemo->EnableAll();
        QVERIFY(frmMemo->Leegmaken1->isEnabled() && frmMemo->CursorTimer->isActive());
    }

    void progressIsCappedAt98()
    {
        ProgressPercent = 99.5;
        ProgressActive = true;
        frmMemo->drawStatusBar();
        QCOMPARE(ProgressPercent, 98.0);
        ProgressPercent = 92.7;
        const QImage bar = frmMemo->StatusBar->grab().toImage();
        ProgressActive = false;
        const QColor fill = frmMemo->palette().color(QPalette::Highlight);
        QCOMPARE(bar.pixelColor(6 + 91, 10), fill);
        QVERIFY(bar.pixelColor(6 + 92, 10) != fill);
    }

    void exceptionsEscapingHandlersReturnToIdleAndAreTold()
    {
        frmMemo->DisableAll();
        MessageDlg::reset();
        MessageDlg::setNextAnswer(mrOk);
        Application->Guard([] { throw EConvertError("'x' is not a valid integer value"); });
        QVERIFY(MemoIdle);
        QCOMPARE(MessageDlg::questionsAsked(), 1);
        QCOMPARE(MessageDlg::lastText(), QString("'x' is not a valid integer value"));

        // Also one that reaches the message loop from an event handler, and one out of memory.
        struct Throwing : QObject
        {
            bool event(QEvent *) override { throw EReadError(); }
        } object;
        frmMemo->DisableAll();
        MessageDlg::setNextAnswer(mrOk);
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&object, &event);
        QVERIFY(MemoIdle);
        QCOMPARE(MessageDlg::questionsAsked(), 2);
        QCOMPARE(MessageDlg::lastText(), QString("Stream read error"));
        MessageDlg::setNextAnswer(mrOk);
        Application->Guard([] { throw std::bad_alloc(); });
        QCOMPARE(MessageDlg::lastText(), QString("Out of memory"));
        // A text with a zero byte in it is told whole, not up to that byte.
        MessageDlg::setNextAnswer(mrOk);
        Application->Guard([] { throw Exception(std::string("before\0after", 12)); });
        QCOMPARE(MessageDlg::lastText(), QString::fromLatin1("before\0after", 12));
    }

    void closeAnsweredNoDuringARunLetsItFinish()
    {
        frmMemo->Memo->SetText("go on");
        WhileRunning([] { return true; },
                     [] {
                         MessageDlg::setNextAnswer(mrNo);
                         frmMemo->close();
                     });
        ClickImage(frmMemo->imgBtnCoderen);
        QVERIFY(frmMemo->isVisible());
        QCOMPARE(EditorLength(), 5 * 16);
        QVERIFY(!CloseConfirmed);
    }

    // The window's own shortcuts reach it from the editor; the editor keeps its editing keys.
    void shortcutsBesideTheEditorsKeys()
    {
        frmMemo->Memo->SetText("plain text");
        frmMemo->Memo->setFocus();
        QTest::keyClick(frmMemo->Memo, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(frmMemo->Gecodeerd());
        QTest::keyClick(frmMemo->Memo, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(frmMemo->Memo->Text(), QString("plain text"));
        QTest::keyClick(frmMemo->Memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(frmMemo->Memo, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("plain text"));
        QTest::keyClick(frmMemo->Memo, Qt::Key_Home);
        QTest::keyClick(frmMemo->Memo, Qt::Key_Delete);
        QCOMPARE(frmMemo->Memo->Text(), QString("lain text"));
    }

    // The search: only a to z folded, from the caret's line down, no wrap-around, a hit never
    // across a line break.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::newRow("abc finds xABCx") << "first\r\nxABCx" << 0 << "abc" << 8 << 3;
        QTest::newRow("\u00e9 does not find \u00c9") << "caf\u00c9" << 0 << "\u00e9" << 0 << 0;
        QTest::newRow("the caret below the only hit") << "abc\r\nxyz" << 6 << "abc" << 6 << 0;
        QTest::newRow("a hit left of the caret") << "abc abc" << 6 << "abc" << 0 << 3;
        QTest::newRow("again on the hit's line") << "one abc\r\nabc" << 7 << "abc" << 4 << 3;
        QTest::newRow("an empty search box") << "abc" << 1 << "" << 1 << 0;
        QTest::newRow("not across a line break") << "ab\r\nc" << 0 << "bc" << 0 << 0;
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, wanted);
        frmMemo->Memo->SetText(text);
        frmMemo->Memo->SetSelStart(caret);
        frmMemo->txtZoekWoord->setText(wanted);
        frmMemo->txtZoekWoord->setFocus();
        QTest::keyClick(frmMemo->txtZoekWoord, Qt::Key_Return);
        QTEST(int(frmMemo->Memo->SelStart()), "start");
        QTEST(int(frmMemo->Memo->SelLength()), "length");
        QCOMPARE(frmMemo->Memo->Text(), text);
    }

    // Del takes the selection, or with none the character after the caret; from the search box the
    // window's edit keys act on the editor.
    void deleteAndTheSearchBox()
    {
        frmMemo->Memo->SetText("abcdef");
        frmMemo->Memo->setFocus();
        frmMemo->Memo->SetSelStart(1);
        frmMemo->Memo->SetSelLength(2);
        frmMemo->CursorTimerTimer();
        QVERIFY(frmMemo->Verwijderen1->isEnabled());
        QTest::keyClick(frmMemo->Memo, Qt::Key_Delete);
        QCOMPARE(frmMemo->Memo->Text(), QString("adef"));
        frmMemo->CursorTimerTimer();
        QVERIFY(!frmMemo->Verwijderen1->isEnabled());
        QTest::keyClick(frmMemo->Memo, Qt::Key_Delete);
        QCOMPARE(frmMemo->Memo->Text(), QString("aef"));

        frmMemo->txtZoekWoord->setText("Search");
        frmMemo->txtZoekWoord->setFocus();
        QTest::keyClick(frmMemo->txtZoekWoord, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(frmMemo->Memo->SelLength(), 3);
        frmMemo->CursorTimerTimer();
        QTest::keyClick(frmMemo->txtZoekWoord, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("aef"));
        frmMemo->CursorTimerTimer();
        QTest::keyClick(frmMemo->txtZoekWoord, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(frmMemo->Memo->Text(), QString());
        QTest::keyClick(frmMemo->txtZoekWoord, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(frmMemo->Memo->Text(), QString("aef"));
        QCOMPARE(frmMemo->txtZoekWoord->text(), QString("Search"));
    }

    void thePollRestsOutOfSight_data()
    {
        QTest::addColumn<bool>("minimize");
        QTest::newRow("hidden") << false;
        QTest::newRow("minimized") << true;
    }
    // Out of sight the poll never wakes; back in sight it runs at the first chance, so the window is
    // never seen stale.
    void thePollRestsOutOfSight()
    {
        QFETCH(bool, minimize);
        frmMemo->Memo->Clear();
        frmMemo->CursorTimerTimer();
        QVERIFY(!frmMemo->Verzenden1->isEnabled());
        minimize ? frmMemo->showMinimized() : frmMemo->hide();
        QVERIFY(frmMemo->CursorTimer->isActive() && frmMemo->CursorTimer->Resting());
        frmMemo->Memo->SetText("typed while away");
        QTest::qWait(100);
        QVERIFY(!frmMemo->Verzenden1->isEnabled());
        frmMemo->showNormal();
        QVERIFY(!frmMemo->CursorTimer->Resting());
        QCoreApplication::processEvents();
        QVERIFY(frmMemo->Verzenden1->isEnabled());
        QApplication::setActiveWindow(frmMemo); // the offscreen platform does not activate it again
        QTRY_VERIFY(frmMemo->isActiveWindow());
    }

    void thePollRestsWhenNothingHappens_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("text set by a command") << "text";
        QTest::newRow("clipboard filled by another program") << "clipboard";
        QTest::newRow("key typed") << "key";
    }
    // A shown window whose poll rests is not seen stale: whatever changes what the poll shows wakes it.
    void thePollRestsWhenNothingHappens()
    {
        QFETCH(QString, change);
        QGuiApplication::clipboard()->clear();
        frmMemo->Memo->setFocus();
        QTRY_VERIFY(frmMemo->CursorTimer->Resting());
        QVERIFY(!frmMemo->Verzenden1->isEnabled() && !frmMemo->Plakken1->isEnabled());
        if (change == "text")
            frmMemo->Memo->SetText("set");
        else if (change == "clipboard")
            QGuiApplication::clipboard()->setText("copied");
        else
            QTest::keyClicks(frmMemo->Memo, "ab");
        QVERIFY(!frmMemo->CursorTimer->Resting());
        if (change == "clipboard")
            QTRY_VERIFY(frmMemo->Plakken1->isEnabled() && frmMemo->Plakken2->isEnabled());
        else
            QTRY_VERIFY(frmMemo->Verzenden1->isEnabled() && frmMemo->Opslaan1->isEnabled());
        if (change == "key")
            QCOMPARE(frmMemo->StatusBar->Panel(3).Text(), QString("Col: 2"));
        QTRY_VERIFY(frmMemo->CursorTimer->Resting());
    }

    // The 1 s status timer only paints the progress bar again: it rests on an idle window, and a bar that shows
    // wakes it until the bar is gone.
    void theStatusTimerRestsUnlessABarShows()
    {
        QTRY_VERIFY(frmMemo->Statustimer->Resting());
        ProgressActive = true;
        frmMemo->drawStatusBar();
        QVERIFY(!frmMemo->Statustimer->Resting());
        QSignalSpy runs(frmMemo->Statustimer, &ShownTimer::timeout);
        QVERIFY(runs.wait(EventWaitMs) && runs.wait(EventWaitMs) && runs.wait(EventWaitMs) && runs.wait(EventWaitMs));
        QVERIFY(!frmMemo->Statustimer->Resting());
        ProgressActive = false;
        QTRY_VERIFY(frmMemo->Statustimer->Resting());
    }

    // The Edit menu and its shortcuts stop the poll; the editor's keys keep the items current.
    void editShortcutsStopThePoll()
    {
        frmMemo->Memo->SetText("some text");
        frmMemo->Memo->setFocus();
        QVERIFY(frmMemo->CursorTimer->isActive());
        QTest::keyClick(frmMemo->Memo, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(!frmMemo->CursorTimer->isActive());
        QTest::keyClick(frmMemo->Memo, Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(frmMemo->Kopieren1->isEnabled() && frmMemo->Knippen2->isEnabled());
        QTest::keyClick(frmMemo->Memo, Qt::Key_X);
        QCOMPARE(frmMemo->StatusBar->Panel(1).Text(), QString("File changed(Save)."));
        QTest::mouseClick(frmMemo->Memo->viewport(), Qt::LeftButton);
        QVERIFY(frmMemo->CursorTimer->isActive());
    }

    // Whether the command comes by its shortcut, the Edit menu or the editor's popup, the items that follow the
    // text, the clipboard and the selection are true to them once it has run, though the poll stays stopped.
    void editCommandLeavesTheItemsTrue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("paste");
        struct Command
        {
            const char *name, *text;
            bool hasText, selection, paste;
        };
        const Command commands[] = {
            {"paste into the empty editor", "", true, false, true}, {"select all", "some text", true, true, false},
            {"cut all", "some text", false, false, true},           {"copy all", "some text", true, true, true},
            {"delete all", "some text", false, false, false},       {"undo the paste", "", false, false, true}};
        for (const Command &c : commands)
            for (const char *route : {"shortcut", "menu", "popup"})
                QTest::addRow("%s, %s", c.name, route)
                    << QString(c.text) << QString(c.name) << QString(route) << c.hasText << c.selection << c.paste;
    }

    void editCommandLeavesTheItemsTrue()
    {
        QFETCH(QString, text);
        QFETCH(QString, command);
        QFETCH(QString, route);
        TfrmMemo *const m = frmMemo;
        m->Memo->SetText(text);
        m->Memo->setFocus();
        QGuiApplication::clipboard()->clear();
        if (command == "paste into the empty editor" || command == "undo the paste")
            QGuiApplication::clipboard()->setText("pasted text");
        if (command == "undo the paste") {
            m->CursorTimerTimer();
            QTest::keyClick(m->Memo, Qt::Key_V, Qt::ControlModifier);
        }
        if (command.endsWith(" all") && command != "select all")
            m->Memo->SelectAll();
        m->CursorTimerTimer();
        m->CursorTimer->stop(); // as an earlier Edit shortcut left it
        struct Route
        {
            QKeySequence keys;
            QAction *menuItem, *popupItem;
        };
        const QHash<QString, Route> routes{
            {"paste into the empty editor", {QKeySequence::Paste, m->Plakken1, m->Plakken2}},
            {"select all", {QKeySequence::SelectAll, m->Allesselecteren1, m->Allesselecteren2}},
            {"cut all", {QKeySequence::Cut, m->Knippen1, m->Knippen2}},
            {"copy all", {QKeySequence::Copy, m->Kopieren1, m->Kopieren2}},
            {"delete all", {QKeySequence(Qt::Key_Delete), m->Verwijderen1, m->Verwijderen2}},
            {"undo the paste", {QKeySequence::Undo, m->Ongedaanmaken1, m->Ongedaanmaken2}}};
        const Route how = routes.value(command);
        if (route == "shortcut") {
            QTest::keySequence(m->Memo, how.keys);
        } else {
            QMenu *menu = route == "menu" ? m->Bewerken1 : m->MemoPopUp;
            QAction *item = route == "menu" ? how.menuItem : how.popupItem;
            menu->popup(m->Memo->mapToGlobal(QPoint(20, 20)));
            QVERIFY(QTest::qWaitForWindowExposed(menu, EventWaitMs));
            QVERIFY(item->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            QVERIFY(!menu->isVisible());
        }
        // The editor's focus back from the popup wants the poll again; it has not run yet.
        QCOMPARE(m->CursorTimer->isActive(), route == "popup");
        QFETCH(bool, hasText);
        QFETCH(bool, selection);
        QFETCH(bool, paste);
        QCOMPARE(m->Memo->TextLength() > 0, hasText);
        QCOMPARE(m->Opslaan1->isEnabled(), hasText);
        QCOMPARE(m->Verzenden1->isEnabled(), hasText);
        for (QAction *item : {m->Knippen1, m->Kopieren1, m->Verwijderen1, m->Knippen2, m->Kopieren2, m->Verwijderen2})
            QVERIFY2(item->isEnabled() == selection, qPrintable(item->text()));
        QCOMPARE(m->Plakken1->isEnabled(), paste);
        QCOMPARE(m->Plakken2->isEnabled(), paste);
    }

    // Pasted into the empty editor, the text can be saved and sent at once by the keyboard.
    void pasteThenSaveAndSend()
    {
        QGuiApplication::clipboard()->setText("pasted text");
        frmMemo->CursorTimerTimer();
        frmMemo->Memo->setFocus();
        QTest::keyClick(frmMemo->Memo, Qt::Key_V, Qt::ControlModifier);
        TFileDialog::reset();
        TFileDialog::setNextCancel();
        QTest::keyClick(frmMemo->Memo, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(TFileDialog::lastShown().Title, QString("Save encryption file..."));
        QTest::keyClick(frmMemo->Memo, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(Mail->isVisible());
        Mail->btnAnnuleren->click();
        QTRY_VERIFY(!Mail->isVisible() && frmMemo->isEnabled());
        // The offscreen platform keeps the hidden window active; a desktop moves on.
        frmMemo->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMemo, EventWaitMs));
    }

    // New by its shortcut, the File menu or its picture turns Save as, Send, Cut, Copy and Delete off at once, also
    // after Edit shortcuts (paste, select all) that left the poll stopped: Ctrl+M then opens no send window.
    void newTurnsTheItemsOff_data()
    {
        QTest::addColumn<QString>("route");
        for (const char *route : {"shortcut", "menu", "picture"})
            QTest::newRow(route) << QString(route);
    }

    void newTurnsTheItemsOff()
    {
        QFETCH(QString, route);
        TfrmMemo *const m = frmMemo;
        QGuiApplication::clipboard()->setText("pasted text");
        m->CursorTimerTimer();
        m->Memo->setFocus();
        QTest::keyClick(m->Memo, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(m->Memo, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(m->Verzenden1->isEnabled() && m->Kopieren1->isEnabled() && !m->CursorTimer->isActive());
        if (route == "shortcut") {
            QTest::keyClick(m->Memo, Qt::Key_N, Qt::ControlModifier);
        } else if (route == "menu") {
            m->Bestand1->popup(m->mapToGlobal(QPoint(20, 20)));
            QVERIFY(QTest::qWaitForWindowExposed(m->Bestand1, EventWaitMs));
            QTest::mouseClick(m->Bestand1, Qt::LeftButton, {}, m->Bestand1->actionGeometry(m->Leegmaken1).center());
            QVERIFY(!m->Bestand1->isVisible());
        } else {
            ClickImage(m->imgBtnLeegmaken);
        }
        QCOMPARE(m->Memo->Text(), QString());
        for (QAction *item : {m->Opslaan1, m->Verzenden1, m->Knippen1, m->Kopieren1, m->Verwijderen1, m->Knippen2,
                              m->Kopieren2, m->Verwijderen2})
            QVERIFY2(!item->isEnabled(), qPrintable(item->text()));
        m->Memo->setFocus();
        QTest::keyClick(m->Memo, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(!Mail.Made() || !Mail->isVisible());
        QVERIFY(m->isEnabled());
    }

    // BackSpace three times or Del four times, then Ctrl+Z: the whole run comes back; Ctrl+Z again
    // takes it again.
    void deletionRunUndoneAsOneStep_data()
    {
        QTest::addColumn<Qt::Key>("start");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("after");
        QTest::newRow("End, BackSpace x3") << Qt::Key_End << Qt::Key_Backspace << 3 << "some t";
        QTest::newRow("Home, Del x4") << Qt::Key_Home << Qt::Key_Delete << 4 << " text";
    }

    void deletionRunUndoneAsOneStep()
    {
        QFETCH(Qt::Key, start);
        QFETCH(Qt::Key, key);
        QFETCH(int, count);
        QFETCH(QString, after);
        frmMemo->Memo->SetText("some text");
        frmMemo->Memo->setFocus();
        QTest::keyClick(frmMemo->Memo, start);
        for (int i = 0; i < count; ++i)
            QTest::keyClick(frmMemo->Memo, key);
        QCOMPARE(frmMemo->Memo->Text(), after);
        QTest::keyClick(frmMemo->Memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(frmMemo->Memo->Text(), QString("some text"));
        QTest::keyClick(frmMemo->Memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(frmMemo->Memo->Text(), after);
    }

    // Shift+Tab leaves the focus in the editor: what the user types next goes into the text, and no
    // key changes.
    void shiftTabStaysInTheEditor_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Shift+Tab") << int(Qt::Key_Tab);
        QTest::newRow("Backtab") << int(Qt::Key_Backtab);
    }

    void shiftTabStaysInTheEditor()
    {
        QFETCH(int, key);
        frmMemo->Memo->SetText("text");
        frmMemo->Memo->SetSelStart(4);
        frmMemo->Memo->setFocus();
        const QStringList keys{frmMemo->CodeKey1->text(), frmMemo->codeKey2->text(), frmMemo->codeKey3->text(),
                               frmMemo->CodeKey4->text()};
        QTest::keyClick(frmMemo->Memo, Qt::Key(key), Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), frmMemo->Memo);
        QTest::keyClicks(QApplication::focusWidget(), "1234567");
        QCOMPARE(frmMemo->Memo->Text(), QString("text1234567"));
        QCOMPARE(QStringList({frmMemo->CodeKey1->text(), frmMemo->codeKey2->text(), frmMemo->codeKey3->text(),
                              frmMemo->CodeKey4->text()}),
                 keys);
    }

    // With the poll stopped by an Edit shortcut, the status bar shows where each key and command put
    // the caret, not where it was before.
    void caretTextsAfterEachKey_data()
    {
        QTest::addColumn<int>("selStart");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("col");
        const QKeySequence paste(Qt::CTRL | Qt::Key_V);
        QTest::newRow("Ctrl+V") << 0 << paste << "Line: 2"
                                << "Col: 3";
        QTest::newRow("Ctrl+V, Down, End") << 0
                                           << QKeySequence(QKeyCombination(Qt::CTRL | Qt::Key_V),
                                                           QKeyCombination(Qt::Key_Down), QKeyCombination(Qt::Key_End))
                                           << "Line: 3"
                                           << "Col: 30";
        QTest::newRow("Ctrl+A") << 0 << QKeySequence(Qt::CTRL | Qt::Key_A) << "Line: 2"
                                << "Col: 30";
        QTest::newRow("Ctrl+A, Ctrl+X") << 5 << QKeySequence(Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_X) << "Line: 0"
                                        << "Col: 0";
        QTest::newRow("Ctrl+A, Del") << 5
                                     << QKeySequence(QKeyCombination(Qt::CTRL | Qt::Key_A),
                                                     QKeyCombination(Qt::Key_Delete))
                                     << "Line: 0"
                                     << "Col: 0";
        QTest::newRow("Ctrl+V, Ctrl+Z") << 5 << QKeySequence(Qt::CTRL | Qt::Key_V, Qt::CTRL | Qt::Key_Z) << "Line: 0"
                                        << "Col: 5";
    }

    void caretTextsAfterEachKey()
    {
        QFETCH(int, selStart);
        QFETCH(QKeySequence, keys);
        const QString row(30, u'x');
        frmMemo->Memo->SetText(row + "\r\n" + row + "\r\n" + row);
        frmMemo->Memo->setFocus();
        frmMemo->Memo->SetSelStart(selStart);
        QGuiApplication::clipboard()->setText("ab\ncd\nxyz");
        frmMemo->CursorTimerTimer();
        QTest::keySequence(frmMemo->Memo, keys);
        QVERIFY(!frmMemo->CursorTimer->isActive());
        QTEST(frmMemo->StatusBar->Panel(2).Text(), "line");
        QTEST(frmMemo->StatusBar->Panel(3).Text(), "col");
    }

    // An emoji typed or pasted is one "?"; a decomposed accent, typed or pasted, is the letter.
    void charactersBeyondTheCodePage()
    {
        frmMemo->Memo->setFocus();
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::sendKeyEvent(QTest::Click, frmMemo->Memo, Qt::Key(0x1F600), emoji, Qt::NoModifier);
        QCOMPARE(frmMemo->StatusBar->Panel(1).Text(), QString("File changed(Save)."));
        QGuiApplication::clipboard()->setText(emoji + "e\u0301");
        frmMemo->CursorTimerTimer();
        QTest::keyClick(frmMemo->Memo, Qt::Key_V, Qt::ControlModifier);
        QTest::sendKeyEvent(QTest::Click, frmMemo->Memo, Qt::Key_E, "e", Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, frmMemo->Memo, Qt::Key(0x301), "\u0301", Qt::NoModifier);
        QCOMPARE(frmMemo->Memo->Text(), QString("??\u00e9\u00e9"));
    }

    // The menu key opens the editor's menu at the caret, wherever the mouse is.
    void menuKeyOpensThePopupAtTheCaret()
    {
        frmMemo->Memo->SetText("one\r\ntwo three");
        frmMemo->Memo->setFocus();
        frmMemo->Memo->SetSelStart(9);
        QCursor::setPos(frmMemo->mapToGlobal(QPoint(frmMemo->width() - 5, frmMemo->height() - 5)));
        // As the window sends it for the key: at the input method's caret rectangle.
        const QPoint at = frmMemo->Memo->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, frmMemo->Memo->mapToGlobal(at));
        QApplication::sendEvent(frmMemo->Memo, &menuKey);
        QTRY_VERIFY(frmMemo->MemoPopUp->isVisible());
        const QPoint caret = frmMemo->Memo->viewport()->mapToGlobal(frmMemo->Memo->CaretRect().center());
        const QPoint shown = frmMemo->MemoPopUp->pos();
        frmMemo->MemoPopUp->close();
        QVERIFY2(
            (shown - caret).manhattanLength() < 4,
            qPrintable(
                QString("at %1,%2, the caret at %3,%4").arg(shown.x()).arg(shown.y()).arg(caret.x()).arg(caret.y())));
    }

    // Three copies of two lines: the lines three times over in one document, on the printer the
    // dialog chose (here a PDF file); a cancelled dialog prints nothing.
    void printing()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is needed to read the printed text back");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
        frmMemo->Memo->SetText("first line\r\nsecond line");
        TPrintDialog::setNextAnswer(false);
        frmMemo->Afdrukken1->trigger();
        QVERIFY(!QFile::exists(pdf));
        TPrintDialog::setNextAnswer(true, 3, pdf);
        frmMemo->Afdrukken1->trigger();
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(30000));
        QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n');
        lines.removeAll(QString());
        for (QString &line : lines)
            line = line.trimmed().remove(u'\f');
        lines.removeAll(QString());
        QCOMPARE(lines,
                 QStringList({"first line", "second line", "first line", "second line", "first line", "second line"}));

        // A printer that cannot take the document: the input-output error, told in a box.
        TPrintDialog::setNextAnswer(true, 1, dir.filePath(QStringLiteral("no such folder/printed.pdf")));
        MessageDlg::setNextAnswer(mrOk);
        frmMemo->Afdrukken1->trigger();
        QVERIFY2(MessageDlg::lastText().startsWith("I/O error"), qPrintable(MessageDlg::lastText()));
        QVERIFY(frmMemo->IOFunctions->isEnabled());
    }

    // A queue that refuses the job (cupsreject): CUPS says so, and so does the program.
    void refusingPrinterIsReported()
    {
        if (qEnvironmentVariable("QUORVELIX_REFUSING_PRINTER").isEmpty())
            QSKIP("cupsd is not installed here for a queue that refuses jobs");
        frmMemo->Memo->SetText("first line\r\nsecond line");
        frmMemo->Memo->setFocus();
        TPrintDialog::setNextAnswer(true, 1); // the default printer: the refusing queue
        MessageDlg::setNextAnswer(mrOk);
        QTest::keyClick(frmMemo->Memo, Qt::Key_P, Qt::ControlModifier);
        QVERIFY2(MessageDlg::lastText().startsWith("I/O error: the printer did not take the document"),
                 qPrintable(MessageDlg::lastText()));
        // CUPS's own reason, in the language CUPS answers this test in: what lp is told for the same queue.
        QProcess lp;
        lp.start("lp", {"-d", qEnvironmentVariable("QUORVELIX_REFUSING_PRINTER"), "/dev/null"});
        QVERIFY(lp.waitForFinished());
        const QString reason = QString::fromLocal8Bit(lp.readAllStandardError()).section(": ", 1).trimmed();
        QVERIFY2(!reason.isEmpty() && MessageDlg::lastText().endsWith(": " + reason),
                 qPrintable(reason + " | " + MessageDlg::lastText()));
        QCOMPARE(frmMemo->Memo->Text(), QString("first line\r\nsecond line"));
    }

    // Last: the window closes.
    void closeConfirmedDuringARunRestoresNothing()
    {
        frmMemo->Memo->SetText("first\r\nsecond");
        frmMemo->Scale4->setPosition(2);
        WhileRunning(InRound(2), [] {
            MessageDlg::setNextAnswer(mrYes);
            frmMemo->close();
            QCOMPARE(frmMemo->StatusBar->Panel(0).Text(), QString("Closing..."));
        });
        ClickImage(frmMemo->imgBtnCoderen);
        QVERIFY(CloseConfirmed && MemoClosing && CipherAborted);
        QCOMPARE(EditorLength(), 4 * 13); // the first round's text, not restored
        QVERIFY(MemoCompressor->Abort && MemoCompressor->Bytes.Abort);
        QVERIFY(!frmMemo->isVisible());
        frmMemo->close(); // a second request asks nothing
        QCOMPARE(MessageDlg::questionsAsked(), 1);
    }
};

QUORVELIX_GUI_TEST_MAIN(TestTfrmMemo)
#include "tst_TfrmMemo.moc"
