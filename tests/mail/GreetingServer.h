#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

// A server on 127.0.0.1 that greets every connection with one line of the test's own bytes (a NUL, an
// escape sequence) and closes it, as a server that refuses does. The program's waits run the message
// loop, which serves it.
class GreetingServer : public QTcpServer
{
public:
    explicit GreetingServer(const QByteArray &greeting)
        : greeting_(greeting)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection()) {
                client->write(greeting_ + "\r\n");
                client->disconnectFromHost();
            }
        });
    }
    int Port() const { return serverPort(); }

private:
    QByteArray greeting_;
};
