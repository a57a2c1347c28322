#include "MailFailure.h"

#include "ESockError.h"

QString MailFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ESockError &error) {
        switch (error.kind()) {
        case ESockError::Kind::HostNotFound:
            return QStringLiteral("Failed: server not found.");
        case ESockError::Kind::ConnectionRefused:
            return QStringLiteral("Failed: the server refused the connection.");
        case ESockError::Kind::TimedOut:
            return QStringLiteral("Failed: the server did not answer in time.");
        case ESockError::Kind::LoginRefused:
            return QStringLiteral("Failed: login refused.");
        case ESockError::Kind::MessageRefused:
            return QStringLiteral("Failed: the server refused the message.");
        case ESockError::Kind::ConnectionLost:
            return QStringLiteral("Failed: the connection was lost.");
        case ESockError::Kind::BadReply:
            return QStringLiteral("Failed: bad reply from the server.");
        case ESockError::Kind::CertificateRefused:
            return QStringLiteral("Failed: the server's certificate does not verify.");
        case ESockError::Kind::NoLogin:
            return QStringLiteral("Failed: user name or password missing.");
        }
    } catch (...) {
    }
    return QStringLiteral("Failed.");
}
