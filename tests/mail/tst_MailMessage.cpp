/*
 * Exercises the MailMessage functions Compose, Parse and DateField with QTest. Most tests build a
 * TPostMessage with Plain, change a field or two and run Compose. They then inspect the raw bytes,
 * read them back with Parse, and read them again with GMime through ShownByGMime, so a mistake
 * that Compose and Parse share still shows up. Other tests feed Parse hand-written, broken or
 * oversized messages instead. Attachment files live in one temporary directory owned by the test
 * object, and the date test changes TZ and the default QLocale for the length of one DateField
 * call.
 */
#include "CodePageText.h"
#include "Exceptions.h"
#include "MailMessage.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gmime/gmime.h>

#include <cstdlib>
#include <ctime>

using namespace MailMessage;

namespace {

// Builds the base message every test starts from: a fixed sender, one recipient, a fixed Date
// string and the given body lines. Callers overwrite whichever field a test is about.
TPostMessage Plain(const QStringList &body)
{
    TPostMessage message;
    message.FromName = "Jan de Vries";
    message.FromAddress = "jan@example.org";
    message.ToAddress = {"piet@example.org"};
    // The trailing no-break space is outside ASCII, so the Subject header is always an encoded
    // word, as the expected bytes in plainMessageByteForByte show.
    message.Subject = QString("Hello") + QChar(0xA0);
    message.LocalProgram = "Quorvelix";
    // A fixed Date string rather than DateField output keeps the composed bytes the same on every
    // run, which the byte-for-byte comparison needs.
    message.Date = "Thu, 15 Oct 1981 12:00:00 +0100";
    message.Body = body;
    return message;
}

// Every character of the code page but the line ends.
QString CodePageLine()
{
    QByteArray bytes;
    // Starting at 1 leaves out NUL, and CR and LF are skipped, so 253 bytes go through
    // CodePageText::FromBytes and the line holds no break of its own.
    for (int code = 1; code < 256; ++code)
        if (code != '\r' && code != '\n')
            bytes += char(code);
    return CodePageText::FromBytes(bytes);
}

// Every byte value 0 to 255 three times over gives 768 bytes. Its base64 form is 1024 characters,
// so it spans several 76-character lines in an attachment.
QByteArray AllBytes()
{
    QByteArray bytes;
    for (int round = 0; round < 3; ++round)
        for (int code = 0; code < 256; ++code)
            bytes += char(code);
    return bytes;
}

// Bytes with NULs in them, as written.
template<qsizetype N>
QByteArray Bytes(const char (&text)[N])
{
    // N counts the literal's terminating NUL, so N - 1 keeps every written byte, embedded NULs
    // included. The const char* constructor would stop at the first NUL.
    return QByteArray(text, N - 1);
}

bool Ascii(const QByteArray &bytes)
{
    for (char byte : bytes)
        if (uchar(byte) > 0x7F)
            return false;
    return true;
}

// Takes a copy so the trailing CR left by splitting on LF can be chopped before looking for a
// space or tab at the end.
bool EndsWithBlank(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line.endsWith(' ') || line.endsWith('\t');
}

QByteArray HeaderBlock(const QByteArray &message)
{
    // When no empty line is found, indexOf gives -1 and left returns the whole array, so a message
    // without a body still yields its headers.
    return message.left(message.indexOf("\r\n\r\n"));
}

// The message as GMime, a reader of other programs, shows it.
struct Shown
{
    QString Subject, Name, Text;
    QByteArray Charset, Encoding, MessageId;
    // Seconds since the Unix epoch; stays 0 when GMime finds no date.
    qint64 Date = 0;
};

// Parses the raw bytes with GMime and copies out what a mail reader would display. Any field GMime
// cannot supply keeps its default, so a failed parse yields empty strings and a zero date rather
// than an error.
Shown ShownByGMime(const QByteArray &raw)
{
    // GMime must be initialised before any stream or parser is made; this repeats on every call.
    g_mime_init();
    Shown shown;
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    // A null result means GMime could not build a message, and the empty Shown is returned.
    if (GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr)) {
        shown.Subject = QString::fromUtf8(g_mime_message_get_subject(message));
        shown.MessageId = g_mime_message_get_message_id(message);
        InternetAddressList *from = g_mime_message_get_from(message);
        // The name is read only when the From list has exactly one address, so a missing or
        // multi-address From leaves Name empty.
        if (internet_address_list_length(from) == 1)
            shown.Name = QString::fromUtf8(internet_address_get_name(internet_address_list_get_address(from, 0)));
        if (GDateTime *date = g_mime_message_get_date(message))
            shown.Date = g_date_time_to_unix(date);
        GMimeObject *body = g_mime_message_get_body(message);
        // Text, Charset and Encoding are filled only when the part GMime picks as the body is a
        // single text part.
        if (body && GMIME_IS_TEXT_PART(body)) {
            gchar *text = g_mime_text_part_get_text(GMIME_TEXT_PART(body));
            // CRs are removed so the text can be compared with body lines joined by LF.
            shown.Text = QString::fromUtf8(text).remove(u'\r');
            g_free(text);
            shown.Charset = g_mime_object_get_content_type_parameter(body, "charset");
            shown.Encoding = g_mime_content_encoding_to_string(g_mime_part_get_content_encoding(GMIME_PART(body)));
        }
        // Each object made here is released once: the message, then the parser, then the stream
        // the parser read.
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return shown;
}

// The zone that local times are in, for as long as the object lives.
class LocalZone
{
public:
    // Saves the current TZ value and whether it was set at all, since an unset variable and an
    // empty one are different zones, then installs the new zone.
    explicit LocalZone(const QByteArray &zone)
        : old_(qgetenv("TZ"))
        , had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // tzset makes the C library reread TZ, so local-time conversions after this point use the
        // new zone.
        tzset();
    }
    // Puts back the saved value, or removes TZ if it was unset before, and calls tzset again so
    // later tests see the original zone.
    ~LocalZone()
    {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray old_;
    bool had_;
};

// Matches a whole Message-ID line: two lowercase alphanumeric runs joined by a dot at the sender's
// domain, with its CRLF. Since the ID differs on every Compose, the exact-bytes test checks this
// shape and then swaps the line for a constant.
const QRegularExpression MessageIdLine("Message-ID: <[0-9a-z]+\\.[0-9a-z]+@example\\.org>\r\n");

} // namespace

