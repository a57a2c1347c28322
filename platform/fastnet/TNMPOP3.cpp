#include "TNMPOP3.h"

#include "CodePageText.h"
#include "Exceptions.h"
#include "MailCommands.h"
#include "MailConnection.h"
#include "MailMessage.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

TNMPOP3::TNMPOP3(QObject *parent)
    : QObject(parent)
    , connection_(new MailConnection(this))
{}

TNMPOP3::~TNMPOP3() = default;

namespace {

// What a fetch gives the program is text in the code page, as typed text is: a character that it
// lacks is "?", never its low byte.
TMailMessage InCodePage(const ::MailMessage::Fetched &fetched)
{
    QStringList body;
    body.reserve(fetched.Body.size());
    for (const QString &line : fetched.Body)
        body << CodePageText::Representable(line);
    return {CodePageText::Representable(fetched.Subject), CodePageText::Representable(fetched.From), body, {}, {}};
}

// Counts an operation as running while it lasts, however it ends.
struct BusyWhile
{
    explicit BusyWhile(int &busy)
        : busy_(busy)
    {
        ++busy_;
    }
    ~BusyWhile() { --busy_; }
    int &busy_;
};

} // namespace

bool TNMPOP3::Connected() const
{
    return connected_ && connection_->IsOpen();
}

// "+OK" or "-ERR"; anything else is a bad reply.
bool TNMPOP3::ReadStatus(QString *text)
{
    const QByteArray line = connection_->ReadReplyLine();
    if (text)
        *text = CodePageText::FromBytes(line);
    if (line.startsWith("+OK"))
        return true;
    if (line.startsWith("-ERR"))
        return false;
    MailCommands::BadReply(*connection_, line);
}

bool TNMPOP3::Command(const QByteArray &line, QString *text)
{
    connection_->WriteLine(line);
    return ReadStatus(text);
}

void TNMPOP3::RequireConnection() const
{
    if (!Connected())
        throw ESockError(ESockError::Kind::ConnectionLost, QStringLiteral("Not connected to %1.").arg(Host));
}

void TNMPOP3::Connect()
{
    const BusyWhile busy(busy_);
    if (UserID.isEmpty() || Password.isEmpty())
        throw ESockError(ESockError::Kind::NoLogin, QStringLiteral("A user name and a password are needed."));
    MailCommands::Open(*connection_, Host, Port, TimeOut, OnInvalidHost, OnConnectionFailed);
    QString greeting;
    if (!ReadStatus(&greeting))
        MailCommands::Refused(*connection_, ESockError::Kind::ConnectionRefused, greeting);
    // The password crosses the network in the clear only where the server offers nothing better.
    if (OffersStls()) {
        QString reply;
        if (!Command("STLS", &reply))
            MailCommands::Refused(*connection_, ESockError::Kind::CertificateRefused, reply);
        connection_->StartTls(CaCertificates);
    }
    if (!LogIn()) {
        bool handled = false;
        if (OnAuthenticationFailed)
            OnAuthenticationFailed(handled);
        if (!handled || !LogIn())
            MailCommands::Refused(*connection_, ESockError::Kind::LoginRefused,
                                  QStringLiteral("the user name or the password"));
    }
    ReadCount();
    connected_ = true;
}

bool TNMPOP3::OffersStls()
{
    if (!Command("CAPA"))
        return false;
    bool stls = false;
    const QByteArray capabilities = connection_->ReadDotBlock(1 << 16);
    for (const QByteArray &line : capabilities.split('\n'))
        stls |= line.trimmed().toUpper() == "STLS";
    return stls;
}

bool TNMPOP3::LogIn()
{
    return Command("USER " + MailCommands::Argument(UserID)) && Command("PASS " + MailCommands::Argument(Password));
}

void TNMPOP3::ReadCount()
{
    QString reply;
    if (!Command("STAT", &reply))
        MailCommands::Refused(*connection_, ESockError::Kind::BadReply, reply);
    bool isNumber = false;
    const int count = reply.section(u' ', 1, 1).toInt(&isNumber);
    if (!isNumber || count < 0)
        MailCommands::BadReply(*connection_, CodePageText::ToBytes(reply));
    mailCount_ = count;
}

