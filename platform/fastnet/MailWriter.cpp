#include "MailWriter.h"

#include "MailBytes.h"

#include "CodePageText.h"
#include "Exceptions.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSysInfo>

#include <memory>
#include <vector>

namespace MailMessage {

namespace {

constexpr qsizetype Base64LineBytes = 57; // 76 characters a line
constexpr qint64 ReadChunk = Base64LineBytes * 4096;

constexpr qsizetype MaxLineOctets = 998; // RFC 5321 4.5.3.1.6 and RFC 5322 2.1.1, without the CR LF

// Code-page bytes of a text that leaves the program: a character that the code page lacks is "?",
// as typed text is, never its low 8 bits. The editor's text is the code page's already, and is not
// copied once more on the way (an enciphered line may be 16 Mi characters).
QByteArray OutgoingBytes(QStringView text)
{
    if (CodePageText::Holds(text))
        return CodePageText::ToBytes(text);
    return CodePageText::ToBytes(CodePageText::Representable(text));
}

// A byte that a header may not carry: C0 controls, DEL, and the C1 controls that windows-1252
// leaves undefined.
bool ControlByte(char byte)
{
    const uchar code = uchar(byte);
    return code < 0x20 || code == 0x7F || code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
}

// Code-page bytes of a header value; a line break typed into it becomes a space, so it cannot
// start a header of its own, a tab a space, and any other control byte a "?".
QByteArray HeaderValue(QStringView value)
{
    const QByteArray bytes = OutgoingBytes(value);
    QByteArray clean;
    clean.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            if (clean.isEmpty() || (bytes[i - 1] != '\r' && bytes[i - 1] != '\n'))
                clean += ' ';
        } else if (bytes[i] == '\t') {
            clean += ' ';
        } else {
            clean += ControlByte(bytes[i]) ? '?' : bytes[i];
        }
    }
    return clean;
}

void AddHeader(QByteArray &out, const char *name, QStringView value)
{
    out += name;
    out += ": ";
    out += HeaderValue(value);
    out += "\r\n";
}

// A byte of an RFC 2047 "Q" word that may stand in a phrase as well as in text.
void AddQ(QByteArray &word, char byte)
{
    const uchar code = uchar(byte);
    if (byte == ' ')
        word += '_';
    else if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') ||
             QByteArrayView("!*+-/").contains(byte))
        word += byte;
    else
        word += '=' + QByteArray::number(code, 16).rightJustified(2, '0').toUpper();
}

// RFC 2047 words in the code page, folded so that no line passes 76 characters; `used` is what
// the line holds before the first word. Readers drop the folds between words again.
QByteArray CodePageWords(QByteArrayView bytes, qsizetype used)
{
    constexpr QByteArrayView Open = "=?windows-1252?Q?";
    constexpr qsizetype MaxLine = 76;
    QByteArray words = Open.toByteArray();
    qsizetype line = used + Open.size();
    QByteArray piece;
    for (char byte : bytes) {
        piece.clear();
        AddQ(piece, byte);
        if (line + piece.size() + 2 > MaxLine) {
            words += "?=\r\n ";
            words += Open;
            line = 1 + Open.size();
        }
        words += piece;
        line += piece.size();
    }
    return words + "?=";
}

// A value with bytes beyond ASCII goes as encoded words, and so does one that would read as such,
// or one too long for a line: the words fold.
bool NeedsWords(const QByteArray &bytes, qsizetype used)
{
    return !Ascii(bytes) || bytes.contains("=?") || used + bytes.size() > MaxLineOctets;
}

QByteArray EncodedValue(QStringView value, qsizetype used)
{
    const QByteArray bytes = HeaderValue(value);
    return NeedsWords(bytes, used) ? CodePageWords(bytes, used) : bytes;
}

void AddEncodedHeader(QByteArray &out, const char *name, QStringView value)
{
    const qsizetype start = out.size();
    out += name;
    out += ": ";
    out += EncodedValue(value, out.size() - start);
    out += "\r\n";
}

bool DomainName(QStringView name)
{
    if (name.isEmpty() || name.startsWith(u'.') || name.endsWith(u'.') || name.contains(u".."))
        return false;
    for (QChar ch : name)
        if (ch.unicode() > 0x7F || (!ch.isLetterOrNumber() && ch != u'.' && ch != u'-'))
            return false;
    return true;
}

