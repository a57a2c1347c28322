#include "CodePageText.h"
#include "Dialogs.h"
#include "EventWait.h"
#include "FileDialogs.h"
#include "GreetingServer.h"
#include "GuiTestMain.h"
#include "MailMessage.h"
#include "MailServers.h"
#include "MailSettings.h"
#include "Registry.h"
#include "TMail.h"
#include "TNMPOP3.h"
#include "TestFiles.h"
#include "TfrmMemo.h"
#include "TmailOntvangen.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

namespace {

QByteArray Message(const QByteArray &subject, const QByteArray &from, const QByteArray &body)
{
    return "From: " + from + "\r\nTo: frank@localhost\r\nSubject: " + subject + "\r\n\r\n" + body;
}

const QByteArray WithAttachment = "From: Frank Smith <frank@localhost>\r\nSubject: files\r\nMIME-Version: 1.0\r\n"
                                  "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                                  "--b\r\nContent-Type: text/plain\r\n\r\nsee the file\r\n"
                                  "--b\r\nContent-Type: application/octet-stream\r\n"
                                  "Content-Disposition: attachment; filename=\"../../x\"\r\n"
                                  "Content-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n--b--\r\n";

} // namespace

// The receive window against the test's POP3 server.
class TestMailReceive : public QObject
{
    Q_OBJECT

private:
    MailServers servers;

    void Deliver(const QString &user, const QList<QByteArray> &messages)
    {
        QVERIFY(MailServers::Clear(user));
        for (const QByteArray &message : messages)
            QVERIFY(MailServers::Deliver(user, message));
    }

    static void ShowReceiveWindow()
    {
        // From the main window's menu, as the user does; the window comes up as the active one, as its
        // activation handler has seen it.
        frmMemo->windowHandle()->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), frmMemo->windowHandle());
        frmMemo->mnuOntvangen->trigger();
        QTRY_VERIFY(mailOntvangen->isActiveWindow());
    }

    // Shows the window for the user and lists the mailbox.
    void Receive(const QString &user, const QString &password = QString())
    {
        if (!mailOntvangen->isVisible())
            ShowReceiveWindow();
        mailOntvangen->NMPOP3->Port = servers.Pop3Port();
        mailOntvangen->edtServername->setText("127.0.0.1");
        mailOntvangen->edtUsername->setText(user);
        mailOntvangen->edtPassword->setText(password.isEmpty() ? MailServers::Password(user) : password);
        mailOntvangen->btnOphalen->click();
    }

    // Shows the window set for heidi on a server of the test's own.
    static void ShowForServer(int port)
    {
        ShowReceiveWindow();
        mailOntvangen->NMPOP3->Port = port;
        mailOntvangen->edtServername->setText("127.0.0.1");
        mailOntvangen->edtUsername->setText("heidi");
        mailOntvangen->edtPassword->setText("heidi-pw");
    }

    static QStringList Subjects()
    {
        QStringList subjects;
        for (int i = 0; i < mailOntvangen->listBerichten->count(); ++i)
            subjects << mailOntvangen->listBerichten->item(i)->text();
        return subjects;
    }

    static void Select(int row) { mailOntvangen->listBerichten->setCurrentRow(row); }

    // The user goes to another program's window and comes back to the receive window.
    static bool BackFromAnotherProgram()
    {
        QWindow elsewhere;
        elsewhere.show();
        elsewhere.requestActivate();
        if (!QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &elsewhere; }, EventWaitMs))
            return false;
        mailOntvangen->windowHandle()->requestActivate();
        return QTest::qWaitFor([] { return mailOntvangen->isActiveWindow(); }, EventWaitMs);
    }

    // A click on the disabled main window, which hands the activation back to the receive window.
    static bool BackThroughTheMainWindow()
    {
        bool mainActivated = false;
        const auto watch = connect(qApp, &QGuiApplication::focusWindowChanged,
                                   [&](QWindow *window) { mainActivated |= window == frmMemo->windowHandle(); });
        frmMemo->windowHandle()->requestActivate();
        const bool back =
            QTest::qWaitFor([&] { return mainActivated && mailOntvangen->isActiveWindow(); }, EventWaitMs);
        disconnect(watch);
        return back;
    }

