// The receive window.
#include "TmailOntvangen.h"

#include "Dialogs.h"
#include "ESockError.h"
#include "Forms.h"
#include "MailFailure.h"
#include "MailSettings.h"
#include "Registry.h"
#include "SecretStore.h"
#include "TMail.h"
#include "TNMPOP3.h"
#include "TfrmMemo.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>

bool ReceiveAborted = false;
bool OpeningMessage = false;
TRegIniFile *ReceiveSettings = nullptr;
FormInstance<TmailOntvangen> mailOntvangen;

namespace {

// The POP3 password lives in the desktop's secret store under this name, never in the settings.
const QString PasswordKey = QStringLiteral("InPassword");

} // namespace

TmailOntvangen::TmailOntvangen(QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , NMPOP3(new TNMPOP3(this))
{
    setupUi(this);
    setFixedSize(size());
    mailpopUpMenu = new QMenu(this);
    Beantwoorden1 = mailpopUpMenu->addAction(QStringLiteral("&Beantwoorden"));
    Verwijderen = mailpopUpMenu->addAction(QStringLiteral("Ver&wijderen"));
    listBerichten->setContextMenuPolicy(Qt::CustomContextMenu);
    // One line of text a row: the list lays out a row in constant time, however long it grows.
    listBerichten->setUniformItemSizes(true);
    CloseTimer = new QTimer(this);
    CloseTimer->setInterval(10000);
    SaveDialog.Filter = QStringLiteral("*.*");
    savePassword_ = new QTimer(this);
    savePassword_->setSingleShot(true);
    savePassword_->setInterval(300);
    ConnectHandler(savePassword_, &QTimer::timeout, this, [this] { SavePassword(); });
    ConnectHandlers();
    FormCreate();
}

void TmailOntvangen::ConnectHandlers()
{
    ConnectHandler(btnOphalen, &QPushButton::clicked, this, [this] { btnOphalenClick(); });
    ConnectHandler(btnSluiten, &QPushButton::clicked, this, [this] { btnSluitenClick(); });
    ConnectHandler(listBerichten, &QListWidget::itemDoubleClicked, this, [this] { listBerichtenDblClick(); });
    ConnectHandler(listBerichten, &QWidget::customContextMenuRequested, this, [this] {
        mailpopUpMenuPopup();
        mailpopUpMenu->popup(QCursor::pos());
    });
    ConnectHandler(Beantwoorden1, &QAction::triggered, this, [this] { Beantwoorden1Click(); });
    ConnectHandler(Verwijderen, &QAction::triggered, this, [this] { VerwijderenClick(); });
    ConnectHandler(CloseTimer, &QTimer::timeout, this, [this] { CloseTimerTimer(); });
    ConnectHandler(edtUsername, &QLineEdit::textChanged, this, [this] { edtUsernameChange(); });
    ConnectHandler(edtPassword, &QLineEdit::textChanged, this, [this] { edtPasswordChange(); });
    edtServername->installEventFilter(this);
    listBerichten->installEventFilter(this);
    NMPOP3->OnInvalidHost = [this](bool &handled) { NMPOP3InvalidHost(handled); };
    NMPOP3->OnAuthenticationFailed = [this](bool &handled) { NMPOP3AuthenticationFailed(handled); };
    NMPOP3->OnDisconnect = [this] { NMPOP3Disconnect(); };
    NMPOP3->OnFailure = [this] { NMPOP3Failure(); };
    NMPOP3->OnDecodeStart = [this](QString &name) { NMPOP3DecodeStart(name); };
}

// QDialog would turn a close into reject(), which is the Close button here.
void TmailOntvangen::closeEvent(QCloseEvent *event)
{
    Application->Guard([this] { FormClose(); });
    event->accept();
}

void TmailOntvangen::reject()
{
    Application->Guard([this] { btnSluitenClick(); });
}

bool TmailOntvangen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtServername && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && pnlSettings->isEnabled())
            Application->Guard([this] { edtServernameExit(); });
    }
    if (watched == listBerichten && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Return || key == Qt::Key_Enter) {
            Application->Guard([this, key] { listBerichtenKeyDown(key); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// One command of the server at a time. What fails is said in the status bar, and the window can
// be used again; the application's handler then has the exception. A command that Close abandoned
// ends without a word.
bool TmailOntvangen::Run(Command command, const std::function<void()> &body)
{
    const ReceiveCommands::Running running(commands_, command);
    try {
        body();
    } catch (...) {
        if (commands_.Abandoned())
            return false;
        ShowFailure();
        throw;
    }
    return !commands_.Abandoned();
}

// A command asked for while another runs (the late disconnect's QUIT may still wait for its answer
// too): queued behind the list, which then stops, or refused with a word.
bool TmailOntvangen::Deferred(Command command, int row)
{
    switch (commands_.Ask(command, row, NMPOP3->Busy())) {
    case ReceiveCommands::Answer::Run:
        return false;
    case ReceiveCommands::Answer::Queued:
        ReceiveAborted = true;
        return true;
    case ReceiveCommands::Answer::Refused:
        StatusBar->showMessage(QStringLiteral("Busy: the server has not answered the last command yet."));
        return true;
    }
    return true;
}

void TmailOntvangen::RunPending()
{
    const std::optional<ReceiveCommands::Request> request = commands_.TakePending();
    if (!request || request->row >= listBerichten->count() || !isVisible())
        return;
    switch (request->command) {
    case Command::Read:
        Read(request->row);
        break;
    case Command::Reply:
        Reply(request->row);
        break;
    case Command::Delete:
        Delete(request->row);
        break;
    case Command::None:
    case Command::Receive:
        break;
    }
}

void TmailOntvangen::ShowFailure()
{
    StatusBar->showMessage(MailFailureText(std::current_exception()));
    btnOphalen->setEnabled(true);
    pnlSettings->setEnabled(true);
    btnSluiten->setEnabled(true);
}

void TmailOntvangen::btnOphalenClick()
{
    if (Deferred(Command::Receive, -1))
        return;
    pnlSettings->setEnabled(false);
    OpeningMessage = false;
    btnOphalen->setEnabled(false);
    const auto clearPending = qScopeGuard([this] { commands_.DropPending(); });
    const bool done = Run(Command::Receive, [this] { Receive(); });
    btnOphalen->setEnabled(true);
    pnlSettings->setEnabled(true);
    if (done)
        RunPending();
}

// The list asks only for the subjects, so listing writes no file.
void TmailOntvangen::Receive()
{
    if (edtServername->text().size() < 2)
        return;
    ReceiveAborted = false;
    NMPOP3->UserID = edtUsername->text();
    NMPOP3->Password = edtPassword->text();
    NMPOP3->Host = edtServername->text();
    while (!NMPOP3->Connected() && !ReceiveAborted) {
        Application->ProcessMessages();
        StatusBar->showMessage(QStringLiteral("Busy connecting."));
        if (!NMPOP3->Connected() && !ReceiveAborted)
            NMPOP3->Connect();
    }
    listBerichten->clear();
    if (NMPOP3->Connected()) {
        listBerichten->setEnabled(true);
        StatusBar->showMessage(QStringLiteral("Connection, Nr. of messages: ") + QString::number(NMPOP3->MailCount()));
        const int count = NMPOP3->MailCount();
        // The rows go in a few times a second rather than one by one, so that the list is not laid
        // out and painted again for every message.
        QStringList pending;
        QElapsedTimer shown;
        shown.start();
        const auto show = [&] {
            listBerichten->addItems(pending);
            pending.clear();
            shown.restart();
        };
        // What came before a failure is shown too.
        const auto showTheRest = qScopeGuard(show);
        for (int i = 1; i <= count && !ReceiveAborted; ++i) {
            Application->ProcessMessages();
            NMPOP3->GetSummary(i);
            pending << NMPOP3->Summary.Subject;
            if (shown.elapsed() >= 50)
                show();
        }
    }
    Beantwoorden1->setEnabled(NMPOP3->MailCount() >= 1);
}

int TmailOntvangen::SelectedRow() const
{
    const int row = listBerichten->currentRow();
    return row >= 0 && listBerichten->currentItem()->isSelected() ? row : -1;
}

bool TmailOntvangen::Fetch(Command command, int row)
{
    commands_.FetchBegins();
    return Run(command, [this, row] { NMPOP3->GetMailMessage(row + 1); });
}

bool TmailOntvangen::ClosedSinceFetch() const
{
    return commands_.HiddenSinceFetch();
}

void TmailOntvangen::hideEvent(QHideEvent *event)
{
    TForm::hideEvent(event);
    if (!event->spontaneous())
        commands_.Hidden();
}

// Exactly these lines, with no line break after the last: an enciphered text deciphers as it came.
void TmailOntvangen::ShowInEditor(const QStringList &lines)
{
    frmMemo->Memo->SetText(lines.join(QStringLiteral("\r\n")));
}

void TmailOntvangen::listBerichtenDblClick()
{
    const int row = SelectedRow();
    if (row >= 0 && !Deferred(Command::Read, row))
        Read(row);
}

void TmailOntvangen::Read(int row)
{
    OpeningMessage = true;
    Beantwoorden1->setEnabled(false);
    // Closed while the message came: what came stays out of the editor.
    if (!Fetch(Command::Read, row) || ClosedSinceFetch())
        return;
    // A message of the send window begins with an empty line that it added; another mailer's
    // first line is the text's own.
    const TMailMessage &message = NMPOP3->MailMessage;
    QStringList lines = message.Body;
    if (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    // An enciphered text keeps exactly its own lines, so that it deciphers; the attachments' lines
    // go to the status bar instead.
    const QStringList own = lines.mid(0, lines.size() - message.Notices.size());
    if (!message.Notices.isEmpty() && frmMemo->RegelGecodeerd(own.join(QStringLiteral("\r\n")))) {
        ShowInEditor(own);
        frmMemo->StatusBar->Panel(1).setText(message.Notices.join(QStringLiteral("; ")));
    } else {
        ShowInEditor(lines);
    }
    HideAndKeepConnection();
}

void TmailOntvangen::listBerichtenKeyDown(int key)
{
    // The item keeps the state that the menu's last opening gave it.
    if (key == Qt::Key_Delete) {
        if (Verwijderen->isEnabled())
            VerwijderenClick();
    } else {
        listBerichtenDblClick();
    }
}

void TmailOntvangen::Beantwoorden1Click()
{
    const int row = SelectedRow();
    if (row >= 0 && !Deferred(Command::Reply, row))
        Reply(row);
}

void TmailOntvangen::Reply(int row)
{
    if (!Fetch(Command::Reply, row) || ClosedSinceFetch())
        return;
    ShowInEditor(QStringList{QString(), QString(), QStringLiteral("----- Original Message -----"), QString()} +
                 NMPOP3->MailMessage.Body);
    frmMemo->StatusBar->Panel(0).setText(QStringLiteral("Reply to message."));
    // The address is in the last angle brackets: a quoted name may hold some of its own.
    QString recipient = NMPOP3->MailMessage.From;
    recipient = recipient.mid(recipient.lastIndexOf(u'<') + 1);
    if (recipient.endsWith(u'>'))
        recipient.chop(1);
    Mail->edtOntvanger->setText(recipient);
    Mail->edtOnderwerp->setText(QStringLiteral("Re: ") + NMPOP3->MailMessage.Subject);
    ReceiveAborted = true;
    HideAndKeepConnection();
    if (frmMemo->isVisible()) {
        frmMemo->Memo->SetSelStart(0);
        frmMemo->activateWindow();
        frmMemo->Memo->setFocus();
    }
}

void TmailOntvangen::VerwijderenClick()
{
    const int row = SelectedRow();
    if (row >= 0 && !Deferred(Command::Delete, row))
        Delete(row);
}

void TmailOntvangen::Delete(int row)
{
    const bool done = Run(Command::Delete, [this, row] {
        NMPOP3->DeleteMailMessage(row + 1);
        if (NMPOP3->Connected())
            NMPOP3->Disconnect();
    });
    if (done)
        btnOphalenClick();
}

void TmailOntvangen::mailpopUpMenuPopup()
{
    for (QAction *item : mailpopUpMenu->actions())
        item->setEnabled(SelectedRow() >= 0);
}

void TmailOntvangen::HideAndKeepConnection()
{
    SavePassword();
    hide();
    frmMemo->setEnabled(true);
    if (NMPOP3->Connected())
        CloseTimer->start();
}

void TmailOntvangen::btnSluitenClick()
{
    // What runs is abandoned at once: nothing of it reaches the user any more.
    if (commands_.Busy()) {
        commands_.Abandon();
        NMPOP3->Abort();
    }
    ReceiveAborted = true;
    HideAndKeepConnection();
    if (frmMemo->isVisible())
        frmMemo->activateWindow();
}

void TmailOntvangen::CloseTimerTimer()
{
    // A fetch that still comes in is not cut off by a QUIT in its middle: the disconnect waits.
    if (NMPOP3->Busy())
        return;
    CloseTimer->stop();
    if (!isVisible() && NMPOP3->Connected()) {
        // The window is closed: a server that does not answer QUIT as it should is no news to the user.
        try {
            NMPOP3->Disconnect();
        } catch (const ESockError &) {
        }
        FormClose();
    }
}

void TmailOntvangen::FormCreate()
{
    listBerichten->clear();
}

void TmailOntvangen::FormShow()
{
    delete ReceiveSettings;
    ReceiveSettings = new TRegIniFile(QStringLiteral("Software"));
}

void TmailOntvangen::FormActivate()
{
    // The secret store may ask the user something, which activates this window again on return.
    if (filling_)
        return;
    // A command that runs keeps its buttons and its list: a list emptied midway would no longer
    // match the server's numbers.
    if (!commands_.Busy()) {
        pnlSettings->setEnabled(true);
        btnOphalen->setEnabled(true);
        btnOphalen->setFocus();
        listBerichten->setEnabled(false);
        listBerichten->clear();
        Beantwoorden1->setEnabled(false);
    }
    frmMemo->setEnabled(false);
    const QScopedValueRollback<bool> filling(filling_, true);
    if (!ReceiveSettings)
        return;
    const MailSettings::KeyTriple key = MailSettings::ReceiveSettingsKey();
    edtServername->setText(MailSettings::Read(*ReceiveSettings, QStringLiteral("InServername"), key));
    edtUsername->setText(MailSettings::Read(*ReceiveSettings, QStringLiteral("InUsername"), key));
    ReadPassword();
}

// The secret store's password, unless a newer one typed here is still on its way there.
void TmailOntvangen::ReadPassword()
{
    // The store may ask the user something first; meanwhile the field shows this run's password,
    // never the form's own text.
    edtPassword->setText(password_);
    if (!secretStoreGone_ && !writePending_ && !writing_) {
        QString stored;
        const SecretStore::Status status = SecretStore::Read(PasswordKey, stored);
        if (status == SecretStore::Status::Unavailable)
            NoSecretStore();
        else if (!writePending_)
            password_ = storedPassword_ = stored;
    }
    edtPassword->setText(password_);
}

void TmailOntvangen::NoSecretStore()
{
    if (secretStoreGone_)
        return;
    secretStoreGone_ = true;
    writePending_ = false;
    StatusBar->showMessage(QStringLiteral("No secret store answers: the password is kept for this run only."));
}

void TmailOntvangen::SavePassword()
{
    if (writing_)
        return;
    writing_ = true;
    while (writePending_ && !secretStoreGone_) {
        writePending_ = false;
        const QString password = password_;
        if (password == storedPassword_)
            continue;
        if (SecretStore::Write(PasswordKey, password) == SecretStore::Status::Unavailable)
            NoSecretStore();
        else
            storedPassword_ = password;
    }
    writing_ = false;
}

void TmailOntvangen::FormClose()
{
    SavePassword();
    btnOphalen->setEnabled(true);
    btnSluiten->setEnabled(true);
    ReceiveAborted = true;
    delete ReceiveSettings;
    ReceiveSettings = nullptr;
}

void TmailOntvangen::NMPOP3InvalidHost(bool &Handled)
{
    QString host;
    if (InputQuery(QStringLiteral("Incorrect servername:"), QStringLiteral("Servername:"), host)) {
        NMPOP3->Host = host;
        Handled = true;
    }
}

void TmailOntvangen::NMPOP3AuthenticationFailed(bool &Handled)
{
    ReceiveAborted = true;
    if (MessageDlg(QStringLiteral("Incorrect username / password, Retry?."), mtConfirmation, {mbYes, mbNo}, 0) !=
        mrYes) {
        Handled = false;
        return;
    }
    // A login that succeeds on the retry lists the subjects, unless the window was closed meanwhile.
    ReceiveAborted = !isVisible();
    const QString caption = QStringLiteral("Incorrect username / password");
    QString user = NMPOP3->UserID, password = NMPOP3->Password;
    InputQuery(caption, QStringLiteral("Username"), user);
    InputQuery(caption, QStringLiteral("Password"), password, true); // a secret is never shown
    NMPOP3->Password = password;
    NMPOP3->UserID = user;
    Handled = true;
}

void TmailOntvangen::NMPOP3Disconnect()
{
    ReceiveAborted = true;
}

void TmailOntvangen::NMPOP3Failure()
{
    ReceiveAborted = true;
    if (NMPOP3->Connected())
        NMPOP3->Disconnect();
}

// Only a question the user answered writes the attachment, where the user chose.
void TmailOntvangen::NMPOP3DecodeStart(QString &FileName)
{
    // After Close nothing of the message reaches the disk either.
    if (!OpeningMessage || ClosedSinceFetch()) {
        FileName.clear();
        return;
    }
    SaveDialog.Title = QStringLiteral("Save attachments in...");
    SaveDialog.FileName = FileName;
    if (!SaveDialog.Execute()) {
        FileName.clear();
        return;
    }
    const QFileInfo chosen(SaveDialog.FileName);
    NMPOP3->AttachFilePath = chosen.absolutePath();
    FileName = chosen.fileName();
}

void TmailOntvangen::edtServernameExit()
{
    if (ReceiveSettings)
        MailSettings::Write(*ReceiveSettings, QStringLiteral("InServername"), edtServername->text(),
                            MailSettings::ReceiveSettingsKey());
}

void TmailOntvangen::edtUsernameChange()
{
    if (ReceiveSettings)
        MailSettings::Write(*ReceiveSettings, QStringLiteral("InUsername"), edtUsername->text(),
                            MailSettings::ReceiveSettingsKey());
}

// The password goes to the secret store, never into the settings file.
void TmailOntvangen::edtPasswordChange()
{
    password_ = edtPassword->text();
    if (filling_ || secretStoreGone_)
        return;
    writePending_ = true;
    savePassword_->start();
}