// The sender's own domain, as mailers do; the machine's name for an address without one.
QString MessageIdHost(const QString &fromAddress)
{
    const QString domain = fromAddress.mid(fromAddress.lastIndexOf(u'@') + 1).trimmed();
    if (fromAddress.contains(u'@') && DomainName(domain))
        return domain;
    const QString machine = QSysInfo::machineHostName();
    return DomainName(machine) ? machine : QStringLiteral("localhost");
}

// RFC 5322: the time and 64 random bits make it unique.
QByteArray MessageId(const QString &fromAddress)
{
    return '<' + QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 36) + '.' +
           QByteArray::number(QRandomGenerator::system()->generate64(), 36) + '@' +
           MessageIdHost(fromAddress).toLatin1() + '>';
}

bool AtomText(char byte)
{
    const uchar code = uchar(byte);
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') ||
           QByteArrayView("!#$%&'*+-/=?^_`{|}~").contains(byte);
}

// A display name as RFC 5322 3.4 has it, so that readers take it for the name of the one address
// that follows: atoms as they are, a name with specials as a quoted string, one beyond ASCII as
// encoded words (with the blank before the address that readers want after them).
QByteArray DisplayName(const QByteArray &name, qsizetype used)
{
    if (NeedsWords(name, used))
        return CodePageWords(name, 6) + ' ';
    bool atoms = true;
    for (char byte : name)
        atoms = atoms && (AtomText(byte) || byte == ' ');
    if (atoms)
        return name;
    QByteArray quoted = "\"";
    for (char byte : name) {
        if (byte == '"' || byte == '\\')
            quoted += '\\';
        quoted += byte;
    }
    return quoted + '"';
}

// A recipient with a name as the sender is written; an address alone as it is.
QByteArray Recipient(const QString &text, qsizetype used)
{
    const Mailbox mailbox = ParseMailbox(text);
    // What stood before the address may be blanks alone (a no-break space is one): only the address goes.
    if (mailbox.Name.isEmpty())
        return HeaderValue(mailbox.Address);
    const QByteArray address = '<' + HeaderValue(mailbox.Address) + '>';
    return DisplayName(HeaderValue(mailbox.Name), used + address.size()) + address;
}

void AddRecipients(QByteArray &out, const QStringList &recipients)
{
    out += "To: ";
    for (qsizetype i = 0; i < recipients.size(); ++i) {
        if (i > 0)
            out += ',';
        out += Recipient(recipients[i], 4);
    }
    out += "\r\n";
}

void AddAddressHeaders(QByteArray &out, const TPostMessage &message)
{
    const QByteArray address = '<' + HeaderValue(message.FromAddress) + '>';
    out += "From: " + DisplayName(HeaderValue(message.FromName), 6 + address.size()) + address + "\r\n";
    AddRecipients(out, message.ToAddress);
    AddEncodedHeader(out, "Subject", message.Subject);
    AddEncodedHeader(out, "X-Mailer", message.LocalProgram);
    AddHeader(out, "Date", message.Date);
    out += "Message-ID: " + MessageId(message.FromAddress) + "\r\n";
    if (!message.ReplyTo.isEmpty())
        AddHeader(out, "Reply-To", message.ReplyTo);
    out += "Mime-Version: 1.0\r\n";
}

// RFC 2045 6.7: one line of the text, in lines of at most 76 characters joined by soft breaks.
// Every byte comes back as it was, CR, NUL and those that windows-1252 leaves undefined included.
void AddQuotedPrintable(QByteArray &out, QByteArrayView line)
{
    constexpr qsizetype MaxEncoded = 76;
    static constexpr char Hex[] = "0123456789ABCDEF";
    qsizetype used = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const uchar code = uchar(line[i]);
        const bool last = i + 1 == line.size();
        // A blank at the end of a line would be taken off on the way, and a mailbox file puts ">"
        // before a line that begins with "From " (RFC 2049 3).
        const auto literal = [&] {
            if (code == ' ' || code == '\t')
                return !last;
            return code >= 33 && code <= 126 && code != '=' && !(used == 0 && line.sliced(i).startsWith("From "));
        };
        bool plain = literal();
        // A soft break needs room for its "=", unless nothing follows on this line.
        if (used + (plain ? 1 : 3) > MaxEncoded - (last ? 0 : 1)) {
            out += "=\r\n";
            used = 0;
            plain = literal();
        }
        if (plain) {
            out += char(code);
            used += 1;
        } else {
            out += '=';
            out += Hex[code >> 4];
            out += Hex[code & 15];
            used += 3;
        }
    }
}

