#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

class QMessageBox;
class QWidget;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };
using TMsgDlgButtons = std::initializer_list<TMsgDlgBtn>;

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

// The message box's test seam: a test says what the user will answer, then acts as the user
// would; the box is then not shown, and its text is kept for the test to read.
// With QUORVELIX_NO_MODAL set (as in the tests), a box that nobody answers ends the process,
// instead of waiting for a click that never comes.
class MessageDlg
{
public:
    static void setNextAnswer(int modalResult);
    // The same, and `whileAsked` runs while that box is up, before it is answered: what another
    // program might do meanwhile.
    static void setNextAnswer(int modalResult, std::function<void()> whileAsked);
    static QString lastText();
    static int questionsAsked();
    static void reset();
};

// The window that a box or a dialog belongs to, so that the desktop keeps it above that window. The window the
// user works in (the active one, else the one last active while another program or a box that just closed has
// the focus) when it stays on top itself or belongs to one that does; else a shown window that stays on top
// unless that window is it or one of its own dialogs; else the window the user works in, else any shown one.
QWidget *DialogOwner();
// While any window of the program that stays on top is shown, a dialog stays on top too, so that no desktop
// puts it underneath.
void KeepAboveOwner(QWidget *dialog);

// The box that MessageDlg shows, made but not yet shown; its text is plain text.
std::unique_ptr<QMessageBox> MessageBoxFor(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                           QWidget *owner);

// Shows the message box and returns the button pressed (mrYes, mrNo, ...); closing it gives
// mrCancel, or mrNo when it has no Cancel button.
int MessageDlg(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);

// The input box's test seam, in the style of MessageDlg's: each answer is OK with a text, or
// Cancel; the prompts asked are kept for the test to read.
class InputQueryDlg
{
public:
    static void setNextAnswer(const QString &text);
    static void setNextCancel();
    static QStringList promptsAsked();
    // The prompts of the boxes asked with their text masked.
    static QStringList maskedPromptsAsked();
    static void reset();
};

// Asks for one line of text, starting from Value; on OK, Value is the answer and the result true.
// A masked box shows dots for the text, as a password field does.
bool InputQuery(const QString &ACaption, const QString &APrompt, QString &Value, bool Masked = false);
