#include "MailCommands.h"

#include "CodePageText.h"
#include "MailConnection.h"

namespace MailCommands {

QHostAddress Resolve(MailConnection &connection, QString &host, const std::function<void(bool &)> &invalidHost)
{
    QHostAddress address;
    if (connection.Resolve(host, address))
        return address;
    bool handled = false;
    invalidHost(handled);
    if (handled && connection.Resolve(host, address))
        return address;
    throw ESockError(ESockError::Kind::HostNotFound, QStringLiteral("The server %1 was not found.").arg(host));
}

void Open(MailConnection &connection, QString &host, int port, int timeOut,
          const std::function<void(bool &)> &invalidHost, const std::function<void()> &connectionFailed)
{
    connection.Begin();
    connection.TimeOut = timeOut;
    const QHostAddress address = Resolve(connection, host, [&](bool &handled) {
        if (invalidHost)
            invalidHost(handled);
    });
    try {
        connection.Connect(address, quint16(port), host);
    } catch (const ESockError &) {
        if (connectionFailed)
            connectionFailed();
        throw;
    }
}

QByteArray Argument(const QString &text)
{
    QByteArray bytes = CodePageText::ToBytes(text);
    bytes.replace('\r', ' ').replace('\n', ' ');
    return bytes;
}

QString Shown(QStringView reply)
{
    QString shown = reply.left(200).toString();
    for (QChar &ch : shown)
        if (ch.category() == QChar::Other_Control)
            ch = u'?';
    return shown;
}

QString Shown(const QByteArray &reply)
{
    return Shown(CodePageText::FromBytes(reply));
}

void BadReply(MailConnection &connection, const QByteArray &line)
{
    connection.Close();
    throw ESockError(ESockError::Kind::BadReply,
                     QStringLiteral("Bad reply from the server: %1").arg(Shown(line.left(80))));
}

ESockError Refusal(ESockError::Kind kind, const QString &reply)
{
    return ESockError(kind, QStringLiteral("The server refused: %1").arg(Shown(reply)));
}

void Refused(MailConnection &connection, ESockError::Kind kind, const QString &reply)
{
    connection.Close();
    throw Refusal(kind, reply);
}

} // namespace MailCommands