// Whether the text may go as it is, as 7bit (RFC 2045 2.7, RFC 5321): ASCII bytes without NUL or a
// line end of their own, in lines of at most 998 octets. The greeting is HELO, so no server has
// offered 8BITMIME.
bool SevenBit(const QStringList &lines)
{
    for (const QString &line : lines) {
        // A mailbox file puts ">" before it; quoted-printable protects it (RFC 2049 3).
        if (line.size() > MaxLineOctets || line.startsWith(u"From "))
            return false;
        for (const QChar &ch : line) {
            const char16_t code = ch.unicode();
            if (code == 0 || code == '\r' || code == '\n' || (code > 0x7F && CodePageText::Holds(QStringView(&ch, 1))))
                return false;
        }
    }
    return true;
}

// The body as the receive window expects it: one empty line first, which it drops again.
void AddText(QByteArray &out, const QStringList &lines, bool quoted)
{
    out += "\r\n";
    for (const QString &line : lines) {
        const QByteArray bytes = OutgoingBytes(line);
        if (quoted)
            AddQuotedPrintable(out, bytes);
        else
            out += bytes;
        out += "\r\n";
    }
}

qsizetype TextSize(const QStringList &lines, bool quoted)
{
    qsizetype size = 2;
    for (const QString &line : lines)
        size += (quoted ? line.size() * 3 + line.size() / 24 : line.size()) + 2;
    return size;
}

QByteArray NewBoundary(const QByteArray &text)
{
    // "=_" never occurs in base64, so only the text can hold it.
    for (;;) {
        QByteArray boundary = "=_Quorvelix_";
        for (int i = 0; i < 3; ++i)
            boundary += QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        if (!text.contains(boundary))
            return boundary;
    }
}

bool PlainName(const QString &name)
{
    for (QChar ch : name)
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E || ch == u'"' || ch == u'\\')
            return false;
    return true;
}

// RFC 2047 words of at most 45 bytes each, so that no word passes 75 characters; a word never
// splits a UTF-8 sequence.
QByteArray EncodedWords(const QByteArray &utf8)
{
    QByteArray words;
    qsizetype at = 0;
    while (at < utf8.size()) {
        qsizetype end = qMin(at + 45, utf8.size());
        while (end < utf8.size() && end > at + 1 && (uchar(utf8[end]) & 0xC0) == 0x80)
            --end;
        if (!words.isEmpty())
            words += ' ';
        words += "=?UTF-8?B?" + utf8.mid(at, end - at).toBase64() + "?=";
        at = end;
    }
    return words;
}

// RFC 2231: UTF-8, every byte outside the attribute characters as %XX.
QByteArray ExtendedValue(const QByteArray &utf8)
{
    QByteArray value = "UTF-8''";
    for (char byte : utf8) {
        const uchar code = uchar(byte);
        if (code > 0x20 && code < 0x7F && !QByteArrayView("*'%()<>@,;:\\\"/[]?=").contains(byte))
            value += byte;
        else
            value += '%' + QByteArray::number(code, 16).rightJustified(2, '0').toUpper();
    }
    return value;
}

void AddAttachmentHeaders(QByteArray &out, const QString &name)
{
    const bool plain = PlainName(name);
    const QByteArray utf8 = name.toUtf8();
    out += "Content-Type: application/octet-stream; name=\"" + (plain ? utf8 : EncodedWords(utf8)) + "\"\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; ";
    out += plain ? "filename=\"" + utf8 + '"' : "filename*=" + ExtendedValue(utf8);
    out += "\r\n\r\n";
}

