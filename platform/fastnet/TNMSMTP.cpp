#include "TNMSMTP.h"

#include "CodePageText.h"
#include "MailCommands.h"
#include "MailConnection.h"

#include <QElapsedTimer>
#include <QSysInfo>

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
        EndRefused(ESockError::Kind::ConnectionRefused, greeting);
    Greet();
    connected_ = true;
}

namespace {

// A label of a domain as the text gives it: letters and digits stay, anything else is "-", and a
// label neither begins nor ends with one.
QByteArray Label(QStringView text)
{
    QByteArray label;
    for (QChar ch : text) {
        const char16_t code = ch.unicode();
        const bool kept = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
        label += kept ? char(code) : '-';
    }
    label.truncate(63);
    while (label.startsWith('-'))
        label.remove(0, 1);
    while (label.endsWith('-'))
        label.chop(1);
    return label;
}

QByteArray Domain(const QString &text)
{
    QByteArrayList labels;
    qsizetype size = 0;
    for (QStringView part : QStringView(text).split(u'.', Qt::SkipEmptyParts)) {
        const QByteArray label = Label(part);
        if (label.isEmpty() || size + label.size() + 1 > 253)
            continue;
        labels << label;
        size += label.size() + 1;
    }
    return labels.join('.');
}

} // namespace

QByteArray TNMSMTP::HeloDomain(const QString &userId)
{
    QByteArray domain = Domain(userId);
    if (domain.isEmpty())
        domain = Domain(QSysInfo::machineHostName());
    return domain.isEmpty() ? QByteArray("localhost") : domain;
}

// HELO with the user ID; a refusal may be answered once with another ID on the same connection.
void TNMSMTP::Greet()
{
    QString reply;
    if (Command("HELO " + HeloDomain(UserID), &reply) < 300)
        return;
    bool handled = false;
    if (OnAuthenticationFailed)
        OnAuthenticationFailed(handled);
    if (handled && Command("HELO " + HeloDomain(UserID), &reply) < 300)
        return;
    EndRefused(ESockError::Kind::LoginRefused, reply);
}

// A session the server refused ends with QUIT, as RFC 5321 asks, and then the exception.
void TNMSMTP::EndRefused(ESockError::Kind kind, const QString &reply)
{
    if (connection_->IsOpen()) {
        try {
            Command("QUIT");
        } catch (const ESockError &) {
            // The connection goes anyway.
        }
    }
    MailCommands::Refused(*connection_, kind, reply);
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
        throw MailCommands::Refusal(ESockError::Kind::MessageRefused, reply);
    };
    if (Command("MAIL FROM:<" + MailCommands::Argument(PostMessage.FromAddress) + '>', &reply) >= 400)
        refused();
    for (const QStringList *list : {&PostMessage.ToAddress, &PostMessage.ToCarbonCopy, &PostMessage.ToBlindCarbonCopy})
        for (const QString &recipient : *list)
            if (Command("RCPT TO:<" + MailCommands::Argument(MailMessage::ParseMailbox(recipient).Address) + '>',
                        &reply) >= 400)
                refused();
    if (Command("DATA", &reply) >= 400)
        refused();
    SendData(message);
    const int accepted = ReadReply(&reply);
    dataEnded_ = false;
    if (accepted >= 400) {
        if (OnFailure)
            OnFailure();
        throw MailCommands::Refusal(ESockError::Kind::MessageRefused, reply);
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
    const auto write = [&](qsizetype done) {
        connection_->Write(out);
        out.clear();
        if (OnPacketSent)
            OnPacketSent(done, message.size());
    };
    while (from < message.size()) {
        qsizetype end = message.indexOf('\n', from);
        end = end < 0 ? message.size() : end + 1;
        if (message[from] == '.')
            out += '.';
        out.append(message.constData() + from, end - from);
        from = end;
        if (out.size() >= Slice)
            write(from);
    }
    if (!message.isEmpty() && !message.endsWith('\n'))
        out += "\r\n";
    out += ".\r\n";
    dataEnded_ = true;
    write(message.size());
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

bool TNMSMTP::Abort()
{
    // Once the data's end has left this machine, the server may take the message whatever follows.
    const bool mayHaveGone = dataEnded_ && connection_->Unsent() == 0;
    connection_->Abort();
    connected_ = false;
    dataEnded_ = false;
    return mayHaveGone;
}
