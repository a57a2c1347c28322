#include "FileDialogs.h"
#include "FolderChoice.h"
#include "GuiTestMain.h"
#include "TPathDialog.h"
#include "TfrmCompressie.h"
#include "XFileFrame.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The whole Canterbury corpus as a folder: added, saved, opened in a second process of this
// program and extracted there, then compared byte for byte.
namespace {

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The second process: QUORVELIX_EXTRACT holds "archive|folder".
int ExtractInAnotherProcess(const QByteArray &job)
{
    const QList<QByteArray> parts = job.split('|');
    frmCompressie->ReadFile(QString::fromLocal8Bit(parts.value(0)));
    ChooseFolder(QString::fromLocal8Bit(parts.value(1)));
    frmCompressie->btnDecomprimerenClick();
    return ArchiveFileFrame->EntryCount > 0 ? 0 : 1;
}

} // namespace

class TestArchiveRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void corpusComesBack()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString corpus = QDir::cleanPath(QUORVELIX_CORPUS_DIR);
        const QString folder = QFileInfo(corpus).fileName();
        ChooseFolder(corpus);
        frmCompressie->btnAddFolder->trigger();
        const QStringList files = QDir(corpus).entryList(QDir::Files, QDir::Name);
        QCOMPARE(ArchiveFileFrame->EntryCount, int(files.size()));
        QCOMPARE(ArchiveFileFrame->EntryName(1), (folder + '\\' + files.first()).toStdString());
        const QString archive = work.filePath("corpus.X");
        TFileDialog::setNextFileName(archive);
        frmCompressie->btnOpslaan->trigger();

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QUORVELIX_EXTRACT", (archive + '|' + work.path()).toLocal8Bit());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        for (const QString &file : files)
            QVERIFY2(Read(work.filePath(folder + '/' + file)) == Read(corpus + '/' + file), qPrintable(file));
    }
};

int main(int argc, char **argv)
{
    TApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    application.Params = QStringList{argv[0]};
    SetProcessMessages(&Clx::ProcessMessages);
    Application->SetTitle(QStringLiteral("Quorvelix"));
    CreateForms();
    const QByteArray job = qgetenv("QUORVELIX_EXTRACT");
    if (!job.isEmpty())
        return ExtractInAnotherProcess(job);
    TestArchiveRoundTrip test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ArchiveRoundTrip.moc"
