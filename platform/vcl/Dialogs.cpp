#include "Dialogs.h"

#include "Forms.h"

#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

std::deque<std::pair<int, std::function<void()>>> answers;
QString shownText;
int asked = 0;

struct ButtonInfo
{
    TMsgDlgBtn button;
    QMessageBox::StandardButton standard;
    int result;
};

constexpr ButtonInfo Buttons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
};

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

// Whether `window` is `over` or a dialog that belongs to it, and so shows above it.
bool Within(const QWidget *window, const QWidget *over)
{
    for (; window; window = window->parentWidget())
        if (window == over)
            return true;
    return false;
}

bool StaysOnTop(const QWidget *window)
{
    for (; window; window = window->parentWidget())
        if (window->window()->windowFlags() & Qt::WindowStaysOnTopHint)
            return true;
    return false;
}

// The active window; while none is (another program has the focus, or a box has just closed and the desktop
// has not handed the focus on yet), the one the user last worked in.
QWidget *WorkedIn()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return Application ? Application->LastActive() : nullptr;
}

} // namespace

QWidget *DialogOwner()
{
    QWidget *active = WorkedIn();
    // A box of a window that stays on top goes with that window: owned by another one that stays on top (the
    // first in Qt's own order, or one behind it) it would come up over that other window, or with it under this
    // one.
    if (active && StaysOnTop(active))
        return active;
    QWidget *shown = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!ShownWindow(window))
            continue;
        // A shown window that stays on top would cover a box that belongs to another one.
        if ((window->windowFlags() & Qt::WindowStaysOnTopHint) && !Within(active, window))
            return window;
        shown = shown ? shown : window;
    }
    return active ? active : shown;
}

// Above every shown window of the program that stays on top, not only its owner: a desktop keeps a window that
// stays on top above every other window, and a modal box under one would block the program unseen.
void KeepAboveOwner(QWidget *dialog)
{
    const QWidget *owner = dialog->parentWidget();
    bool onTop = owner && (owner->window()->windowFlags() & Qt::WindowStaysOnTopHint);
    for (const QWidget *window : QApplication::topLevelWidgets())
        onTop =
            onTop || (window != dialog && window->isVisible() && (window->windowFlags() & Qt::WindowStaysOnTopHint));
    if (onTop)
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
}

namespace {

// At least as wide as its title, which the title bar would cut short otherwise; the bar adds the
// window's icon and buttons around it, in a bold face on most desktops.
void FitTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 8 * metrics.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

int Show(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    if (qEnvironmentVariableIsSet("QUORVELIX_NO_MODAL")) {
        std::fprintf(stderr, "A message box came up that no test answered: %s\n", qPrintable(text));
        std::abort();
    }
    const std::unique_ptr<QMessageBox> box = MessageBoxFor(text, type, buttons, DialogOwner());
    box->exec();
    auto *clicked = box->clickedButton();
    for (const ButtonInfo &info : Buttons)
        if (clicked && box->standardButton(clicked) == info.standard)
            return info.result;
    const bool hasCancel = std::find(buttons.begin(), buttons.end(), mbCancel) != buttons.end();
    return hasCancel ? mrCancel : mrNo;
}

} // namespace

std::unique_ptr<QMessageBox> MessageBoxFor(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                           QWidget *owner)
{
    auto box = std::make_unique<QMessageBox>(IconOf(type), Application ? Application->Title() : QString(), text,
                                             QMessageBox::NoButton, owner);
    // Shown as it is: a file name or a server's reply is no markup ("<h1>Big.X" no heading).
    box->setTextFormat(Qt::PlainText);
    KeepAboveOwner(box.get());
    for (TMsgDlgBtn b : buttons)
        for (const ButtonInfo &info : Buttons)
            if (info.button == b)
                box->addButton(info.standard);
    FitTitle(*box);
    return box;
}

void MessageDlg::setNextAnswer(int modalResult)
{
    answers.push_back({modalResult, {}});
}

void MessageDlg::setNextAnswer(int modalResult, std::function<void()> whileAsked)
{
    answers.push_back({modalResult, std::move(whileAsked)});
}

QString MessageDlg::lastText()
{
    return shownText;
}

int MessageDlg::questionsAsked()
{
    return asked;
}

void MessageDlg::reset()
{
    answers.clear();
    shownText.clear();
    asked = 0;
}

int MessageDlg(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int /*HelpCtx*/)
{
    ++asked;
    shownText = Msg;
    if (!answers.empty()) {
        auto [answer, whileAsked] = std::move(answers.front());
        answers.pop_front();
        if (whileAsked)
            whileAsked();
        return answer;
    }
    return Show(Msg, DlgType, Buttons);
}

namespace {

std::deque<std::optional<QString>> inputAnswers;
QStringList inputPrompts;
QStringList maskedPrompts;

} // namespace

void InputQueryDlg::setNextAnswer(const QString &text)
{
    inputAnswers.push_back(text);
}

void InputQueryDlg::setNextCancel()
{
    inputAnswers.push_back(std::nullopt);
}

QStringList InputQueryDlg::promptsAsked()
{
    return inputPrompts;
}

QStringList InputQueryDlg::maskedPromptsAsked()
{
    return maskedPrompts;
}

void InputQueryDlg::reset()
{
    inputAnswers.clear();
    inputPrompts.clear();
    maskedPrompts.clear();
}

bool InputQuery(const QString &ACaption, const QString &APrompt, QString &Value, bool Masked)
{
    inputPrompts << APrompt;
    if (Masked)
        maskedPrompts << APrompt;
    if (!inputAnswers.empty()) {
        const std::optional<QString> answer = inputAnswers.front();
        inputAnswers.pop_front();
        if (answer)
            Value = *answer;
        return answer.has_value();
    }
    if (qEnvironmentVariableIsSet("QUORVELIX_NO_MODAL")) {
        std::fprintf(stderr, "An input box came up that no test answered: %s\n", qPrintable(APrompt));
        std::abort();
    }
    QInputDialog dialog(DialogOwner());
    KeepAboveOwner(&dialog);
    dialog.setWindowTitle(ACaption);
    dialog.setLabelText(APrompt);
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextEchoMode(Masked ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(Value);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Value = dialog.textValue();
    return true;
}
