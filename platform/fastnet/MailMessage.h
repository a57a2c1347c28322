#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

// The mail message as the SMTP component sends it and as the POP3 component reads it back.
namespace MailMessage {

// What the send window puts into the SMTP component's message object.
struct TPostMessage
{
    QString FromAddress, FromName;
    QStringList ToAddress, ToCarbonCopy, ToBlindCarbonCopy;
    QString Subject, Date, LocalProgram, ReplyTo;
    QStringList Body;        // one entry per line
    QStringList Attachments; // full paths of files
};

// The whole message as it goes out: lines ended by CRLF, not dot-stuffed, without the final ".".
// Texts become bytes through the code page, a character it lacks as "?"; a plain message's body
// starts with one empty line. A text with bytes beyond ASCII is labelled windows-1252, and
// otherwise `charset`; one with such bytes, a NUL or CR of its own, or a line over 998 octets goes
// as quoted-printable, any other as 7bit, so that no line passes 998 octets. A subject, sender name
// or mailer with such bytes goes as RFC 2047 words, a sender name with specials as a quoted
// string; a header never carries a control byte. A new Message-ID each time.
// The copy lists are not written: the SMTP component's envelope carries the recipients.
// Throws EFOpenError naming the file when an attachment cannot be read.
QByteArray Compose(const TPostMessage &message, const QString &charset);

// The Date field (RFC 5322) of a message sent on that day at that local time, in the local zone.
QString DateField(QDate day, QTime time);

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
