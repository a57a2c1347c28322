#pragma once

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
    // Ends the connection at once, without QUIT: a message whose data has not been ended is not
    // delivered. A wait of the component that runs meanwhile fails with ConnectionLost.
    void Abort();

    std::function<void(bool &Handled)> OnInvalidHost;
    std::function<void()> OnConnectionFailed;
    std::function<void(bool &Handled)> OnAuthenticationFailed;
    std::function<void()> OnFailure;
    std::function<void()> OnSuccess;
    std::function<void()> OnDisconnect;

private:
    // A reply's code; multi-line replies are read to their last line.
    int ReadReply(QString *text = nullptr);
    int Command(const QByteArray &line, QString *text = nullptr);
    void Greet();
    void Reset();
    void SendData(const QByteArray &message);

    MailConnection *connection_;
    bool connected_ = false;
};
