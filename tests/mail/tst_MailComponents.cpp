#include "ESockError.h"
#include "MailServers.h"
#include "TNMPOP3.h"
#include "TNMSMTP.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

// The SMTP and POP3 components against real servers on 127.0.0.1 and against misbehaving ones.
class TestMailComponents : public QObject
{
    Q_OBJECT

private:
    MailServers servers;

    void PrepareSend(TNMSMTP &smtp, const QString &to, const QString &subject, const QStringList &body)
    {
        smtp.Host = "127.0.0.1";
        smtp.Port = servers.SmtpPort();
        smtp.UserID = "quorvelix";
        smtp.PostMessage.FromAddress = "sender@localhost";
        smtp.PostMessage.FromName = "Sender";
        smtp.PostMessage.ToAddress = QStringList{to};
        smtp.PostMessage.Subject = subject;
        smtp.PostMessage.Date = "15-10-1981";
        smtp.PostMessage.LocalProgram = "Quorvelix";
        smtp.PostMessage.Body = body;
    }

    void LogIn(TNMPOP3 &pop3, const QString &user, int port = 0)
    {
        pop3.Host = "127.0.0.1";
        pop3.Port = port ? port : servers.Pop3Port();
        pop3.UserID = user;
        pop3.Password = MailServers::Password(user);
    }

    static ESockError::Kind FailureOf(const std::function<void()> &operation)
    {
        try {
            operation();
        } catch (const ESockError &error) {
            return error.kind();
        }
        return ESockError::Kind(-1);
    }

private slots:

