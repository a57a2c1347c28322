#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

// The mail message as the SMTP component sends it.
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

// A recipient as typed: "Name <address>", with the name perhaps in quotes, or an address alone.
struct Mailbox
{
    QString Name, Address;
};
Mailbox ParseMailbox(const QString &text);

// Whether an address goes as SMTP takes it from a client that no SMTPUTF8 was offered to (RFC 5321
// 4.1.2): ASCII only.
bool AsciiAddress(QStringView address);

// The whole message as it goes out: lines ended by CRLF, not dot-stuffed, without the final ".".
// Texts become bytes through the code page, a character it lacks as "?"; a plain message's body
// starts with one empty line. A text with bytes beyond ASCII is labelled windows-1252, and
// otherwise `charset`; one with such bytes, a NUL or CR of its own, or a line over 998 octets goes
// as quoted-printable, any other as 7bit, so that no line passes 998 octets; so does one with a line
// that begins with "From ", which a mailbox file would change. A subject, display name or mailer with
// such bytes goes as RFC 2047 words, a display name with specials as a quoted string; a header never
// carries a control byte. A new Message-ID each time.
// The copy lists are not written: the SMTP component's envelope carries the recipients.
// Throws EFOpenError naming the file when an attachment cannot be read.
QByteArray Compose(const TPostMessage &message, const QString &charset);

// The Date field (RFC 5322) of a message sent on that day at that local time, in the local zone.
QString DateField(QDate day, QTime time);

} // namespace MailMessage
