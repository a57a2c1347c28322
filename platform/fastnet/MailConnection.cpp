#include "MailConnection.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostInfo>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

MailConnection::MailConnection(QObject *parent)
    : QObject(parent)
{}

MailConnection::~MailConnection() = default;

bool MailConnection::Resolve(const QString &host, QHostAddress &address)
{
    if (address.setAddress(host))
        return true;
    QEventLoop loop;
    QHostInfo answer;
    bool answered = false;
    const int lookup = QHostInfo::lookupHost(host, &loop, [&](const QHostInfo &info) {
        answer = info;
        answered = true;
        loop.quit();
    });
    QTimer::singleShot(TimeOut, &loop, &QEventLoop::quit);
    // An Abort meanwhile ends the lookup too.
    QEventLoop *outer = std::exchange(loop_, &loop);
    loop.exec();
    loop_ = outer;
    if (abandoned_) {
        QHostInfo::abortHostLookup(lookup);
        throw ESockError(ESockError::Kind::ConnectionLost, QStringLiteral("The connection was abandoned."));
    }
    if (!answered) {
        QHostInfo::abortHostLookup(lookup);
        return false;
    }
    for (const QHostAddress &found : answer.addresses())
        if (found.protocol() == QAbstractSocket::IPv4Protocol || found.protocol() == QAbstractSocket::IPv6Protocol) {
            address = found;
            return true;
        }
    return false;
}

void MailConnection::Fail(ESockError::Kind kind, const QString &message)
{
    Close();
    throw ESockError(kind, message);
}

void MailConnection::Pull()
{
    if (socket_ && socket_->isOpen())
        buffer_.append(socket_->readAll());
}

qint64 MailConnection::ForProgress(qint64 bytes) const
{
    return TimeOut + bytes * 1000 / MinimumBytesPerSecond;
}

void MailConnection::WaitFor(const std::function<bool()> &done, const char *waitingFor)
{
    QElapsedTimer since;
    since.start();
    WaitFor(done, waitingFor, since, [this] { return qint64(TimeOut); });
}

void MailConnection::WaitFor(const std::function<bool()> &done, const char *waitingFor, const QElapsedTimer &since,
                             const std::function<qint64()> &allowed)
{
    if (!socket_)
        Fail(ESockError::Kind::ConnectionLost, QStringLiteral("The connection to %1 is closed.").arg(host_));
    Pull();
    if (done())
        return;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false, ended = false;
    // The time left is looked at again on every event, and when it runs out, since what is
    // allowed may have grown with the bytes that came meanwhile.
    auto rearm = [&] {
        const qint64 left = allowed() - since.elapsed();
        if (left <= 0)
            timedOut = true, loop.quit();
        else
            deadline.start(int(std::min<qint64>(left, 1 << 30)));
    };
    auto check = [&] {
        if (done())
            loop.quit();
        else
            rearm();
    };
    connect(&deadline, &QTimer::timeout, &loop, rearm);
    connect(socket_, &QSslSocket::readyRead, &loop, [&] { Pull(), check(); });
    connect(socket_, &QSslSocket::bytesWritten, &loop, check);
    connect(socket_, &QSslSocket::connected, &loop, check);
    connect(socket_, &QSslSocket::encrypted, &loop, check);
    connect(socket_, &QSslSocket::disconnected, &loop, [&] { Pull(), ended = true, loop.quit(); });
    connect(socket_, &QSslSocket::errorOccurred, &loop, [&] { Pull(), ended = true, loop.quit(); });
    // A handler that runs during the wait may close the connection or destroy it.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    QPointer<MailConnection> alive(this);
    rearm();
    // A connection that ended in a pump before this wait sends no signal any more.
    ended = socket_->state() == QAbstractSocket::UnconnectedState;
    QEventLoop *outer = std::exchange(loop_, &loop);
    if (!timedOut && !ended)
        loop.exec();
    if (!alive)
        throw ESockError(ESockError::Kind::ConnectionLost, QStringLiteral("The connection was closed."));
    loop_ = outer;
    if (done())
        return;
    if (timedOut)
        Fail(ESockError::Kind::TimedOut, QStringLiteral("The server did not answer in time (%1).").arg(waitingFor));
    if (socket_->error() == QAbstractSocket::ConnectionRefusedError)
        Fail(ESockError::Kind::ConnectionRefused, QStringLiteral("The server %1 refused the connection.").arg(host_));
    Fail(ESockError::Kind::ConnectionLost,
         QStringLiteral("The connection to %1 was lost (%2).").arg(host_, socket_->errorString()));
}

void MailConnection::Connect(const QHostAddress &address, quint16 port, const QString &host)
{
    Close();
    host_ = host;
    // Made at the first connection, not with the window: a socket loads the TLS library.
    if (!socket_) {
        socket_ = new QSslSocket(this);
        // The socket takes in no more than this before the lines are read out of it, so a large
        // message is not held twice over.
        socket_->setReadBufferSize(1 << 20);
    }
    socket_->connectToHost(address, port);
    WaitFor([this] { return socket_->state() == QAbstractSocket::ConnectedState; }, "connecting");
}

