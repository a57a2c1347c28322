// Any field texts, body lines and attachment names composed into a message: what every server and
// reader relies on holds (lines of at most 998 octets, 7-bit bytes, no control byte in a header, no
// line that begins with "From "), and
// a small reader of this file's own, which knows nothing of the writer, reads back what was given:
// the fields as the code page holds them, the body's lines, the attachments' names and bytes.
#include "CodePageText.h"
#include "MailWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QByteArray *Current = nullptr; // the message being checked, shown when a check fails

void Check(bool holds)
{
    if (holds)
        return;
    if (Current)
        fprintf(stderr, "the message:\n%s\n",
                Current->toPercentEncoding(" \r\n!\"#$&'()*+,-./:;<>?@[\\]^_`{|}~").constData());
    std::abort();
}

bool ControlCode(char16_t code)
{
    return code < 0x20 || code == 0x7F || code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
}

QString Text(FuzzedDataProvider &input, std::size_t maxBytes)
{
    const std::string bytes = input.ConsumeRandomLengthString(maxBytes);
    return CodePageText::FromBytes(bytes.data(), qsizetype(bytes.size()));
}

// A field as a user can type it: without the control characters that a header drops.
QString Typed(const QString &text)
{
    QString typed;
    for (QChar ch : text)
        if (!ControlCode(ch.unicode()))
            typed += ch;
    return typed;
}

// An address of the characters that addresses are made of.
QString Address(FuzzedDataProvider &input)
{
    static constexpr char Chars[] = "abcxyz019.-_+@";
    QString address;
    for (std::size_t n = input.ConsumeIntegralInRange<std::size_t>(1, 40); n > 0; --n)
        address += QChar(Chars[input.ConsumeIntegralInRange<std::size_t>(0, sizeof Chars - 2)]);
    return address;
}

// The printable ASCII of a text, anything else as "x".
QString Ascii(QString text)
{
    for (QChar &ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E)
            ch = u'x';
    return text;
}

// ---- the bytes as servers see them ----

void CheckWire(const QByteArray &raw)
{
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const uchar code = uchar(raw[i]);
        Check(code != 0 && code < 0x80);
        if (code == '\r') {
            Check(i + 1 < raw.size() && raw[i + 1] == '\n');
            Check(i - lineStart <= 998);
            // A mailbox file would put ">" before it.
            Check(!QByteArrayView(raw).sliced(lineStart, i - lineStart).startsWith("From "));
            lineStart = i + 2;
        } else {
            Check(code != '\n' || (i > 0 && raw[i - 1] == '\r'));
        }
    }
    Check(raw.endsWith("\r\n"));
}

// Header lines carry no control byte; folded lines start with a blank.
void CheckHeaders(QByteArrayView block)
{
    for (QByteArrayView line : block.toByteArray().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        for (char byte : line)
            Check(uchar(byte) >= 0x20 && uchar(byte) != 0x7F);
    }
}

// ---- a reader of its own ----

struct Read
{
    QByteArray Headers;
    QByteArray Body;
};

Read SplitAtBlankLine(QByteArrayView raw)
{
    const qsizetype end = raw.indexOf("\r\n\r\n");
    Check(end >= 0);
    return {raw.first(end + 2).toByteArray(), raw.sliced(end + 4).toByteArray()};
}

// The unfolded value of a header field, without the blank that follows the colon.
QByteArray Field(const QByteArray &headers, QByteArrayView name)
{
    QByteArray unfolded = headers;
    unfolded.replace("\r\n ", " ").replace("\r\n\t", "\t");
    for (const QByteArray &line : unfolded.split('\n'))
        if (line.startsWith(name.toByteArray() + ": "))
            return line.sliced(name.size() + 2).chopped(line.endsWith('\r') ? 1 : 0);
    std::abort();
}

int Hex(char ch)
{
    const int at = QByteArrayView("0123456789ABCDEF").indexOf(ch);
    Check(at >= 0);
    return at;
}