QByteArray TNMPOP3::Retrieve(const QByteArray &command)
{
    RequireConnection();
    QString reply;
    if (!Command(command, &reply))
        throw MailCommands::Refusal(ESockError::Kind::MessageRefused, reply);
    return connection_->ReadDotBlock(MaxMessageSize);
}

void TNMPOP3::GetMailMessage(int MailNumber)
{
    const BusyWhile busy(busy_);
    const ::MailMessage::Fetched fetched =
        ::MailMessage::Parse(Retrieve("RETR " + QByteArray::number(MailNumber)), true);
    MailMessage = InCodePage(fetched);
    for (const ::MailMessage::Attachment &attachment : fetched.Attachments) {
        const QString written = WriteAttachment(attachment.ProposedName, attachment.Content);
        const QString notice = CodePageText::Representable(
            written.isEmpty() ? QStringLiteral("Attachment not saved: %1").arg(SafeFileName(attachment.ProposedName))
                              : QStringLiteral("Attachment saved as %1").arg(written));
        this->MailMessage.Body << notice;
        this->MailMessage.Notices << notice;
        if (!written.isEmpty())
            this->MailMessage.Attachments << written;
    }
}

void TNMPOP3::GetSummary(int MailNumber)
{
    const BusyWhile busy(busy_);
    RequireConnection();
    QString reply;
    const QByteArray number = QByteArray::number(MailNumber);
    QByteArray headers;
    if (Command("TOP " + number + " 0", &reply))
        headers = connection_->ReadDotBlock(MaxMessageSize);
    else
        headers = Retrieve("RETR " + number);
    const ::MailMessage::Fetched fetched = ::MailMessage::Parse(headers, false);
    Summary = InCodePage(fetched);
}

// The attachment lands in AttachFilePath under its last path component and nowhere else.
QString TNMPOP3::WriteAttachment(const QString &proposed, const QByteArray &content)
{
    QString name = SafeFileName(proposed);
    if (OnDecodeStart)
        OnDecodeStart(name);
    if (name.isEmpty() || AttachFilePath.isEmpty())
        return QString();
    const QString path = QDir(AttachFilePath).filePath(SafeFileName(name));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw EFCreateError(("Cannot create file \"" + path + "\". " + file.errorString()).toStdString());
    return path;
}

QString TNMPOP3::SafeFileName(const QString &proposed)
{
    QString name = proposed;
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    // Control characters (a line break, an escape sequence) do not belong in a file name.
    for (QChar &ch : name)
        if (ch.category() == QChar::Other_Control)
            ch = u'_';
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("attachment");
    return name;
}

void TNMPOP3::DeleteMailMessage(int MailNumber)
{
    const BusyWhile busy(busy_);
    RequireConnection();
    QString reply;
    if (Command("DELE " + QByteArray::number(MailNumber), &reply))
        return;
    if (OnFailure)
        OnFailure();
    throw MailCommands::Refusal(ESockError::Kind::MessageRefused, reply);
}

// QUIT makes the deletions take effect; a server that does not answer it with +OK fails the
// disconnect, and the connection is closed all the same.
void TNMPOP3::Disconnect()
{
    const BusyWhile busy(busy_);
    const bool open = connection_->IsOpen();
    connected_ = false;
    bool quitAccepted = true;
    QString reply;
    if (open) {
        try {
            quitAccepted = Command("QUIT", &reply);
        } catch (const ESockError &) {
            quitAccepted = false;
        }
        connection_->Close();
    }
    if (OnDisconnect)
        OnDisconnect();
    if (!quitAccepted)
        throw ESockError(ESockError::Kind::BadReply,
                         QStringLiteral("The server did not accept QUIT: %1").arg(MailCommands::Shown(reply)));
}

void TNMPOP3::Abort()
{
    connection_->Abort();
    connected_ = false;
    if (OnDisconnect)
        OnDisconnect();
}
