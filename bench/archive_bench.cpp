// The archive window on the corpus 20 times over (the Canterbury corpus: about 56 MB, 220 files): add the
// folder, save, open, extract all, each timed with its peak memory; in the same run zip -r -1 and
// unzip of the same tree.
#include "FileDialogs.h"
#include "FolderChoice.h"
#include "Forms.h"
#include "MainProgramBlock.h"
#include "Pump.h"
#include "QtIntf.h"
#include "TPathDialog.h"
#include "TfrmCompressie.h"
#include "XFileFrame.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Peak resident memory of this process since the last reset, in MiB.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double PeakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

template<typename F>
void Phase(const char *name, F &&run)
{
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    run();
    std::printf("| %-24s | %8.0f ms | %8.1f MiB |\n", name, double(timer.nsecsElapsed()) / 1e6, PeakMiB());
}

// GNU time reports the tool's own peak (a child forked from here would count this process's pages).
void Tool(const char *name, const QString &program, const QStringList &arguments, const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/usr/bin/time"),
                  QStringList{QStringLiteral("-f"), QStringLiteral("%M")} << program << arguments);
    process.waitForFinished(-1);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    std::printf("| %-24s | %8.0f ms | %8.1f MiB |\n", name, ms, lines.last().toDouble() / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    application.Params = QStringList{argv[0]};
    SetProcessMessages(&Clx::ProcessMessages);
    CreateForms();
    frmCompressie->show();

    QTemporaryDir work;
    const QString tree = work.filePath("tree");
    const QDir corpus(QStringLiteral(QUORVELIX_CORPUS_DIR));
    qint64 bytes = 0;
    int files = 0;
    for (int copy = 0; copy < 20; ++copy) {
        const QString folder = QStringLiteral("%1/copy%2").arg(tree).arg(copy, 2, 10, QChar(u'0'));
        QDir().mkpath(folder);
        for (const QFileInfo &file : corpus.entryInfoList(QDir::Files)) {
            QFile::copy(file.filePath(), folder + u'/' + file.fileName());
            bytes += file.size();
            ++files;
        }
    }
    std::printf("Data: %s (%s), 20 times over\n", QUORVELIX_CORPUS_NAME, QUORVELIX_CORPUS_DIR);
    std::printf("%d files, %.1f MB\n\n| step | time | peak memory |\n|---|---|---|\n", files, double(bytes) / 1e6);

    Phase("add the folder", [&] {
        ChooseFolder(tree);
        frmCompressie->btnAddFolderClick();
    });
    const QString archive = work.filePath("tree.X");
    Phase("save", [&] {
        TFileDialog::setNextFileName(archive);
        frmCompressie->btnOpslaanClick();
    });
    Phase("open", [&] {
        TFileDialog::setNextFileName(archive);
        frmCompressie->btnOpenenClick();
    });
    const QString out = work.filePath("out");
    QDir().mkpath(out);
    Phase("extract all", [&] {
        ChooseFolder(out);
        frmCompressie->btnDecomprimerenClick();
    });
    std::printf("| archive size             | %8.1f MB |\n", double(QFileInfo(archive).size()) / 1e6);
    Tool("zip -r -1", QStringLiteral("zip"),
         {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-1"), QStringLiteral("tree.zip"),
          QStringLiteral("tree")},
         work.path());
    Tool("unzip", QStringLiteral("unzip"),
         {QStringLiteral("-q"), QStringLiteral("tree.zip"), QStringLiteral("-d"), QStringLiteral("unzipped")},
         work.path());
    std::printf("| zip size                 | %8.1f MB |\n", double(QFileInfo(work.filePath("tree.zip")).size()) / 1e6);
    return 0;
}
