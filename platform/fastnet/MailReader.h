#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The mail message as the POP3 component reads it back.
namespace MailMessage {

struct Attachment
{
    QString ProposedName; // exactly as the message proposes it, path parts included
    QByteArray Content;   // transfer encoding undone
};

struct Fetched
{
    QString Subject; // encoded words decoded; raw 8-bit bytes as UTF-8 when valid, else the code page's
    QString From;
    QStringList Body;
    QList<Attachment> Attachments; // empty unless asked for
};

// Reads any bytes as a message: a broken one gives what can be read of it.
// Body: a single-part message's lines after the header block as received (transfer encoding
// undone for quoted-printable and base64); of a multipart message, its first text/plain part.
Fetched Parse(const QByteArray &raw, bool decodeAttachments);

} // namespace MailMessage
