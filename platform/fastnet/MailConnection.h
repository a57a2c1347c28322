#pragma once

#include "ESockError.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>

#include <functional>

class QElapsedTimer;
class QEventLoop;
class QSslSocket;

// One line-based connection to a mail server. Every wait runs a nested event loop, so the
// application's windows keep answering. A reply line must come whole within TimeOut ms, a block or
// a write within TimeOut ms and a second for every KiB it holds, however the bytes trickle in;
// otherwise the wait ends in a failure, as does a peer that closes the connection.
class MailConnection : public QObject
{
    Q_OBJECT

public:
    explicit MailConnection(QObject *parent = nullptr);
    ~MailConnection() override;

    int TimeOut = 30000;
    // What a block or a write must move, at the least, beyond its TimeOut.
    static constexpr qint64 MinimumBytesPerSecond = 1024;
    // The longest reply line taken; a longer one is a bad reply.
    qsizetype MaxReplyLine = 4096;

    // The address of a host name, or nothing when it cannot be resolved in time.
    bool Resolve(const QString &host, QHostAddress &address);
    // Throws ConnectionRefused or TimedOut.
    void Connect(const QHostAddress &address, quint16 port, const QString &host);
    // Turns the open connection into TLS, checking the server's certificate against `authorities`
    // (the system's when empty) and the host name; throws CertificateRefused, or BadReply when the
    // server sent more than its answer to the STLS command before the handshake.
    void StartTls(const QList<QSslCertificate> &authorities);
    bool IsOpen() const;
    void Close();
    // A new command starts: an Abort before it no longer counts.
    void Begin();
    // Ends the connection at once with a reset: what is still queued, here or in the system's
    // socket, never leaves, and a wait that runs fails.
    void Abort();
    // Bytes handed to the connection that have not yet left this machine.
    qint64 Unsent() const;

    void WriteLine(const QByteArray &line);
    void Write(const QByteArray &bytes);
    // A reply line without its line end (CR LF or a lone LF), within TimeOut of `since` (of the call
    // when not given), so that the lines of one reply share the time.
    QByteArray ReadReplyLine();
    QByteArray ReadReplyLine(const QElapsedTimer &since);
    // The lines up to a lone "." with the leading dot of ".." lines taken off, joined with CR LF;
    // a block of more than maxBytes is a bad reply.
    QByteArray ReadDotBlock(qsizetype maxBytes);

private:
    // Runs the event loop until `done` holds; throws when the peer leaves, or when `since` has run
    // longer than `allowed()` ms (TimeOut from the call when not given).
    void WaitFor(const std::function<bool()> &done, const char *waitingFor);
    void WaitFor(const std::function<bool()> &done, const char *waitingFor, const QElapsedTimer &since,
                 const std::function<qint64()> &allowed);
    // Takes what the socket holds into the buffer.
    void Pull();
    // The time allowed for a transfer that has moved `bytes`.
    qint64 ForProgress(qint64 bytes) const;
    // The end of the next line in the buffer at or after `from`, or -1.
    qsizetype FindLineEnd(qsizetype from) const;
    QByteArray TakeLine(qsizetype end);
    [[noreturn]] void Fail(ESockError::Kind kind, const QString &message);

    QSslSocket *socket_ = nullptr;
    QString host_;
    QByteArray buffer_;
    qsizetype start_ = 0;
    QEventLoop *loop_ = nullptr;
    // Set by Abort until the next command begins; a host lookup that it ends fails.
    bool abandoned_ = false;
};
