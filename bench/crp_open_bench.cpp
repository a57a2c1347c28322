// Peak memory of opening a .crp file in the main window, and what the process keeps afterwards. Peak
// RSS only grows, so every case runs in a child process of its own: this program started again
// with the case as its arguments.
#include "FileDialogs.h"
#include "Forms.h"
#include "MainProgramBlock.h"
#include "Pump.h"
#include "QtIntf.h"
#include "TfrmMemo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <vector>

namespace {

struct Memory
{
    double rssKiB = 0;
    double peakKiB = 0;
};

Memory ReadMemory()
{
    Memory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            memory.rssKiB = line.mid(6).trimmed().split(' ').first().toDouble();
        else if (line.startsWith("VmHWM:"))
            memory.peakKiB = line.mid(6).trimmed().split(' ').first().toDouble();
    }
    return memory;
}

bool ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The windows as the program creates them, shown and past the clear that follows start-up.
bool CreateWindows()
{
    Application->setQuitOnLastWindowClosed(false);
    Application->Params = QStringList{QCoreApplication::applicationFilePath()};
    SetProcessMessages(&Clx::ProcessMessages);
    Application->SetTitle(QStringLiteral("Quorvelix"));
    CreateForms();
    frmMemo->show();
    if (!QTest::qWaitForWindowExposed(frmMemo))
        return false;
    QTest::qWait(200); // the clear that follows start-up
    // Two rounds: an enciphered text 16 times as long as the plain one.
    frmMemo->CodeKey4->setText(QStringLiteral("1"));
    return true;
}

void Painted()
{
    frmMemo->Memo->viewport()->repaint();
    QCoreApplication::processEvents();
}

bool SaveAs(const QString &path, const QString &text)
{
    frmMemo->Memo->SetText(text);
    TFileDialog::setNextFileName(path);
    frmMemo->imgOpslaanClick();
    return frmMemo->StatusBar->Panel(1).Text() == QLatin1String("File saved...");
}

// At most `size` characters of text with CR LF line breaks: the corpus's English text over and over.
QString Plain(qsizetype size)
{
    QFile file(QStringLiteral(QUORVELIX_CORPUS_DIR "/" QUORVELIX_CORPUS_TEXT));
    file.open(QIODevice::ReadOnly);
    const QList<QByteArray> lines = file.readAll().split('\n');
    QByteArray plain;
    for (qsizetype i = 0;; i = (i + 1) % lines.size()) {
        if (plain.size() + lines[i].size() + 2 > size)
            return QString::fromLatin1(plain);
        plain += lines[i] + "\r\n";
    }
}

int SaveCase(const QString &path, qsizetype plainSize)
{
    if (!CreateWindows() || !SaveAs(path, Plain(plainSize)))
        return 1;
    std::printf("SAVED %lld\n", static_cast<long long>(frmMemo->Memo->TextLength()));
    return 0;
}

int OpenCase(const QString &path)
{
    if (!CreateWindows())
        return 1;
    // A small file saved and opened first, so that the editor, the cipher and the engine's standing
    // buffers have all been used once.
    const QString warm = path + QStringLiteral(".warm.crp");
    if (!SaveAs(warm, QStringLiteral("warm-up text")))
        return 1;
    frmMemo->OpenTarvikFile(warm);
    QFile::remove(warm);
    frmMemo->Memo->Clear();
    Painted();
    // Memory that the warm-up freed must not hide what the open takes.
    malloc_trim(0);
    const Memory before = ReadMemory();
    const bool reset = ResetPeak();
    QElapsedTimer timer;
    timer.start();
    frmMemo->OpenTarvikFile(path);
    Painted();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const Memory after = ReadMemory();
    std::printf("OPENED %lld %lld %.0f %.0f %.0f %.0f %d\n", static_cast<long long>(QFileInfo(path).size()),
                static_cast<long long>(frmMemo->Memo->TextLength()), before.rssKiB, after.peakKiB - before.rssKiB,
                after.rssKiB - before.rssKiB, ms, reset ? 1 : 0);
    return 0;
}

// This program again with `arguments`; its line that starts with `tag`, without the tag.
QByteArray Child(const QStringList &arguments, const QByteArray &tag)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    process.waitForFinished(-1);
    for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
        if (line.startsWith(tag + ' '))
            return line.mid(tag.size() + 1);
    std::fprintf(stderr, "%s %s failed\n", qPrintable(arguments.first()), qPrintable(arguments.last()));
    return QByteArray();
}

bool WriteRandom(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::mt19937_64 random(1);
    std::vector<std::uint64_t> chunk(1 << 17);
    for (qint64 left = size; left > 0;) {
        for (std::uint64_t &word : chunk)
            word = random();
        const qint64 bytes = std::min<qint64>(left, qint64(chunk.size() * sizeof(std::uint64_t)));
        if (file.write(reinterpret_cast<const char *>(chunk.data()), bytes) != bytes)
            return false;
        left -= bytes;
    }
    return true;
}

void Row(const char *name, const QByteArray &result)
{
    const QList<QByteArray> f = result.split(' ');
    if (f.size() < 7) {
        std::printf("| %s | failed | | | | | | |\n", name);
        return;
    }
    const double file = f[0].toDouble();
    const double mib = 1024 * 1024;
    std::printf("| %s | %.1f MiB | %lld | %.1f MiB | %.1f MiB%s | %.2f | %.1f MiB | %.0f ms |\n", name, file / mib,
                f[1].toLongLong(), f[2].toDouble() / 1024, f[3].toDouble() / 1024, f[6] == "1" ? "" : " (not reset)",
                f[3].toDouble() * 1024 / file, f[4].toDouble() / 1024, f[5].toDouble());
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QUORVELIX_NO_MODAL"))
        qputenv("QUORVELIX_NO_MODAL", "1");
    if (argc == 4 && qstrcmp(argv[1], "save") == 0) {
        TApplication application(argc, argv);
        return SaveCase(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
    }
    if (argc == 3 && qstrcmp(argv[1], "open") == 0) {
        TApplication application(argc, argv);
        return OpenCase(QString::fromLocal8Bit(argv[2]));
    }

    QCoreApplication application(argc, argv);
    QTemporaryDir work;
    const QString random = work.filePath(QStringLiteral("random.crp"));
    if (!WriteRandom(random, 200'000'000))
        return 1;
    const QByteArray randomOpen = Child({QStringLiteral("open"), random}, "OPENED");
    QFile::remove(random);
    // 1 MiB of text is about the most that two rounds take: the editor holds 16 Mi characters.
    const QString text = work.filePath(QStringLiteral("text.crp"));
    const QByteArray saved = Child({QStringLiteral("save"), text, QString::number(1 << 20)}, "SAVED");
    const QByteArray textOpen = Child({QStringLiteral("open"), text}, "OPENED");

    std::printf("\nData: %s (%s)\n", QUORVELIX_CORPUS_NAME, QUORVELIX_CORPUS_DIR);
    std::printf("\n| file | size | text in the editor after | RSS before | peak above before | peak / size | kept "
                "after | time |\n|---|---|---|---|---|---|---|---|\n");
    Row("200 MB of random bytes", randomOpen);
    Row(qPrintable(
            QStringLiteral("1 MiB of text saved with key 4 at 1 (%1 characters)").arg(QString::fromLatin1(saved))),
        textOpen);
    return 0;
}