QByteArray QWord(QByteArrayView text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            bytes += ' ';
        } else if (text[i] == '=') {
            Check(i + 2 < text.size());
            bytes += char(Hex(text[i + 1]) * 16 + Hex(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// A value that is either plain text or encoded words alone, the blanks between them dropped.
QString Unstructured(const QByteArray &value)
{
    if (!value.startsWith("=?"))
        return CodePageText::FromBytes(value);
    QByteArray bytes;
    for (const QByteArray &word : value.split(' ')) {
        if (word.isEmpty())
            continue;
        const QList<QByteArray> parts = word.split('?');
        Check(parts.size() == 5 && parts[0] == "=" && parts[4] == "=");
        Check(parts[1] == "windows-1252" && parts[2] == "Q");
        bytes += QWord(parts[3]);
    }
    return CodePageText::FromBytes(bytes);
}

QString DisplayName(const QByteArray &from)
{
    QByteArray name = from.left(from.lastIndexOf('<'));
    if (name.startsWith("=?")) {
        Check(name.endsWith(' '));
        return Unstructured(name.chopped(1));
    }
    if (!name.startsWith('"'))
        return CodePageText::FromBytes(name);
    Check(name.endsWith('"') && name.size() >= 2);
    QByteArray unquoted;
    for (qsizetype i = 1; i + 1 < name.size(); ++i) {
        if (name[i] == '\\')
            ++i;
        unquoted += name[i];
    }
    return CodePageText::FromBytes(unquoted);
}

// Lines each ended by CR LF; a line may end in a CR of its own.
QStringList Lines(QByteArrayView bytes)
{
    Check(bytes.endsWith("\r\n"));
    QStringList lines;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype end = bytes.indexOf("\r\n", at);
        const QByteArrayView line = bytes.sliced(at, end - at);
        lines += CodePageText::FromBytes(line.data(), line.size());
        at = end + 2;
    }
    return lines;
}

QByteArray QuotedPrintable(QByteArrayView body)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != '=') {
            bytes += body[i];
        } else if (body.sliced(i + 1).startsWith("\r\n")) {
            i += 2;
        } else {
            Check(i + 2 < body.size());
            bytes += char(Hex(body[i + 1]) * 16 + Hex(body[i + 2]));
            i += 2;
        }
    }
    return bytes;
}

// The lines of a text part: one empty line first, then each line with its end.
QStringList BodyLines(const QByteArray &headers, const QByteArray &body)
{
    if (headers.contains("Content-Transfer-Encoding: quoted-printable\r\n"))
        return Lines(QuotedPrintable(body));
    return Lines(body);
}

QString AttachmentName(const QByteArray &headers)
{
    const QByteArray disposition = Field(headers, "Content-Disposition");
    if (disposition.startsWith("attachment; filename=\"")) {
        Check(disposition.endsWith('"'));
        return QString::fromUtf8(disposition.sliced(22).chopped(1));
    }
    Check(disposition.startsWith("attachment; filename*=UTF-8''"));
    return QString::fromUtf8(QByteArray::fromPercentEncoding(disposition.sliced(29)));
}

struct Composed
{
    QString FromName, ToName, Subject, Mailer;
    QStringList Body;
    QStringList Names;
    QList<QByteArray> Contents;
};

Composed ReadBack(const QByteArray &raw)
{
    Composed read;
    const Read message = SplitAtBlankLine(raw);
    read.FromName = DisplayName(Field(message.Headers, "From"));
    read.ToName = DisplayName(Field(message.Headers, "To"));
    read.Subject = Unstructured(Field(message.Headers, "Subject"));
    read.Mailer = Unstructured(Field(message.Headers, "X-Mailer"));
    const QByteArray type = Field(message.Headers, "Content-Type");
    if (!type.startsWith("multipart/mixed; boundary=\"")) {
        read.Body = BodyLines(message.Headers, message.Body);
        return read;
    }
    const QByteArray boundary = "\r\n--" + type.sliced(27).chopped(1);
    QList<QByteArray> parts;
    const QByteArray rest = "\r\n" + message.Body;
    for (qsizetype at = rest.indexOf(boundary); at >= 0;) {
        const qsizetype next = rest.indexOf(boundary, at + boundary.size());
        if (next < 0) {
            Check(rest.sliced(at + boundary.size()) == "--\r\n");
            break;
        }
        parts += rest.mid(at + boundary.size() + 2, next - at - boundary.size() - 2);
        at = next;
    }
    Check(!parts.isEmpty());
    const Read text = SplitAtBlankLine(parts.takeFirst());
    read.Body = BodyLines(text.Headers, text.Body);
    for (const QByteArray &part : parts) {
        // An empty file's part may end with its headers (RFC 2046 5.1.1: the body is optional).
        const bool headersOnly = !part.contains("\r\n\r\n") && part.endsWith("\r\n");
        const Read attachment = headersOnly ? Read{part, {}} : SplitAtBlankLine(part);
        CheckHeaders(attachment.Headers);
        read.Names += AttachmentName(attachment.Headers);
        read.Contents += QByteArray::fromBase64(attachment.Body);
    }
    return read;
}

