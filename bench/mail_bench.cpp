// The mail components against the test servers (tests/mail/servers/mail-servers.sh): one message
// with a large attachment sent through TNMSMTP and received back through TNMPOP3, the attachment
// decoded and written into a folder; then the subjects of a mailbox of small messages through
// GetSummary; then bench_mail_window (mail_window_bench.cpp) lists larger mailboxes in the receive
// window. bench/mail_bench.py does the same with Python's
// smtplib and poplib; scripts/bench starts the servers, runs both and prints them side by side.
//
// Each case runs in a child process (this program again, the case as its first argument), so that
// the peak memory it reports (ru_maxrss) is that case's alone. Output: one "key<TAB>value" line a
// figure.
#include "ESockError.h"
#include "MailBench.h"
#include "TNMPOP3.h"
#include "TNMSMTP.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <sys/resource.h>

namespace {

constexpr int ListRounds = 3;
constexpr int CaseSeconds = 300;

struct Setup
{
    QMap<QString, QString> env; // what mail-servers.sh wrote: ports and MAIL_ROOT
    QString attachment;         // the file sent
    QString user;               // whose mailbox gets the large message
    QString listUser;           // whose mailbox holds the small ones
    QString folder;             // where received attachments go
    QStringList windowUsers;    // whose mailboxes the receive window lists
};

QString Seconds(const QElapsedTimer &clock)
{
    return QString::number(double(clock.nsecsElapsed()) / 1e9, 'f', 3);
}

QString PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return QString::number(double(usage.ru_maxrss) / 1024, 'f', 1);
}

// --- In the child: one case ---

void LogIn(TNMPOP3 &pop3, const Setup &setup, const QString &user)
{
    pop3.Host = QStringLiteral("127.0.0.1");
    pop3.Port = setup.env.value(QStringLiteral("POP3_PORT")).toInt();
    pop3.UserID = user;
    pop3.Password = user + QStringLiteral("-pw");
}

void Send(const Setup &setup)
{
    TNMSMTP smtp;
    smtp.Host = QStringLiteral("127.0.0.1");
    smtp.Port = setup.env.value(QStringLiteral("SMTP_PORT")).toInt();
    smtp.UserID = QStringLiteral("quorvelix");
    MailMessage::TPostMessage &message = smtp.PostMessage;
    message.FromAddress = QStringLiteral("sender@localhost");
    message.FromName = QStringLiteral("Sender");
    message.ToAddress = QStringList{setup.user + QStringLiteral("@localhost")};
    message.Subject = QStringLiteral("A large attachment");
    message.Date = QStringLiteral("15-10-1981");
    message.LocalProgram = QStringLiteral("Quorvelix");
    message.Body = QStringList{QStringLiteral("The attachment follows.")};
    message.Attachments = QStringList{setup.attachment};
    QElapsedTimer clock;
    clock.start();
    smtp.Connect();
    smtp.SendMail();
    smtp.Disconnect();
    Emit("send_s", Seconds(clock));
    Emit("send_mib", PeakMiB());
}

void Receive(const Setup &setup)
{
    TNMPOP3 pop3;
    LogIn(pop3, setup, setup.user);
    pop3.AttachFilePath = setup.folder;
    QElapsedTimer clock;
    clock.start();
    pop3.Connect();
    if (pop3.MailCount() != 1)
        throw std::runtime_error("the mailbox holds " + std::to_string(pop3.MailCount()) + " messages, not 1");
    pop3.GetMailMessage(1);
    pop3.Disconnect();
    Emit("receive_s", Seconds(clock));
    Emit("receive_mib", PeakMiB());
    Emit("receive_file", pop3.MailMessage.Attachments.value(0));
}

// Each round on a connection of its own; the best counts, as the first may find the server's
// index cold.
void List(const Setup &setup)
{
    QStringList rounds;
    double best = 0;
    qsizetype count = 0;
    bool allFound = true;
    for (int round = 0; round < ListRounds; ++round) {
        TNMPOP3 pop3;
        LogIn(pop3, setup, setup.listUser);
        pop3.Connect();
        QStringList subjects;
        subjects.reserve(pop3.MailCount());
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; i <= pop3.MailCount(); ++i) {
            pop3.GetSummary(i);
            subjects << pop3.Summary.Subject;
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        pop3.Disconnect();
        best = round == 0 ? seconds : std::min(best, seconds);
        rounds << QString::number(seconds, 'f', 3);
        count = subjects.size();
        allFound = allFound && AllSubjects(subjects);
    }
    Emit("list_s", QString::number(best, 'f', 3));
    Emit("list_rounds", rounds.join(u' '));
    Emit("list_count", QString::number(count));
    Emit("list_ok", allFound ? QStringLiteral("yes") : QStringLiteral("no"));
}

