#include "CodePageText.h"
#include "Dialogs.h"
#include "EventWait.h"
#include "FileDialogs.h"
#include "FolderChoice.h"
#include "GuiTestMain.h"
#include "TPathDialog.h"
#include "TestFiles.h"
#include "TfrmCompressKey.h"
#include "TfrmCompressie.h"
#include "XFileFrame.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// Text that packs well, different for each seed.
QByteArray Text(int size, char seed)
{
    const QByteArray words = QByteArray("words of file ") + seed + QByteArray(", said once more; ");
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = words[i % words.size()];
    return bytes;
}

// Every file and folder below `folder`, hidden ones too, as sorted relative paths.
QStringList Listing(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

QStringList NodeTexts()
{
    QStringList texts;
    for (int i = 0; i < frmCompressie->TreeView->topLevelItemCount(); ++i)
        texts << frmCompressie->TreeView->topLevelItem(i)->text(0);
    return texts;
}

QStringList EntryNames()
{
    QStringList names;
    for (int i = 1; i <= ArchiveFileFrame->EntryCount; ++i)
        names << CodePageText::FromBytes(QByteArray::fromStdString(ArchiveFileFrame->EntryName(i)));
    return names;
}

QTreeWidgetItem *Node(int row)
{
    return frmCompressie->TreeView->topLevelItem(row);
}

void Select(const QList<int> &rows)
{
    frmCompressie->TreeView->clearSelection();
    for (int row : rows)
        Node(row)->setSelected(true);
    frmCompressie->TimerTimer(); // the poll that enables the commands of a selection
}

// The one node that the user clicks.
void Click(int row)
{
    frmCompressie->TreeView->setCurrentItem(Node(row));
    frmCompressie->TimerTimer();
}

QString Panel(int index)
{
    return frmCompressie->StatusBar->Panel(index).Text();
}

void AddFiles(const QStringList &files)
{
    TFileDialog::setNextFiles(files);
    frmCompressie->btnToevoegen->trigger();
}

void AddFolder(const QString &folder)
{
    ChooseFolder(folder);
    frmCompressie->btnAddFolder->trigger();
}

void ExtractInto(const QString &folder)
{
    frmCompressie->TimerTimer();
    ChooseFolder(folder);
    frmCompressie->btnDecomprimeren->trigger();
}

void SaveAndReopen(const QString &archive)
{
    TFileDialog::setNextFileName(archive);
    frmCompressie->btnOpslaan->trigger();
    frmCompressie->btnNieuwClick(); // what comes back is read from the file
    TFileDialog::setNextFileName(archive);
    frmCompressie->btnOpenen->trigger();
}

QByteArray Count(int n)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(n / 255);
    bytes[1] = char(n % 255);
    return bytes;
}

// An archive made elsewhere, of stored entries, byte by byte as the format lays it out: names
// that no file system here would let the add command find.
void WriteArchive(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    QByteArray dir = Count(int(entries.size()));
    QByteArray content;
    for (const auto &[name, bytes] : entries) {
        dir += QByteArray::number(bytes.size()).leftJustified(XFileFrame::SizeFieldWidth, ' ');
        dir += char(XFileFrame::ekStoredSmall);
        dir += Count(int(name.size()));
        dir += name;
        content += bytes;
    }
    Write(path, Count(int(dir.size())) + dir + content);
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What the status bar showed when it was painted.
struct Shown
{
    QString text;
    double percent = 0;
    bool bar = false;
};

} // namespace

class TestArchiveUserFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        frmCompressie->resize(640, 480); // wide enough for the progress bar
        frmCompressie->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmCompressie, EventWaitMs));
        drawn = frmCompressie->StatusBar->OnDrawn;
    }

    void init()
    {
        frmCompressie->btnNieuwClick();
        TFileDialog::reset();
        MessageDlg::reset();
        frmCompressKey->edtKey1->setText("7");
        frmCompressKey->edtKey2->setText("31");
        QVERIFY(source.isValid() && work.isValid());
    }

    void cleanup()
    {
        Application->OnProcessMessages = nullptr;
        frmCompressie->StatusBar->OnDrawn = drawn;
        QVERIFY(ArchiveIdle);
        QVERIFY(!ArchiveProgressActive);
    }

    void namesThatDifferInCaseKeepTheirOwnBytes()
    {
        const QByteArray upper = "UPPER";
        const QByteArray lower = Text(20600, 'l'); // packed
        AddFiles({Write(source.filePath("case/README.txt"), upper), Write(source.filePath("case/readme.txt"), lower)});
        SaveAndReopen(work.filePath("case.X"));
        QCOMPARE(NodeTexts(), QStringList({"README.txt", "readme.txt"}));

        QTemporaryDir all;
        ExtractInto(all.path());
        QCOMPARE(Listing(all.path()), QStringList({"README.txt", "readme.txt"}));
        QCOMPARE(Read(all.filePath("README.txt")), upper);
        QCOMPARE(Read(all.filePath("readme.txt")), lower);

        Click(0);
        QCOMPARE(Panel(0), QString("5 Bytes"));
        Click(1);
        QCOMPARE(Panel(0), QString("20 KBytes"));
        QTemporaryDir second;
        ExtractInto(second.path());
        QCOMPARE(Listing(second.path()), QStringList({"readme.txt"}));
        QCOMPARE(Read(second.filePath("readme.txt")), lower);

        Click(1);
        frmCompressie->btnVerwijderen->trigger();
        QCOMPARE(NodeTexts(), QStringList({"README.txt"}));
        QCOMPARE(EntryNames(), QStringList({"README.txt"}));
        QTemporaryDir left;
        ExtractInto(left.path());
        QCOMPARE(Listing(left.path()), QStringList({"README.txt"}));
        QCOMPARE(Read(left.filePath("README.txt")), upper);
    }

    void deselectedCurrentNodeIsNotExtracted()
    {
        const QByteArray zero = Text(300, '0');
        const QByteArray one = "seven b";
        AddFiles({Write(source.filePath("deselect/zero.txt"), zero), Write(source.filePath("deselect/one.txt"), one)});
        QTreeWidget *tree = frmCompressie->TreeView;
        Select({0, 1});
        tree->setCurrentItem(Node(1), 0, QItemSelectionModel::NoUpdate);
        QCOMPARE(Panel(0), QString("307 Bytes"));
        frmCompressie->btnDeSelect->trigger();
        QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem *>({Node(0)}));
        QCOMPARE(tree->currentItem(), Node(1));
        QCOMPARE(Panel(0), QString("300 Bytes"));

        QTemporaryDir target;
        ExtractInto(target.path());
        QCOMPARE(Listing(target.path()), QStringList({"zero.txt"}));
        QCOMPARE(Read(target.filePath("zero.txt")), zero);
    }

    void namesTheCodePageCannotHoldAreLeftOut_data()
    {
        QTest::addColumn<bool>("folderAdd");
        QTest::addColumn<QStringList>("files");   // below the source folder
        QTest::addColumn<QStringList>("kept");    // entry names
        QTest::addColumn<QStringList>("leftOut"); // what the box names
        // "Ŝ" (U+015C) has "\" as its low byte: stored, it would become a folder separator.
        QTest::newRow("add files") << false << QStringList({"ж.txt", "café.txt", "Ŝ.txt", "plain.txt"})
                                   << QStringList({"café.txt", "plain.txt"}) << QStringList({"ж.txt", "Ŝ.txt"});
        QTest::newRow("add a folder") << true
                                      << QStringList({"tree/café.txt", "tree/Мой/in.txt", "tree/ok/aŜb.txt",
                                                      "tree/ok/plain.txt"})
                                      << QStringList({"tree\\café.txt", "tree\\ok\\plain.txt"})
                                      << QStringList({"Мой", "aŜb.txt"});
    }

    void namesTheCodePageCannotHoldAreLeftOut()
    {
        QFETCH(bool, folderAdd);
        QFETCH(QStringList, files);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, leftOut);
        QTemporaryDir from;
        QStringList paths;
        for (const QString &file : files)
            paths << Write(from.filePath(file), Text(40 + int(paths.size()), char('a' + paths.size())));
        MessageDlg::setNextAnswer(mrOk);
        if (folderAdd)
            AddFolder(from.filePath("tree"));
        else
            AddFiles(paths);

        QCOMPARE(MessageDlg::questionsAsked(), 1); // one box for the whole batch
        const QString box = MessageDlg::lastText();
        QVERIFY2(box.contains(QString("%1 bestanden niet toegevoegd").arg(leftOut.size())), qPrintable(box));
        for (const QString &name : leftOut)
            QVERIFY2(box.contains(name), qPrintable(box));
        QStringList sorted = NodeTexts();
        sorted.sort();
        QCOMPARE(sorted, kept);
        sorted = EntryNames();
        sorted.sort();
        QCOMPARE(sorted, kept);

        SaveAndReopen(work.filePath(QString("codepage-%1.X").arg(folderAdd)));
        sorted = NodeTexts();
        sorted.sort();
        QCOMPARE(sorted, kept);
        QTemporaryDir target;
        ExtractInto(target.path());
        QStringList written;
        for (const QString &name : kept) {
            const QString relative = QString(name).replace(u'\\', u'/');
            written << relative;
            QCOMPARE(Read(target.filePath(relative)), Read(from.filePath(relative)));
        }
        QStringList listing = Listing(target.path());
        listing.removeAll("tree");
        listing.removeAll("tree/ok");
        written.sort();
        QCOMPARE(listing, written);
    }

    void fullDirectoryEndsTheFolderAdd()
    {
        const int total = 30000;
        QTemporaryDir from;
        QDir().mkdir(from.filePath("many"));
        for (int i = 0; i < total; ++i) {
            QFile file(from.filePath(QString("many/f%1.txt").arg(i, 5, 10, QChar('0'))));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x", 1) == 1);
        }
        QElapsedTimer clock;
        clock.start();
        MessageDlg::setNextAnswer(mrOk);
        AddFolder(from.filePath("many"));
        qInfo("folder add of %d files: %lld ms", total, clock.elapsed());

        QCOMPARE(MessageDlg::questionsAsked(), 1);
        const QString box = MessageDlg::lastText();
        const QRegularExpressionMatch counts =
            QRegularExpression(R"((\d+) bestanden toegevoegd, (\d+) niet toegevoegd)").match(box);
        QVERIFY2(counts.hasMatch(), qPrintable(box));
        const int added = counts.captured(1).toInt();
        const int notAdded = counts.captured(2).toInt();
        QCOMPARE(added + notAdded, total);
        QVERIFY(added > 0 && notAdded > 0);
        QCOMPARE(ArchiveFileFrame->EntryCount, added);
        QCOMPARE(frmCompressie->TreeView->topLevelItemCount(), added);
        // It stopped because the directory was full, not before.
        QVERIFY(!ArchiveFileFrame->HasRoomFor(QString("many\\f00000.txt").size()));
        QCOMPARE(NodeTexts().constLast(), QString("many\\f%1.txt").arg(added - 1, 5, 10, QChar('0')));

        QVERIFY(!ArchiveProgressActive);
        QCOMPARE(Panel(0), QString());
        QCOMPARE(Panel(1), QString("Totaal"));
        QVERIFY(ArchiveIdle);

        // The full archive is a good one.
        SaveAndReopen(work.filePath("full.X"));
        QCOMPARE(ArchiveFileFrame->EntryCount, added);
        QCOMPARE(frmCompressie->TreeView->topLevelItemCount(), added);
        qInfo("with save and open: %lld ms", clock.elapsed());
    }

    void entriesThatCannotBeWrittenAreTold_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("failing"); // the file part of each entry told
        QTest::addColumn<QList<int>>("errors");
        const QString longName = QString(296, u'l') + ".txt";
        // Entries: a.txt, blocker\b.txt, c.txt, the long name.
        QTest::newRow("every entry") << QList<int>() << QStringList({"a.txt", "c.txt"})
                                     << QStringList({"b.txt", longName}) << QList<int>({ENOTDIR, ENAMETOOLONG});
        QTest::newRow("the blocked one alone")
            << QList<int>({1}) << QStringList() << QStringList({"b.txt"}) << QList<int>({ENOTDIR});
        QTest::newRow("the long one alone")
            << QList<int>({3}) << QStringList() << QStringList({longName}) << QList<int>({ENAMETOOLONG});
        QTest::newRow("blocked and the next")
            << QList<int>({1, 2}) << QStringList({"c.txt"}) << QStringList({"b.txt"}) << QList<int>({ENOTDIR});
    }

    void entriesThatCannotBeWrittenAreTold()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, written);
        QFETCH(QStringList, failing);
        QFETCH(QList<int>, errors);
        const QString longName = QString(296, u'l') + ".txt";
        const QString archive = work.filePath("blocked.X");
        WriteArchive(
            archive,
            {{"a.txt", "alpha"}, {"blocker\\b.txt", "beta"}, {"c.txt", "gamma"}, {longName.toLatin1(), "long"}});
        TFileDialog::setNextFileName(archive);
        frmCompressie->btnOpenen->trigger();
        QCOMPARE(frmCompressie->TreeView->topLevelItemCount(), 4);
        QTemporaryDir target;
        Write(target.filePath("blocker"), "in the way"); // a file where the folder would go
        Select(selected);

        MessageDlg::setNextAnswer(mrOk);
        ExtractInto(target.path());
        QCOMPARE(MessageDlg::questionsAsked(), 1);
        const QStringList lines = MessageDlg::lastText().split(u'\n');
        for (int i = 0; i < failing.size(); ++i) {
            const QString reason = SystemText(errors[i]);
            bool told = false;
            for (const QString &line : lines)
                told = told || (line.contains(failing[i]) && line.contains(reason));
            QVERIFY2(told, qPrintable(failing[i].left(20) + " / " + reason + ":\n" + MessageDlg::lastText()));
        }
        const QHash<QString, QByteArray> bytes = {{"a.txt", "alpha"}, {"c.txt", "gamma"}};
        for (const QString &name : written)
            QCOMPARE(Read(target.filePath(name)), bytes[name]);
        QStringList expected = written + QStringList{"blocker"};
        expected.sort();
        QCOMPARE(Listing(target.path()), expected); // no half-written or temporary file stays
        QCOMPARE(Read(target.filePath("blocker")), QByteArray("in the way"));

        QCOMPARE(Panel(0), QString());
        QVERIFY(ArchiveIdle && !ArchiveProgressActive);
        QVERIFY(frmCompressie->TreeView->selectedItems().isEmpty());
    }

    void oneEntryExtractionShowsItsProgress()
    {
        const QByteArray content = Text(150000, 'p'); // packed: every step of the extraction
        AddFiles({Write(source.filePath("progress/big.txt"), content)});
        QCOMPARE(int(ArchiveFileFrame->EntryKind(1)), int(XFileFrame::ekPacked));
        Click(0);

        QList<Shown> painted;
        frmCompressie->StatusBar->OnDrawn = [this, &painted](QPainter &painter) {
            painted << Shown{Panel(0), ArchiveProgressPercent, ArchiveProgressActive};
            drawn(painter);
        };
        QTemporaryDir target;
        std::optional<Shown> behindTheDialog;
        qsizetype afterTheDialog = 0;
        Application->OnProcessMessages = [&] {
            if (!PathDialog->isVisible() || behindTheDialog)
                return;
            frmCompressie->StatusBar->repaint(); // what the user sees while choosing
            behindTheDialog = painted.constLast();
            afterTheDialog = painted.size();
            PathDialog->SelectFolder(target.path());
            QTest::mouseClick(PathDialog->btnOk, Qt::LeftButton);
        };
        frmCompressie->btnDecomprimeren->trigger();
        QCOMPARE(Read(target.filePath("big.txt")), content);

        QVERIFY(behindTheDialog.has_value());
        QVERIFY(behindTheDialog->bar);
        QCOMPARE(behindTheDialog->percent, 0.0);
        // A short extraction lets no paint through before its end, so its steps are not looked at; the
        // end wipes the bar and the step text in one paint.
        QVERIFY(painted.size() > afterTheDialog);
        QCOMPARE(painted.constLast().bar, false);
        QCOMPARE(painted.constLast().text, QString());
        QCOMPARE(Panel(0), QString());
        QCOMPARE(ArchiveProgressPercent, 0.0);
    }

private:
    QTemporaryDir source;
    QTemporaryDir work;
    std::function<void(QPainter &)> drawn;
};

QUORVELIX_GUI_TEST_MAIN(TestArchiveUserFaults)
#include "tst_ArchiveUserFaults.moc"
