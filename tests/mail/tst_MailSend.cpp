#include "Dialogs.h"
#include "EventWait.h"
#include "FileDialogs.h"
#include "GreetingServer.h"
#include "GuiTestMain.h"
#include "MailServers.h"
#include "MailSettings.h"
#include "Registry.h"
#include "TMail.h"
#include "TNMPOP3.h"
#include "TNMSMTP.h"
#include "TestFiles.h"
#include "TfrmDelAttach.h"
#include "TfrmMemo.h"
#include "TmailOntvangen.h"

#include <QAbstractSocket>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

namespace {

// Python's standard parser, as other mail readers read the message.
const char *StandardReader = R"(
import email, email.policy, json, sys
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
body = m.get_body(('plain',))
sender = m['from'].addresses[0]
print(json.dumps({
    'subject': str(m['subject']), 'name': sender.display_name, 'address': sender.addr_spec,
    'date': m['date'].datetime.timestamp() if m['date'].datetime else 0, 'id': str(m['message-id']),
    'charset': body.get_content_charset(), 'text': body.get_content().replace('\r', ''),
    'files': [part.get_filename() for part in m.iter_attachments()],
    'defects': [repr(d) for part in m.walk() for d in part.defects] +
               [repr(d) for key in m.keys() for d in m[key].defects]}))
)";

QJsonObject ReadByStandardParser(const QByteArray &message)
{
    QProcess python;
    python.start("/usr/bin/python3", {"-c", StandardReader});
    python.write(message);
    python.closeWriteChannel();
    if (!python.waitForFinished(EventWaitMs) || python.exitCode() != 0)
        return {{"error", QString::fromUtf8(python.readAllStandardError())}};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The Date field within a minute of now.
bool SentNow(const QByteArray &message)
{
    const QRegularExpression field("\r\nDate: ([^\r]*)\r\n");
    const QDateTime date =
        QDateTime::fromString(field.match(QString::fromLatin1(message)).captured(1), Qt::RFC2822Date);
    return date.isValid() && qAbs(date.secsTo(QDateTime::currentDateTime())) <= 60;
}

// The body as a mailbox file holds it and a reader takes it out again (Python's mbox, which puts ">"
// before a line that begins with "From ").
QString ReadThroughMbox(const QByteArray &message)
{
    const char *script = R"(
import email, email.policy, mailbox, os, sys, tempfile
path = os.path.join(tempfile.mkdtemp(), 'mbox')
box = mailbox.mbox(path)
box.add(sys.stdin.buffer.read())
box.flush()
m = email.message_from_bytes(mailbox.mbox(path)[0].as_bytes(), policy=email.policy.default)
sys.stdout.write(m.get_body(('plain',)).get_content().replace('\r', ''))
)";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script});
    python.write(message);
    python.closeWriteChannel();
    if (!python.waitForFinished(EventWaitMs) || python.exitCode() != 0)
        return "error: " + QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput());
}

// One click on the real control, a press and then its release. On a busy machine both are already
// waiting when the press is handled, and every pump processes what waits.
void Click(QWidget *control, bool busy)
{
    if (!busy) {
        QTest::mouseClick(control, Qt::LeftButton);
        return;
    }
    QTimer::singleShot(0, control, [control] { QTest::mousePress(control, Qt::LeftButton); });
    QTimer::singleShot(0, control, [control] { QTest::mouseRelease(control, Qt::LeftButton); });
}

// Tells when the message loop runs while a focus change is delivered: a click queued then is released
// before its press is done, and is lost. The change ends when QApplication says so, or at the next turn
// of the loop.
class FocusChangeWatch : public QObject
{
public:
    FocusChangeWatch()
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this] { inside_ = nullptr; });
    }

    void Pumped()
    {
        if (inside_ && Said.isEmpty())
            Said = QStringLiteral("the message loop ran inside the focus change at %1 (a %2)")
                       .arg(inside_->objectName(), QString::fromLatin1(inside_->metaObject()->className()));
    }

    QString Said;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn) && watched->isWidgetType()) {
            inside_ = watched;
            QTimer::singleShot(0, this, [this] { inside_ = nullptr; });
        }
        return false;
    }

private:
    QPointer<QObject> inside_;
};

FocusChangeWatch &Watch()
{
    static FocusChangeWatch watch;
    return watch;
}

// Busy: every pump of the program's own processes what waits, as a busy desktop's events would be.
void Busy(bool busy)
{
    Application->OnProcessMessages = busy ? std::function<void()>([] {
        Watch().Pumped();
        QCoreApplication::processEvents();
    })
                                          : nullptr;
}

// Waits until a click has acted; a message loop run inside a focus change fails at once, in its own words.
#define WAIT_FOR_CLICK(done)                                                                                        \
    do {                                                                                                             \
        QTRY_VERIFY2((done) || !Watch().Said.isEmpty(), #done);                                                      \
        QVERIFY2(Watch().Said.isEmpty(), qPrintable(Watch().Said));                                                  \
    } while (false)

void QuietOrBusy()
{
    QTest::addColumn<bool>("busy");
    QTest::newRow("quiet") << false;
    QTest::newRow("busy") << true;
}

// The rows of a test that sends a message plain and with an attachment.
void AttachedOrNot()
{
    QTest::addColumn<bool>("attached");
    QTest::newRow("plain") << false;
    QTest::newRow("with an attachment") << true;
}

} // namespace

