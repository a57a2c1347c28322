#pragma once

#include "ESockError.h"
#include "MailMessage.h"

#include <QObject>
#include <QString>

#include <functional>

class MailConnection;

// An SMTP client for one message at a time (RFC 5321): connect and greet, send the prepared
// message, disconnect. Every wait keeps the application's message loop running; failures are
// ESockError exceptions, after the event that the window hears of them by.
class TNMSMTP : public QObject
{
    Q_OBJECT

public:
    enum class TEncodeType { uuMime, uuCode };
    enum class TSubType { mtPlain, mtHtml };

    explicit TNMSMTP(QObject *parent = nullptr);
    ~TNMSMTP() override;

    QString Host;
    int Port = 25;
    QString UserID;
    TEncodeType EncodeType = TEncodeType::uuMime;
    bool ClearParams = true;
    TSubType SubType = TSubType::mtPlain;
    QString Charset = QStringLiteral("us-ascii");
    // Milliseconds without an answer after which a connect or a reply counts as failed.
    int TimeOut = 30000;
    MailMessage::TPostMessage PostMessage;

    void Connect();
    bool Connected() const;
    void SendMail();
    void Disconnect();
    // The HELO argument for a user ID (RFC 5321 4.1.1.1, a domain): each character that a label
    // cannot hold is "-"; with nothing left, the machine's own name.
    static QByteArray HeloDomain(const QString &userId);

    // Ends the connection at once, without QUIT, dropping what is still queued: a message whose
    // data's end has not left is not delivered. True when it had left, so the server may deliver
    // the message. A wait of the component that runs meanwhile fails with ConnectionLost.
    bool Abort();

    std::function<void(bool &Handled)> OnInvalidHost;
    std::function<void()> OnConnectionFailed;
    std::function<void(bool &Handled)> OnAuthenticationFailed;
    std::function<void()> OnFailure;
    std::function<void()> OnSuccess;
    std::function<void()> OnDisconnect;
    // After each slice of the message data: the bytes of the message handed over, of its size.
    std::function<void(qint64 Sent, qint64 Total)> OnPacketSent;

private:
    // A reply's code; multi-line replies are read to their last line.
    int ReadReply(QString *text = nullptr);
    int Command(const QByteArray &line, QString *text = nullptr);
    void Greet();
    [[noreturn]] void EndRefused(ESockError::Kind kind, const QString &reply);
    void Reset();
    void SendData(const QByteArray &message);

    MailConnection *connection_;
    bool connected_ = false;
    // The data's end is handed over and the server's answer to it not yet read.
    bool dataEnded_ = false;
};