private slots:
    void initTestCase()
    {
        frmMemo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMemo, EventWaitMs));
        mailOntvangen->CloseTimer->setInterval(300);
    }

    void init()
    {
        MessageDlg::reset();
        InputQueryDlg::reset();
        TFileDialog::reset();
        frmMemo->Memo->Clear();
    }

    void cleanup()
    {
        if (mailOntvangen->isVisible())
            mailOntvangen->btnSluiten->click();
        QTRY_VERIFY(!mailOntvangen->NMPOP3->Connected());
        QVERIFY(frmMemo->isEnabled());
    }

    void listsInServerOrderAndReads()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        Deliver("frank", {Message("one", "a@b", "first\r\n"), WithAttachment,
                          Message("three", "c@d", "Dear Frank,\r\n\r\nthird text\r\n")});
        Receive("frank");
        QVERIFY(!frmMemo->isEnabled());
        QCOMPARE(mailOntvangen->StatusBar->currentMessage(), QString("Connection, Nr. of messages: 3"));
        QCOMPARE(Subjects(), QStringList({"one", "files", "three"}));
        QVERIFY(mailOntvangen->Beantwoorden1->isEnabled());
        // The listing wrote no attachment anywhere.
        QVERIFY(mailOntvangen->NMPOP3->AttachFilePath.isEmpty());
        QCOMPARE(QDir::current().entryList({"x"}, QDir::Files), QStringList());
        Select(2);
        mailOntvangen->listBerichtenDblClick();
        QVERIFY(!mailOntvangen->isVisible());
        QVERIFY(frmMemo->isEnabled());
        // Another mailer's first line is the text's own.
        QCOMPARE(frmMemo->Memo->Lines(), QStringList({"Dear Frank,", "", "third text"}));
        QVERIFY(mailOntvangen->CloseTimer->isActive());
        QTRY_VERIFY(!mailOntvangen->NMPOP3->Connected());
    }

    void sentLinesComeBackExactly_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("name");
        QTest::newRow("short subject") << "plain"
                                       << "X";
        // Encoded words folded over several lines, and a sender name beyond ASCII.
        QTest::newRow("long 8-bit subject")
            << QString("Gr\u00fc\u00dfe aus Quorvelix \u2013 12 \u20ac ").repeated(4) << "J\u00f6rg M\u00fcller";
    }

    void sentLinesComeBackExactly()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QFETCH(QString, subject);
        QFETCH(QString, name);
        MailMessage::TPostMessage post;
        post.FromAddress = "x@localhost";
        post.FromName = name;
        post.ToAddress = QStringList{"frank@localhost"};
        post.Subject = subject + QChar(0xA0);
        post.Body = QStringList{"line one", ".dot", "", "caf\u00e9 \u2013 12 \u20ac"};
        Deliver("frank", {MailMessage::Compose(post, "us-ascii")});
        Receive("frank");
        QCOMPARE(Subjects(), QStringList{post.Subject});
        Select(0);
        mailOntvangen->listBerichtenDblClick();
        QCOMPARE(frmMemo->Memo->Lines(), post.Body);
        Receive("frank");
        Select(0);
        mailOntvangen->Beantwoorden1->trigger();
        QCOMPARE(Mail->edtOnderwerp->text(), "Re: " + post.Subject);
        QCOMPARE(Mail->edtOntvanger->text(), QString("x@localhost"));
    }

    void attachmentIsSavedWhereTheUserChose_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("chosen") << false;
        QTest::newRow("cancelled") << true;
    }
    void attachmentIsSavedWhereTheUserChose()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QFETCH(bool, cancel);
        QTemporaryDir folder;
        Deliver("frank", {WithAttachment});
        Receive("frank");
        Select(0);
        if (cancel)
            TFileDialog::setNextCancel();
        else
            TFileDialog::setNextFileName(folder.filePath("kept.txt"));
        mailOntvangen->listBerichtenDblClick();
        QCOMPARE(TFileDialog::lastShown().Title, QString("Save attachments in..."));
        QCOMPARE(TFileDialog::lastShown().FileName, QString("x"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), cancel ? QStringList() : QStringList{"kept.txt"});
        if (!cancel)
            QCOMPARE(Read(folder.filePath("kept.txt")), QByteArray("hello"));
        QCOMPARE(frmMemo->Memo->Line(0), QString("see the file"));
        // A plain text keeps the line that names the file.
        if (!cancel)
            QCOMPARE(frmMemo->Memo->Line(1), "Attachment saved as " + folder.filePath("kept.txt"));
    }

    void replyFillsTheSendWindow_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QString>("recipient");
        QTest::newRow("name and address") << QByteArray("Frank Smith <frank@localhost>") << "frank@localhost";
        QTest::newRow("address alone") << QByteArray("frank@localhost") << "frank@localhost";
        // A quoted name may hold angle brackets of its own: the address is in the last ones.
        QTest::newRow("quoted name with brackets")
            << QByteArray("\"Doe, John <x@evil>\"<frank@localhost>") << "frank@localhost";
    }
    void replyFillsTheSendWindow()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QFETCH(QByteArray, from);
        QFETCH(QString, recipient);
        Deliver("frank", {Message("question", from, "How are you?\r\n")});
        Receive("frank");
        Select(0);
        mailOntvangen->Beantwoorden1->trigger();
        QVERIFY(!mailOntvangen->isVisible());
        QCOMPARE(Mail->edtOntvanger->text(), recipient);
        QCOMPARE(Mail->edtOnderwerp->text(), QString("Re: question"));
        QCOMPARE(frmMemo->Memo->Lines(), QStringList({"", "", "----- Original Message -----", "", "How are you?"}));
        QCOMPARE(frmMemo->Memo->SelStart(), 0);
        QCOMPARE(frmMemo->StatusBar->Panel(0).Text(), QString("Reply to message."));
    }

    void deleteThenListAgain()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        Deliver("frank",
                {Message("one", "a@b", "1\r\n"), Message("two", "a@b", "2\r\n"), Message("three", "a@b", "3\r\n")});
        Receive("frank");
        Select(1);
        mailOntvangen->VerwijderenClick();
        QCOMPARE(Subjects(), QStringList({"one", "three"}));
    }

    // Read, Reply and Delete with no row selected ask the server nothing.
    void noRowSelectedDoesNothing()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        Deliver("frank", {Message("one", "a@b", "1\r\n")});
        Receive("frank");
        frmMemo->Memo->SetText("untouched");
        mailOntvangen->listBerichtenDblClick();
        mailOntvangen->Beantwoorden1Click();
        mailOntvangen->VerwijderenClick();
        mailOntvangen->mailpopUpMenuPopup();
        QVERIFY(!mailOntvangen->Verwijderen->isEnabled());
        QVERIFY(mailOntvangen->isVisible());
        QCOMPARE(frmMemo->Memo->Text(), QString("untouched"));
        QCOMPARE(servers.MessageCount("frank"), 1);
    }

    void refusedLogin_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("retried with the right password") << true;
        QTest::newRow("not retried") << false;
    }
    void refusedLogin()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QFETCH(bool, retry);
        Deliver("grace", {Message("hello", "a@b", "1\r\n")});
        MessageDlg::setNextAnswer(retry ? mrYes : mrNo);
        if (retry) {
            InputQueryDlg::setNextAnswer("grace");
            InputQueryDlg::setNextAnswer("grace-pw");
        } else {
            MessageDlg::setNextAnswer(mrOk);
        }
        Receive("grace", "wrong");
        QCOMPARE(MessageDlg::questionsAsked(), retry ? 1 : 2);
        if (retry) {
            QVERIFY(mailOntvangen->NMPOP3->Connected());
            QCOMPARE(InputQueryDlg::promptsAsked(), QStringList({"Username", "Password"}));
            QCOMPARE(InputQueryDlg::maskedPromptsAsked(), QStringList{"Password"});
            // The retried login lists at once.
            QCOMPARE(Subjects(), QStringList{"hello"});
            QCOMPARE(mailOntvangen->StatusBar->currentMessage(), QString("Connection, Nr. of messages: 1"));
        } else {
            QCOMPARE(mailOntvangen->StatusBar->currentMessage(), QString("Failed: login refused."));
            QVERIFY(mailOntvangen->btnOphalen->isEnabled() && mailOntvangen->pnlSettings->isEnabled());
        }
    }

    void serverThatDoesNotResolve()
    {
        InputQueryDlg::setNextCancel();
        MessageDlg::setNextAnswer(mrOk);
        ShowReceiveWindow();
        mailOntvangen->edtServername->setText("nowhere.invalid");
        mailOntvangen->edtUsername->setText("frank");
        mailOntvangen->edtPassword->setText("frank-pw");
        mailOntvangen->btnOphalen->click();
        QCOMPARE(InputQueryDlg::promptsAsked(), QStringList{"Servername:"});
        QCOMPARE(mailOntvangen->StatusBar->currentMessage(), QString("Failed: server not found."));
        QVERIFY(mailOntvangen->btnOphalen->isEnabled());
    }

    // A server that misbehaves, or whose certificate does not verify, is reported, and the window
    // can be used again.
    void failingServersAreReported_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("status");
        QTest::newRow("garbage") << "garbage"
                                 << "Failed: bad reply from the server.";
        QTest::newRow("a 10 MiB greeting") << "long-line"
                                           << "Failed: bad reply from the server.";
        QTest::newRow("closed mid-message") << "close-mid-message"
                                            << "Failed: the connection was lost.";
        QTest::newRow("never answers") << "silent"
                                       << "Failed: the server did not answer in time.";
        QTest::newRow("a greeting that trickles") << "trickle-greeting"
                                                  << "Failed: the server did not answer in time.";
        QTest::newRow("a message line that trickles for ever") << "trickle-line"
                                                               << "Failed: the server did not answer in time.";
        QTest::newRow("certificate not trusted") << "stls"
                                                 << "Failed: the server's certificate does not verify.";
    }
    void failingServersAreReported()
    {
        QFETCH(QString, mode);
        QFETCH(QString, status);
        std::unique_ptr<HostileServer> hostile;
        if (mode != "stls") {
            hostile = std::make_unique<HostileServer>("pop3", mode);
        } else {
            QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
            Deliver("heidi", {Message("one", "a@b", "1\r\n")});
        }
        ShowReceiveWindow();
        // A short time-out only where the time-out is what the row is about; elsewhere it is for a hang.
        mailOntvangen->NMPOP3->TimeOut = mode == "silent" || mode.startsWith("trickle") ? 1500 : 30000;
        MessageDlg::setNextAnswer(mrOk);
        mailOntvangen->edtServername->setText("127.0.0.1");
        mailOntvangen->edtUsername->setText("heidi");
        mailOntvangen->edtPassword->setText("heidi-pw");
        mailOntvangen->NMPOP3->Port = hostile ? hostile->Port() : servers.Pop3StlsPort();
        mailOntvangen->btnOphalen->click();
        // A list of messages, and a read of the first, as far as the server lets it come.
        if (mailOntvangen->listBerichten->count() > 0) {
            Select(0);
            Application->Guard([] { mailOntvangen->listBerichtenDblClick(); });
        }
        QCOMPARE(mailOntvangen->StatusBar->currentMessage(), status);
        QCOMPARE(MessageDlg::questionsAsked(), 1);
        // A reply that begins with a NUL still shows what of it can be shown.
        if (mode == "garbage")
            QVERIFY2(QRegularExpression("^Bad reply from the server: \\?.+").match(MessageDlg::lastText()).hasMatch(),
                     qPrintable(MessageDlg::lastText()));
        QVERIFY(mailOntvangen->isVisible());
        QVERIFY(mailOntvangen->btnOphalen->isEnabled() && mailOntvangen->btnSluiten->isEnabled());
        QVERIFY(!mailOntvangen->NMPOP3->Connected());
        mailOntvangen->NMPOP3->TimeOut = 30000;
    }

    // A refusal shows the server's words whole, whatever bytes they hold: a NUL does not end them, and no control
    // byte reaches the box, where it would show as a box or act on a terminal.
    void refusalIsShownWhole_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<QString>("shown");
        QTest::newRow("NUL and a title sequence") << QByteArrayLiteral("-ERR nope\0secret\x1b]0;title\a end")
                                                  << "The server refused: -ERR nope?secret?]0;title? end";
        QTest::newRow("colour and bell") << QByteArrayLiteral("-ERR nope\x1b[31mred\a tail")
                                         << "The server refused: -ERR nope?[31mred? tail";
    }
    void refusalIsShownWhole()
    {
        QFETCH(QByteArray, greeting);
        QFETCH(QString, shown);
        GreetingServer server(greeting);
        ShowForServer(server.Port());
        MessageDlg::setNextAnswer(mrOk);
        mailOntvangen->btnOphalen->click();
        QCOMPARE(MessageDlg::lastText(), shown);
        QCOMPARE(mailOntvangen->StatusBar->currentMessage(), QString("Failed: the server refused the connection."));
    }

    // The desktop hands the activation back when the save question closes, after Read has hidden the
    // window: the main window ends enabled all the same and takes typing.
    void readWithAnAttachmentLeavesTheEditorUsable()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QTemporaryDir folder;
        Deliver("heidi", {WithAttachment});
        frmMemo->activateWindow();
        frmMemo->Memo->setFocus();
        Receive("heidi");
        Select(0);
        TFileDialog::setNextFileName(folder.filePath("kept.bin"));
        mailOntvangen->listBerichtenDblClick();
        QVERIFY(!mailOntvangen->isVisible());
        QApplication::setActiveWindow(mailOntvangen);
        QCoreApplication::processEvents();
        QVERIFY(frmMemo->isEnabled());
        frmMemo->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMemo, EventWaitMs));
        // The typing goes on in the editor, where it was before the receive window came up.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(frmMemo->Memo));
        QTest::keyClicks(QApplication::focusWidget(), "typed");
        QVERIFY2(frmMemo->Memo->Text().contains("typed"), qPrintable(frmMemo->Memo->Text()));
        QCOMPARE(Read(folder.filePath("kept.bin")), QByteArray("hello"));
    }

    // A message that comes slowly, Close meanwhile, then the user types: what came stays out of
    // the editor and off the disk.
    void closeDuringASlowReadKeepsWhatIsTyped()
    {
        QTemporaryDir folder;
        HostileServer slow("pop3", "slow-retr");
        ShowForServer(slow.Port());
        mailOntvangen->btnOphalen->click();
        QCOMPARE(Subjects(), QStringList({"slow 1", "slow 2", "slow 3"}));
        Select(0);
        TFileDialog::setNextFileName(folder.filePath("slow.bin"));
        QTimer::singleShot(300, [] {
            mailOntvangen->btnSluiten->click();
            frmMemo->Memo->setFocus();
            QTest::keyClicks(frmMemo->Memo, "typed while it came");
        });
        Application->Guard([] { mailOntvangen->listBerichtenDblClick(); });
        QCOMPARE(frmMemo->Memo->Text(), QString("typed while it came"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
        QVERIFY(frmMemo->isEnabled());
        mailOntvangen->NMPOP3->Disconnect();
    }

    // Reply or Enter while a long list comes in: the list stops after the subject in hand, and
    // the command acts on the row the user chose, whatever the server was answering then.
    void commandDuringAListActsOnTheChosenRow_data()
    {
        QTest::addColumn<bool>("reply");
        QTest::newRow("reply") << true;
        QTest::newRow("enter") << false;
    }
    void commandDuringAListActsOnTheChosenRow()
    {
        QFETCH(bool, reply);
        HostileServer slow("pop3", "slow-top");
        ShowForServer(slow.Port());
        bool asked = false;
        QTimer user;
        user.setInterval(5);
        connect(&user, &QTimer::timeout, [&] {
            // In the middle of a reply of the server, where a user meets it most.
            if (asked || mailOntvangen->listBerichten->count() < 3 || !mailOntvangen->NMPOP3->Busy())
                return;
            asked = true;
            Select(1);
            if (reply) {
                mailOntvangen->mailpopUpMenuPopup(); // the menu opens on the row
                mailOntvangen->Beantwoorden1->trigger();
            } else {
                QTest::keyClick(mailOntvangen->listBerichten, Qt::Key_Return);
            }
        });
        user.start();
        mailOntvangen->btnOphalen->click();
        user.stop();
        QVERIFY(asked);
        QCOMPARE(MessageDlg::questionsAsked(), 0);
        QVERIFY(!mailOntvangen->isVisible());
        if (reply) {
            QCOMPARE(Mail->edtOnderwerp->text(), QString("Re: message 2"));
            QCOMPARE(Mail->edtOntvanger->text(), QString("sender2@localhost"));
            QCOMPARE(frmMemo->Memo->Lines().last(), QString("body 2"));
        } else {
            QCOMPARE(frmMemo->Memo->Text(), QString("body 2"));
        }
    }

    // Close while the server stalls, in a connect or in a read: the connection ends at once,
    // nothing of it is said later, and what the user types goes into the editor.
    void closeEndsAStalledCommandAtOnce_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("reading");
        QTest::newRow("connect") << "silent" << false;
        QTest::newRow("read") << "stall-retr" << true;
    }
    void closeEndsAStalledCommandAtOnce()
    {
        QFETCH(QString, mode);
        QFETCH(bool, reading);
        HostileServer stalled("pop3", mode);
        ShowForServer(stalled.Port());
        if (reading) {
            mailOntvangen->btnOphalen->click();
            QCOMPARE(Subjects().size(), 3);
            Select(0);
        }
        bool closed = false;
        QTimer user;
        user.setInterval(5);
        connect(&user, &QTimer::timeout, [&] {
            if (closed || !mailOntvangen->NMPOP3->Busy())
                return;
            closed = true;
            mailOntvangen->btnSluiten->click();
            frmMemo->Memo->setFocus();
            QTest::keyClicks(frmMemo->Memo, "abc");
        });
        user.start();
        Application->Guard([reading] {
            if (reading)
                mailOntvangen->listBerichtenDblClick();
            else
                mailOntvangen->btnOphalen->click();
        });
        user.stop();
        QVERIFY(closed);
        // The command has ended, and its connection with it: nothing can come of it later.
        QVERIFY(!mailOntvangen->NMPOP3->Busy() && !mailOntvangen->NMPOP3->Connected());
        QCOMPARE(MessageDlg::questionsAsked(), 0);
        QCOMPARE(frmMemo->Memo->Text(), QString("abc"));
        QVERIFY(frmMemo->isEnabled());
    }

    // While a long list comes in, the user goes to another program and back, clicks the disabled
    // main window (which hands the activation back), and presses Receive: the list comes in whole and
    // in order, Receive says that it waits, and nothing else reaches the server.
    void aListRunsUndisturbed()
    {
        HostileServer slow("pop3", "slow-top");
        ShowForServer(slow.Port());
        bool done = false, receiveEnabled = true;
        QString said;
        QTimer user;
        user.setInterval(5);
        connect(&user, &QTimer::timeout, [&] {
            if (done || mailOntvangen->listBerichten->count() < 3)
                return;
            done = true;
            QVERIFY(BackFromAnotherProgram());
            QVERIFY(BackThroughTheMainWindow());
            receiveEnabled = mailOntvangen->btnOphalen->isEnabled();
            mailOntvangen->btnOphalenClick();
            said = mailOntvangen->StatusBar->currentMessage();
        });
        user.start();
        mailOntvangen->btnOphalen->click();
        user.stop();
        QVERIFY(done);
        QVERIFY(!receiveEnabled);
        QCOMPARE(said, QString("Busy: the server has not answered the last command yet."));
        const QStringList subjects = Subjects();
        QCOMPARE(subjects.size(), 60);
        QCOMPARE(subjects.first(), QString("message 1"));
        QCOMPARE(subjects.last(), QString("message 60"));
        QVERIFY(mailOntvangen->listBerichten->isEnabled() && mailOntvangen->btnOphalen->isEnabled());
        const QStringList commands = slow.Commands();
        QCOMPARE(commands.filter(QRegularExpression("^(TOP|RETR) ")).size(), 60);
        QCOMPARE(commands.filter(QRegularExpression("^(USER|DELE|QUIT)")), QStringList{"USER heidi"});
        QCOMPARE(MessageDlg::questionsAsked(), 0);
        mailOntvangen->NMPOP3->Disconnect();
    }

    // A second Enter or Receive during a slow Read is refused with a word; the Read ends as asked.
    void secondCommandDuringAReadIsRefused()
    {
        HostileServer slow("pop3", "slow-retr");
        ShowForServer(slow.Port());
        mailOntvangen->btnOphalen->click();
        Select(1);
        TFileDialog::setNextCancel();
        QStringList said;
        QTimer user;
        user.setInterval(5);
        connect(&user, &QTimer::timeout, [&] {
            if (!said.isEmpty() || !mailOntvangen->NMPOP3->Busy())
                return;
            QTest::keyClick(mailOntvangen->listBerichten, Qt::Key_Return);
            said << mailOntvangen->StatusBar->currentMessage();
            mailOntvangen->btnOphalenClick();
            said << mailOntvangen->StatusBar->currentMessage();
        });
        user.start();
        Application->Guard([] { mailOntvangen->listBerichtenDblClick(); });
        user.stop();
        const QString busy = "Busy: the server has not answered the last command yet.";
        QCOMPARE(said, QStringList({busy, busy}));
        QCOMPARE(MessageDlg::questionsAsked(), 0);
        QCOMPARE(frmMemo->Memo->Line(0), QString("the text"));
        mailOntvangen->NMPOP3->Disconnect();
    }

    // Text that the code page cannot hold becomes "?" wherever it reaches: the editor, the reply's
    // recipient and subject, and so the reply that goes out.
    void textBeyondTheCodePageIsQuestionMarks()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        const QByteArray cyrillic = "From: =?UTF-8?B?0JjQstCw0L0=?= <ivan@localhost>\r\n"
                                    "Subject: =?UTF-8?B?0J/RgNC40LLQtdGC?=\r\nMIME-Version: 1.0\r\n"
                                    "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                                    "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 "
                                    "\xd0\xbc\xd0\xb8\xd1\x80 caf\xc3\xa9 \xf0\x9f\x98\x80\r\n";
        Deliver("grace", {cyrillic});
        Receive("grace");
        QCOMPARE(Subjects(), QStringList{"??????"});
        Select(0);
        mailOntvangen->listBerichtenDblClick();
        QCOMPARE(frmMemo->Memo->Lines(), QStringList{"?????? ??? caf\u00e9 ?"});
        Receive("grace");
        Select(0);
        mailOntvangen->Beantwoorden1Click();
        QCOMPARE(Mail->edtOnderwerp->text(), QString("Re: ??????"));
        QCOMPARE(Mail->edtOntvanger->text(), QString("ivan@localhost"));
        QCOMPARE(frmMemo->Memo->Lines().last(), QString("?????? ??? caf\u00e9 ?"));
        for (const QString &text : frmMemo->Memo->Lines() + QStringList{Mail->edtOnderwerp->text()})
            QVERIFY2(CodePageText::Holds(text), qPrintable(text));
    }

    // A box or dialog of the receive window belongs to it, so that the desktop shows it above
    // the window that stays on top, also when the main window has become the active one.
    void dialogsBelongToTheWindowOnTop()
    {
        ShowReceiveWindow();
        QApplication::setActiveWindow(frmMemo);
        QCOMPARE(DialogOwner(), static_cast<QWidget *>(mailOntvangen));
        QWidget box(DialogOwner(), Qt::Dialog);
        KeepAboveOwner(&box);
        QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
        mailOntvangen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mailOntvangen, EventWaitMs));
    }

    // Coming back to the idle window from another program, or clicking the disabled main window, which
    // hands the activation back, is no new activation: the typed server, a listed mailbox and the caret stay.
    void typedFieldsStayAcrossActivations()
    {
        ShowReceiveWindow();
        mailOntvangen->edtServername->setFocus();
        mailOntvangen->edtServername->setText("typed.example.org");
        mailOntvangen->listBerichten->addItems({"listed 1", "listed 2"});
        mailOntvangen->listBerichten->setEnabled(true);
        const auto stayed = [](const char *after) {
            QVERIFY2(mailOntvangen->edtServername->text() == "typed.example.org", after);
            QVERIFY2(mailOntvangen->listBerichten->count() == 2 && mailOntvangen->listBerichten->isEnabled(), after);
            QVERIFY2(mailOntvangen->focusWidget() == mailOntvangen->edtServername, after);
        };
        QVERIFY(BackFromAnotherProgram());
        stayed("back from another program");
        QVERIFY(BackThroughTheMainWindow());
        stayed("after a click on the disabled main window");
    }

    void settingsStoredEnciphered()
    {
        ShowReceiveWindow();
        mailOntvangen->edtServername->setFocus();
        mailOntvangen->edtServername->setText("pop.example.org");
        mailOntvangen->btnOphalen->setFocus(Qt::TabFocusReason);
        mailOntvangen->edtUsername->setText("heidi");
        TRegIniFile store("Software");
        for (const char *name : {"InServername", "InUsername"})
            QVERIFY(!store.ReadString("Quorvelix", name, QString()).contains("example"));
        QCOMPARE(MailSettings::Read(store, "InServername", MailSettings::ReceiveSettingsKey()),
                 QString("pop.example.org"));
        QCOMPARE(MailSettings::Read(store, "InUsername", MailSettings::ReceiveSettingsKey()), QString("heidi"));
        QVERIFY(!store.ValueExists("Quorvelix", "InPassword"));
        mailOntvangen->edtServername->setText("typed");
        mailOntvangen->FormActivate();
        QCOMPARE(mailOntvangen->edtServername->text(), QString("pop.example.org"));
    }

    // Last: the main window's close ends the open POP3 connection.
    void closingTheMainWindowDisconnects()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        Deliver("frank", {Message("one", "a@b", "1\r\n")});
        Receive("frank");
        mailOntvangen->btnSluiten->click();
        QVERIFY(mailOntvangen->NMPOP3->Connected());
        MessageDlg::setNextAnswer(mrYes);
        frmMemo->close();
        QVERIFY(!mailOntvangen->NMPOP3->Connected());
        QVERIFY(!mailOntvangen->CloseTimer->isActive() || !mailOntvangen->NMPOP3->Connected());
    }
};

QUORVELIX_GUI_TEST_MAIN(TestMailReceive)
#include "tst_MailReceive.moc"
