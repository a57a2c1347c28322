#include "TNMSMTP.h"

#include "CodePageText.h"
#include "MailCommands.h"
#include "MailConnection.h"

#include <QElapsedTimer>

TNMSMTP::TNMSMTP(QObject *parent)
    : QObject(parent)
    , connection_(new MailConnection(this))
{}

TNMSMTP::~TNMSMTP() = default;

bool TNMSMTP::Connected() const
{
    return connected_ && connection_->IsOpen();
}

int TNMSMTP::ReadReply(QString *text)
{
    // A server that never ends its reply is not followed for ever.
    constexpr int MaxLines = 1000;
    // The reply as a whole comes within the time-out, however many lines it has.
    QElapsedTimer since;
    since.start();
    for (int lines = 0; lines < MaxLines; ++lines) {
        const QByteArray line = connection_->ReadReplyLine(since);
        bool isNumber = false;
        const int code = line.left(3).toInt(&isNumber);
        if (!isNumber || code < 100 || code > 599 || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
            MailCommands::BadReply(*connection_, line);
        if (line.size() <= 3 || line[3] == ' ') {
            if (text)
                *text = CodePageText::FromBytes(line);
            return code;
        }
    }
    MailCommands::BadReply(*connection_, "a reply of more than 1000 lines");
}

int TNMSMTP::Command(const QByteArray &line, QString *text)
{
    connection_->WriteLine(line);
    return ReadReply(text);
}

void TNMSMTP::Connect()
{
    MailCommands::Open(*connection_, Host, Port, TimeOut, OnInvalidHost, OnConnectionFailed);
    QString greeting;
    if (ReadReply(&greeting) >= 400)
        MailCommands::Refused(*connection_, ESockError::Kind::ConnectionRefused, greeting);
    Greet();
    connected_ = true;
}

// HELO with the user ID; a refusal may be answered once with another ID on the same connection.
void TNMSMTP::Greet()
{
    QString reply;
    if (Command("HELO " + MailCommands::Argument(UserID), &reply) < 300)
        return;
    bool handled = false;
    if (OnAuthenticationFailed)
        OnAuthenticationFailed(handled);
    if (handled && Command("HELO " + MailCommands::Argument(UserID), &reply) < 300)
        return;
    MailCommands::Refused(*connection_, ESockError::Kind::LoginRefused, reply);
}

void TNMSMTP::SendMail()
{
    if (!Connected())
        throw ESockError(ESockError::Kind::ConnectionLost, QStringLiteral("Not connected to %1.").arg(Host));
    const QByteArray message = MailMessage::Compose(PostMessage, Charset);
    QString reply;
    // A refused step ends the transaction with RSET, so that the next send on this connection
    // starts a new one rather than nesting in this one.
    const auto refused = [&] {
        Reset();
        throw ESockError(ESockError::Kind::MessageRefused, reply);
    };
    if (Command("MAIL FROM:<" + MailCommands::Argument(PostMessage.FromAddress) + '>', &reply) >= 400)
        refused();
    for (const QStringList *list : {&PostMessage.ToAddress, &PostMessage.ToCarbonCopy, &PostMessage.ToBlindCarbonCopy})
        for (const QString &recipient : *list)
            if (Command("RCPT TO:<" + MailCommands::Argument(recipient) + '>', &reply) >= 400)
                refused();
    if (Command("DATA", &reply) >= 400)
        refused();
    SendData(message);
    if (ReadReply(&reply) >= 400) {
        if (OnFailure)
            OnFailure();
        throw ESockError(ESockError::Kind::MessageRefused, reply);
    }
    if (ClearParams) {
        PostMessage.ToAddress.clear();
        PostMessage.ToCarbonCopy.clear();
        PostMessage.ToBlindCarbonCopy.clear();
        PostMessage.Attachments.clear();
    }
    if (OnSuccess)
        OnSuccess();
}

// A server that refuses RSET too, or does not answer it, leaves a connection that cannot send:
// it is closed, and the next send connects again.
void TNMSMTP::Reset()
{
    try {
        if (Command("RSET") < 400)
            return;
    } catch (const ESockError &) {
    }
    Abort();
}

// The message in slices, each line that begins with "." given one more.
void TNMSMTP::SendData(const QByteArray &message)
{
    constexpr qsizetype Slice = 1 << 20;
    QByteArray out;
    qsizetype from = 0;
    while (from < message.size()) {
        qsizetype end = message.indexOf('\n', from);
        end = end < 0 ? message.size() : end + 1;
        if (message[from] == '.')
            out += '.';
        out.append(message.constData() + from, end - from);
        from = end;
        if (out.size() >= Slice)
            connection_->Write(out), out.clear();
    }
    if (!message.isEmpty() && !message.endsWith('\n'))
        out += "\r\n";
    connection_->Write(out + ".\r\n");
}

void TNMSMTP::Disconnect()
{
    if (connection_->IsOpen()) {
        try {
            connection_->WriteLine("QUIT");
            ReadReply();
        } catch (const ESockError &) {
            // The connection goes anyway.
        }
        connection_->Close();
    }
    connected_ = false;
    if (OnDisconnect)
        OnDisconnect();
}

void TNMSMTP::Abort()
{
    connection_->Close();
    connected_ = false;
}
