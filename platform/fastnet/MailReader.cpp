#include "MailReader.h"

#include "MailBytes.h"

#include "CodePageText.h"

#include <QStringDecoder>

#include <gmime/gmime.h>

#include <memory>
#include <vector>

namespace MailMessage {

namespace {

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
