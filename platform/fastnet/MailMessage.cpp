#include "MailMessage.h"

#include "CodePageText.h"
#include "Exceptions.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QSysInfo>

#include <gmime/gmime.h>

#include <memory>
#include <vector>

namespace MailMessage {

namespace {

// ---- composing ----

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

bool Ascii(QByteArrayView bytes)
{
    for (char byte : bytes)
        if (uchar(byte) > 0x7F)
            return false;
    return true;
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

void AddAddressHeaders(QByteArray &out, const TPostMessage &message)
{
    const QByteArray address = '<' + HeaderValue(message.FromAddress) + '>';
    out += "From: " + DisplayName(HeaderValue(message.FromName), 6 + address.size()) + address + "\r\n";
    AddHeader(out, "To", message.ToAddress.join(u','));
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
        if (line.size() > MaxLineOctets)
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

// ---- reading ----

void InitMime()
{
    static const bool ready = [] {
        g_mime_init();
        return true;
    }();
    Q_UNUSED(ready);
}

struct GObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template<class T>
using GRef = std::unique_ptr<T, GObjectUnref>;

bool CodePageCharset(const QByteArray &charset)
{
    const QByteArray name = charset.trimmed().toLower();
    return name.isEmpty() || name == "us-ascii" || name == "ascii" || name == "iso-8859-1" || name == "latin1" ||
           name == "windows-1252" || name == "cp1252";
}

// Bytes as text in the named charset; bytes that are not valid in it, or a charset this system
// does not know, are read through the code page, so that nothing is lost.
QString TextOf(const char *data, qsizetype size, const QByteArray &charset)
{
    if (CodePageCharset(charset))
        return CodePageText::FromBytes(data, size);
    if (charset.trimmed().compare("utf-8", Qt::CaseInsensitive) == 0) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(QByteArrayView(data, size));
        if (!decoder.hasError())
            return text;
        return CodePageText::FromBytes(data, size);
    }
    gsize read = 0, written = 0;
    GError *error = nullptr;
    gchar *utf8 =
        g_convert(data, gssize(size), "UTF-8", g_mime_charset_iconv_name(charset.constData()), &read, &written, &error);
    if (!utf8) {
        g_clear_error(&error);
        return CodePageText::FromBytes(data, size);
    }
    QString text = QString::fromUtf8(utf8, qsizetype(written));
    g_free(utf8);
    return text;
}

QStringList LinesOf(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) {
            lines += text.mid(start);
            break;
        }
        const qsizetype stop = end > start && text[end - 1] == u'\r' ? end - 1 : end;
        lines += text.mid(start, stop - start);
        start = end + 1;
    }
    return lines;
}

// Where the body starts: after the first empty line; the end when there is none.
qsizetype BodyStart(const QByteArray &raw)
{
    qsizetype line = 0;
    while (line < raw.size()) {
        if (raw[line] == '\n')
            return line + 1;
        if (raw[line] == '\r' && line + 1 < raw.size() && raw[line + 1] == '\n')
            return line + 2;
        const qsizetype end = raw.indexOf('\n', line);
        if (end < 0)
            break;
        line = end + 1;
    }
    return raw.size();
}

bool FieldNamed(const QByteArray &raw, qsizetype at, qsizetype end, QByteArrayView name)
{
    if (end - at <= name.size() || QByteArrayView(raw.constData() + at, name.size()).compare(name, Qt::CaseInsensitive))
        return false;
    qsizetype colon = at + name.size();
    while (colon < end && (raw[colon] == ' ' || raw[colon] == '\t'))
        ++colon;
    return colon < end && raw[colon] == ':';
}

// The first field of that name in the header block, unfolded, its line ends removed.
QByteArray RawField(const QByteArray &raw, qsizetype headerEnd, QByteArrayView name)
{
    qsizetype line = 0;
    while (line < headerEnd) {
        qsizetype end = raw.indexOf('\n', line);
        end = end < 0 || end >= headerEnd ? headerEnd : end + 1;
        if (!FieldNamed(raw, line, end, name)) {
            line = end;
            continue;
        }
        QByteArray value = raw.mid(line, end - line);
        value.remove(0, value.indexOf(':') + 1);
        while (end < headerEnd && (raw[end] == ' ' || raw[end] == '\t')) {
            const qsizetype next = raw.indexOf('\n', end);
            const qsizetype stop = next < 0 || next >= headerEnd ? headerEnd : next + 1;
            value += QByteArrayView(raw.constData() + end, stop - end);
            end = stop;
        }
        value.replace("\r", "").replace("\n", "");
        return value.trimmed();
    }
    return {};
}

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    ch = char(ch | 0x20);
    return ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
}

