#include "Dialogs.h"
#include "EventWait.h"
#include "FileDialogs.h"
#include "GuiTestMain.h"
#include "TCompress.h"
#include "TfrmCompressKey.h"
#include "TfrmCompressie.h"
#include "XFileFrame.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <random>

namespace {

QString MakeFile(const QTemporaryDir &dir, const QString &name, int size, bool text = true)
{
    QByteArray bytes(size, '\0');
    std::mt19937 generator(size);
    const QByteArray words = "the archive keeps what it holds ";
    for (int i = 0; i < size; ++i)
        bytes[i] = text ? words[i % words.size()] : char(generator());
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
        return {};
    return file.fileName();
}

QByteArray Content(int index)
{
    const XFileFrame &frame = *ArchiveFileFrame;
    return QByteArray(reinterpret_cast<const char *>(frame.Content.data()) + frame.EntryOffset(index),
                      frame.EntrySize(index));
}

// What extraction does with a packed entry.
QByteArray Unpacked(int index, int k1, int k2)
{
    TCompress job;
    const QByteArray stream = Content(index);
    job.Bytes.EnsureRoom(stream.size());
    std::memcpy(job.Bytes.Data.data(), stream.constData(), std::size_t(stream.size()));
    job.Bytes.DataLen = int(stream.size());
    job.Bytes.ExtractTable();
    job.Bytes.SubKey(std::uint8_t(k1), std::uint8_t(k2));
    job.Decode();
    return QByteArray(reinterpret_cast<const char *>(job.Bytes.Data.data()), job.Bytes.DataLen);
}

void Add(const QStringList &files)
{
    TFileDialog::setNextFiles(files);
    frmCompressie->btnToevoegen->trigger();
}

} // namespace

class TestArchiveAdd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        frmCompressie->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmCompressie, EventWaitMs));
    }

    void init()
    {
        TFileDialog::reset();
        frmCompressie->TreeView->clear();
        ArchiveFileFrame->Clear();
        frmCompressKey->edtKey1->setText("0");
        frmCompressKey->edtKey2->setText("0");
        Application->OnProcessMessages = nullptr;
        ArchiveSaved = true;
    }

    void cleanup() { QVERIFY(ArchiveIdle && !ArchiveStop); }

    void kindsBySize_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("kind");
        QTest::newRow("empty") << 0 << int(XFileFrame::ekStoredSmall);
        QTest::newRow("1024") << 1024 << int(XFileFrame::ekStoredSmall);
        QTest::newRow("1025") << 1025 << int(XFileFrame::ekPacked);
        QTest::newRow("154754") << 154754 << int(XFileFrame::ekPacked);
        QTest::newRow("154755") << 154755 << int(XFileFrame::ekStoredLarge);
    }

    void kindsBySize()
    {
        QFETCH(int, size);
        QFETCH(int, kind);
        const QString file = MakeFile(dir, QString("size%1.txt").arg(size), size);
        Add({file});
        QCOMPARE(ArchiveFileFrame->EntryCount, 1);
        QCOMPARE(int(ArchiveFileFrame->EntryKind(1)), kind);
        QCOMPARE(QString::fromStdString(ArchiveFileFrame->EntryName(1)), QString("size%1.txt").arg(size));
        QCOMPARE(frmCompressie->TreeView->topLevelItem(0)->text(0), QString("size%1.txt").arg(size));
        QVERIFY(!ArchiveSaved);
        if (kind != XFileFrame::ekPacked) {
            QCOMPARE(frmCompressie->StatusBar->Panel(2).Text(), QString("0 %"));
            QCOMPARE(ArchiveFileFrame->EntrySize(1), size);
        }
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        if (kind == XFileFrame::ekPacked) {
            QCOMPARE(ArchiveFileFrame->EntryOddLength(1), size % 2 == 1);
            QCOMPARE(Unpacked(1, 0, 0).left(size), bytes);
        } else {
            QCOMPARE(Content(1), bytes);
        }
    }

    void compressionKeyShiftsTheTable()
    {
        frmCompressKey->edtKey1->setText("3");
        frmCompressKey->edtKey2->setText("250");
        const QString file = MakeFile(dir, "keyed.bin", 5001, false);
        Add({file});
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        QVERIFY(ArchiveFileFrame->EntryOddLength(1));
        QCOMPARE(Unpacked(1, 3, 250), bytes + QByteArray(1, '\0'));
        const QByteArray other = Unpacked(1, 0, 0);
        QCOMPARE(other.size(), bytes.size() + 1);
        QVERIFY(other.left(bytes.size()) != bytes);
    }

    void savingsAndTheAverage()
    {
        const QStringList files = {MakeFile(dir, "a.txt", 40000), MakeFile(dir, "b.txt", 500),
                                   MakeFile(dir, "c.txt", 30000)};
        Add(files);
        QCOMPARE(ArchiveFileFrame->EntryCount, 3);
        QCOMPARE(frmCompressie->StatusBar->Panel(1).Text(), QString("Totaal"));
        const QString average = frmCompressie->StatusBar->Panel(2).Text();
        QVERIFY2(average.endsWith(" %") && average.chopped(2).toInt() > 30, qPrintable(average));
        QVERIFY(frmCompressie->StatusClean->isActive());
        QVERIFY(!ArchiveProgressActive);
    }

    void sameFileTwice()
    {
        const QString file = MakeFile(dir, "twice.txt", 2000);
        Add({file, file});
        QCOMPARE(ArchiveFileFrame->EntryCount, 2);
        QCOMPARE(ArchiveFileFrame->Names, (std::vector<std::string>{"twice.txt", "twice.txt"}));
        QCOMPARE(frmCompressie->TreeView->topLevelItemCount(), 2);
    }

    void stopInTheSecondOfFive()
    {
        QStringList files;
        for (int i = 0; i < 5; ++i)
            files << MakeFile(dir, QString("five%1.txt").arg(i), 3000);
        Application->OnProcessMessages = [] {
            if (ArchiveFileFrame->EntryCount == 1 && !ArchiveStop) // the second file's turn
                frmCompressie->btnStop->trigger();
        };
        Add(files);
        Application->OnProcessMessages = nullptr;
        QCOMPARE(ArchiveFileFrame->EntryCount, 2);
        QCOMPARE(frmCompressie->StatusBar->Panel(1).Text(), QString("Totaal"));
    }

    void cancelAddsNothing()
    {
        TFileDialog::setNextCancel();
        frmCompressie->btnToevoegen->trigger();
        QCOMPARE(ArchiveFileFrame->EntryCount, 0);
        QVERIFY(ArchiveSaved);
    }

    void unreadableFileEndsTheBatch()
    {
        const QString good = MakeFile(dir, "good.txt", 10);
        MessageDlg::setNextAnswer(mrOk);
        Add({good, dir.filePath("missing.txt"), good});
        QCOMPARE(ArchiveFileFrame->EntryCount, 1);
        QVERIFY(ArchiveIdle);
        QCOMPARE(MessageDlg::lastText(), "Cannot open file " + dir.filePath("missing.txt"));
        // The batch still ends: no progress bar, the status cleared.
        QVERIFY(!ArchiveProgressActive);
        QCOMPARE(frmCompressie->StatusBar->Panel(0).Text(), QString());
    }

private:
    QTemporaryDir dir;
};

QUORVELIX_GUI_TEST_MAIN(TestArchiveAdd)
#include "tst_ArchiveAdd.moc"
