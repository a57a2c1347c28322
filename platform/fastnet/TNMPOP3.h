#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <functional>

class MailConnection;

// What a fetch leaves: the message's subject and sender, its body lines, and the attachment files
// that were written. The body ends with a line for each attachment, naming its file; Notices holds
// those lines alone.
struct TMailMessage
{
    QString Subject;
    QString From;
    QStringList Body;
    QStringList Attachments;
    QStringList Notices;
};

// A POP3 client (RFC 1939): log in and count, fetch, delete, disconnect. A server that offers STLS
// (RFC 2595) gets the password only over TLS, after its certificate has been checked. Every wait
// keeps the application's message loop running; failures are ESockError exceptions.
class TNMPOP3 : public QObject
{
    Q_OBJECT

public:
    explicit TNMPOP3(QObject *parent = nullptr);
    ~TNMPOP3() override;

    QString Host;
    int Port = 110;
    QString UserID;
    QString Password;
    bool Parse = false;
    bool DeleteOnRead = false;
    // The folder that attachments are written into.
    QString AttachFilePath;
    // Milliseconds without an answer after which a connect or a reply counts as failed.
    int TimeOut = 30000;
    // The largest message taken; a larger one is a failure, so a server cannot fill the memory.
    qsizetype MaxMessageSize = qsizetype(256) << 20;
    // The authorities that a server's certificate must come from; the system's when empty.
    QList<QSslCertificate> CaCertificates;

    void Connect();
    bool Connected() const;
    int MailCount() const { return mailCount_; }
    // RETR: the message with its attachments written through OnDecodeStart.
    void GetMailMessage(int MailNumber);
    // The subject and sender only (TOP n 0, or RETR without writing anything when TOP is refused).
    void GetSummary(int MailNumber);
    void DeleteMailMessage(int MailNumber);
    void Disconnect();
    // Whether one of the operations above waits for the server right now (the message loop runs
    // meanwhile, so another handler may ask).
    bool Busy() const { return busy_ > 0; }
    // Ends the connection at once, without QUIT; a waiting operation fails with ConnectionLost.
    void Abort();

    TMailMessage MailMessage;
    TMailMessage Summary;

    std::function<void(bool &Handled)> OnInvalidHost;
    std::function<void()> OnConnectionFailed;
    std::function<void(bool &Handled)> OnAuthenticationFailed;
    std::function<void()> OnFailure;
    std::function<void()> OnDisconnect;
    // Before an attachment is written: the proposed file name, which the handler may change (and
    // AttachFilePath with it); an empty name writes nothing.
    std::function<void(QString &FileName)> OnDecodeStart;

    // A proposed attachment name made safe: its last path component with each control character
    // replaced by "_", "attachment" when that is empty, "." or "..".
    static QString SafeFileName(const QString &proposed);

private:
    bool ReadStatus(QString *text = nullptr);
    bool Command(const QByteArray &line, QString *text = nullptr);
    void RequireConnection() const;
    bool OffersStls();
    bool LogIn();
    void ReadCount();
    QByteArray Retrieve(const QByteArray &command);
    QString WriteAttachment(const QString &proposed, const QByteArray &content);

    MailConnection *connection_;
    bool connected_ = false;
    int mailCount_ = 0;
    int busy_ = 0;
};