// RFC 2047 "Q": "_" is a space, "=XX" a byte; anything else, broken escapes too, stands as it is.
QByteArray QDecoded(QByteArrayView text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int high = text[i] == '=' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = high < 0 ? -1 : HexDigit(text[i + 2]);
        if (low >= 0) {
            bytes += char(high * 16 + low);
            i += 2;
        } else {
            bytes += text[i] == '_' ? ' ' : text[i];
        }
    }
    return bytes;
}

bool Blank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// An RFC 2047 word "=?charset?B|Q?text?=" at `at`: its length (0 when there is none), its charset
// and its bytes. The charset is short and the text holds no "?" or blank, so a failed try costs
// little.
qsizetype EncodedWordAt(const QByteArray &value, qsizetype at, QByteArray &charset, QByteArray &bytes)
{
    if (at + 1 >= value.size() || value[at] != '=' || value[at + 1] != '?')
        return 0;
    qsizetype question = at + 2;
    while (question < value.size() && question < at + 80 && value[question] != '?' && !Blank(value[question]))
        ++question;
    if (question == at + 2 || question + 2 >= value.size() || value[question] != '?' || value[question + 2] != '?')
        return 0;
    const char encoding = char(value[question + 1] | 0x20);
    if (encoding != 'b' && encoding != 'q')
        return 0;
    qsizetype end = question + 3;
    while (end < value.size() && value[end] != '?' && !Blank(value[end]))
        ++end;
    if (end + 1 >= value.size() || value[end] != '?' || value[end + 1] != '=')
        return 0;
    charset = value.mid(at + 2, question - at - 2);
    charset.truncate(charset.indexOf('*') < 0 ? charset.size() : charset.indexOf('*')); // RFC 2231 language
    const QByteArrayView encoded(value.constData() + question + 3, end - question - 3);
    bytes = encoding == 'b' ? QByteArray::fromBase64(encoded.toByteArray()) : QDecoded(encoded);
    return end + 2 - at;
}

// Raw header bytes (RFC 6532): UTF-8 where they are valid UTF-8, else through the code page.
QString RawHeaderText(QByteArrayView bytes)
{
    if (!Ascii(bytes)) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (!decoder.hasError())
            return text;
    }
    return CodePageText::FromBytes(bytes.data(), bytes.size());
}

// Encoded words decoded, blanks between two of them dropped. Adjacent words of one charset are
// decoded as one, since mailers split a character over two of them.
QString DecodedHeader(const QByteArray &value)
{
    QString text;
    QByteArray charset, bytes; // the run of adjacent words not yet decoded
    bool inRun = false;
    const auto endRun = [&] {
        if (inRun)
            text += TextOf(bytes.constData(), bytes.size(), charset);
        bytes.clear();
        inRun = false;
    };
    qsizetype literal = 0;
    for (qsizetype at = 0; at < value.size();) {
        QByteArray wordCharset, wordBytes;
        const qsizetype length = EncodedWordAt(value, at, wordCharset, wordBytes);
        if (!length) {
            ++at;
            continue;
        }
        const QByteArrayView between(value.constData() + literal, at - literal);
        const bool adjacent = inRun && between.trimmed().isEmpty();
        if (!adjacent || wordCharset.compare(charset, Qt::CaseInsensitive) != 0) {
            endRun();
            if (!adjacent)
                text += RawHeaderText(between);
        }
        charset = wordCharset;
        bytes += wordBytes;
        inRun = true;
        at += length;
        literal = at;
    }
    endRun();
    return text + RawHeaderText(QByteArrayView(value.constData() + literal, value.size() - literal));
}