int RunCase(const QString &name, const Setup &setup)
{
    try {
        if (name == QLatin1String("idle"))
            Emit("baseline_mib", PeakMiB());
        else if (name == QLatin1String("send"))
            Send(setup);
        else if (name == QLatin1String("receive"))
            Receive(setup);
        else if (name == QLatin1String("list"))
            List(setup);
        else
            return 2;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_mail %s: %s\n", qPrintable(name), error.what());
        return 1;
    }
    return 0;
}

// --- In the parent: the cases one after another ---

// The receive window's listing runs in bench_mail_window beside this program, which has the
// windows; this one keeps to the components, so that its peaks are theirs.
bool RunWindowCase(const QString &envFile, const QString &user)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_mail_window"), {envFile, user});
    if (!child.waitForStarted() || !child.waitForFinished(CaseSeconds * 1000)) {
        child.kill();
        child.waitForFinished(-1);
        std::fprintf(stderr, "bench_mail: the receive window's listing of %s did not end\n", qPrintable(user));
        return false;
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

bool RunChild(const QString &name, const QStringList &arguments, const QString &folder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{name} << arguments << folder);
    if (!child.waitForStarted()) {
        std::fprintf(stderr, "bench_mail: cannot start the %s case\n", qPrintable(name));
        return false;
    }
    if (!child.waitForFinished(CaseSeconds * 1000)) {
        child.kill();
        child.waitForFinished(-1);
        std::fprintf(stderr, "bench_mail: the %s case passed %d s, stopped\n", qPrintable(name), CaseSeconds);
        return false;
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// The size of the one message in the mailbox, as the server keeps it.
qint64 MailboxBytes(const Setup &setup)
{
    qint64 bytes = 0;
    const QString maildir =
        setup.env.value(QStringLiteral("MAIL_ROOT")) + u'/' + setup.user + QStringLiteral("/Maildir");
    for (const char *sub : {"/new", "/cur"})
        for (const QFileInfo &file : QDir(maildir + QLatin1String(sub)).entryInfoList(QDir::Files))
            bytes += file.size();
    return bytes;
}

// Compared a slice at a time, so that this process stays small: a child forked from it counts its pages.
bool SameContent(const QString &one, const QString &other)
{
    QFile a(one), b(other);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (!a.atEnd())
        if (a.read(1 << 20) != b.read(1 << 20))
            return false;
    return true;
}

int RunParent(const QStringList &arguments, const Setup &setup)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bool ok = RunChild(QStringLiteral("idle"), arguments, folder.path()) &&
              RunChild(QStringLiteral("send"), arguments, folder.path());
    if (ok) {
        Emit("message_bytes", QString::number(MailboxBytes(setup)));
        ok = RunChild(QStringLiteral("receive"), arguments, folder.path());
    }
    if (ok) {
        const QString written = QDir(folder.path()).filePath(QFileInfo(setup.attachment).fileName());
        Emit("receive_ok", SameContent(written, setup.attachment) ? QStringLiteral("yes") : QStringLiteral("no"));
        ok = RunChild(QStringLiteral("list"), arguments, folder.path());
    }
    for (const QString &user : setup.windowUsers)
        ok = ok && RunWindowCase(arguments.first(), user);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A child is started with its case first (a name without a slash) and the folder for
    // attachments last; the parent's arguments are ENV_FILE ATTACHMENT USER LIST_USER [WINDOW_USER...].
    const bool child = arguments.size() == 6 && !arguments.first().contains(u'/');
    const QString name = child ? arguments.takeFirst() : QString();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: %s ENV_FILE ATTACHMENT USER LIST_USER [WINDOW_USER...]\n", argv[0]);
        return 2;
    }
    Setup setup{ReadEnv(arguments[0]), arguments[1], arguments[2], arguments[3], {}, {}};
    if (child)
        setup.folder = arguments.value(4);
    else
        setup.windowUsers = arguments.mid(4);
    if (!setup.env.contains(QStringLiteral("SMTP_PORT"))) {
        std::fprintf(stderr, "bench_mail: no SMTP_PORT in %s\n", qPrintable(arguments[0]));
        return 2;
    }
    QCoreApplication application(argc, argv);
    return child ? RunCase(name, setup) : RunParent(arguments.mid(0, 4), setup);
}
