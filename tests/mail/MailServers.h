#pragma once

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

#include <unistd.h>

// The servers switch to user mail, which only root can do: without root a suite that talks to them
// is skipped, and says why (CTest marks it skipped by this text).
#define QUORVELIX_REQUIRE_MAIL_SERVERS(servers)                                                                        \
    do {                                                                                                               \
        if (!(servers).Ready() && ::geteuid() != 0)                                                                    \
            QSKIP("the mail servers need root: dovecot and setpriv switch to user mail");                              \
        QVERIFY2((servers).Ready(), "the mail servers are not running");                                               \
    } while (false)

// The mail servers that the test fixture started (tests/mail/servers/mail-servers.sh): their ports,
// the test authority and the mailboxes.
class MailServers
{
public:
    MailServers()
    {
        QFile env(State() + "/env");
        if (env.open(QIODevice::ReadOnly))
            for (const QByteArray &line : env.readAll().split('\n'))
                if (const qsizetype equals = line.indexOf('='); equals > 0)
                    values_[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1)).trimmed();
    }

    bool Ready() const { return values_.contains("SMTP_PORT"); }
    int Pop3Port() const { return values_.value("POP3_PORT").toInt(); }
    int Pop3StlsPort() const { return values_.value("POP3S_PORT").toInt(); }
    int SmtpPort() const { return values_.value("SMTP_PORT").toInt(); }
    QList<QSslCertificate> Authority() const { return QSslCertificate::fromPath(values_.value("MAIL_CA")); }
    QString Maildir(const QString &user) const { return values_.value("MAIL_ROOT") + "/" + user + "/Maildir"; }
    static QString Password(const QString &user) { return user + "-pw"; }

    int MessageCount(const QString &user) const
    {
        return QDir(Maildir(user) + "/new").entryList(QDir::Files).size() +
               QDir(Maildir(user) + "/cur").entryList(QDir::Files).size();
    }
    // Whether the SMTP server has ended the session of the client at that port: it delivers nothing more.
    bool SmtpSessionEnded(quint16 clientPort) const
    {
        QFile ended(values_.value("MAIL_ROOT") + "/sessions-ended");
        return clientPort && ended.open(QIODevice::ReadOnly) &&
               ended.readAll().split('\n').contains(QByteArray::number(clientPort));
    }
    static bool Clear(const QString &user) { return Script({"clear", State(), user}); }
    static bool Deliver(const QString &user, const QByteArray &message)
    {
        QTemporaryFile out;
        if (!out.open() || out.write(message) != message.size() || !out.flush())
            return false;
        return Script({"deliver", State(), user, out.fileName()});
    }

private:
    static QString State() { return qEnvironmentVariable("QUORVELIX_MAIL_STATE"); }
    static bool Script(const QStringList &arguments)
    {
        return QProcess::execute(QStringLiteral(QUORVELIX_MAIL_SERVERS "/mail-servers.sh"), arguments) == 0;
    }

    QMap<QString, QString> values_;
};

// A misbehaving server of one mode, for as long as the object lives.
class HostileServer
{
public:
    HostileServer(const QString &protocol, const QString &mode)
    {
        log_.open();
        process_.start("/usr/bin/python3", {QStringLiteral(QUORVELIX_MAIL_SERVERS "/hostile_server.py"), "--protocol",
                                            protocol, "--mode", mode, "--log", log_.fileName()});
        if (process_.waitForReadyRead(10000))
            port_ = QString::fromUtf8(process_.readLine()).trimmed().section(' ', 1).toInt();
    }
    ~HostileServer()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    int Port() const { return port_; }
    // Every command line that the clients have sent so far.
    QStringList Commands()
    {
        QFile log(log_.fileName());
        return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts)
                                             : QStringList();
    }

private:
    QTemporaryFile log_;
    QProcess process_;
    int port_ = 0;
};
