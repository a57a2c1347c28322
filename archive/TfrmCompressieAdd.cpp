// Adding files to the archive: each file read, packed when of middling size (its pair table shifted
// by the compression key) or stored as it is, appended as an entry and listed in the tree.
#include "TfrmCompressie.h"

#include "ArchivePaths.h"
#include "CodePageText.h"
#include "Dialogs.h"
#include "Forms.h"
#include "TCompress.h"
#include "TNiveau.h"
#include "TPathDialog.h"
#include "TfrmCompressKey.h"
#include "XFileFrame.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QTimer>

namespace {

// What the time-limit settings were when a file add started.
struct TimeLimit
{
    bool on = true;
    std::uint8_t msec = 255;
};
TimeLimit g_timeLimit;

void RememberTimeLimit()
{
    g_timeLimit.on = Niveau->chkMaxTime->isChecked();
    if (g_timeLimit.on)
        g_timeLimit.msec = static_cast<std::uint8_t>(Niveau->UpDownMaxMSec->Position());
}

QString ExtOf(const QString &name)
{
    const QString file = name.section(u'\\', -1);
    const qsizetype dot = file.lastIndexOf(u'.');
    return dot < 0 ? QString() : file.mid(dot).toUpper();
}

} // namespace

void TfrmCompressie::btnToevoegenClick()
{
    RememberTimeLimit();
    BatchReport report;
    {
        Busy busy(this);
        EndOfBatchGuard end{this};
        OpenDialog.Files.clear();
        OpenDialog.Title = QStringLiteral("Toevoegen");
        OpenDialog.FileName = QStringLiteral("*.*");
        OpenDialog.Filter = QStringLiteral("*.*|*.*");
        OpenDialog.AllowMultiSelect = true;
        ArchiveStop = false;
        if (OpenDialog.Execute())
            report = RunBatch(
                OpenDialog.Files, [](const QString &file) { return QFileInfo(file).fileName(); }, false);
    }
    ShowReport(report);
}

// The folder's files keep their place below it in their names. The time-limit settings apply as
// for a file add.
void TfrmCompressie::btnAddFolderClick()
{
    RememberTimeLimit();
    BatchReport report;
    {
        Busy busy(this);
        EndOfBatchGuard end{this};
        PathDialog->setWindowTitle(QStringLiteral("Map selecteren"));
        ArchiveStop = false;
        if (PathDialog->ExeCute() && !SelectedPath.isEmpty()) {
            const QString folder = SelectedPath;
            report = RunBatch(
                ListFilesRecursive(folder), [&folder](const QString &file) { return RelativeEntryName(folder, file); },
                true);
        }
    }
    ShowReport(report);
}

// The files of a batch one by one, until the last, Stop or a full directory; then the average
// saving under "Totaal". A file whose name the archive cannot store is left out, and said so.
TfrmCompressie::BatchReport TfrmCompressie::RunBatch(const QStringList &files,
                                                     const std::function<QString(const QString &)> &entryName,
                                                     bool folderAdd)
{
    ArchiveSaved = false;
    ArchiveProgressActive = true;
    Batch batch;
    batch.n = int(files.size());
    batch.step = batch.n > 0 ? 100.0 / batch.n : 0;
    batch.quarter = batch.step / 4;
    ArchiveProgressPercent = 0;
    drawStatusbar();
    BatchReport report;
    for (int r = 0; r < batch.n && !ArchiveStop; ++r) {
        Application->ProcessMessages();
        const QString name = entryName(files[r]);
        if (!CodePageText::Holds(name)) {
            report.unstorable << name;
            StatusBar->Panel(0).setText(QStringLiteral("Naam past niet"));
            StatusBar->Panel(1).setText(name.section(u'\\', -1));
            SetPercent(batch, r + 1, 0);
            continue;
        }
        if (!ArchiveFileFrame->HasRoomFor(std::size_t(name.size()))) {
            report.notTried = batch.n - r;
            break;
        }
        AddOneFile(files[r], name, r, batch, folderAdd);
        ++report.added;
    }
    StatusBar->Panel(0).setText(QString());
    StatusBar->Panel(1).setText(QStringLiteral("Totaal"));
    // An empty folder has no saving to average.
    StatusBar->Panel(2).setText(QString::number(batch.n >= 1 ? batch.total / batch.n : 0) + QStringLiteral(" %"));
    return report;
}