    void sentLinesComeBack()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("alice"));
        const QStringList body{"First line", ".", "..two dots", "", "caf\u00e9 \u00ff", "last"};
        TNMSMTP smtp;
        PrepareSend(smtp, "alice@localhost", "Hello\u00a0", body);
        bool succeeded = false;
        smtp.OnSuccess = [&] { succeeded = true; };
        smtp.Connect();
        QVERIFY(smtp.Connected());
        smtp.SendMail();
        QVERIFY(succeeded);
        QVERIFY(smtp.PostMessage.ToAddress.isEmpty());
        QCOMPARE(smtp.PostMessage.Body, body);
        smtp.Disconnect();
        QVERIFY(!smtp.Connected());

        TNMPOP3 pop3;
        LogIn(pop3, "alice");
        pop3.Connect();
        QCOMPARE(pop3.MailCount(), 1);
        pop3.GetSummary(1);
        QCOMPARE(pop3.Summary.Subject, QString("Hello\u00a0"));
        pop3.GetMailMessage(1);
        QCOMPARE(pop3.MailMessage.Body, QStringList{""} + body);
        QCOMPARE(pop3.MailMessage.From, QString("Sender<sender@localhost>"));
        pop3.Disconnect();
    }

    void attachmentsLandInTheChosenFolder()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("bob"));
        QVERIFY(MailServers::Deliver("bob", "From: x@y\r\nSubject: files\r\nMIME-Version: 1.0\r\n"
                                            "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                                            "--b\r\nContent-Type: text/plain\r\n\r\nsee the files\r\n"
                                            "--b\r\nContent-Type: application/octet-stream\r\n"
                                            "Content-Disposition: attachment; filename=\"../../x\"\r\n"
                                            "Content-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n"
                                            "--b\r\nContent-Type: application/octet-stream\r\n"
                                            "Content-Disposition: attachment; filename=\"skip.bin\"\r\n\r\nno\r\n"
                                            "--b--\r\n"));
        QTemporaryDir folder;
        TNMPOP3 pop3;
        LogIn(pop3, "bob");
        pop3.AttachFilePath = folder.filePath("chosen");
        QVERIFY(QDir().mkpath(pop3.AttachFilePath));
        QStringList proposed;
        pop3.OnDecodeStart = [&](QString &name) {
            proposed << name;
            if (name == "skip.bin")
                name.clear();
        };
        pop3.Connect();
        pop3.GetSummary(1);
        QVERIFY(proposed.isEmpty());
        pop3.GetMailMessage(1);
        QCOMPARE(proposed, QStringList({"x", "skip.bin"}));
        QCOMPARE(pop3.MailMessage.Attachments, QStringList{folder.filePath("chosen/x")});
        QFile written(folder.filePath("chosen/x"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("hello"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(pop3.MailMessage.Body.first(), QString("see the files"));
        pop3.Disconnect();
    }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "letter.txt"
                               << "letter.txt";
        QTest::newRow("up and out") << "../../x"
                                    << "x";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "passwd";
        QTest::newRow("windows path") << "C:\\Users\\a\\report.doc"
                                      << "report.doc";
        QTest::newRow("empty") << ""
                               << "attachment";
        QTest::newRow("dot") << "."
                             << "attachment";
        QTest::newRow("dot dot") << "a/.."
                                 << "attachment";
        QTest::newRow("trailing slash") << "dir/"
                                        << "attachment";
        QTest::newRow("control characters") << "evil\nname\x01\x1b[31m.txt"
                                            << "evil_name__[31m.txt";
        QTest::newRow("control characters in a path") << "a\r/b\x7f\tc"
                                                      << "b__c";
    }
    void safeFileNames()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, safe);
        QCOMPARE(TNMPOP3::SafeFileName(proposed), safe);
    }

    // A refused login may be answered once with another user name or password on the same
    // connection.
    void refusedPop3LoginRetriesOnce_data()
    {
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("retryPassword");
        QTest::addColumn<bool>("connects");
        QTest::newRow("not retried") << false << QString() << false;
        QTest::newRow("retried with the right one") << true << "carol-pw" << true;
        QTest::newRow("retried with a wrong one") << true << "still wrong" << false;
    }
    void refusedPop3LoginRetriesOnce()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QFETCH(bool, handled);
        QFETCH(QString, retryPassword);
        QFETCH(bool, connects);
        TNMPOP3 pop3;
        LogIn(pop3, "carol");
        pop3.Password = "wrong";
        int asked = 0;
        pop3.OnAuthenticationFailed = [&](bool &Handled) {
            ++asked;
            Handled = handled;
            pop3.Password = retryPassword;
        };
        if (connects) {
            pop3.Connect();
            QVERIFY(pop3.Connected());
            pop3.Disconnect();
        } else {
            QCOMPARE(FailureOf([&] { pop3.Connect(); }), ESockError::Kind::LoginRefused);
            QVERIFY(!pop3.Connected());
        }
        QCOMPARE(asked, 1);
    }

    // A refused HELO may be answered once with another user ID on the same connection; the test
    // server takes any domain, so a refusal is a hostile server's.
    void refusedHeloRetriesOnce_data()
    {
        QTest::addColumn<bool>("handled");
        QTest::addColumn<bool>("connects");
        QTest::newRow("not retried") << false << false;
        QTest::newRow("retried with another user ID") << true << true;
    }
    void refusedHeloRetriesOnce()
    {
        QFETCH(bool, handled);
        QFETCH(bool, connects);
        HostileServer server("smtp", "helo-refused");
        TNMSMTP smtp;
        PrepareSend(smtp, "alice@localhost", "x", {"text"});
        smtp.Port = server.Port();
        int asked = 0;
        smtp.OnAuthenticationFailed = [&](bool &Handled) {
            ++asked;
            Handled = handled;
            smtp.UserID = "retry-user";
        };
        if (connects) {
            smtp.Connect();
            smtp.SendMail();
            smtp.Disconnect();
        } else {
            QCOMPARE(FailureOf([&] { smtp.Connect(); }), ESockError::Kind::LoginRefused);
        }
        QCOMPARE(asked, 1);
    }

    // The user name goes into HELO as a domain (RFC 5321 4.1.1.1), which every server takes.
    void heloTakesTheUserNameAsADomain_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("helo");
        QTest::newRow("a domain") << "mail.example.org" << QByteArray("mail.example.org");
        QTest::newRow("a space") << "Jan Doe" << QByteArray("Jan-Doe");
        QTest::newRow("an underscore") << "jan_doe" << QByteArray("jan-doe");
        QTest::newRow("beyond ASCII") << "J\u00fcrgen M\u00fcller" << QByteArray("J-rgen-M-ller");
        QTest::newRow("hyphens and dots at the ends") << "-a-..b." << QByteArray("a.b");
        QTest::newRow("nothing left") << "__ !" << QByteArray();
        QTest::newRow("empty") << "" << QByteArray();
    }
    void heloTakesTheUserNameAsADomain()
    {
        QFETCH(QString, user);
        QFETCH(QByteArray, helo);
        const QByteArray domain = TNMSMTP::HeloDomain(user);
        static const QRegularExpression valid(
            "^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$");
        QVERIFY2(valid.match(QString::fromLatin1(domain)).hasMatch(), domain.constData());
        // With nothing left, the machine's own name.
        QCOMPARE(domain, helo.isEmpty() ? TNMSMTP::HeloDomain(QSysInfo::machineHostName()) : helo);
    }

    void noLoginNoConnection()
    {
        TNMPOP3 pop3;
        LogIn(pop3, "carol");
        pop3.Password.clear();
        QCOMPARE(FailureOf([&] { pop3.Connect(); }), ESockError::Kind::NoLogin);
    }

    void hostThatDoesNotResolve_data()
    {
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("secondHost");
        QTest::addColumn<bool>("connects");
        QTest::newRow("not handled") << false << QString() << false;
        QTest::newRow("another name that resolves") << true << "127.0.0.1" << true;
        QTest::newRow("another that does not") << true << "still.invalid" << false;
    }
    void hostThatDoesNotResolve()
    {
        QFETCH(bool, handled);
        QFETCH(QString, secondHost);
        QFETCH(bool, connects);
        if (connects)
            QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        TNMPOP3 pop3;
        LogIn(pop3, "carol");
        pop3.Host = "nowhere.invalid";
        int asked = 0;
        pop3.OnInvalidHost = [&](bool &Handled) {
            ++asked;
            Handled = handled;
            pop3.Host = secondHost;
        };
        if (connects)
            pop3.Connect(), pop3.Disconnect();
        else
            QCOMPARE(FailureOf([&] { pop3.Connect(); }), ESockError::Kind::HostNotFound);
        QCOMPARE(asked, 1);
    }

    void closedPortIsAConnectionFailure()
    {
        TNMSMTP smtp;
        PrepareSend(smtp, "alice@localhost", "x", {});
        smtp.Port = HostileServer("smtp", "silent").Port(); // gone again: nothing listens there
        bool failed = false;
        smtp.OnConnectionFailed = [&] { failed = true; };
        QCOMPARE(FailureOf([&] { smtp.Connect(); }), ESockError::Kind::ConnectionRefused);
        QVERIFY(failed);
    }

    void refusedMessageDataRaisesFailureFirst()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        TNMSMTP smtp;
        PrepareSend(smtp, "refuse@localhost", "refused", {"text"});
        bool failure = false;
        smtp.OnFailure = [&] { failure = true; };
        smtp.Connect();
        QCOMPARE(FailureOf([&] { smtp.SendMail(); }), ESockError::Kind::MessageRefused);
        QVERIFY(failure);
        QVERIFY(smtp.Connected());
        QCOMPARE(smtp.PostMessage.ToAddress, QStringList{"refuse@localhost"});
        smtp.Disconnect();
    }

    void deleteTakesEffectAtQuit()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("dave"));
        for (const char *subject : {"one", "two", "three"})
            QVERIFY(MailServers::Deliver("dave", QByteArray("Subject: ") + subject + "\r\n\r\nbody\r\n"));
        TNMPOP3 pop3;
        LogIn(pop3, "dave");
        pop3.Connect();
        QCOMPARE(pop3.MailCount(), 3);
        pop3.DeleteMailMessage(2);
        pop3.Disconnect();
        QCOMPARE(servers.MessageCount("dave"), 2);
        bool failure = false;
        pop3.OnFailure = [&] { failure = true; };
        pop3.Connect();
        QCOMPARE(FailureOf([&] { pop3.DeleteMailMessage(7); }), ESockError::Kind::MessageRefused);
        QVERIFY(failure);
        pop3.Disconnect();
    }

    // Over STLS the password goes only after the server's certificate has been checked.
    void stlsChecksTheCertificate()
    {
        QUORVELIX_REQUIRE_MAIL_SERVERS(servers);
        QVERIFY(MailServers::Clear("erin"));
        TNMPOP3 pop3;
        LogIn(pop3, "erin", servers.Pop3StlsPort());
        QString why;
        try {
            pop3.Connect();
        } catch (const ESockError &error) {
            QCOMPARE(error.kind(), ESockError::Kind::CertificateRefused);
            why = QString::fromStdString(error.what());
        }
        QVERIFY(!pop3.Connected());
        // Each reason stands apart: one never runs on into the next.
        QVERIFY2(why.startsWith("The server's certificate does not verify: "), qPrintable(why));
        QVERIFY2(!QRegularExpression("[a-z] [A-Z]").match(why.section(": ", 1)).hasMatch(), qPrintable(why));
        pop3.CaCertificates = servers.Authority();
        QVERIFY(!pop3.CaCertificates.isEmpty());
        pop3.Connect();
        QCOMPARE(pop3.MailCount(), 0);
        pop3.Disconnect();
    }

    void hostileServers_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("kind");
        using K = ESockError::Kind;
        QTest::newRow("pop3 silent") << "pop3"
                                     << "silent" << int(K::TimedOut);
        QTest::newRow("pop3 long line") << "pop3"
                                        << "long-line" << int(K::BadReply);
        QTest::newRow("pop3 endless reply") << "pop3"
                                            << "endless-reply" << int(K::BadReply);
        QTest::newRow("pop3 garbage") << "pop3"
                                      << "garbage" << int(K::BadReply);
        QTest::newRow("pop3 close mid-message") << "pop3"
                                                << "close-mid-message" << int(K::ConnectionLost);
        QTest::newRow("pop3 huge size") << "pop3"
                                        << "huge-size" << int(K::TimedOut);
        QTest::newRow("pop3 bad stat") << "pop3"
                                       << "bad-stat" << int(K::BadReply);
        QTest::newRow("pop3 data before tls") << "pop3"
                                              << "stls-injection" << int(K::BadReply);
        QTest::newRow("pop3 trickling greeting") << "pop3"
                                                 << "trickle-greeting" << int(K::TimedOut);
        QTest::newRow("pop3 trickling endless line") << "pop3"
                                                     << "trickle-line" << int(K::TimedOut);
        QTest::newRow("smtp trickling greeting") << "smtp"
                                                 << "trickle-greeting" << int(K::TimedOut);
        QTest::newRow("smtp silent") << "smtp"
                                     << "silent" << int(K::TimedOut);
        QTest::newRow("smtp long line") << "smtp"
                                        << "long-line" << int(K::BadReply);
        QTest::newRow("smtp endless reply") << "smtp"
                                            << "endless-reply" << int(K::BadReply);
        QTest::newRow("smtp garbage") << "smtp"
                                      << "garbage" << int(K::BadReply);
        QTest::newRow("smtp close mid-message") << "smtp"
                                                << "close-mid-message" << int(K::ConnectionLost);
    }
    void hostileServers()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, mode);
        QFETCH(int, kind);
        HostileServer server(protocol, mode);
        QVERIFY(server.Port() > 0);
        ESockError::Kind failure;
        // A short time-out only where the time-out is what the row is about; elsewhere it is for a hang.
        const int timeOut = ESockError::Kind(kind) == ESockError::Kind::TimedOut ? 1500 : 30000;
        QElapsedTimer clock;
        clock.start();
        if (protocol == "pop3") {
            TNMPOP3 pop3;
            LogIn(pop3, "x", server.Port());
            pop3.TimeOut = timeOut;
            pop3.MaxMessageSize = 4 << 20;
            pop3.CaCertificates = servers.Authority();
            failure = FailureOf([&] {
                pop3.Connect();
                for (int i = 1; i <= pop3.MailCount(); ++i)
                    pop3.GetSummary(i), pop3.GetMailMessage(i);
            });
            QVERIFY(!pop3.Connected());
            if (mode == "stls-injection")
                QCOMPARE(pop3.MailCount(), 0);
        } else {
            TNMSMTP smtp;
            PrepareSend(smtp, "alice@localhost", "x", {"a line of the body"});
            smtp.Port = server.Port();
            smtp.TimeOut = timeOut;
            failure = FailureOf([&] { smtp.Connect(), smtp.SendMail(); });
        }
        QCOMPARE(int(failure), kind);
        // However the server trickles, a time-out ends the wait in bounded time (this bound is for a
        // hang, far above the time-out).
        if (failure == ESockError::Kind::TimedOut)
            QVERIFY2(clock.elapsed() < 20 * timeOut, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestMailComponents)
#include "tst_MailComponents.moc"
