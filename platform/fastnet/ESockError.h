#pragma once

#include "Exceptions.h"

#include <QString>

// A failure of a mail connection. The kind lets a window say what went wrong in a few words.
class ESockError : public Exception
{
public:
    enum class Kind {
        HostNotFound,
        ConnectionRefused,
        TimedOut,
        LoginRefused,
        MessageRefused,
        ConnectionLost,
        BadReply,
        CertificateRefused,
        NoLogin,
    };

    ESockError(Kind kind, const QString &message)
        : Exception(message.toStdString())
        , kind_(kind)
    {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};