// The send window against the test's SMTP server; what arrived is read back from the mailbox.
class TestMailSend : public QObject
{
    Q_OBJECT

private:
    MailServers servers;

    void ShowSendWindow()
    {
        // From the main window's menu, as the user does; the window comes up as the active one, as its
        // activation handler has seen it.
        frmMemo->windowHandle()->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), frmMemo->windowHandle());
        frmMemo->Verzenden1->setEnabled(true);
        frmMemo->Verzenden1->trigger();
        QTRY_VERIFY(Mail->isActiveWindow());
    }

    void Fill(const QString &to, const QString &subject = "Hello")
    {
        Mail->edtServername->setText("127.0.0.1");
        Mail->NMSMTP->Port = servers.SmtpPort();
        Mail->edtUsername->setText("tester");
        Mail->edtName->setText("Tester");
        Mail->edtSender->setText("tester@localhost");
        Mail->edtReplyAdress->setText("tester@localhost");
        Mail->edtOntvanger->setText(to);
        Mail->edtOnderwerp->setText(subject);
    }

    // The settings of an earlier run, as the window finds them when it opens.
    void StoreSettings()
    {
        TRegIniFile store("Software");
        const MailSettings::KeyTriple key = MailSettings::SendSettingsKey();
        for (const auto &[name, value] : {std::pair{"OutServername", "127.0.0.1"}, std::pair{"OutUsername", "tester"},
                                          std::pair{"OutName", "Tester"}, std::pair{"OutSender", "tester@localhost"},
                                          std::pair{"OutReplyadress", "tester@localhost"}})
            MailSettings::Write(store, name, value, key);
    }

    // The window opened on stored settings, with the caret in the server's field.
    void ShowWithStoredSettings()
    {
        StoreSettings();
        ShowSendWindow();
        Mail->NMSMTP->Port = servers.SmtpPort();
        QCOMPARE(Mail->edtServername->text(), QString("127.0.0.1"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Mail->edtServername));
    }

    // The file through the attachment button's dialog, and the send window active again after it.
    void Attach(const QString &file)
    {
        TFileDialog::setNextFileName(file);
        Mail->btnBijlagen->click();
        Mail->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Mail, EventWaitMs));
    }

    static QByteArray OnlyMessage(const QString &user, const MailServers &servers)
    {
        const QDir inbox(servers.Maildir(user) + "/new");
        const QStringList files = inbox.entryList(QDir::Files);
        return files.size() == 1 ? Read(inbox.filePath(files.first())) : QByteArray("<not one message>");
    }

    QStringList ReceivedBody(const QString &user)
    {
        TNMPOP3 pop3;
        pop3.Host = "127.0.0.1";
        pop3.Port = servers.Pop3Port();
        pop3.UserID = user;
        pop3.Password = MailServers::Password(user);
        pop3.Connect();
        pop3.GetMailMessage(pop3.MailCount());
        pop3.Disconnect();
        return pop3.MailMessage.Body;
    }

    // The send window with a 20 MiB attachment, written into `files`, for `to`.
    void PrepareLargeSend(const QTemporaryDir &files, const QString &to)
    {
        QByteArray large(20 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char((i * 7919) >> 3);
        const QString attachment = Write(files.filePath("large.bin"), large);
        frmMemo->Memo->SetText("a large file");
        ShowSendWindow();
        TFileDialog::setNextFileName(attachment);
        Mail->btnBijlagen->click();
        Fill(to);
    }

private slots:
    void initTestCase()
    {
        frmMemo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMemo, EventWaitMs));
    }

    void init()
    {
        Watch().Said.clear();
        MessageDlg::reset();
        TFileDialog::reset();
        frmMemo->Memo->Clear();
        frmMemo->Scale4->setPosition(1);
        Mail->chkCoderen->setChecked(false);
    }

    void cleanup()
    {
        Busy(false);
        if (Mail->isVisible())
            Mail->btnAnnuleren->click();
        QVERIFY(frmMemo->isEnabled());
        // Each case finds no settings of an earlier one.
        TRegIniFile store("Software");
        for (const char *value : {"OutServername", "OutUsername", "OutName", "OutSender", "OutReplyadress"})
            store.DeleteKey("Quorvelix", value);
    }

    // The first clicks after the window opened on stored settings each act at once: "Encrypt before
    // sending", the recipient's field, Send. The letter goes out enciphered.
    void firstClicksAct_data() { QuietOrBusy(); }
    void firstClicksAct()
    {
        QFETCH(bool, busy);
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("judy"));
        frmMemo->Memo->SetText("first click");
        Mail->edtOntvanger->clear();
        Mail->edtOnderwerp->setText("Hello");
        ShowWithStoredSettings();
        Busy(busy);
        Click(Mail->chkCoderen, busy);
        WAIT_FOR_CLICK(Mail->chkCoderen->isChecked());
        Click(Mail->edtOntvanger, busy);
        WAIT_FOR_CLICK(QApplication::focusWidget() == Mail->edtOntvanger);
        QTest::keyClicks(Mail->edtOntvanger, "judy@localhost");
        Click(Mail->btnVerzenden, busy);
        WAIT_FOR_CLICK(!Mail->isVisible() || !Mail->StatusBar->currentMessage().isEmpty());
        QTRY_VERIFY2(!Mail->isVisible(), qPrintable(Mail->StatusBar->currentMessage()));
        Busy(false);
        const QStringList body = ReceivedBody("judy");
        QCOMPARE(body.size(), 2);
        QVERIFY(frmMemo->RegelGecodeerd(body.at(1)));
        QCOMPARE(frmMemo->Memo->Text(), QString("first click"));
    }

    // The first click on Attachments opens the file dialog once.
    void firstClickOnAttachments_data() { QuietOrBusy(); }
    void firstClickOnAttachments()
    {
        QFETCH(bool, busy);
        QTemporaryDir files;
        const QString file = Write(files.filePath("first.txt"), "first");
        frmMemo->Memo->SetText("text");
        ShowWithStoredSettings();
        TFileDialog::setNextFileName(file);
        Busy(busy);
        Click(Mail->btnBijlagen, busy);
        WAIT_FOR_CLICK(!Mail->NMSMTP->PostMessage.Attachments.isEmpty());
        QCOMPARE(Mail->NMSMTP->PostMessage.Attachments, QStringList{file});
        Busy(false);
        QVERIFY(!Mail->btnBijlagen->isDown());
        Mail->NMSMTP->PostMessage.Attachments.clear();
    }

    // With the whole text selected, the send enciphers the whole text in all its rounds: the
    // recipient deciphers it exactly, and the editor holds the typed text again.
    void encryptWithAllSelected()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("judy"));
        const QString letter = "Lieve Anna,\r\ntot morgen.";
        frmMemo->Memo->SetText(letter);
        frmMemo->Memo->SelectAll();
        ShowSendWindow();
        Fill("judy@localhost");
        Mail->chkCoderen->setChecked(true);
        Mail->btnVerzenden->click();
        QTRY_VERIFY(!Mail->isVisible());
        QCOMPARE(frmMemo->Memo->Text(), letter);
        const QStringList body = ReceivedBody("judy");
        QCOMPARE(body.size(), 2);
        frmMemo->Memo->SetText(body.at(1));
        frmMemo->imgButtonDecoderenClick();
        QCOMPARE(frmMemo->Memo->Text(), letter);
    }

    // No server offered SMTPUTF8: an address beyond ASCII is refused before anything connects, and
    // nothing is enciphered.
    void addressBeyondAsciiIsRefused_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("from");
        QTest::newRow("recipient") << "j\u00f6rg@localhost"
                                   << "tester@localhost";
        QTest::newRow("recipient with a name") << "J\u00f6rg <j\u00f6rg@localhost>"
                                               << "tester@localhost";
        QTest::newRow("sender") << "peggy@localhost"
                                << "j\u00f6rg@localhost";
    }
    void addressBeyondAsciiIsRefused()
    {
        QFETCH(QString, to);
        QFETCH(QString, from);
        HostileServer silent("smtp", "silent");
        frmMemo->Memo->SetText("kept");
        ShowSendWindow();
        Fill(to);
        Mail->NMSMTP->Port = silent.Port();
        Mail->edtSender->setText(from);
        Mail->chkCoderen->setChecked(true);
        MessageDlg::setNextAnswer(mrOk);
        Mail->btnVerzenden->click();
        QCOMPARE(MessageDlg::questionsAsked(), 1);
        QVERIFY(MessageDlg::lastText().contains("j\u00f6rg@localhost"));
        QCOMPARE(Mail->StatusBar->currentMessage(), MessageDlg::lastText());
        // The status text shows whole: the bar, inside the window, holds it over as many lines as it takes.
        const QRect bar = Mail->StatusBar->geometry();
        QVERIFY(Mail->rect().contains(bar));
        const QRect text = Mail->StatusBar->fontMetrics().boundingRect(QRect(0, 0, bar.width() - 16, 0),
                                                                       Qt::TextWordWrap, MessageDlg::lastText());
        QVERIFY2(text.height() <= bar.height() - 8, qPrintable(MessageDlg::lastText()));
        QVERIFY(!Mail->NMSMTP->Connected());
        QCOMPARE(frmMemo->Memo->Text(), QString("kept"));
        QVERIFY(Mail->isVisible() && Mail->btnVerzenden->isEnabled());
    }

    // A name beyond ASCII before the recipient's address goes as encoded words; the envelope has the
    // address alone. A line that begins with "From " comes out of a mailbox file as it went in.
    void recipientNameAndFromLineReadAsTyped()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("peggy"));
        const QString text = "From here on\nit is plain.";
        frmMemo->Memo->SetText(text);
        ShowSendWindow();
        Fill("J\u00f6rg M\u00fcller <peggy@localhost>");
        Mail->btnVerzenden->click();
        QTRY_VERIFY2(!Mail->isVisible(), qPrintable(Mail->StatusBar->currentMessage()));
        const QByteArray message = OnlyMessage("peggy", servers);
        QVERIFY2(message.contains("\r\nTo: =?windows-1252?Q?J=F6rg_M=FCller?= <peggy@localhost>\r\n"),
                 message.constData());
        QCOMPARE(ReadThroughMbox(message), "\n" + text + "\n");
        QCOMPARE(ReceivedBody("peggy"), QStringList({"", "From here on", "it is plain."}));
    }

    void plainMessageAsItGoesOut()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("ivan"));
        frmMemo->Memo->SetText("Dear Bob,\r\n.hidden dot\r\nbye");
        ShowSendWindow();
        QVERIFY(!frmMemo->isEnabled());
        // The first showing of the run starts the picker at today.
        QCOMPARE(Mail->mailDateTime->date(), QDate::currentDate());
        Fill("ivan@localhost");
        Mail->btnVerzenden->click();
        QTRY_VERIFY2(!Mail->isVisible(), qPrintable(Mail->StatusBar->currentMessage()));
        QCOMPARE(Mail->StatusBar->currentMessage(), QString("Disconnected"));
        const QByteArray message = OnlyMessage("ivan", servers);
        const QRegularExpression expected(
            "From: Tester<tester@localhost>\r\nTo: ivan@localhost\r\nSubject: =\\?windows-1252\\?Q\\?Hello=A0\\?=\r\n"
            "X-Mailer: " +
            QRegularExpression::escape(MailSettings::XMailer()) +
            "\r\nDate: [A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\r\n"
            "Message-ID: <[0-9a-z]+\\.[0-9a-z]+@localhost>\r\n"
            "Mime-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n\r\n"
            "Dear Bob,\r\n.hidden dot\r\nbye\r\n\\z");
        QVERIFY2(expected.match(QString::fromLatin1(message)).hasMatch(), message.constData());
        QVERIFY2(SentNow(message), message.constData());
        QCOMPARE(ReceivedBody("ivan"), QStringList({"", "Dear Bob,", ".hidden dot", "bye"}));
        QVERIFY(!Mail->NMSMTP->Connected());
    }

    void otherReadersShowWhatWasTyped_data() { AttachedOrNot(); }

    // A new user's first message, read from the mailbox by a standard parser.
    void otherReadersShowWhatWasTyped()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QFETCH(bool, attached);
        QVERIFY(MailServers::Clear("peggy"));
        QTemporaryDir files;
        const QString attachment = Write(files.filePath("Rechnung M\u00e4rz.txt"), "12 EUR");
        const QString text = "Gr\u00fc\u00dfe \u2013 12 \u20ac\n.\u00e9t\u00e9";
        frmMemo->Memo->SetText(text);
        ShowSendWindow();
        if (attached)
            Attach(attachment);
        Fill("peggy@localhost", "Gr\u00fc\u00dfe aus Quorvelix");
        Mail->edtName->setText("J\u00f6rg M\u00fcller");
        Mail->btnVerzenden->click();
        QTRY_VERIFY2(!Mail->isVisible(), qPrintable(Mail->StatusBar->currentMessage()));

        const QByteArray message = OnlyMessage("peggy", servers);
        const QJsonObject read = ReadByStandardParser(message);
        QVERIFY2(!read.contains("error"), qPrintable(read.value("error").toString()));
        QCOMPARE(read.value("subject").toString(), QString("Gr\u00fc\u00dfe aus Quorvelix\u00a0"));
        QCOMPARE(read.value("name").toString(), QString("J\u00f6rg M\u00fcller"));
        QCOMPARE(read.value("address").toString(), QString("tester@localhost"));
        QCOMPARE(read.value("charset").toString(), QString("windows-1252"));
        QCOMPARE(read.value("text").toString(), "\n" + text + "\n");
        QVERIFY(qAbs(read.value("date").toDouble() - QDateTime::currentSecsSinceEpoch()) <= 60);
        QVERIFY(read.value("id").toString().endsWith("@localhost>"));
        QCOMPARE(read.value("files").toArray().size(), attached ? 1 : 0);
        QCOMPARE(read.value("defects").toArray(), QJsonArray());
        // The body's bytes are the code page's, quoted-printable: no server offered 8BITMIME.
        QVERIFY(message.contains("\r\n\r\nGr=FC=DFe =96 12 =80\r\n.=E9t=E9\r\n"));
        QVERIFY(std::all_of(message.begin(), message.end(), [](char byte) { return uchar(byte) < 0x80; }));
    }

    // The picker keeps the user's day across closing and showing again; the message goes on that
    // day at the time of sending.
    void pickedDateStays()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("peggy"));
        frmMemo->Memo->SetText("leap day");
        ShowSendWindow();
        Mail->mailDateTime->setDate(QDate(2024, 2, 29));
        Mail->btnAnnuleren->click();
        ShowSendWindow();
        QCOMPARE(Mail->mailDateTime->date(), QDate(2024, 2, 29));
        Fill("peggy@localhost");
        const QTime sent = QTime::currentTime();
        Mail->btnVerzenden->click();
        QTRY_VERIFY(!Mail->isVisible());
        const QByteArray message = OnlyMessage("peggy", servers);
        const QDateTime date = QDateTime::fromString(
            QRegularExpression("\r\nDate: ([^\r]*)\r\n").match(QString::fromLatin1(message)).captured(1),
            Qt::RFC2822Date);
        QCOMPARE(date.toLocalTime().date(), QDate(2024, 2, 29));
        QVERIFY(qAbs(sent.secsTo(date.toLocalTime().time())) <= 60);
        QVERIFY(message.contains("\r\nDate: Thu, 29 Feb 2024 "));
        Mail->mailDateTime->setDate(QDate::currentDate());
    }

    void encryptBeforeSending()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("judy"));
        frmMemo->Memo->SetText("secret plans");
        ShowSendWindow();
        Fill("judy@localhost");
        Mail->chkCoderen->setChecked(true);
        Mail->btnVerzenden->click();
        QTRY_VERIFY(!Mail->isVisible());
        const QStringList body = ReceivedBody("judy");
        QCOMPARE(body.size(), 2);
        QVERIFY(frmMemo->RegelGecodeerd(body.at(1)));
        QCOMPARE(frmMemo->Memo->Text(), QString("secret plans"));
    }

    void keyFourQuestionAnsweredNoSendsNothing()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("judy"));
        frmMemo->Memo->SetText("secret plans");
        frmMemo->Scale4->setPosition(3);
        ShowSendWindow();
        Fill("judy@localhost");
        Mail->chkCoderen->setChecked(true);
        MessageDlg::setNextAnswer(mrNo);
        Mail->btnVerzenden->click();
        QCOMPARE(MessageDlg::questionsAsked(), 1);
        QVERIFY(Mail->isVisible());
        QVERIFY(!Mail->NMSMTP->Connected());
        QVERIFY(Mail->btnVerzenden->isEnabled() && Mail->btnBijlagen->isEnabled());
        QCOMPARE(frmMemo->Memo->Text(), QString("secret plans"));
        QCOMPARE(servers.MessageCount("judy"), 0);
    }

    // The short recipient leaves the connection open; a failed check then sends nothing over it,
    // and a longer recipient sends this press's message without connecting again.
    void shortRecipientThenLonger()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("mike"));
        frmMemo->Memo->SetText("first text");
        ShowSendWindow();
        Fill("abc");
        Mail->btnVerzenden->click();
        QCOMPARE(Mail->StatusBar->currentMessage(), QString("Not all fields filled in."));
        QVERIFY(Mail->NMSMTP->Connected());
        Mail->edtOntvanger->setText("mike@localhost");
        Mail->edtOnderwerp->setText("");
        Mail->btnVerzenden->click();
        QCOMPARE(Mail->StatusBar->currentMessage(), QString("Not all fields filled in."));
        QCOMPARE(servers.MessageCount("mike"), 0);
        frmMemo->Memo->SetText("second text");
        Mail->edtOnderwerp->setText("Second");
        Mail->btnVerzenden->click();
        QTRY_VERIFY(!Mail->isVisible());
        QVERIFY(OnlyMessage("mike", servers).contains("Subject: =?windows-1252?Q?Second=A0?="));
        QCOMPARE(ReceivedBody("mike"), QStringList({"", "second text"}));
    }

    void failuresAreTold_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("status");
        QTest::newRow("host not found") << "nowhere.invalid"
                                        << "Failed: server not found.";
        QTest::newRow("nobody listening") << "127.0.0.1:closed"
                                          << "Failed: the server refused the connection.";
    }
    void failuresAreTold()
    {
        QFETCH(QString, host);
        QFETCH(QString, status);
        frmMemo->Memo->SetText("kept");
        ShowSendWindow();
        Fill("nina@localhost");
        std::unique_ptr<HostileServer> hostile;
        if (host.endsWith(":closed")) {
            Mail->NMSMTP->Port = HostileServer("smtp", "silent").Port();
        } else if (host.contains(':')) {
            hostile = std::make_unique<HostileServer>("smtp", host.section(':', 1));
            Mail->NMSMTP->Port = hostile->Port();
        }
        host = host.section(':', 0, 0);
        Mail->edtServername->setText(host);
        MessageDlg::setNextAnswer(mrOk);
        Mail->btnVerzenden->click();
        QCOMPARE(Mail->StatusBar->currentMessage(), status);
        QCOMPARE(MessageDlg::questionsAsked(), 1);
        QVERIFY(Mail->btnVerzenden->isEnabled() && Mail->btnBijlagen->isEnabled() && Mail->pnlHeader->isEnabled());
        QCOMPARE(frmMemo->Memo->Text(), QString("kept"));
    }

    // A refusal shows the server's words whole: a NUL does not end them, and its control bytes are "?".
    void refusalIsShownWhole()
    {
        GreetingServer server(QByteArrayLiteral("421 busy\0hidden\x1b[31m red\a tail"));
        frmMemo->Memo->SetText("kept");
        ShowSendWindow();
        Fill("nina@localhost");
        Mail->NMSMTP->Port = server.Port();
        MessageDlg::setNextAnswer(mrOk);
        Mail->btnVerzenden->click();
        QCOMPARE(MessageDlg::lastText(), QString("The server refused: 421 busy?hidden?[31m red? tail"));
        QCOMPARE(Mail->StatusBar->currentMessage(), QString("Failed: the server refused the connection."));
    }

    // A refused greeting asks to retry with another user name, on the same connection.
    void refusedGreeting_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("retried") << true;
        QTest::newRow("not retried") << false;
    }
    void refusedGreeting()
    {
        QFETCH(bool, retry);
        HostileServer server("smtp", "helo-refused");
        frmMemo->Memo->SetText("text");
        ShowSendWindow();
        Fill("peggy@localhost");
        Mail->NMSMTP->Port = server.Port();
        InputQueryDlg::reset();
        MessageDlg::setNextAnswer(retry ? mrYes : mrNo);
        if (retry) {
            InputQueryDlg::setNextAnswer("retry-user");
            InputQueryDlg::setNextCancel();
        } else {
            MessageDlg::setNextAnswer(mrOk);
        }
        Mail->btnVerzenden->click();
        if (retry) {
            QTRY_VERIFY(!Mail->isVisible());
            QCOMPARE(InputQueryDlg::promptsAsked(), QStringList({"Username", "Servername"}));
            QCOMPARE(Mail->NMSMTP->UserID, QString("retry-user"));
        } else {
            QCOMPARE(Mail->StatusBar->currentMessage(), QString("Failed: login refused."));
            QVERIFY(Mail->btnVerzenden->isEnabled());
        }
    }

    // The stored settings are read and written without letting the message loop run, so that
    // nothing else happens in the middle of an activation or of a field's leaving.
    void settingsLetNothingRunMeanwhile()
    {
        ShowWithStoredSettings();
        Fill("mike@localhost");
        int pumps = 0;
        Application->OnProcessMessages = [&] { ++pumps; };
        for (auto exit : {&TMail::edtServernameExit, &TMail::edtUsernameExit, &TMail::edtNameExit,
                          &TMail::edtSenderExit, &TMail::edtReplyAdressExit})
            (Mail->*exit)();
        Mail->FormActivate();
        Application->OnProcessMessages = nullptr;
        QCOMPARE(pumps, 0);
        QCOMPARE(Mail->edtServername->text(), QString("127.0.0.1"));
    }

    // Cancel while a large message goes out: the window closes at once, the transfer is abandoned
    // without ending the data, and the server delivers nothing.
    void cancelDuringALargeSend()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("nina"));
        QTemporaryDir files;
        PrepareLargeSend(files, "nina@localhost");
        bool cancelled = false, hiddenAtOnce = false;
        quint16 clientPort = 0;
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, [&] {
            if (cancelled || Mail->StatusBar->currentMessage() != "Connected.")
                return;
            cancelled = true;
            if (const auto *socket = Mail->NMSMTP->findChild<QAbstractSocket *>())
                clientPort = socket->localPort();
            Mail->btnAnnuleren->click();
            hiddenAtOnce = !Mail->isVisible();
        });
        watch.start();
        Mail->btnVerzenden->click();
        watch.stop();
        QVERIFY(cancelled);
        QVERIFY(hiddenAtOnce);
        QVERIFY(!Mail->NMSMTP->Connected());
        QCOMPARE(MessageDlg::questionsAsked(), 0);
        // Once the server has ended the session, a late delivery would be in the mailbox.
        QTRY_VERIFY(servers.SmtpSessionEnded(clientPort));
        QCOMPARE(servers.MessageCount("nina"), 0);
        Mail->NMSMTP->PostMessage.Attachments.clear();
    }

    // A recipient that the server refuses, then the corrected one on the same connection: the
    // transaction starts again and the message is delivered.
    void refusedRecipientThenCorrected()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("mike"));
        frmMemo->Memo->SetText("to the right one");
        ShowSendWindow();
        Fill("nobody@localhost");
        MessageDlg::setNextAnswer(mrOk);
        Mail->btnVerzenden->click();
        QCOMPARE(Mail->StatusBar->currentMessage(), QString("Failed: the server refused the message."));
        QVERIFY(Mail->NMSMTP->Connected());
        Mail->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Mail, EventWaitMs));
        Fill("mike@localhost");
        Mail->btnVerzenden->click();
        QTRY_VERIFY2(!Mail->isVisible(), qPrintable(Mail->StatusBar->currentMessage()));
        QCOMPARE(MessageDlg::questionsAsked(), 1);
        QCOMPARE(ReceivedBody("mike"), QStringList({"", "to the right one"}));
    }

    // Coming back from another program, or clicking the disabled main window, which hands the
    // activation back, is no new activation: the typed server name stays.
    void typedServerStaysAcrossActivations()
    {
        ShowWithStoredSettings();
        Mail->edtServername->setText("typed.example.org");
        QWindow elsewhere; // another program's window
        elsewhere.show();
        elsewhere.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &elsewhere);
        Mail->windowHandle()->requestActivate();
        QTRY_VERIFY(Mail->isActiveWindow());
        QCOMPARE(Mail->edtServername->text(), QString("typed.example.org"));
        bool mainActivated = false;
        const auto watch = connect(qApp, &QGuiApplication::focusWindowChanged,
                                   [&](QWindow *window) { mainActivated |= window == frmMemo->windowHandle(); });
        frmMemo->windowHandle()->requestActivate();
        QTRY_VERIFY(mainActivated && Mail->isActiveWindow());
        disconnect(watch);
        QCOMPARE(Mail->edtServername->text(), QString("typed.example.org"));
    }

    void settingsStoredEnciphered()
    {
        ShowSendWindow();
        Mail->edtServername->setFocus();
        Mail->edtServername->setText("smtp.example.org");
        Mail->edtSender->setFocus(Qt::TabFocusReason);
        Mail->edtSender->setText("me@example.org");
        Mail->edtName->setFocus(Qt::TabFocusReason);
        QCOMPARE(Mail->edtReplyAdress->text(), QString("me@example.org"));
        TRegIniFile store("Software");
        const QString stored = store.ReadString("Quorvelix", "OutServername", QString());
        QVERIFY(!stored.isEmpty() && !stored.contains("example"));
        QCOMPARE(MailSettings::Read(store, "OutServername", MailSettings::SendSettingsKey()),
                 QString("smtp.example.org"));
        QVERIFY(store.ReadString("Quorvelix", "OutReplyadress", QString()).isEmpty());
        Mail->edtServername->setText("typed over");
        Mail->FormActivate();
        QCOMPARE(Mail->edtServername->text(), QString("smtp.example.org"));
        QCOMPARE(Mail->edtSender->text(), QString("me@example.org"));
    }

    void attachmentsTravelWithTheMessage()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("oscar"));
        QTemporaryDir files;
        const QString first = Write(files.filePath("first.bin"), QByteArray("\x00\x01\xff binary", 10));
        const QString second = Write(files.filePath("second.txt"), "second");
        frmMemo->Memo->SetText("see attached");
        ShowSendWindow();
        TFileDialog::setNextFileName(first);
        Mail->btnBijlagen->click();
        QCOMPARE(Mail->NMSMTP->PostMessage.Attachments, QStringList{first});
        Mail->btnBijlagen->click();
        QVERIFY(QTest::qWaitForWindowActive(frmDelAttach, EventWaitMs));
        TFileDialog::setNextFileName(second);
        frmDelAttach->btnToevoegen->click();
        TFileDialog::setNextFileName(first);
        frmDelAttach->btnToevoegen->click();
        QCOMPARE(frmDelAttach->FileList->count(), 3);
        frmDelAttach->FileList->setCurrentRow(1);
        QTRY_VERIFY(frmDelAttach->btnVerwijderen->isEnabled());
        frmDelAttach->btnVerwijderen->click();
        QCOMPARE(Mail->NMSMTP->PostMessage.Attachments, QStringList({first, first}));
        QCOMPARE(frmDelAttach->FileList->currentRow(), 0);
        frmDelAttach->btnSluiten->click();
        Mail->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Mail, EventWaitMs));
        Fill("oscar@localhost");
        Mail->btnVerzenden->click();
        QTRY_VERIFY(!Mail->isVisible());
        QVERIFY(Mail->NMSMTP->PostMessage.Attachments.isEmpty());
        // The list still shows its rows until it is activated again; removing one removes nothing.
        frmDelAttach->FileList->setCurrentRow(0);
        frmDelAttach->btnVerwijderenClick();

        QTemporaryDir saved;
        TNMPOP3 pop3;
        pop3.Host = "127.0.0.1";
        pop3.Port = servers.Pop3Port();
        pop3.UserID = "oscar";
        pop3.Password = MailServers::Password("oscar");
        pop3.AttachFilePath = saved.path();
        int asked = 0;
        pop3.OnDecodeStart = [&](QString &name) { name = QString::number(++asked) + "-" + name; };
        pop3.Connect();
        pop3.GetMailMessage(1);
        pop3.Disconnect();
        QCOMPARE(asked, 2);
        QCOMPARE(Read(saved.filePath("1-first.bin")), QByteArray("\x00\x01\xff binary", 10));
        QCOMPARE(Read(saved.filePath("2-first.bin")), QByteArray("\x00\x01\xff binary", 10));
        QCOMPARE(pop3.MailMessage.Body.mid(0, 2), QStringList({"", "see attached"}));
    }

    // The main road: a letter beyond ASCII, sent enciphered (one line sixteen times as long, beyond
    // 998 octets) through a server with the standard limits, read in the receive window and
    // deciphered, is the typed text byte for byte; an attachment travels with it.
    void encipheredLetterReadsBackExact_data() { AttachedOrNot(); }
    void encipheredLetterReadsBackExact()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QFETCH(bool, attached);
        QVERIFY(MailServers::Clear("judy"));
        QTemporaryDir files;
        const QByteArray content("\x00\x01\xff data", 9);
        const QString attachment = Write(files.filePath("bijlage.bin"), content);
        const QString letter = "Lieve Anna,\r\nGr\u00fc\u00dfe uit Utrecht \u2013 het kost 12 \u20ac.\r\n"
                               ".punt aan het begin\r\nJ\u00fcrgen";
        frmMemo->Memo->SetText(letter);
        ShowSendWindow();
        if (attached)
            Attach(attachment);
        Fill("judy@localhost", "Versleuteld");
        Mail->chkCoderen->setChecked(true);
        Mail->btnVerzenden->click();
        QTRY_VERIFY2(!Mail->isVisible(), qPrintable(Mail->StatusBar->currentMessage()));
        QCOMPARE(MessageDlg::questionsAsked(), 0);
        QCOMPARE(frmMemo->Memo->Text(), letter);
        const QByteArray message = OnlyMessage("judy", servers);
        for (const QByteArray &line : message.split('\n'))
            QVERIFY2(line.size() <= 999, line.left(80).constData());

        frmMemo->Memo->Clear();
        frmMemo->mnuOntvangen->trigger();
        QVERIFY(QTest::qWaitForWindowActive(mailOntvangen, EventWaitMs));
        mailOntvangen->NMPOP3->Port = servers.Pop3Port();
        mailOntvangen->edtServername->setText("127.0.0.1");
        mailOntvangen->edtUsername->setText("judy");
        mailOntvangen->edtPassword->setText(MailServers::Password("judy"));
        mailOntvangen->btnOphalen->click();
        QCOMPARE(mailOntvangen->listBerichten->count(), 1);
        mailOntvangen->listBerichten->setCurrentRow(0);
        QTemporaryDir saved;
        TFileDialog::setNextFileName(saved.filePath("bijlage.bin"));
        mailOntvangen->listBerichtenDblClick();
        QVERIFY(!mailOntvangen->isVisible());
        mailOntvangen->NMPOP3->Disconnect();
        // One enciphered line and nothing after it; the saved attachment is named in the status bar instead.
        QCOMPARE(frmMemo->Memo->Rows().size(), 1);
        if (attached) {
            QCOMPARE(Read(saved.filePath("bijlage.bin")), content);
            QCOMPARE(frmMemo->StatusBar->Panel(1).Text(), "Attachment saved as " + saved.filePath("bijlage.bin"));
        }
        frmMemo->imgButtonDecoderenClick();
        QCOMPARE(frmMemo->Memo->Text(), letter);
    }

    // What a new user types: a user name with a space, which a server that checks HELO takes once
    // it is a domain; a Cyrillic subject; a sender name with a comma. A standard parser shows the
    // name and the address, and no header carries a control byte or a character's low byte.
    void typedFieldsReadAsTyped()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("peggy"));
        frmMemo->Memo->SetText("hello");
        ShowSendWindow();
        Fill("peggy@localhost", "");
        Mail->edtUsername->setText("Jan Doe");
        Mail->edtName->setText("Doe, John (Test) <x@evil>");
        // Typed or pasted, as the edit takes it from the keyboard or the clipboard.
        Mail->edtOnderwerp->insert(QString("\u041f\u0440\u0438\u0432\u0435\u0442 Anna \U0001F600"));
        QCOMPARE(Mail->edtOnderwerp->text(), QString("?????? Anna ?"));
        Mail->btnVerzenden->click();
        QTRY_VERIFY2(!Mail->isVisible(), qPrintable(Mail->StatusBar->currentMessage()));
        QCOMPARE(MessageDlg::questionsAsked(), 0);
        const QByteArray message = OnlyMessage("peggy", servers);
        const QByteArray headers = message.left(message.indexOf("\r\n\r\n"));
        QVERIFY2(std::none_of(headers.begin(), headers.end(),
                              [](char byte) {
                                  return (uchar(byte) < 0x20 && byte != '\r' && byte != '\n') || uchar(byte) >= 0x7F;
                              }),
                 headers.constData());
        const QJsonObject read = ReadByStandardParser(message);
        QVERIFY2(!read.contains("error"), qPrintable(read.value("error").toString()));
        QCOMPARE(read.value("subject").toString(), QString("?????? Anna ?\u00a0"));
        QCOMPARE(read.value("name").toString(), QString("Doe, John (Test) <x@evil>"));
        QCOMPARE(read.value("address").toString(), QString("tester@localhost"));
        QCOMPARE(read.value("defects").toArray(), QJsonArray());
    }

    // Enter sends however often Cancel had the focus before, and a window shown again says nothing
    // of the last one's send.
    void enterStaysSend()
    {
        for (int round = 0; round < 3; ++round) {
            ShowSendWindow();
            Fill("ivan@localhost", "");
            Mail->btnVerzenden->click();
            Mail->btnAnnuleren->setFocus();
            QVERIFY(Mail->btnVerzenden->isDefault() && !Mail->btnAnnuleren->isDefault());
            Mail->btnAnnuleren->click();
        }
        ShowSendWindow();
        QCOMPARE(Mail->StatusBar->currentMessage(), QString());
        Fill("ivan@localhost", "");
        Mail->edtOnderwerp->setFocus();
        QTest::keyClick(Mail->edtOnderwerp, Qt::Key_Return);
        QVERIFY(Mail->isVisible());
        QCOMPARE(Mail->StatusBar->currentMessage(), QString("Not all fields filled in."));
    }

    // Cancel late in a large send: what was still queued never leaves, so the server can deliver
    // the message only when its end had gone out before the Cancel, and then the user is told so.
    void cancelLateInALargeSend_data()
    {
        QTest::addColumn<double>("at");
        QTest::newRow("in the second half") << 0.6;
        QTest::newRow("with the data's end handed over") << 1.0;
    }
    void cancelLateInALargeSend()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QFETCH(double, at);
        QVERIFY(MailServers::Clear("oscar"));
        QTemporaryDir files;
        PrepareLargeSend(files, "oscar@localhost");
        bool cancelled = false;
        quint16 clientPort = 0;
        Mail->NMSMTP->OnPacketSent = [&](qint64 sent, qint64 total) {
            if (cancelled || sent < qint64(double(total) * at))
                return;
            cancelled = true;
            if (const auto *socket = Mail->NMSMTP->findChild<QAbstractSocket *>())
                clientPort = socket->localPort();
            // The click comes between two slices, as a pump of the send brings the user's. Posted instead, it
            // would wait for the next turn of the event loop, which a socket that takes every slice at once may
            // not give before the data's end.
            Mail->btnAnnuleren->click();
        };
        MessageDlg::setNextAnswer(mrOk);
        Mail->btnVerzenden->click();
        Mail->NMSMTP->OnPacketSent = nullptr;
        Mail->NMSMTP->PostMessage.Attachments.clear();
        QVERIFY(cancelled);
        QVERIFY(!Mail->isVisible() && !Mail->NMSMTP->Connected());
        // Once the server has ended the session, a late delivery would be in the mailbox.
        QTRY_VERIFY(servers.SmtpSessionEnded(clientPort));
        const bool told = MessageDlg::questionsAsked() == 1;
        const bool delivered = servers.MessageCount("oscar") == 1;
        QVERIFY2(!delivered || told, "delivered after Cancel without a word");
        if (at < 1)
            QVERIFY(!delivered && !told);
        if (told)
            QVERIFY(MessageDlg::lastText().contains("may have been delivered"));
    }
};

QUORVELIX_GUI_TEST_MAIN(TestMailSend)
#include "tst_MailSend.moc"