qint64 ReadFull(QFile &file, char *buffer, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(buffer + done, size - done);
        if (got < 0)
            throw EFOpenError(file.fileName().toStdString());
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Streams the file through in chunks, so that only the encoded copy is held whole.
void AddBase64(QByteArray &out, QFile &file)
{
    QByteArray buffer(ReadChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 got = ReadFull(file, buffer.data(), ReadChunk);
        const QByteArray encoded = QByteArray::fromRawData(buffer.constData(), got).toBase64();
        for (qsizetype at = 0; at < encoded.size(); at += 76) {
            out.append(encoded.constData() + at, qMin<qsizetype>(76, encoded.size() - at));
            out += "\r\n";
        }
        if (got < ReadChunk)
            return;
    }
}

qsizetype Base64Size(qint64 size)
{
    const qint64 lines = (size + Base64LineBytes - 1) / Base64LineBytes;
    return qsizetype(lines * 78);
}

std::vector<std::unique_ptr<QFile>> OpenAttachments(const QStringList &paths)
{
    std::vector<std::unique_ptr<QFile>> files;
    for (const QString &path : paths) {
        auto file = std::make_unique<QFile>(path);
        if (QFileInfo(path).isDir() || !file->open(QIODevice::ReadOnly))
            throw EFOpenError(path.toStdString());
        files.push_back(std::move(file));
    }
    return files;
}

// Whether the text's code-page bytes go beyond ASCII, found without converting it whole.
bool EightBit(const QStringList &lines)
{
    for (const QString &line : lines)
        for (const QChar &ch : line)
            if (ch.unicode() > 0x7F && CodePageText::Holds(QStringView(&ch, 1)))
                return true;
    return false;
}

// A text with bytes beyond ASCII is labelled as the code page's; one that cannot go as it is goes
// as quoted-printable.
QByteArray TextType(bool eightBit, bool quoted, const QByteArray &charset)
{
    const QByteArray type =
        "Content-Type: text/plain; charset=" + (eightBit ? QByteArray("windows-1252") : charset) + "\r\n";
    return quoted ? type + "Content-Transfer-Encoding: quoted-printable\r\n" : type;
}

void AddMultipart(QByteArray &out, const TPostMessage &message, bool quoted, const QByteArray &textType)
{
    const auto files = OpenAttachments(message.Attachments);
    QByteArray text;
    text.reserve(TextSize(message.Body, quoted));
    AddText(text, message.Body, quoted);
    const QByteArray boundary = NewBoundary(text);

    qsizetype size = out.size() + text.size() + 4 * boundary.size() + 200;
    for (const auto &file : files)
        size += Base64Size(file->size()) + 12 * file->fileName().size() + 300 + boundary.size();
    out.reserve(size);

    // Every part is 7bit, quoted-printable or base64, so the whole is 7bit, the default.
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    out += "\r\n--" + boundary + "\r\n" + textType + "\r\n";
    out += text;
    out += "\r\n"; // the last line's own end stays in the text; this one belongs to the boundary
    text.clear();
    for (const auto &file : files) {
        out += "--" + boundary + "\r\n";
        AddAttachmentHeaders(out, QFileInfo(file->fileName()).fileName());
        AddBase64(out, *file);
    }
    out += "--" + boundary + "--\r\n";
}

} // namespace

Mailbox ParseMailbox(const QString &text)
{
    const QString typed = text.trimmed();
    const qsizetype open = typed.lastIndexOf(u'<');
    if (open < 0 || !typed.endsWith(u'>'))
        return {QString(), typed};
    QString name = typed.left(open).trimmed();
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) {
        QString unquoted;
        for (qsizetype i = 1; i + 1 < name.size(); ++i) {
            if (name[i] == u'\\' && i + 2 < name.size())
                ++i;
            unquoted += name[i];
        }
        name = unquoted;
    }
    return {name, typed.mid(open + 1, typed.size() - open - 2).trimmed()};
}

bool AsciiAddress(QStringView address)
{
    for (QChar ch : address)
        if (ch.unicode() > 0x7F)
            return false;
    return true;
}

QByteArray Compose(const TPostMessage &message, const QString &charset)
{
    const bool quoted = !SevenBit(message.Body);
    const QByteArray textType = TextType(EightBit(message.Body), quoted, HeaderValue(charset));
    QByteArray out;
    AddAddressHeaders(out, message);
    if (!message.Attachments.isEmpty()) {
        AddMultipart(out, message, quoted, textType);
        return out;
    }
    out.reserve(out.size() + textType.size() + 2 + TextSize(message.Body, quoted));
    out += textType + "\r\n";
    AddText(out, message.Body, quoted);
    return out;
}

QString DateField(QDate day, QTime time)
{
    QDateTime local(day, time);
    // A time that the clocks skip on that day (another day was picked) counts from midnight on.
    if (!local.isValid())
        local = day.startOfDay().addMSecs(time.msecsSinceStartOfDay());
    const int minutes = local.offsetFromUtc() / 60;
    const QString zone =
        QString::asprintf("%c%02d%02d", minutes < 0 ? '-' : '+', qAbs(minutes) / 60, qAbs(minutes) % 60);
    return QLocale::c().toString(local, u"ddd, dd MMM yyyy hh:mm:ss ") + zone;
}

} // namespace MailMessage