// Each private slot is one test, run by QTest in declaration order. A slot ending in _data
// supplies the rows that the slot of the same name without the suffix reads with QFETCH, once per
// row.
class TestMailMessage : public QObject
{
    Q_OBJECT

private:
    // One temporary directory for the whole run, removed with the test object. A later WriteFile
    // to the same name replaces the earlier file.
    QTemporaryDir dir;

    // Writes content to the temporary directory and returns the full path for use as an
    // attachment. A failed open or a short write ends the whole run with qFatal.
    QString WriteFile(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    // Runs once before the first test; every WriteFile depends on the directory existing.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Each row pairs a typed third body line with the Content-Type and encoding headers and the
    // body bytes Compose should emit for it.
    void plainMessageByteForByte_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("textType");
        QTest::addColumn<QByteArray>("bytes");
        // No server has offered 8BITMIME: 8-bit bytes go as quoted-printable.
        QTest::newRow("8-bit text") << "price: 5 \u20ac"
                                    << QByteArray("Content-Type: text/plain; charset=windows-1252\r\n"
                                                  "Content-Transfer-Encoding: quoted-printable\r\n")
                                    << QByteArray("price: 5 =80");
        // A character the code page lacks is "?", as in the editor, never its low 8 bits.
        QTest::newRow("beyond the code page")
            << "price: 5 \u0145" << QByteArray("Content-Type: text/plain; charset=us-ascii\r\n")
            << QByteArray("price: 5 ?");
        // Pure ASCII needs no transfer encoding, so no Content-Transfer-Encoding line follows the
        // Content-Type.
        QTest::newRow("ASCII text") << "price: 5 EUR" << QByteArray("Content-Type: text/plain; charset=us-ascii\r\n")
                                    << QByteArray("price: 5 EUR");
    }

    void plainMessageByteForByte()
    {
        QFETCH(QString, line);
        QFETCH(QByteArray, textType);
        QFETCH(QByteArray, bytes);
        // The empty middle line checks that a blank body line comes out as a bare CRLF.
        TPostMessage message = Plain({"first line", "", line});
        // Two recipients are joined with a comma and no space, as the expected To line shows.
        message.ToAddress = {"piet@example.org", "kees@example.org"};
        // After the textType lines, one CRLF ends the header block and the next is an empty first
        // body line, so the typed text starts after a blank line. For the ASCII row the message
        // ends with "price: 5 EUR" and a CRLF.
        const QByteArray expected = "From: Jan de Vries<jan@example.org>\r\n"
                                    "To: piet@example.org,kees@example.org\r\n"
                                    "Subject: =?windows-1252?Q?Hello=A0?=\r\n"
                                    "X-Mailer: Quorvelix\r\n"
                                    "Date: Thu, 15 Oct 1981 12:00:00 +0100\r\n"
                                    "Message-ID: <id>\r\n"
                                    "Mime-Version: 1.0\r\n" +
                                    textType +
                                    "\r\n"
                                    "\r\n"
                                    "first line\r\n"
                                    "\r\n" +
                                    bytes + "\r\n";
        const QByteArray raw = Compose(message, "us-ascii");
        // Checks the ID's shape first and prints the raw message on failure. Without this, a
        // malformed ID would survive the replace below and only show up as an unexplained
        // mismatch.
        QVERIFY2(MessageIdLine.match(QString::fromLatin1(raw)).hasMatch(), raw.constData());
        // Latin-1 maps each byte to one character, so the regex works on the bytes and toLatin1
        // gives them back unchanged.
        QCOMPARE(QString::fromLatin1(raw).replace(MessageIdLine, "Message-ID: <id>\r\n").toLatin1(), expected);
    }

    void messageIdsAreUnique()
    {
        const TPostMessage message = Plain({"x"});
        const QByteArray first = ShownByGMime(Compose(message, "us-ascii")).MessageId;
        const QByteArray second = ShownByGMime(Compose(message, "us-ascii")).MessageId;
        // GMime gives the ID without angle brackets, so its end is the sender's domain. Two
        // Compose calls on one message must still give different IDs.
        QVERIFY(first.endsWith("@example.org"));
        QVERIFY(first != second);
        TPostMessage local = message;
        local.FromAddress = "jan";
        const QByteArray host = ShownByGMime(Compose(local, "us-ascii")).MessageId;
        // With a sender address that has no domain, the ID must still have a non-empty part after
        // its @.
        QVERIFY2(host.contains('@') && !host.endsWith('@'), host.constData());
    }

