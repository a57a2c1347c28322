// The editor as the Encrypt command leaves it, in the real window (offscreen): Encrypt and Decrypt
// from the click until painted and how long they leave the message loop unpumped; then, with the
// 16 Mi-character line of two rounds over 1 MiB in the editor, the memory it takes, the CPU of the
// idle window, and typing, moving the caret and scrolling until painted. Only the editor's own
// interface and QAbstractScrollArea's are used, whatever the editor does inside.
//
// Under X, a last group has another program copy 32 MiB of text while the window idles: how long
// the window's message loop then waits at most, and its CPU.
//
// Each group of figures runs in a child process (this program again, the group as its argument)
// under a time limit: a step that does not return in time is stopped, and the memory starts from
// a fresh process.
#include "FileDialogs.h"
#include "Forms.h"
#include "MainProgramBlock.h"
#include "Pump.h"
#include "QtIntf.h"
#include "TfrmMemo.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <set>
#include <span>
#include <sys/resource.h>
#include <vector>

namespace {

// The whole run stays within this on the slowest editor; the first group gets at most SmallSeconds.
constexpr int RunSeconds = 180;
constexpr int SmallSeconds = 60;
constexpr int IdleMs = 10000;
constexpr int ClipboardSeconds = 60;
constexpr int ClipboardIdleMs = 3000;
constexpr qsizetype ClipboardMiB = 32;

struct Figure
{
    const char *key;
    const char *label;
};

const Figure SmallFigures[] = {
    {"encrypt", "Encrypt, 256 KiB of text at key 4 = 1 (a 4 MiB line), click to painted"},
    {"encrypt-gap", "Encrypt 256 KiB, longest gap between two runs of the message loop"},
    {"encrypt-progress", "Encrypt 256 KiB, distinct progress values seen"},
    {"decrypt", "Decrypt back, click to painted"},
    {"decrypt-gap", "Decrypt, longest gap between two runs of the message loop"},
    {"decrypt-progress", "Decrypt, distinct progress values seen"},
    {"round-trip", "Decrypted text equals the plain text as the editor held it"},
};

const Figure LargeFigures[] = {
    {"idle-empty", "CPU of the idle window over 10 s with the editor empty"},
    {"encrypt", "Encrypt, 1 MiB of text at key 4 = 1 (a 16 MiB line), click to painted"},
    {"encrypt-gap", "Encrypt 1 MiB, longest gap between two runs of the message loop"},
    {"encrypt-progress", "Encrypt 1 MiB, distinct progress values seen"},
    {"memory", "Resident memory of the 16 MiB line in the editor"},
    {"idle", "CPU of the idle window over 10 s with the 16 MiB line"},
    {"type", "Type a character (Key_A) at the start of the 16 MiB line, until painted"},
    {"end", "Caret from there to the end of the line (Ctrl+End), until painted"},
    {"scroll", "Both scroll bars to their middle, until painted"},
    {"wheel", "One wheel step to the right on the viewport, until painted"},
    {"save", "Save as .crp of the 16 MiB line, click until written"},
    {"save-gap", "Save as, longest gap between two runs of the message loop"},
    {"open", "Open of that .crp (read, decode, Decrypt), until painted"},
    {"open-gap", "Open, longest gap between two runs of the message loop"},
};

const Figure ClipboardFigures[] = {
    {"clipboard-gap", "Another program copies 32 MiB of text, the window idles 3 s: longest gap in its message loop"},
    {"clipboard-cpu", "The same 3 s: CPU of the window"},
    {"clipboard-paste", "Paste enabled for that text"},
};

// --- In the child: the window and its measurements ---

void Emit(const char *key, const QString &value)
{
    std::printf("%s\t%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

// `size` characters of the corpus's English text over and over, with the CR LF line breaks that the editor gives
// back, so that two rounds over 1 MiB just fit the editor's 16 Mi characters. Empty when the file
// cannot be read.
QString Plain(qsizetype size)
{
    QFile file(QStringLiteral(QUORVELIX_CORPUS_DIR "/" QUORVELIX_CORPUS_TEXT));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray text = file.readAll().replace("\r", "").replace("\n", "\r\n");
    if (text.isEmpty())
        return QString();
    QByteArray plain;
    plain.reserve(size + text.size());
    while (plain.size() < size)
        plain += text;
    plain.truncate(size);
    // A CR without its LF would be a line break of its own, two characters once held.
    if (plain.endsWith('\r'))
        plain.chop(1);
    return QString::fromLatin1(plain);
}

bool CreateWindows()
{
    Application->Params = QStringList{QCoreApplication::applicationFilePath()};
    SetProcessMessages(&Clx::ProcessMessages);
    Application->SetTitle(QStringLiteral("Quorvelix"));
    CreateForms();
    frmMemo->show();
    if (!QTest::qWaitForWindowExposed(frmMemo)) {
        std::fprintf(stderr, "bench_memo: the main window was not exposed\n");
        return false;
    }
    QTest::qWait(200);               // the clear that follows start-up
    frmMemo->Scale4->setPosition(1); // two rounds: a line 16 times the plain text
    return true;
}

void Painted()
{
    frmMemo->Memo->viewport()->repaint();
}

double ReadRssMiB()
{
    malloc_trim(0); // what was freed is not the text's
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// When the message loop runs while a command runs: a 1 ms timer notes each time it fires, and the
// progress that it finds. The start and the end count as runs, so that a command that never pumps
// shows its whole length as one gap.
class PumpWatch
{
public:
    PumpWatch()
    {
        timer_.setInterval(1);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            times_.push_back(clock_.nsecsElapsed());
            progress_.insert(ProgressPercent);
        });
    }

    void Start()
    {
        times_.assign(1, 0);
        progress_.clear();
        clock_.start();
        timer_.start();
    }

    void Stop()
    {
        times_.push_back(clock_.nsecsElapsed());
        timer_.stop();
    }

    double LongestGapMs() const
    {
        qint64 longest = 0;
        for (std::size_t i = 1; i < times_.size(); ++i)
            longest = std::max(longest, times_[i] - times_[i - 1]);
        return double(longest) / 1e6;
    }

    std::size_t ProgressValues() const { return progress_.size(); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    std::vector<qint64> times_;
    std::set<double> progress_;
};

// Clicks `button` and emits the time until painted, the longest unpumped stretch and the progress
// values seen, under `key` and its -gap and -progress keys.
void RunCommand(const QByteArray &key, QWidget *button, PumpWatch &watch)
{
    QElapsedTimer clock;
    watch.Start();
    clock.start();
    QTest::mouseClick(button, Qt::LeftButton);
    watch.Stop();
    Painted();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    Emit(key, QStringLiteral("%1 s (the editor holds %2 characters)")
                  .arg(seconds, 0, 'f', 2)
                  .arg(frmMemo->Memo->TextLength()));
    Emit(key + "-gap", QStringLiteral("%1 ms").arg(watch.LongestGapMs(), 0, 'f', 1));
    Emit(key + "-progress", QString::number(watch.ProgressValues()));
}

double TimedMs(const std::function<void()> &event)
{
    QElapsedTimer clock;
    clock.start();
    event();
    Painted();
    return double(clock.nsecsElapsed()) / 1e6;
}

QString Ms(double ms, bool acted, const QString &otherwise)
{
    return QStringLiteral("%1 ms").arg(ms, 0, 'f', 1) + (acted ? QString() : otherwise);
}

QString DidNotMove(const QScrollBar *bar)
{
    return QStringLiteral(" (the horizontal bar did not move: its range is %1 to %2)")
        .arg(bar->minimum())
        .arg(bar->maximum());
}

int SmallGroup()
{
    const QString plain = Plain(256 << 10);
    if (plain.isEmpty()) {
        std::fprintf(stderr, "bench_memo: cannot read %s\n", QUORVELIX_CORPUS_DIR "/" QUORVELIX_CORPUS_TEXT);
        return 1;
    }
    if (!CreateWindows())
        return 1;
    TMemo *memo = frmMemo->Memo;
    memo->SetText(plain);
    Painted();
    const QString held = memo->Text();
    PumpWatch watch;
    RunCommand("encrypt", frmMemo->imgBtnCoderen, watch);
    RunCommand("decrypt", frmMemo->imgButtonDecoderen, watch);
    const QString back = memo->Text();
    if (back == held) {
        Emit("round-trip", QStringLiteral("yes (%1 characters)").arg(held.size()));
    } else {
        qsizetype at = 0;
        while (at < back.size() && at < held.size() && back[at] == held[at])
            ++at;
        Emit("round-trip", QStringLiteral("NO: %1 characters against %2, the first difference at %3")
                               .arg(back.size())
                               .arg(held.size())
                               .arg(at));
    }
    return 0;
}

// CPU of the window left alone, run by the program's own loop, which sleeps until something is due.
void MeasureIdle(const char *key, const QDeadlineTimer &deadline)
{
    if (deadline.remainingTime() < IdleMs + 2000) {
        Emit(key, QStringLiteral("not measured (%1 s of the time limit left, more than %2 s needed)")
                      .arg(deadline.remainingTime() / 1000)
                      .arg(IdleMs / 1000 + 2));
        return;
    }
    const double cpuBefore = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop idle;
    QTimer::singleShot(IdleMs, &idle, &QEventLoop::quit);
    idle.exec();
    const double cpu = CpuSeconds() - cpuBefore;
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    Emit(key, QStringLiteral("%1 % of one core (%2 s of CPU in %3 s)")
                  .arg(100 * cpu / seconds, 0, 'f', 2)
                  .arg(cpu, 0, 'f', 3)
                  .arg(seconds, 0, 'f', 2));
}

// Save as of the enciphered line into a temporary folder, then Open of the file written.
void SaveAndOpen(const QString &cipher, PumpWatch &watch)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("long.crp"));
    frmMemo->Memo->SetText(cipher);
    Painted();
    TFileDialog::setNextFileName(path);
    QElapsedTimer clock;
    watch.Start();
    clock.start();
    QTest::mouseClick(frmMemo->imgOpslaan, Qt::LeftButton);
    watch.Stop();
    const qint64 size = QFileInfo(path).size();
    Emit("save", size > 0 ? QStringLiteral("%1 s (%2 MiB written)")
                                .arg(double(clock.nsecsElapsed()) / 1e9, 0, 'f', 2)
                                .arg(double(size) / (1 << 20), 0, 'f', 1)
                          : QStringLiteral("not measured (no file written)"));
    Emit("save-gap", QStringLiteral("%1 ms").arg(watch.LongestGapMs(), 0, 'f', 1));
    if (size <= 0)
        return;
    frmMemo->Memo->Clear();
    Painted();
    watch.Start();
    clock.start();
    frmMemo->OpenTarvikFile(path);
    watch.Stop();
    Painted();
    Emit("open", QStringLiteral("%1 s (the editor holds %2 characters)")
                     .arg(double(clock.nsecsElapsed()) / 1e9, 0, 'f', 2)
                     .arg(frmMemo->Memo->TextLength()));
    Emit("open-gap", QStringLiteral("%1 ms").arg(watch.LongestGapMs(), 0, 'f', 1));
}

int LargeGroup(const QDeadlineTimer &deadline)
{
    if (!CreateWindows())
        return 1;
    TMemo *memo = frmMemo->Memo;
    MeasureIdle("idle-empty", deadline);
    const double emptyMiB = ReadRssMiB();
    {
        const QString plain = Plain(1 << 20);
        if (plain.isEmpty()) {
            std::fprintf(stderr, "bench_memo: cannot read %s\n", QUORVELIX_CORPUS_DIR "/" QUORVELIX_CORPUS_TEXT);
            return 1;
        }
        memo->SetText(plain);
        Painted();
    }
    PumpWatch watch;
    RunCommand("encrypt", frmMemo->imgBtnCoderen, watch);

    QTest::qWait(500);
    const double fullMiB = ReadRssMiB();
    const qsizetype length = memo->TextLength();
    if (emptyMiB < 0 || fullMiB < 0 || length == 0)
        Emit("memory", QStringLiteral("not measured (no /proc/self/status, or the editor is empty)"));
    else
        Emit("memory", QStringLiteral("%1 MiB (RSS %2 MiB empty, %3 MiB after), %4 bytes per byte of its %5")
                           .arg(fullMiB - emptyMiB, 0, 'f', 1)
                           .arg(emptyMiB, 0, 'f', 1)
                           .arg(fullMiB, 0, 'f', 1)
                           .arg((fullMiB - emptyMiB) * 1024 * 1024 / double(length), 0, 'f', 1)
                           .arg(length));

    MeasureIdle("idle", deadline);
    // A copy of its own for the save below: sharing the editor's line would make the typing copy it.
    const QString cipher = [memo] {
        const QString held = memo->Text();
        return QString(held.constData(), held.size());
    }();

    memo->SetSelStart(0);
    Painted();
    const qsizetype beforeTyping = memo->TextLength();
    const double typeMs = TimedMs([memo] { QTest::keyClick(memo, Qt::Key_A); });
    Emit("type", Ms(typeMs, memo->TextLength() == beforeTyping + 1, QStringLiteral(" (the text did not grow by one)")));

    const double endMs = TimedMs([memo] { QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier); });
    Emit("end", Ms(endMs, memo->SelStart() == memo->TextLength(), QStringLiteral(" (the caret is not at the end)")));