void MailConnection::StartTls(const QList<QSslCertificate> &authorities)
{
    // Anything that came after the server's answer to STLS crossed the network in the clear, where
    // anyone could have put it: none of it is believed, and the connection ends.
    Pull();
    if (buffer_.size() > start_)
        Fail(ESockError::Kind::BadReply, QStringLiteral("The server sent data before TLS."));
    buffer_.clear();
    start_ = 0;
    QSslConfiguration configuration = socket_->sslConfiguration();
    if (!authorities.isEmpty())
        configuration.setCaCertificates(authorities);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket_->setSslConfiguration(configuration);
    socket_->setPeerVerifyName(host_);
    QStringList problems;
    auto collect = connect(socket_, &QSslSocket::sslErrors, this, [&problems](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            problems << error.errorString();
    });
    socket_->startClientEncryption();
    try {
        WaitFor([this] { return socket_->isEncrypted(); }, "the secure connection");
    } catch (const ESockError &error) {
        disconnect(collect);
        if (problems.isEmpty() && error.kind() == ESockError::Kind::TimedOut)
            throw;
        throw ESockError(ESockError::Kind::CertificateRefused,
                         QStringLiteral("The server's certificate does not verify: %1")
                             .arg(problems.isEmpty() ? QString::fromStdString(error.Message())
                                                     : problems.join(QStringLiteral("; "))));
    }
    disconnect(collect);
}

bool MailConnection::IsOpen() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void MailConnection::Close()
{
    if (loop_)
        loop_->quit();
    buffer_.clear();
    start_ = 0;
    if (socket_ && socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->abort();
}

void MailConnection::Begin()
{
    abandoned_ = false;
}

void MailConnection::Abort()
{
    abandoned_ = true;
    // SO_LINGER with no time makes the close a reset that drops the socket's send queue; a plain
    // close would still deliver what the system holds of it.
    if (socket_ && socket_->socketDescriptor() >= 0) {
        const linger dropQueued{1, 0};
        ::setsockopt(int(socket_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &dropQueued, sizeof dropQueued);
    }
    Close();
}

qint64 MailConnection::Unsent() const
{
    if (!IsOpen())
        return 0;
    int queued = 0;
    if (::ioctl(int(socket_->socketDescriptor()), SIOCOUTQNSD, &queued) < 0)
        queued = 1; // not known: counted as still here
    return socket_->bytesToWrite() + socket_->encryptedBytesToWrite() + queued;
}

void MailConnection::Write(const QByteArray &bytes)
{
    if (!IsOpen())
        Fail(ESockError::Kind::ConnectionLost, QStringLiteral("The connection to %1 is closed.").arg(host_));
    socket_->write(bytes);
    // What the socket takes at once needs no turn of the event loop.
    socket_->flush();
    const auto left = [this] { return socket_->bytesToWrite() + socket_->encryptedBytesToWrite(); };
    QElapsedTimer since;
    since.start();
    // A server that takes the bytes in a trickle is given up on, as one that takes none.
    WaitFor([&] { return left() == 0; }, "sending", since, [&] { return ForProgress(bytes.size() - left()); });
}

void MailConnection::WriteLine(const QByteArray &line)
{
    Write(line + "\r\n");
}

qsizetype MailConnection::FindLineEnd(qsizetype from) const
{
    return buffer_.indexOf('\n', from);
}

QByteArray MailConnection::TakeLine(qsizetype end)
{
    qsizetype length = end - start_;
    if (length > 0 && buffer_[end - 1] == '\r')
        --length;
    QByteArray line = buffer_.mid(start_, length);
    start_ = end + 1;
    // What was read goes once it is most of the buffer, so a long block is not copied again and again.
    if (start_ > (1 << 20) && start_ > buffer_.size() / 2) {
        buffer_.remove(0, start_);
        start_ = 0;
    }
    return line;
}

QByteArray MailConnection::ReadReplyLine()
{
    QElapsedTimer since;
    since.start();
    return ReadReplyLine(since);
}

QByteArray MailConnection::ReadReplyLine(const QElapsedTimer &since)
{
    qsizetype end = -1;
    WaitFor(
        [&] {
            end = FindLineEnd(start_);
            return end >= 0 || buffer_.size() - start_ > MaxReplyLine;
        },
        "a reply", since, [this] { return qint64(TimeOut); });
    if (end < 0 || end - start_ > MaxReplyLine)
        Fail(ESockError::Kind::BadReply, QStringLiteral("The server's reply is too long."));
    return TakeLine(end);
}

QByteArray MailConnection::ReadDotBlock(qsizetype maxBytes)
{
    // A server that trickles a message for ever, or one line of it, is given up on, as one that
    // sends nothing is.
    QElapsedTimer clock;
    clock.start();
    QByteArray block;
    qsizetype scanned = start_;
    for (;;) {
        qsizetype end = -1;
        WaitFor(
            [&] {
                end = FindLineEnd(scanned);
                if (end < 0)
                    scanned = buffer_.size();
                return end >= 0 || block.size() + (buffer_.size() - start_) > maxBytes;
            },
            "the message", clock, [&] { return ForProgress(block.size() + (buffer_.size() - start_)); });
        if (end < 0 || block.size() + (end - start_) > maxBytes)
            Fail(ESockError::Kind::BadReply, QStringLiteral("The message is larger than %1 bytes.").arg(maxBytes));
        QByteArray line = TakeLine(end);
        scanned = start_;
        if (line == ".") {
            // The read buffer lets go of the message before the caller works on it.
            buffer_ = buffer_.mid(start_);
            start_ = 0;
            return block;
        }
        if (line.startsWith('.'))
            line.remove(0, 1);
        block += line;
        block += "\r\n";
    }
}
