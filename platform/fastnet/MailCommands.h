#pragma once

#include "ESockError.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>

class MailConnection;

// What the SMTP and POP3 clients share: the host lookup with its one retry, command arguments, and
// the failures they end in.
namespace MailCommands {

// The host's address. When it cannot be resolved, `invalidHost` may set Handled (and change the
// host name it was given) for one more lookup; a second failure, or none handled, throws.
QHostAddress Resolve(MailConnection &connection, QString &host, const std::function<void(bool &)> &invalidHost);

// A command argument in the code page; a line end in it would start a command of its own.
QByteArray Argument(const QString &text);

// Looks the host up (with Resolve's one retry) and connects; a connection that cannot be made
// raises `connectionFailed` before the exception.
void Open(MailConnection &connection, QString &host, int port, int timeOut,
          const std::function<void(bool &)> &invalidHost, const std::function<void()> &connectionFailed);

// A server's words as a box or a status bar may show them: the first 200 characters, every control
// character ("\0", ESC, BEL, a line end) as "?", so that nothing cuts the text short or acts on the screen.
QString Shown(QStringView reply);
QString Shown(const QByteArray &reply);

// The failure that a refusal is, with what the server said as Shown() gives it.
ESockError Refusal(ESockError::Kind kind, const QString &reply);

// The failures end the connection first; what the server said is shown through Shown().
[[noreturn]] void BadReply(MailConnection &connection, const QByteArray &line);
[[noreturn]] void Refused(MailConnection &connection, ESockError::Kind kind, const QString &reply);

} // namespace MailCommands
