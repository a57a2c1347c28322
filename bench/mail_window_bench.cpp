// The receive window's listing for bench_mail: the program's windows offscreen, with a home and
// settings of their own and no secret store, list the subjects of a mailbox on the test servers.
// Usage: bench_mail_window ENV_FILE USER. Output: "key<TAB>value" lines, as bench_mail's.
#include "Forms.h"
#include "MailBench.h"
#include "MainProgramBlock.h"
#include "Pump.h"
#include "QtIntf.h"
#include "TNMPOP3.h"
#include "TfrmMemo.h"
#include "TmailOntvangen.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// The receive window lists `user`'s mailbox: from the click on Receive until the list is full, in
// two rounds (the second on the connection that the first left open), of which the best counts.
void WindowList(const QMap<QString, QString> &env, const QString &user)
{
    frmMemo->show();
    frmMemo->mnuOntvangenClick();
    // The activation fills the edits from the settings: they are typed once it has run.
    QElapsedTimer waiting;
    waiting.start();
    while (!mailOntvangen->isActiveWindow() && waiting.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    mailOntvangen->NMPOP3->Port = env.value(QStringLiteral("POP3_PORT")).toInt();
    mailOntvangen->edtServername->setText(QStringLiteral("127.0.0.1"));
    mailOntvangen->edtUsername->setText(user);
    mailOntvangen->edtPassword->setText(user + QStringLiteral("-pw"));
    QStringList rounds;
    double best = 0;
    int rows = 0;
    bool allFound = true;
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer clock;
        clock.start();
        mailOntvangen->btnOphalen->click();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        best = round == 0 ? seconds : std::min(best, seconds);
        rounds << QString::number(seconds, 'f', 3);
        rows = mailOntvangen->listBerichten->count();
        QStringList subjects;
        for (int row = 0; row < rows; ++row)
            subjects << mailOntvangen->listBerichten->item(row)->text();
        allFound = allFound && rows > 0 && AllSubjects(subjects);
    }
    const QByteArray key = "listing:" + user.toUtf8() + ':';
    Emit(key + "s", QString::number(best, 'f', 3));
    Emit(key + "rounds", rounds.join(u' '));
    Emit(key + "count", QString::number(rows));
    Emit(key + "ms_per_row", QString::number(best * 1000 / std::max(1, rows), 'f', 3));
    Emit(key + "ok", allFound ? QStringLiteral("yes") : QStringLiteral("no"));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ENV_FILE USER\n", argv[0]);
        return 2;
    }
    const QMap<QString, QString> env = ReadEnv(QString::fromLocal8Bit(argv[1]));
    const QString user = QString::fromLocal8Bit(argv[2]);
    QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bench-mail-bus");
    TApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    SetProcessMessages(&Clx::ProcessMessages);
    Application->SetTitle(QStringLiteral("Quorvelix"));
    CreateForms();
    WindowList(env, user);
    return 0;
}