// Undoes a transfer encoding chunk by chunk, through GMime's own decoders.
class Decoder
{
public:
    // The size is that of the encoded input: reserved up front, the output never moves.
    Decoder(GMimeContentEncoding encoding, qint64 size)
    {
        if (encoding == GMIME_CONTENT_ENCODING_BASE64 || encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
            encoding == GMIME_CONTENT_ENCODING_UUENCODE)
            filter.reset(g_mime_filter_basic_new(encoding, FALSE));
        if (size > 0)
            out.reserve(qsizetype(encoding == GMIME_CONTENT_ENCODING_BASE64 ? size / 4 * 3 + 3 : size));
    }
    void Feed(const char *data, size_t size)
    {
        if (!filter) {
            out.append(data, qsizetype(size));
            return;
        }
        chunk.assign(data, data + size); // the filter wants writable input
        Run(false);
    }
    QByteArray Finish()
    {
        if (filter) {
            chunk.clear();
            Run(true);
        }
        return std::move(out);
    }

private:
    void Run(bool last)
    {
        char *result = nullptr;
        size_t length = 0, prespace = 0;
        char empty = 0;
        char *input = chunk.empty() ? &empty : chunk.data();
        if (last)
            g_mime_filter_complete(filter.get(), input, chunk.size(), 0, &result, &length, &prespace);
        else
            g_mime_filter_filter(filter.get(), input, chunk.size(), 0, &result, &length, &prespace);
        out.append(result, qsizetype(length));
    }

    GRef<GMimeFilter> filter;
    std::vector<char> chunk;
    QByteArray out;
};

QByteArray Decoded(GMimeContentEncoding encoding, const char *data, qsizetype size)
{
    Decoder decoder(encoding, size);
    constexpr qsizetype step = 64 * 1024;
    for (qsizetype at = 0; at < size; at += step)
        decoder.Feed(data + at, size_t(qMin(step, size - at)));
    return decoder.Finish();
}

QByteArray PartContent(GMimePart *part, GMimeContentEncoding encoding)
{
    GMimeDataWrapper *wrapper = g_mime_part_get_content(part);
    GMimeStream *stream = wrapper ? g_mime_data_wrapper_get_stream(wrapper) : nullptr;
    if (!stream || g_mime_stream_reset(stream) < 0)
        return {};
    Decoder decoder(encoding, g_mime_stream_length(stream));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = g_mime_stream_read(stream, buffer, sizeof buffer);
        if (got <= 0)
            break;
        decoder.Feed(buffer, size_t(got));
    }
    return decoder.Finish();
}

bool TextEncoding(GMimeContentEncoding encoding)
{
    return encoding == GMIME_CONTENT_ENCODING_BASE64 || encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
}

QByteArray Charset(GMimeObject *object)
{
    return object ? QByteArray(g_mime_object_get_content_type_parameter(object, "charset")) : QByteArray();
}

