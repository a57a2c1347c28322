// The send window.
#include "TMail.h"

#include "CodePageText.h"
#include "CodePageValidator.h"
#include "Dialogs.h"
#include "Forms.h"
#include "MailFailure.h"
#include "MailSettings.h"
#include "Registry.h"
#include "TNMSMTP.h"
#include "TfrmDelAttach.h"
#include "TfrmMemo.h"

#include <QCloseEvent>
#include <QFileInfo>

bool SendAborted = false;
TRegIniFile *SendSettings = nullptr;
FormInstance<TMail> Mail;

namespace {

struct StoredEdit
{
    QLineEdit *TMail::*edit;
    const char *value;
};

constexpr StoredEdit StoredEdits[] = {
    {&TMail::edtServername, "OutServername"}, {&TMail::edtUsername, "OutUsername"},       {&TMail::edtName, "OutName"},
    {&TMail::edtSender, "OutSender"},         {&TMail::edtReplyAdress, "OutReplyadress"},
};

} // namespace

TMail::TMail(QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , NMSMTP(new TNMSMTP(this))
{
    setupUi(this);
    setFixedSize(size());
    statusTop_ = StatusBar->y();
    statusHeight_ = StatusBar->height();
    connect(StatusBar, &QStatusBar::messageChanged, this, [this] { FitStatusBar(); });
    // Enter sends, whichever button had the focus last: no button becomes the default on its own.
    for (QPushButton *button : {btnVerzenden, btnBijlagen, btnAnnuleren})
        button->setAutoDefault(false);
    btnVerzenden->setDefault(true);
    for (QLineEdit *edit : {edtServername, edtUsername, edtName, edtSender, edtReplyAdress, edtOntvanger, edtOnderwerp})
        edit->setValidator(new CodePageValidator(edit));
    NMSMTP->PostMessage.LocalProgram = MailSettings::XMailer();
    ConnectHandlers();
}

void TMail::ConnectHandlers()
{
    ConnectHandler(btnVerzenden, &QPushButton::clicked, this, [this] { btnVerzendenClick(); });
    ConnectHandler(btnBijlagen, &QPushButton::clicked, this, [this] { btnBijlagenClick(); });
    ConnectHandler(btnAnnuleren, &QPushButton::clicked, this, [this] { btnAnnulerenClick(); });
    for (const StoredEdit &stored : StoredEdits)
        (this->*stored.edit)->installEventFilter(this);
    NMSMTP->OnSuccess = [this] { NMSMTPSuccess(); };
    NMSMTP->OnInvalidHost = [this](bool &handled) { NMSMTPInvalidHost(handled); };
    NMSMTP->OnConnectionFailed = [this] { NMSMTPConnectionFailed(); };
    NMSMTP->OnFailure = [this] { NMSMTPFailure(); };
    NMSMTP->OnAuthenticationFailed = [this](bool &handled) { NMSMTPAuthenticationFailed(handled); };
}

// QDialog would turn a close into reject(), which is Cancel here.
void TMail::closeEvent(QCloseEvent *event)
{
    Application->Guard([this] { FormClose(); });
    event->accept();
}

// Esc is Cancel.
void TMail::reject()
{
    Application->Guard([this] { btnAnnulerenClick(); });
}

bool TMail::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && !sending_ && isVisible()) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == edtServername)
                Application->Guard([this] { edtServernameExit(); });
            else if (watched == edtUsername)
                Application->Guard([this] { edtUsernameExit(); });
            else if (watched == edtName)
                Application->Guard([this] { edtNameExit(); });
            else if (watched == edtSender)
                Application->Guard([this] { edtSenderExit(); });
            else if (watched == edtReplyAdress)
                Application->Guard([this] { edtReplyAdressExit(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TMail::SetStatus(const QString &text)
{
    StatusBar->showMessage(text);
}

// The window grows downwards as far as its status text needs, to show it whole, and back.
void TMail::FitStatusBar()
{
    const int height = std::max(statusHeight_, StatusBar->MessageHeight());
    StatusBar->setGeometry(0, statusTop_, width(), height);
    setFixedSize(width(), statusTop_ + height);
}

void TMail::EnableControls()
{
    btnVerzenden->setEnabled(true);
    btnBijlagen->setEnabled(true);
    pnlHeader->setEnabled(true);
}

// A text put into an edit by the program (a reply's subject, a stored value) follows the code
// page as typed text does.
static QString Field(const QLineEdit *edit)
{
    return CodePageText::Representable(edit->text());
}

void TMail::Prepare()
{
    NMSMTP->Host = Field(edtServername);
    NMSMTP->UserID = Field(edtUsername);
    NMSMTP->PostMessage.FromAddress = Field(edtSender);
    NMSMTP->PostMessage.ToAddress = QStringList{Field(edtOntvanger)};
    NMSMTP->PostMessage.Subject = Field(edtOnderwerp) + QChar(0xA0);
    NMSMTP->PostMessage.FromName = Field(edtName);
    NMSMTP->PostMessage.Date = MailMessage::DateField(mailDateTime->date(), QTime::currentTime());
}

bool TMail::FieldsFilled() const
{
    for (const QLineEdit *edit :
         {edtServername, edtUsername, edtName, edtSender, edtReplyAdress, edtOntvanger, edtOnderwerp})
        if (edit->text().size() < 2)
            return false;
    return true;
}

// No server has offered SMTPUTF8 (the greeting is HELO), so an address beyond ASCII would go as raw
// bytes that a server may take and then bounce: it is refused before anything is connected.
bool TMail::AddressesFit()
{
    for (const QString &address :
         {NMSMTP->PostMessage.FromAddress, MailMessage::ParseMailbox(NMSMTP->PostMessage.ToAddress.value(0)).Address}) {
        if (MailMessage::AsciiAddress(address))
            continue;
        const QString text = QStringLiteral("Not sent: the address %1 holds a character beyond ASCII, which mail "
                                            "servers do not take.")
                                 .arg(address);
        SetStatus(text);
        MessageDlg(text, mtError, {mbOK}, 0);
        return false;
    }
    return true;
}

namespace {

// Cancel during a send: the press ends quietly, since the user asked for it.
struct SendCancelled
{
};

} // namespace

// A press sends only what it prepared itself: a failed check sends nothing, even over a
// connection that an earlier press left open.
void TMail::btnVerzendenClick()
{
    pnlHeader->setEnabled(false);
    btnVerzenden->setEnabled(false);
    btnBijlagen->setEnabled(false);
    SendAborted = false;
    sending_ = true;
    cancelled_ = false;
    bool encipheredHere = false, sent = false;
    try {
        sent = Send(encipheredHere);
    } catch (...) {
        sending_ = transfer_ = false;
        const bool cancelled = cancelled_;
        if (!cancelled)
            SetStatus(MailFailureText(std::current_exception()));
        EnableControls();
        // The editor shows again what it showed before the press.
        if (encipheredHere && frmMemo->Gecodeerd())
            DecipherEditor();
        if (!cancelled)
            throw;
        // A connect that finished after the Cancel leaves nothing open.
        if (NMSMTP->Connected())
            NMSMTP->Abort();
        if (std::exchange(cancelledTooLate_, false))
            MessageDlg(QStringLiteral("Cancelled too late: the whole message had gone out, so it may have been "
                                      "delivered."),
                       mtInformation, {mbOK}, 0);
        return;
    }
    sending_ = false;
    EnableControls();
    if (sent)
        close();
}

// True once the message is sent. Each step that lets the message loop run may meet a Cancel.
bool TMail::Send(bool &encipheredHere)
{
    Prepare();
    if (!FieldsFilled()) {
        SetStatus(QStringLiteral("Not all fields filled in."));
        return false;
    }
    if (!AddressesFit())
        return false;
    if (chkCoderen->isChecked() && !frmMemo->Gecodeerd()) {
        // The whole letter in all its rounds, as the Decrypt after sending and the recipient's
        // undo it: a selection would be enciphered alone, once.
        frmMemo->Memo->SetSelLength(0);
        frmMemo->imgBtnCoderenClick();
        if (frmMemo->Gecodeerd())
            encipheredHere = true;
        if (cancelled_)
            throw SendCancelled();
        if (!encipheredHere)
            return false;
    }
    NMSMTP->PostMessage.Body = frmMemo->Memo->Lines();
    transfer_ = true;
    while (!NMSMTP->Connected() && !SendAborted) {
        Application->ProcessMessages();
        SetStatus(QStringLiteral("Busy connecting."));
        NMSMTP->Connect();
    }
    if (cancelled_)
        throw SendCancelled();
    if (!NMSMTP->Connected() || edtOntvanger->text().size() < 5) {
        transfer_ = false;
        SetStatus(QStringLiteral("Not all fields filled in."));
        return false;
    }
    SetStatus(QStringLiteral("Connected."));
    NMSMTP->SendMail();
    transfer_ = false;
    if (encipheredHere)
        DecipherEditor();
    return true;
}

// The whole text, whatever is selected, as the send enciphered it.
void TMail::DecipherEditor()
{
    frmMemo->Memo->SetSelLength(0);
    frmMemo->imgButtonDecoderenClick();
}

void TMail::btnBijlagenClick()
{
    if (NMSMTP->PostMessage.Attachments.isEmpty()) {
        if (OpenDialog.Execute())
            NMSMTP->PostMessage.Attachments << QFileInfo(OpenDialog.FileName).absoluteFilePath();
        return;
    }
    frmDelAttach->show();
}

void TMail::btnAnnulerenClick()
{
    btnBijlagen->setEnabled(true);
    btnVerzenden->setEnabled(true);
    close();
}

void TMail::FormShow()
{
    // Today, once a run: a date the user picked stays for the next message.
    if (!shownBefore_) {
        shownBefore_ = true;
        mailDateTime->setDate(QDate::currentDate());
    }
    // What the last showing's send said does not belong to this one.
    SetStatus(QString());
    delete SendSettings;
    SendSettings = new TRegIniFile(QStringLiteral("Software"));
}

void TMail::FormActivate()
{
    const MailSettings::KeyTriple key = MailSettings::SendSettingsKey();
    if (SendSettings)
        for (const StoredEdit &stored : StoredEdits)
            (this->*stored.edit)->setText(MailSettings::Read(*SendSettings, QLatin1String(stored.value), key));
    pnlHeader->setEnabled(true);
    frmMemo->setEnabled(false);
    QFont bold = Label5->font();
    bold.setBold(true);
    Label5->setFont(bold);
    edtServername->setFocus();
}

void TMail::FormClose()
{
    frmMemo->IOFunctions->setEnabled(true);
    SendAborted = true;
    frmMemo->setEnabled(true);
    cancelled_ = sending_;
    // A close during a connect or a transfer abandons it at once, so that nothing is delivered;
    // QUIT there would go out inside the message data.
    if (transfer_)
        cancelledTooLate_ = NMSMTP->Abort();
    else if (NMSMTP->Connected())
        NMSMTP->Disconnect();
    delete SendSettings;
    SendSettings = nullptr;
}

void TMail::NMSMTPSuccess()
{
    SetStatus(QStringLiteral("Disconnected"));
    NMSMTP->Disconnect();
}

void TMail::NMSMTPInvalidHost(bool &Handled)
{
    Handled = true;
    SendAborted = true;
}

void TMail::NMSMTPConnectionFailed()
{
    SendAborted = true;
}

void TMail::NMSMTPFailure()
{
    SendAborted = true;
}

void TMail::NMSMTPAuthenticationFailed(bool &Handled)
{
    SendAborted = true;
    if (MessageDlg(QStringLiteral("Incorrect username / password, Retry?."), mtConfirmation, {mbYes, mbNo}, 0) !=
        mrYes) {
        Handled = false;
        return;
    }
    const QString caption = QStringLiteral("Incorrect username / password");
    QString user = NMSMTP->UserID, host;
    InputQuery(caption, QStringLiteral("Username"), user);
    InputQuery(caption, QStringLiteral("Servername"), host);
    NMSMTP->UserID = user;
    NMSMTP->Host = host;
    Handled = true;
}

void TMail::StoreEdit(const QLineEdit *edit, const char *value)
{
    if (SendSettings)
        MailSettings::Write(*SendSettings, QLatin1String(value), edit->text(), MailSettings::SendSettingsKey());
}

void TMail::edtServernameExit()
{
    NMSMTP->Host = edtServername->text();
    StoreEdit(edtServername, "OutServername");
}

void TMail::edtUsernameExit()
{
    NMSMTP->UserID = edtUsername->text();
    StoreEdit(edtUsername, "OutUsername");
}

void TMail::edtNameExit()
{
    StoreEdit(edtName, "OutName");
}

void TMail::edtSenderExit()
{
    StoreEdit(edtSender, "OutSender");
    edtReplyAdress->setText(edtSender->text());
}

void TMail::edtReplyAdressExit()
{
    StoreEdit(edtReplyAdress, "OutReplyadress");
}