// ---- the message ----

QTemporaryDir &Folder()
{
    static QTemporaryDir folder;
    Check(folder.isValid());
    return folder;
}

// A file of that name (a "/" and NUL become "_"), or none where the file system takes no such name.
QString Attachment(const QString &name, const QByteArray &content)
{
    QString fileName = name;
    fileName.replace(u'/', u'_').replace(QChar(0), u'_');
    if (fileName.isEmpty() || fileName == "." || fileName == ".." || fileName.toUtf8().size() > 255)
        return {};
    QFile file(QDir(Folder().path()).filePath(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return {};
    return file.fileName();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    MailMessage::TPostMessage message;
    message.FromName = Text(input, 200);
    message.FromAddress = Address(input);
    // The recipient as typed in the send window: an address alone, or a name and an address.
    QString toName = input.ConsumeBool() ? Text(input, 200) : QString();
    const QString toAddress = Address(input);
    message.ToAddress = {toName.isEmpty() ? toAddress : toName + " <" + toAddress + '>'};
    message.Subject = Text(input, 1200);
    message.LocalProgram = Text(input, 100);
    message.Date = MailMessage::DateField(QDate(2026, 12, 16), QTime(12, 0));
    if (input.ConsumeBool())
        message.ReplyTo = Address(input);
    for (int n = input.ConsumeIntegralInRange(0, 8); n > 0; --n) {
        const QString line = Text(input, 300).remove(u'\n'); // a line of the editor, a CR of its own kept
        // Now and then a line longer than any server takes, as an enciphered text is, or one about
        // as long as a server takes, also of ASCII alone, which may go as it is.
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            message.Body += line;
            break;
        case 1:
            message.Body += line.repeated(input.ConsumeIntegralInRange(2, 12));
            break;
        case 2:
            message.Body += (line + 'a').repeated(1000).left(input.ConsumeIntegralInRange(996, 1000));
            break;
        default:
            message.Body += (Ascii(line) + 'a').repeated(1000).left(input.ConsumeIntegralInRange(996, 1000));
        }
    }
    QList<QByteArray> contents;
    for (int n = input.ConsumeIntegralInRange(0, 2); n > 0; --n) {
        const QString name = Text(input, 80);
        const std::string bytes = input.ConsumeRandomLengthString(200);
        const QByteArray content(bytes.data(), qsizetype(bytes.size()));
        const QString path = Attachment(name, content);
        if (!path.isEmpty() && !message.Attachments.contains(path)) {
            message.Attachments += path;
            contents += content;
        }
    }
    // A file named twice holds what was written last.
    for (qsizetype i = 0; i < message.Attachments.size(); ++i) {
        QFile file(message.Attachments[i]);
        Check(file.open(QIODevice::ReadOnly));
        contents[i] = file.readAll();
    }

    const QByteArray raw = MailMessage::Compose(message, "us-ascii");
    Current = &raw;
    CheckWire(raw);
    CheckHeaders(SplitAtBlankLine(raw).Headers);

    // What the user typed reads back as it was.
    message.FromName = Typed(message.FromName);
    message.Subject = Typed(message.Subject);
    message.LocalProgram = Typed(message.LocalProgram);
    toName = Typed(toName).remove(u'"').trimmed(); // quotes typed around a name are not part of it
    message.ToAddress = {toName.isEmpty() ? toAddress : toName + " <" + toAddress + '>'};
    const QByteArray typed = MailMessage::Compose(message, "us-ascii");
    Current = &typed;
    CheckWire(typed);
    const Composed read = ReadBack(typed);
    Check(read.FromName == message.FromName);
    Check(read.ToName == toName);
    Check(read.Subject == message.Subject);
    Check(read.Mailer == message.LocalProgram);
    Check(read.Body == QStringList{QString()} + message.Body);
    QStringList names;
    for (const QString &path : message.Attachments)
        names += QFileInfo(path).fileName();
    Check(read.Names == names);
    Check(read.Contents == contents);
    return 0;
}