bool StartsWith(const char *text, qsizetype size, QByteArrayView prefix)
{
    return size >= prefix.size() && QByteArrayView(text, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// What GMime is given of a message. It keeps every header, parameter and part as an object of
// some hundred bytes, and a long header several times over, so a hostile message of tiny ones
// would take a hundred times its size. Header lines too long for any mailer are left out, and
// past these counts the structure is read no further (a plain body is read from the raw bytes).
// Header blocks are the message's own, one after each line that may be a boundary, and that of
// a message embedded in a part (a digest's parts without a type are messages).
class StructureScan
{
public:
    GByteArray *Copy(const QByteArray &raw)
    {
        GByteArray *copy = g_byte_array_sized_new(guint(qMin<qsizetype>(raw.size(), G_MAXUINT)));
        qsizetype kept = 0, line = 0;
        for (; line < raw.size();) {
            qsizetype end = raw.indexOf('\n', line);
            end = end < 0 ? raw.size() : end + 1;
            const Verdict verdict = Line(raw.constData() + line, end - line);
            if (verdict == Stop)
                break;
            if (verdict == Drop) {
                Append(copy, raw, kept, line);
                kept = end;
            }
            line = end;
        }
        Append(copy, raw, kept, line);
        return copy;
    }

private:
    enum Verdict { Keep, Drop, Stop };
    static constexpr int MaxParts = 10000;
    static constexpr int MaxHeaderLines = 50000;
    static constexpr int MaxParameters = 50000;
    static constexpr qsizetype MaxHeaderLine = 64 * 1024;
    static constexpr qsizetype MaxHeaderBytes = 4 * 1024 * 1024;

    static void Append(GByteArray *copy, const QByteArray &raw, qsizetype from, qsizetype to)
    {
        const qsizetype size = qMin<qsizetype>(to - from, G_MAXUINT - copy->len);
        g_byte_array_append(copy, reinterpret_cast<const guint8 *>(raw.constData() + from), guint(size));
    }

    Verdict Line(const char *text, qsizetype size)
    {
        if (size >= 2 && text[0] == '-' && text[1] == '-') {
            header = true;
            embedded = typed = false;
            return ++parts <= MaxParts ? Keep : Stop;
        }
        if (!header)
            return Keep;
        if (text[0] == '\n' || (text[0] == '\r' && (size == 1 || text[1] == '\n'))) {
            header = embedded || (digest && !typed);
            embedded = typed = false;
            return Keep;
        }
        if (size > MaxHeaderLine)
            return Drop;
        HeaderLine(text, size);
        headerBytes += size;
        return ++headerLines <= MaxHeaderLines && parameters <= MaxParameters && headerBytes <= MaxHeaderBytes ? Keep
                                                                                                               : Stop;
    }

    void HeaderLine(const char *text, qsizetype size)
    {
        if (text[0] != ' ' && text[0] != '\t') {
            inType = StartsWith(text, size, "content-type");
            inParameters = inType || StartsWith(text, size, "content-disposition");
            typed = typed || inType;
        }
        if (inParameters)
            parameters += int(QByteArrayView(text, size).count(';'));
        if (inType) {
            const QByteArray lower = QByteArray(text, size).toLower();
            embedded = embedded || lower.contains("message");
            digest = digest || lower.contains("digest");
        }
    }

    bool header = true, inType = false, inParameters = false, typed = false, embedded = false, digest = false;
    int parts = 0, headerLines = 0, parameters = 0;
    qsizetype headerBytes = 0;
};

GRef<GMimeMessage> Structure(const QByteArray &raw)
{
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(StructureScan().Copy(raw)));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    return GRef<GMimeMessage>(g_mime_parser_construct_message(parser.get(), nullptr));
}

QStringList SinglePartBody(const QByteArray &raw, qsizetype bodyStart, GMimeObject *top)
{
    const char *data = raw.constData() + bodyStart;
    const qsizetype size = raw.size() - bodyStart;
    const QByteArray charset = Charset(top);
    const GMimeContentEncoding encoding =
        top && GMIME_IS_PART(top) ? g_mime_part_get_content_encoding(GMIME_PART(top)) : GMIME_CONTENT_ENCODING_DEFAULT;
    if (!TextEncoding(encoding))
        return LinesOf(TextOf(data, size, charset));
    const QByteArray decoded = Decoded(encoding, data, size);
    return LinesOf(TextOf(decoded.constData(), decoded.size(), charset));
}

// The first text/plain part that is not an attachment is the body; every other part that
// names a file or calls itself an attachment is one.
bool ReadParts(GMimeMessage *message, bool decodeAttachments, Fetched &fetched)
{
    bool anyPart = false, haveBody = false;
    GMimePartIter *iter = g_mime_part_iter_new(GMIME_OBJECT(message));
    do {
        GMimeObject *object = g_mime_part_iter_get_current(iter);
        if (!object || !GMIME_IS_PART(object))
            continue;
        anyPart = true;
        GMimePart *part = GMIME_PART(object);
        const GMimeContentEncoding encoding = g_mime_part_get_content_encoding(part);
        const bool attachment = g_mime_part_is_attachment(part);
        const char *name = g_mime_part_get_filename(part);
        if (!haveBody && !attachment &&
            g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", "plain")) {
            const QByteArray text =
                PartContent(part, TextEncoding(encoding) ? encoding : GMIME_CONTENT_ENCODING_DEFAULT);
            fetched.Body = LinesOf(TextOf(text.constData(), text.size(), Charset(object)));
            haveBody = true;
        } else if (decodeAttachments && (attachment || name)) {
            fetched.Attachments.append({QString::fromUtf8(name), PartContent(part, encoding)});
        }
    } while (g_mime_part_iter_next(iter));
    g_mime_part_iter_free(iter);
    return anyPart;
}

} // namespace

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

Fetched Parse(const QByteArray &raw, bool decodeAttachments)
{
    InitMime();
    Fetched fetched;
    const qsizetype bodyStart = BodyStart(raw);
    fetched.Subject = DecodedHeader(RawField(raw, bodyStart, "Subject"));
    fetched.From = DecodedHeader(RawField(raw, bodyStart, "From"));

    const GRef<GMimeMessage> message = Structure(raw);
    GMimeObject *top = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
    // A multipart message whose boundary never comes shows what it holds as plain text.
    if (top && GMIME_IS_MULTIPART(top) && ReadParts(message.get(), decodeAttachments, fetched))
        return fetched;
    fetched.Body = SinglePartBody(raw, bodyStart, top);
    return fetched;
}

} // namespace MailMessage