// What a batch left out, in one box after the batch has ended.
void TfrmCompressie::ShowReport(const BatchReport &report)
{
    // A window closed during the batch has nothing more to say.
    if ((report.notTried == 0 && report.unstorable.isEmpty()) || !isVisible())
        return;
    QStringList lines;
    if (report.notTried > 0)
        lines << QStringLiteral("Het archief is vol: %1 bestanden toegevoegd, %2 niet toegevoegd.")
                     .arg(report.added)
                     .arg(report.notTried + report.unstorable.size());
    if (!report.unstorable.isEmpty()) {
        lines << (report.unstorable.size() == 1
                      ? QStringLiteral("1 bestand niet toegevoegd: de naam bevat tekens die een archief niet kan "
                                       "bewaren.")
                      : QStringLiteral("%1 bestanden niet toegevoegd: hun naam bevat tekens die een archief niet "
                                       "kan bewaren.")
                            .arg(report.unstorable.size()));
        lines << ListOfNames(report.unstorable);
    }
    MessageDlg(lines.join(u'\n'), mtWarning, {mbOK}, 0);
}

void TfrmCompressie::SetPercent(const Batch &batch, int r, int quarters)
{
    ArchiveProgressPercent = r * batch.step + quarters * batch.quarter;
    drawStatusbar();
}

void TfrmCompressie::AddOneFile(const QString &path, const QString &entryName, int r, Batch &batch, bool folderAdd)
{
    TDataBytes &bytes = ArchiveCompressor->Bytes;
    StatusBar->Panel(0).setText(QStringLiteral("Bestand openen"));
    ArchiveCompressor->Reset();
    bytes.TimeLimitOn = g_timeLimit.on;
    if (g_timeLimit.on)
        bytes.MaxMsecPerPair = g_timeLimit.msec;
    ArchiveCompressor->LoadFile(path.toStdString());
    const std::int32_t length = bytes.DataLen;
    // A folder add names the table step for every file, before the size decides.
    if (folderAdd) {
        StatusBar->Panel(0).setText(QStringLiteral("Maken van tabel"));
        SetPercent(batch, r, 1);
    }
    std::uint8_t kind;
    if (length > StoreSmallLimit && length <= StoreLargeLimit) {
        if (!folderAdd) {
            StatusBar->Panel(0).setText(QStringLiteral("Maken van tabel"));
            SetPercent(batch, r, 1);
        }
        bytes.BuildTable(static_cast<std::uint8_t>(Niveau->UpDownSkipBytes->Position()));
        StatusBar->Panel(0).setText(QStringLiteral("Tabel sorteren"));
        SetPercent(batch, r, 2);
        bytes.SortTable();
        StatusBar->Panel(0).setText(QStringLiteral("Comprimeren"));
        drawStatusbar();
        ArchiveCompressor->Encode();
        StatusBar->Panel(0).setText(QStringLiteral("Tabel plaatsen"));
        SetPercent(batch, r, 3);
        bytes.AddKey(static_cast<std::uint8_t>(frmCompressKey->UpDownSleutel1->Position()),
                     static_cast<std::uint8_t>(frmCompressKey->UpDownSleutel2->Position()));
        bytes.PrependTable();
        kind = XFileFrame::ekPacked;
    } else {
        SetPercent(batch, r, 3);
        ArchiveCompressor->Percent = 0;
        kind = length <= StoreSmallLimit ? XFileFrame::ekStoredSmall : XFileFrame::ekStoredLarge;
    }
    StatusBar->Panel(0).setText(QStringLiteral("In frame plaatsen"));
    const std::string name = CodePageText::ToBytes(entryName).toStdString();
    XFileFrame &frame = *ArchiveFileFrame;
    frame.PutBytes(bytes.Data.data(), bytes.DataLen, frame.ContentLen);
    frame.EntryCount += 1;
    frame.ContentLen += bytes.DataLen;
    try {
        // A packed file of odd length decodes one byte longer; the entry says so.
        frame.AddEntry(bytes.DataLen, name, kind, kind == XFileFrame::ekPacked && length % 2 == 1);
    } catch (...) {
        frame.EntryCount -= 1;
        frame.ContentLen -= bytes.DataLen;
        throw;
    }
    frame.Names.push_back(name);
    auto *node = new QTreeWidgetItem(TreeView, QStringList{entryName});
    node->setIcon(0, FileIcon(ImageIndexForFile(ExtOf(entryName))));
    StatusBar->Panel(0).setText(QString());
    StatusBar->Panel(1).setText(entryName.section(u'\\', -1));
    StatusBar->Panel(2).setText(QString::number(ArchiveCompressor->Percent) + QStringLiteral(" %"));
    batch.total += ArchiveCompressor->Percent;
    ArchiveProgressPercent = (r + 1) * batch.step;
    bytes.Shrink();
    drawStatusbar();
}

void TfrmCompressie::EndOfBatch()
{
    for (int i = 0; i < TreeView->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = TreeView->topLevelItem(i);
        node->setIcon(0, FileIcon(ImageIndexForFile(ExtOf(node->text(0)))));
    }
    ArchiveProgressPercent = 0;
    ArchiveProgressActive = false;
    StatusClean->start();
    StatusBar->Panel(0).setText(QString());
    StatusBar->Repaint();
    ArchiveStop = false;
    TreeView->clearSelection();
}