    QScrollBar *horizontal = memo->horizontalScrollBar();
    QScrollBar *vertical = memo->verticalScrollBar();
    const int wasAt = horizontal->value();
    const double scrollMs = TimedMs([horizontal, vertical] {
        horizontal->setValue(horizontal->maximum() / 2);
        vertical->setValue(vertical->maximum() / 2);
    });
    Emit("scroll", Ms(scrollMs, horizontal->value() != wasAt, DidNotMove(horizontal)));

    const int wheelFrom = horizontal->value();
    const double wheelMs = TimedMs([memo] {
        QWidget *viewport = memo->viewport();
        const QPointF at = QRectF(viewport->rect()).center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(-120, 0), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
    });
    Emit("wheel", Ms(wheelMs, horizontal->value() != wheelFrom, DidNotMove(horizontal)));

    SaveAndOpen(cipher, watch);
    return 0;
}

// The other program: owns the clipboard with `ClipboardMiB` MiB of text, says so on its output and
// serves the text until it is stopped.
int ClipboardOwner(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QString text = Plain(ClipboardMiB << 20);
    if (text.isEmpty())
        text = QString(ClipboardMiB << 20, u'x');
    QGuiApplication::clipboard()->setText(text);
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}

int ClipboardGroup(const QDeadlineTimer &deadline)
{
    if (!CreateWindows())
        return 1;
    QProcess owner;
    owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    owner.start(QCoreApplication::applicationFilePath(), {QStringLiteral("clipboard-owner")});
    const int wait = int(std::max<qint64>(1, deadline.remainingTime() - ClipboardIdleMs - 2000));
    while (!owner.canReadLine() && owner.waitForReadyRead(wait)) {
    }
    if (!owner.readLine().startsWith("ready")) {
        std::fprintf(stderr, "bench_memo: the program that copies did not start\n");
        return 1;
    }
    PumpWatch watch;
    const double cpuBefore = CpuSeconds();
    watch.Start();
    QTest::qWait(ClipboardIdleMs);
    watch.Stop();
    const double cpu = CpuSeconds() - cpuBefore;
    const double gap = watch.LongestGapMs();
    Emit("clipboard-gap", QStringLiteral("%1 ms (%2 50 ms)").arg(gap, 0, 'f', 1).arg(gap <= 50 ? "within" : "OVER"));
    Emit("clipboard-cpu", QStringLiteral("%1 s").arg(cpu, 0, 'f', 3));
    Emit("clipboard-paste", frmMemo->Plakken1->isEnabled() ? QStringLiteral("yes") : QStringLiteral("NO"));
    owner.kill();
    owner.waitForFinished(-1);
    return 0;
}