    // GMime reads back what was typed, text, subject and name alike, with or without attachments.
    void otherReadersShowWhatWasTyped_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QString>("from"); // as the receive window reads it
        // Lines with characters beyond ASCII, such as the euro sign and an en dash, around an
        // empty line. The row expects them in windows-1252 and therefore quoted-printable.
        const QStringList german = {"Gr\u00fc\u00dfe \u2013 12 \u20ac", "", "\u00bfQu\u00e9 tal?"};
        QTest::newRow("8-bit") << "Gr\u00fc\u00dfe aus Quorvelix"
                               << "J\u00f6rg M\u00fcller" << german << QByteArray("windows-1252")
                               << "J\u00f6rg M\u00fcller <jan@example.org>";
        // An ASCII name is read back with no space before the address, while the encoded names in
        // the other rows come back with one.
        QTest::newRow("ASCII") << "Hello"
                               << "Jan de Vries" << QStringList{"plain", "text"} << QByteArray("us-ascii")
                               << "Jan de Vries<jan@example.org>";
        // Eight repeats make a subject far longer than one header line, so it must be folded into
        // several encoded words.
        QTest::newRow("folded subject") << QString("\u00dcber lange Betreffzeilen ").repeated(8) << "\u00c9mile"
                                        << german << QByteArray("windows-1252") << "\u00c9mile <jan@example.org>";
        // Specials that a bare name could not hold, and text that would read as encoded words.
        QTest::newRow("specials") << "=?UTF-8?B?SGk=?= (not encoded) _=?"
                                  << "M\u00fcller, J\u00f6rg <\"x\">" << QStringList{"a"} << QByteArray("us-ascii")
                                  << "M\u00fcller, J\u00f6rg <\"x\"> <jan@example.org>";
    }

    // Each row is composed twice, without and with an attachment, and each result is read back
    // both by GMime and by Parse.
    void otherReadersShowWhatWasTyped()
    {
        QFETCH(QString, subject);
        QFETCH(QString, name);
        QFETCH(QStringList, body);
        QFETCH(QByteArray, charset);
        QFETCH(QString, from);
        // The current time goes into the Date field, so GMime's reading of it can be compared with
        // the clock below.
        const QDateTime now = QDateTime::currentDateTime();
        for (bool attached : {false, true}) {
            TPostMessage message = Plain(body);
            message.Subject = subject + QChar(0xA0);
            message.FromName = name;
            message.Date = DateField(now.date(), now.time());
            if (attached)
                message.Attachments = {WriteFile("note.txt", "attached\r\n")};
            const QByteArray raw = Compose(message, "us-ascii");
            // A header line holding an encoded word may be at most 76 characters plus the CR left
            // by the split, so long subjects and names must be folded. Lines without encoded words
            // are not limited here.
            for (const QByteArray &line : HeaderBlock(raw).split('\n'))
                QVERIFY2(line.size() <= 77 || !line.contains("=?"), line.constData());

            const Shown shown = ShownByGMime(raw);
            // The added trailing no-break space must come back too.
            QCOMPARE(shown.Subject, message.Subject);
            QCOMPARE(shown.Name, name);
            QCOMPARE(shown.Text, "\n" + body.join(u'\n') + "\n");
            QCOMPARE(shown.Charset, charset);
            // An ASCII text names no encoding: 7bit is the default.
            QCOMPARE(shown.Encoding, QByteArray(charset == "us-ascii" ? "" : "quoted-printable"));
            // Allows 60 seconds between composing and checking, so a slow run does not fail. The
            // Date text is printed if it does.
            QVERIFY2(qAbs(shown.Date - QDateTime::currentSecsSinceEpoch()) <= 60, qPrintable(message.Date));

            // With false, Parse returns no attachments; only the text and headers are compared
            // here.
            const Fetched fetched = Parse(raw, false);
            QCOMPARE(fetched.Subject, message.Subject);
            QCOMPARE(fetched.From, from);
            // Parse returns the blank line Compose puts before the text as an empty first entry.
            QCOMPARE(fetched.Body, QStringList{QString()} + body);
        }
    }

    // Each row gives a zone name for TZ, a local date and time, and the exact Date field expected.
    void dateFieldIsRfc5322_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("field");
        // The 999 milliseconds are dropped, not rounded: 22:50:01.999 is written as 22:50:01.
        QTest::newRow("winter") << QByteArray("Europe/Amsterdam") << QDate(2026, 12, 15) << QTime(22, 50, 1, 999)
                                << "Tue, 15 Dec 2026 22:50:01 +0100";
        QTest::newRow("summer") << QByteArray("Europe/Amsterdam") << QDate(2026, 7, 1) << QTime(8, 5, 9)
                                << "Wed, 01 Jul 2026 08:05:09 +0200";
        // 02:30 does not exist on the night the clocks go forward. The expected field moves it one
        // hour on, to 03:30 with the summer offset.
        QTest::newRow("skipped by the clocks") << QByteArray("Europe/Amsterdam") << QDate(2026, 3, 29) << QTime(2, 30)
                                               << "Sun, 29 Mar 2026 03:30:00 +0200";
        // A zone west of UTC by a whole number of hours plus a half gives a negative offset with
        // minutes, -0330.
        QTest::newRow("west, half an hour") << QByteArray("America/St_Johns") << QDate(2026, 1, 10) << QTime(0, 0, 0)
                                            << "Sat, 10 Jan 2026 00:00:00 -0330";
        QTest::newRow("UTC") << QByteArray("UTC") << QDate(1981, 10, 15) << QTime(23, 59, 59)
                             << "Thu, 15 Oct 1981 23:59:59 +0000";
    }

    // Names in English whatever the user's language, the zone as the day has it.
    void dateFieldIsRfc5322()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        QFETCH(QString, field);
        // The guard keeps the zone until the function returns, covering the DateField call.
        const LocalZone local(zone);
        const QLocale old;
        // Under a German default locale, locale-based formatting would give German names, so the
        // English names expected here show that DateField does not use the locale. The old default
        // is put back right after the call.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString made = DateField(day, time);
        QLocale::setDefault(old);
        QCOMPARE(made, field);
    }

    void replyToOnlyWhenGiven()
    {
        TPostMessage message = Plain({"x"});
        // With no ReplyTo value, no Reply-To header appears anywhere in the message.
        QVERIFY(!Compose(message, "us-ascii").contains("Reply-To"));
        message.ReplyTo = "jan@example.org";
        // The CRLF on both sides makes the match a whole header line.
        QVERIFY(HeaderBlock(Compose(message, "us-ascii")).contains("\r\nReply-To: jan@example.org\r\n"));
    }

    void bodyRoundTrips_data()
    {
        QTest::addColumn<QStringList>("body");
        QTest::newRow("ascii") << QStringList{"Dear Piet,", "  indented", "", "bye"};
        // All 253 code page characters on one line, a lone no-break space, and the euro sign next
        // to two C1 control characters.
        QTest::newRow("code page") << QStringList{CodePageLine(), QString(QChar(0xA0)), "\u20ac\u0081\u009d"};
        // In SMTP a line holding only a dot ends the message data, so dot lines must still come
        // back as typed.
        QTest::newRow("dots") << QStringList{".", ".leading dot", "..", "end."};
        // A body with no lines still gives Parse's empty first entry, checked below.
        QTest::newRow("empty body") << QStringList{};
        QTest::newRow("one empty line") << QStringList{""};
        QTest::newRow("empty lines at the end") << QStringList{"text", "", ""};
        // A CR inside or at the end of a line must survive and not be taken as a line break.
        QTest::newRow("carriage return inside") << QStringList{"a\rb", "c\r"};
        // One line of 16,777,216 characters between two short ones.
        QTest::newRow("16 MiB line") << QStringList{"before", QString(16 * 1024 * 1024, u'x'), "after"};
    }

    // The receive window drops the first line, the extra empty one, of a plain message and of
    // the text of one with attachments alike.
    void bodyRoundTrips()
    {
        QFETCH(QStringList, body);
        for (bool attached : {false, true}) {
            TPostMessage message = Plain(body);
            if (attached)
                message.Attachments = {WriteFile("note.txt", "attached\r\n")};
            const Fetched fetched = Parse(Compose(message, "us-ascii"), true);
            // Body holds at least the leading empty entry, so first() below is valid even for the
            // empty-body row.
            QVERIFY(!fetched.Body.isEmpty());
            QCOMPARE(fetched.Body.first(), QString());
            // mid(1) skips that empty entry; the rest must equal the typed lines exactly.
            QCOMPARE(fetched.Body.mid(1), body);
            QCOMPARE(fetched.Subject, message.Subject);
            QCOMPARE(fetched.From, QString("Jan de Vries<jan@example.org>"));
            // With true, Parse also returns attachments, so the count matches what was attached.
            QCOMPARE(fetched.Attachments.size(), attached ? 1 : 0);
        }
    }

    // RFC 5321 4.5.3.1.6: no line of the message passes 998 octets, and with no 8BITMIME offered
    // no byte passes 127; an enciphered text is one long 8-bit line.
    void linesFitEveryServer_data()
    {
        QTest::addColumn<QStringList>("body");
        // The Content-Transfer-Encoding name GMime should report; empty where no such header is
        // written.
        QTest::addColumn<QByteArray>("encoding");
        // 1502 ASCII characters pass the 998-octet limit, so even plain ASCII must go as
        // quoted-printable to break the line.
        QTest::newRow("typed ASCII line of 1502") << QStringList{QString(1502, u'a')} << QByteArray("quoted-printable");
        // 998 octets plus CRLF is exactly the 1000-octet limit, so this line passes unencoded.
        QTest::newRow("998 ASCII octets") << QStringList{QString(998, u'a'), "b"} << QByteArray();
        // One octet over the limit forces quoted-printable. The long line comes second, so more
        // than the first line must be measured.
        QTest::newRow("999 ASCII octets") << QStringList{"b", QString(999, u'a')} << QByteArray("quoted-printable");
        // 40 copies of the 253-character line make one line of 10,120 characters.
        QTest::newRow("enciphered line") << QStringList{CodePageLine().repeated(40)} << QByteArray("quoted-printable");
        QTest::newRow("blanks at the ends")
            << QStringList{"end blank ", "\t", " \u00e9 "} << QByteArray("quoted-printable");
        // A NUL may not travel raw, so even an otherwise ASCII line is encoded.
        QTest::newRow("NUL") << QStringList{QString(QChar(0)) + "x"} << QByteArray("quoted-printable");
        QTest::newRow("From at the start of an ASCII line")
            << QStringList{"Dear Piet,", "From here on"} << QByteArray("quoted-printable");
        // 75 characters plus a soft-break "=" fill a 76-character quoted-printable line. An
        // encoder breaking there would start the next line with "From y".
        QTest::newRow("From at a line's start")
            << QStringList{"From here \u00e9", QString(75, u'x') + "From y"} << QByteArray("quoted-printable");
    }

    void linesFitEveryServer()
    {
        QFETCH(QStringList, body);
        QFETCH(QByteArray, encoding);
        for (bool attached : {false, true}) {
            TPostMessage message = Plain(body);
            if (attached)
                message.Attachments = {WriteFile("note.txt", "attached\r\n")};
            const QByteArray raw = Compose(message, "us-ascii");
            // Splitting on LF leaves each line's CR at its end, and an empty piece after the final
            // CRLF.
            for (const QByteArray &line : raw.split('\n')) {
                // 998 octets plus the CR left by the split is 999.
                QVERIFY2(line.size() <= 999, line.left(80).constData());
                // A line starting with "From " is read by mbox files as the start of a new
                // message.
                QVERIFY2(!line.startsWith("From "), line.constData());
                // A CR is allowed only as the last byte. A line without one gives -1, which passes
                // only for the empty piece after the final LF. So every line ends in CRLF and no
                // bare CR remains.
                QVERIFY2(Ascii(line) && !line.contains('\0') && line.indexOf('\r') >= line.size() - 1,
                         line.left(80).constData());
                // RFC 2045 6.7: a blank at a line's end is encoded, as gateways strip it.
                if (!encoding.isEmpty())
                    QVERIFY2(!EndsWithBlank(line), line.right(80).constData());
            }
            // The same encoding is expected with and without an attachment.
            QCOMPARE(ShownByGMime(raw).Encoding, encoding);
            const Fetched fetched = Parse(raw, false);
            // Whatever encoding was chosen, Parse must recover the typed lines.
            QCOMPARE(fetched.Body.mid(1), body);
        }
    }

    // The recipient as typed in the send window: the address alone, or a name and the address.
    void recipientHeader_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("address") << "piet@example.org" << QByteArray("To: piet@example.org");
        // An ASCII name is written with no space before the angle-bracketed address.
        QTest::newRow("name") << "Piet Jansen <piet@example.org>" << QByteArray("To: Piet Jansen<piet@example.org>");
        // A non-ASCII name becomes a windows-1252 Q encoded word followed by a space.
        QTest::newRow("name beyond ASCII")
            << "J\u00f6rg <piet@example.org>" << QByteArray("To: =?windows-1252?Q?J=F6rg?= <piet@example.org>");
        // A name of only no-break spaces counts as no name, leaving the bare address.
        QTest::newRow("no-break spaces before the address")
            << "\u00a0\u00a0 <piet@example.org>" << QByteArray("To: piet@example.org");
    }
    void recipientHeader()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, header);
        TPostMessage message = Plain({"hi"});
        message.ToAddress = {typed};
        const QByteArray raw = Compose(message, "us-ascii");
        // The header must appear as a whole line; the header block is printed on failure.
        QVERIFY2(raw.contains("\r\n" + header + "\r\n"), HeaderBlock(raw).constData());
        // Even with a non-ASCII recipient name, no byte above 0x7F appears in the message.
        QVERIFY(Ascii(raw));
    }

    // A sender name with specials is one quoted name: readers show it and reply to the address.
    void senderNamesReadAsOneName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("atoms") << "Jan de Vries" << QByteArray("From: Jan de Vries<jan@example.org>");
        // Commas, parentheses and angle brackets would otherwise split the name or read as a
        // comment or second address, so the whole name is quoted.
        QTest::newRow("comma, comment and address")
            << "Doe, John (Test) <x@evil>" << QByteArray("From: \"Doe, John (Test) <x@evil>\"<jan@example.org>");
        // Inside the quotes, each quote and backslash gets a backslash of its own.
        QTest::newRow("quote and backslash")
            << "a \"b\" \\c." << QByteArray("From: \"a \\\"b\\\" \\\\c.\"<jan@example.org>");
        // A control character or one beyond the code page never reaches the header as a byte.
        QTest::newRow("Cyrillic and a NUL")
            << QString("\u0416\u0443\u0440") + QChar(0) + "x" << QByteArray("From: ????x<jan@example.org>");
    }

    void senderNamesReadAsOneName()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, field);
        TPostMessage message = Plain({"x"});
        message.FromName = name;
        const QByteArray raw = Compose(message, "us-ascii");
        // The From line is the first header, and splitting on LF leaves its CR.
        QCOMPARE(HeaderBlock(raw).split('\n').first(), field + '\r');
        const Shown shown = ShownByGMime(raw);
        // GMime must show the name the header holds once quoting is undone. mid(6) skips "From: ",
        // everything up to the last < is the name, the outer quotes go, and escaped quotes and
        // backslashes are unescaped. So "a \"b\" \\c." becomes a "b" \c. again.
        QCOMPARE(shown.Name, CodePageText::FromBytes(field.mid(6, field.lastIndexOf('<') - 6))
                                 .remove(QRegularExpression("^\"|\"$"))
                                 .replace("\\\"", "\"")
                                 .replace("\\\\", "\\"));
    }

    void attachmentsRoundTrip()
    {
        const QByteArray binary = AllBytes();
        const QString first = WriteFile("all bytes.bin", binary);
        // A non-ASCII file name and content with an LF-only line end, both of which must come back
        // unchanged.
        const QString second = WriteFile("\u00dcberweisung M\u00e4rz \u20ac.txt", "Betrag: 12\n");
        // An empty file whose name holds double quotes.
        const QString quoted = WriteFile("say \"hi\".txt", "");
        // The second body line looks like a boundary delimiter yet must come back as text, so the
        // boundary Compose picks may not match it.
        TPostMessage message = Plain({"see the files", "--=_Quorvelix_lookalike"});
        // The first file is attached twice; all four attachments must come back in this order.
        message.Attachments = {first, second, first, quoted};
        const QByteArray raw = Compose(message, "us-ascii");

        QVERIFY(raw.contains("\r\nContent-Type: multipart/mixed; boundary=\""));
        QVERIFY(raw.contains("Content-Type: application/octet-stream; name=\"all bytes.bin\"\r\n"
                             "Content-Transfer-Encoding: base64\r\n"
                             "Content-Disposition: attachment; filename=\"all bytes.bin\"\r\n\r\n"));
        // The first 76 base64 characters form a line of their own, so base64 is wrapped at 76.
        QVERIFY(raw.contains("\r\n" + binary.toBase64().left(76) + "\r\n"));
        // The message ends with the closing delimiter, whose last characters are "--".
        QVERIFY(raw.endsWith("--\r\n"));
        // Only Content- header lines, which carry file names, may pass 76 characters plus CR.
        for (const QByteArray &line : raw.split('\n'))
            QVERIFY2(line.size() <= 77 || line.startsWith("Content-"), line.left(80).constData());

        const Fetched fetched = Parse(raw, true);
        QCOMPARE(fetched.Body, QStringList({"", "see the files", "--=_Quorvelix_lookalike"}));
        QCOMPARE(fetched.Attachments.size(), 4);
        const QStringList names = {"all bytes.bin", "\u00dcberweisung M\u00e4rz \u20ac.txt", "all bytes.bin",
                                   "say \"hi\".txt"};
        const QList<QByteArray> contents = {binary, "Betrag: 12\n", binary, ""};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(fetched.Attachments[i].ProposedName, names[i]);
            QCOMPARE(fetched.Attachments[i].Content, contents[i]);
        }
        // Asking for text only gives the same body and no attachments.
        const Fetched textOnly = Parse(raw, false);
        QCOMPARE(textOnly.Body, fetched.Body);
        QVERIFY(textOnly.Attachments.isEmpty());
    }

    void unreadableAttachmentNamesTheFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << dir.filePath("no such file.bin");
        // The directory itself cannot be opened as an attachment file.
        QTest::newRow("folder") << dir.path();
    }

    void unreadableAttachmentNamesTheFile()
    {
        QFETCH(QString, path);
        TPostMessage message = Plain({"x"});
        // The readable file comes first, so the error must come from the later attachment and name
        // that one.
        message.Attachments = {WriteFile("fine.txt", "ok"), path};
        try {
            Compose(message, "us-ascii");
            QFAIL("no exception");
        } catch (const EFOpenError &error) {
            // The message is "Cannot open file " followed by the path exactly as given.
            QCOMPARE(QString::fromStdString(error.Message()), "Cannot open file " + path);
        }
    }

    // Each row has a subject with line breaks and the subject Parse should show, where each run of
    // CR and LF has become one space.
    void lineBreaksCannotAddHeaders_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("received");
        QTest::newRow("CR LF") << "Hi\r\nBcc: eve@example.org"
                               << "Hi Bcc: eve@example.org";
        QTest::newRow("LF") << "two\nlines"
                            << "two lines";
        QTest::newRow("CR") << "two\rlines"
                            << "two lines";
        QTest::newRow("blank lines") << "a\r\n\r\n\nb"
                                     << "a b";
        // Outside the code page: its low 8 bits would be a line feed.
        QTest::newRow("U+010A") << "a\u010aBcc: eve@example.org"
                                << "a?Bcc: eve@example.org";
    }

    void lineBreaksCannotAddHeaders()
    {
        QFETCH(QString, subject);
        QFETCH(QString, received);
        TPostMessage message = Plain({"body"});
        message.Subject = subject;
        // Line breaks also go into the sender name and the recipient, so all three fields are
        // checked at once.
        message.FromName = "Jan\r\nX-Evil: 1";
        message.ToAddress = {"piet@example.org\r\nBcc: eve@example.org"};
        const QByteArray raw = Compose(message, "us-ascii");
        const QList<QByteArray> headers = HeaderBlock(raw).split('\n');
        // The header block must hold exactly eight lines: From, To, Subject, X-Mailer, Date,
        // Message-ID, Mime-Version and Content-Type. There is no transfer encoding since the body
        // is ASCII, so any extra line means a break got through.
        QCOMPARE(headers.size(), 8);
        for (const QByteArray &line : headers)
            QVERIFY2(!line.startsWith("Bcc") && !line.startsWith("X-Evil"), line.constData());
        const Fetched fetched = Parse(raw, false);
        QCOMPARE(fetched.Subject, received);
        QCOMPARE(fetched.Body, QStringList({"", "body"}));
    }

    // Each row is a message as another mailer could write it, with the subject, sender, body
    // lines, attachment names and contents Parse should give.
    void otherMailers_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QByteArray>>("contents");

        // Adjacent encoded words lose the blank between them, a soft line break joins two lines,
        // and the encoded dot comes back as a plain dot.
        QTest::newRow("quoted-printable UTF-8")
            << QByteArray("From: =?ISO-8859-1?Q?J=F6rg?= <joerg@example.org>\r\n"
                          "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?= =?UTF-8?B?YXVz?= Berlin\r\n"
                          "MIME-Version: 1.0\r\n"
                          "Content-Type: text/plain; charset=\"UTF-8\"\r\n"
                          "Content-Transfer-Encoding: quoted-printable\r\n"
                          "\r\n"
                          "H=C3=A9llo, a soft=\r\n"
                          " break =E2=82=AC\r\n"
                          "\r\n"
                          "=2E end\r\n")
            << QString("Gr\u00fc\u00dfeaus Berlin") << QString("J\u00f6rg <joerg@example.org>")
            << QStringList{"H\u00e9llo, a soft break \u20ac", "", ". end"} << QStringList{} << QList<QByteArray>{};
        // LF-only line ends and a raw 8-bit subject. The lone byte 0xE9 makes the whole subject
        // read by the code page, so the valid UTF-8 pair after it shows as two characters. There
        // is no blank first line, so Body starts right at the text.
        QTest::newRow("base64 plain, LF line ends")
            << QByteArray("Subject: Caf\xe9 \xc3\xa9\n"
                          "From: a@example.org\n"
                          "Content-Type: text/plain; charset=windows-1252\n"
                          "Content-Transfer-Encoding: base64\n"
                          "\n" +
                          QByteArray("one\r\ntwo \x80\nthree").toBase64() + "\n")
            << QString("Caf\u00e9 \u00c3\u00a9") << QString("a@example.org")
            << QStringList{"one", "two \u20ac", "three"} << QStringList{} << QList<QByteArray>{};
        // The plain text part of an alternative is the body. The preamble and HTML part are
        // dropped, and with no From header, From is empty.
        QTest::newRow("alternative, text first")
            << QByteArray("Subject: alt\r\n"
                          "Content-Type: multipart/alternative; boundary=\"xyz\"\r\n"
                          "\r\n"
                          "This is a multi-part message.\r\n"
                          "--xyz\r\n"
                          "Content-Type: text/plain; charset=utf-8\r\n"
                          "Content-Transfer-Encoding: 8bit\r\n"
                          "\r\n"
                          "Gr\xc3\xbc\xc3\x9f"
                          "e\r\n"
                          "second\r\n"
                          "--xyz\r\n"
                          "Content-Type: text/html; charset=utf-8\r\n"
                          "\r\n"
                          "<p>Gr&uuml;&szlig;e</p>\r\n"
                          "--xyz--\r\n")
            << QString("alt") << QString() << QStringList{"Gr\u00fc\u00dfe", "second"} << QStringList{}
            << QList<QByteArray>{};
        // Mailers split a character over two adjacent words; the blanks between them go.
        QTest::newRow("a character split over two words")
            << QByteArray("From: =?UTF-8?Q?J=C3?=\r\n =?UTF-8?Q?=B6rg?= <joerg@example.org>\r\n"
                          "Subject: =?UTF-8?B?0J/R?= =?utf-8?B?gNC40LLQtdGC?= =?ISO-8859-1?Q?=E9?=\r\n\r\nx\r\n")
            << QString("\u041f\u0440\u0438\u0432\u0435\u0442\u00e9") << QString("J\u00f6rg <joerg@example.org>")
            << QStringList{"x"} << QStringList{} << QList<QByteArray>{};
        // RFC 6532: raw UTF-8 in the header block; bytes that are no UTF-8 are the code page's.
        QTest::newRow("raw UTF-8 header")
            << QByteArray("From: J\xc3\xb6rg <j@example.org>\r\nSubject: Gr\xc3\xbc\xc3\x9f"
                          "e \xd0\x9f\r\n\r\nx\r\n")
            << QString("Gr\u00fc\u00dfe \u041f") << QString("J\u00f6rg <j@example.org>") << QStringList{"x"}
            << QStringList{} << QList<QByteArray>{};
        // The text inside a nested alternative is the body, and a text/plain part marked as
        // attachment is an attachment. A name keeps its path as written, and the second name comes
        // from an RFC 2231 percent-encoded UTF-8 parameter.
        QTest::newRow("attachment with a path in its name")
            << QByteArray("Subject: files\r\n"
                          "From: Eve <eve@example.org>\r\n"
                          "Content-Type: multipart/mixed; boundary=b1\r\n"
                          "\r\n"
                          "--b1\r\n"
                          "Content-Type: multipart/alternative; boundary=b2\r\n"
                          "\r\n"
                          "--b2\r\n"
                          "Content-Type: text/plain\r\n"
                          "\r\n"
                          "look\r\n"
                          "--b2--\r\n"
                          "--b1\r\n"
                          "Content-Type: application/octet-stream; name=\"../../x\"\r\n"
                          "Content-Disposition: attachment; filename=\"../../x\"\r\n"
                          "Content-Transfer-Encoding: base64\r\n"
                          "\r\n"
                          "AAEC/w==\r\n"
                          "--b1\r\n"
                          "Content-Type: text/plain\r\n"
                          "Content-Disposition: attachment; filename*=UTF-8''%E2%82%AC%20list.txt\r\n"
                          "\r\n"
                          "milk\r\n"
                          "--b1--\r\n")
            << QString("files") << QString("Eve <eve@example.org>") << QStringList{"look"}
            << QStringList{"../../x", "\u20ac list.txt"} << QList<QByteArray>{QByteArray("\0\1\2\xff", 4), "milk"};
    }

    void otherMailers()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, subject);
        QFETCH(QString, from);
        QFETCH(QStringList, body);
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, contents);
        const Fetched fetched = Parse(raw, true);
        QCOMPARE(fetched.Subject, subject);
        QCOMPARE(fetched.From, from);
        QCOMPARE(fetched.Body, body);
        QCOMPARE(fetched.Attachments.size(), names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            QCOMPARE(fetched.Attachments[i].ProposedName, names[i]);
            QCOMPARE(fetched.Attachments[i].Content, contents[i]);
        }
        // Text-only parsing of the same bytes returns no attachments.
        QVERIFY(Parse(raw, false).Attachments.isEmpty());
    }

    // Malformed and oversized messages; hostileInput only requires Parse to return and to agree
    // with itself.
    void hostileInput_data()
    {
        QTest::addColumn<QByteArray>("raw");
        const QByteArray multipart = "Subject: s\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";
        // One complete base64 attachment part, to be cut short or repeated.
        const QByteArray part = "--b\r\nContent-Type: application/octet-stream; name=\"f\"\r\n"
                                "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only an empty line") << QByteArray("\r\n");
        QTest::newRow("no header block end") << QByteArray("Subject: cut off");
        QTest::newRow("not a message") << Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR");
        // Dropping 4 bytes cuts "AAEC" and its CRLF down to "AA", mid-part with no closing
        // delimiter.
        QTest::newRow("truncated part") << multipart + part.left(part.size() - 4);
        QTest::newRow("truncated headers") << multipart + "--b\r\nContent-Type: text/pl";
        QTest::newRow("boundary never comes") << multipart + "just text\r\n";
        // A multipart type with no boundary parameter, followed by lines that look like delimiters
        // of an empty boundary.
        QTest::newRow("no boundary given") << QByteArray("Content-Type: multipart/mixed\r\n\r\n--\r\nx\r\n--\r\n");
        QTest::newRow("bad base64") << multipart + "--b\r\nContent-Transfer-Encoding: base64\r\n"
                                                   "Content-Disposition: attachment\r\n\r\n!!@@==A=B\x80\r\n--b--\r\n";
        QTest::newRow("bad encoded words")
            << QByteArray("Subject: =?=?=?x?q?=?utf-8?b?!!?= =?utf-8?q?=ZZ?= =?\r\n\r\n");
        QTest::newRow("NUL bytes") << Bytes("Subject: a\0b\r\nFrom: \0\r\n\r\nx\0y\r\n") + multipart + part;
        QTest::newRow("10 MB header line") << "Subject: " + QByteArray(10 * 1000 * 1000, 'a') + "\r\n\r\nbody\r\n";
        // Three million "=?" starts, each opening an encoded word that never closes, with no end
        // to the header block.
        QTest::newRow("10 MB encoded word starts") << "Subject: " + QByteArray("=?a").repeated(3 * 1000 * 1000);
        QTest::newRow("100k parts") << multipart + part.repeated(100 * 1000) + "--b--\r\n";
        QTest::newRow("2M headers") << QByteArray("a:b\r\n").repeated(2 * 1000 * 1000) + "\r\nx\r\n";
        QTest::newRow("2M parameters") << "Content-Type: text/plain" + QByteArray(";a=b").repeated(2 * 1000 * 1000) +
                                              "\r\n\r\nx\r\n";
        // Each level opens a multipart with a new boundary and enters its first part at once,
        // nesting 5000 deep with nothing ever closed.
        QByteArray nested;
        for (int level = 0; level < 5000; ++level)
            nested += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(level) + "\"\r\n\r\n--b" +
                      QByteArray::number(level) + "\r\n";
        QTest::newRow("5000 levels deep") << nested;
        // An embedded message whose header block has a million lines and never ends.
        QTest::newRow("embedded message of 1M headers")
            << multipart + "--b\r\nContent-Type: message/rfc822\r\n\r\n" + QByteArray("a:b\r\n").repeated(1000 * 1000);
        QTest::newRow("embedded message starting with junk")
            << multipart + "--b\r\nContent-Type: message/rfc822\r\n\r\njunk\r\n" +
                   QByteArray("a:b\r\n").repeated(1000 * 1000);
        QTest::newRow("digest part of 1M headers") << "Content-Type: multipart/digest; boundary=b\r\n\r\n--b\r\n\r\n" +
                                                          QByteArray("a:b\r\n").repeated(1000 * 1000);
        // A charset name in an encoded word and as the body charset, with a byte above 0x7F in the
        // body.
        QTest::newRow("unknown charset") << QByteArray("Subject: =?x-none?q?a?=\r\nContent-Type: text/plain; "
                                                       "charset=x-none\r\n\r\n\xff\r\n");
    }

    // Whatever arrives: an answer, with no crash and no endless work; what can be read is read.
    void hostileInput()
    {
        QFETCH(QByteArray, raw);
        const Fetched all = Parse(raw, true);
        const Fetched text = Parse(raw, false);
        // Asking for attachments may not change the body lines.
        QCOMPARE(text.Body, all.Body);
        QVERIFY(text.Attachments.isEmpty());
    }

    void brokenMessagesGiveWhatCanBeRead()
    {
        // A NUL in the body stays inside its line.
        QCOMPARE(Parse(Bytes("Subject: a\0b\r\n\r\nx\0y\r\n"), false).Body,
                 QStringList({QString("x") + QChar(0) + "y"}));
        // A subject of 10,000,000 characters comes back in full.
        QCOMPARE(Parse("Subject: " + QByteArray(10 * 1000 * 1000, 'a') + "\r\n\r\nbody\r\n", false).Subject.size(),
                 10 * 1000 * 1000);
        // A multipart with no delimiter lines at all: its whole text becomes the body.
        const QByteArray lost = "Content-Type: multipart/mixed; boundary=b\r\n\r\nno parts\r\nat all\r\n";
        QCOMPARE(Parse(lost, false).Body, QStringList({"no parts", "at all"}));
        // The second part is an attachment whose base64 stops with no line end and no closing
        // delimiter.
        const QByteArray cut = "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nfirst\r\n--b\r\n"
                               "Content-Disposition: attachment; filename=a\r\nContent-Transfer-Encoding: base64\r\n"
                               "\r\nQUJD";
        // The complete first part gives the body, and the cut attachment still decodes to its
        // three bytes.
        const Fetched fetched = Parse(cut, true);
        QCOMPARE(fetched.Body, QStringList({"first"}));
        QCOMPARE(fetched.Attachments.size(), 1);
        QCOMPARE(fetched.Attachments[0].Content, QByteArray("ABC"));
    }

    void oversizedMessagesKeepTheirFirstParts()
    {
        const QByteArray part = "--b\r\nContent-Disposition: attachment; filename=f\r\n\r\nabc\r\n";
        // A 10 MB header line, then the text part, then 100,000 small attachment parts.
        const QByteArray huge = "X-Junk: " + QByteArray(10 * 1000 * 1000, 'j') + "\r\n" +
                                "Content-Type: multipart/mixed; boundary=b\r\n\r\n" +
                                "--b\r\nContent-Type: text/plain\r\n\r\nhello\r\n" + part.repeated(100 * 1000);
        const Fetched fetched = Parse(huge, true);
        QCOMPARE(fetched.Body, QStringList({"hello"}));
        // More than 1000 attachments are required, not all 100,000, and the first and the 501st
        // must be intact.
        QVERIFY(fetched.Attachments.size() > 1000);
        QCOMPARE(fetched.Attachments.first().ProposedName, QString("f"));
        QCOMPARE(fetched.Attachments[500].Content, QByteArray("abc"));
    }
};

// Runs every test slot with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestMailMessage)

#include "tst_MailMessage.moc"