// --- In the parent: the groups under their time limits ---

// Runs this program on `group` with `seconds` to give `figures`, printing each as it comes; those
// not given in time are printed as not measured, with why.
void RunGroup(const QString &group, std::span<const Figure> figures, int seconds, const QString &platform = {})
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!platform.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        child.setProcessEnvironment(environment);
    }
    const QDeadlineTimer deadline(seconds * 1000);
    child.start(QCoreApplication::applicationFilePath(), {group, QString::number(seconds)});
    std::vector<bool> printed(figures.size());
    QByteArray pending;
    auto take = [&] {
        pending += child.readAllStandardOutput();
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QByteArray line = pending.left(end);
            const qsizetype tab = line.indexOf('\t');
            for (std::size_t i = 0; i < figures.size(); ++i)
                if (tab > 0 && line.left(tab) == figures[i].key && !printed[i]) {
                    std::printf("%s: %s\n", figures[i].label, line.mid(tab + 1).constData());
                    std::fflush(stdout);
                    printed[i] = true;
                }
        }
    };
    while (child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        child.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        take();
    }
    const bool stopped = child.state() != QProcess::NotRunning;
    if (stopped) {
        child.kill();
        child.waitForFinished(-1);
    }
    take();
    QString why = stopped ? QStringLiteral("still running at the %1 s limit, stopped").arg(seconds)
                  : child.exitStatus() == QProcess::CrashExit
                      ? QStringLiteral("the measuring process crashed")
                      : QStringLiteral("the measuring process ended with exit code %1").arg(child.exitCode());
    for (std::size_t i = 0; i < figures.size(); ++i) {
        if (printed[i])
            continue;
        std::printf("%s: not measured (%s)\n", figures[i].label, qPrintable(why));
        if (stopped)
            why = QStringLiteral("not reached: an earlier step passed the %1 s limit").arg(seconds);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A box that nobody answers ends the child instead of holding it until its time limit.
    if (!qEnvironmentVariableIsSet("QUORVELIX_NO_MODAL"))
        qputenv("QUORVELIX_NO_MODAL", "1");
    if (argc == 2 && qstrcmp(argv[1], "clipboard-owner") == 0)
        return ClipboardOwner(argc, argv);
    if (argc == 3 &&
        (qstrcmp(argv[1], "small") == 0 || qstrcmp(argv[1], "large") == 0 || qstrcmp(argv[1], "clipboard") == 0)) {
        const QDeadlineTimer deadline(QByteArray(argv[2]).toLongLong() * 1000);
        TApplication application(argc, argv);
        if (qstrcmp(argv[1], "clipboard") == 0)
            return ClipboardGroup(deadline);
        return qstrcmp(argv[1], "small") == 0 ? SmallGroup() : LargeGroup(deadline);
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s\n", argv[0]);
        return 2;
    }

    QCoreApplication application(argc, argv);
    QElapsedTimer run;
    run.start();
    std::printf("The editor in the main window (offscreen), one run each, at most %d s in all\n", RunSeconds);
    std::printf("Data: %s (%s)\n", QUORVELIX_CORPUS_NAME, QUORVELIX_CORPUS_DIR);
    std::fflush(stdout);
    RunGroup(QStringLiteral("small"), SmallFigures, SmallSeconds);
    RunGroup(QStringLiteral("large"), LargeFigures, std::max(1, RunSeconds - int(run.elapsed() / 1000)));
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        std::printf("The clipboard figures need an X display (DISPLAY is not set): not measured\n");
    else
        RunGroup(QStringLiteral("clipboard"), ClipboardFigures, ClipboardSeconds, QStringLiteral("xcb"));
    std::printf("Whole run: %.1f s\n", double(run.elapsed()) / 1000);
    return 0;
}
