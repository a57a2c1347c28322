// Extracting entries into a chosen folder, and the details of the selected entries.
#include "TfrmCompressie.h"

#include "ArchivePaths.h"
#include "CodePageText.h"
#include "Dialogs.h"
#include "Forms.h"
#include "TCompress.h"
#include "TPathDialog.h"
#include "TfrmCompressKey.h"
#include "XFileFrame.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstring>

namespace {

// A name that could lead outside the chosen folder: a "..", "." or empty component ("\" and "/"
// both separate), a colon or a NUL.
bool UnsafeName(const QString &name)
{
    if (name.contains(u':') || name.contains(QChar(0)))
        return true;
    QString parts = name;
    parts.replace(u'/', u'\\');
    for (const QString &part : parts.split(u'\\'))
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return true;
    return false;
}

// Whether some part of the path below the folder is a link: writing through it could land
// elsewhere.
bool PassesALink(const QString &folder, const QStringList &parts)
{
    QString path = folder;
    for (const QString &part : parts) {
        path += u'/' + part;
        if (QFileInfo(path).isSymLink())
            return true;
    }
    return false;
}

double RoundHalfEven(double value)
{
    return std::nearbyint(value);
}

} // namespace

QString TfrmCompressie::SizeText(std::int64_t n)
{
    if (n < 2)
        return QString::number(n) + QStringLiteral(" Byte");
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" Bytes");
    if (n < 2048)
        return QStringLiteral("1 KByte");
    if (n < 1048576)
        return QString::number(n / 1024) + QStringLiteral(" KBytes");
    if (n < 2097152)
        return QStringLiteral("1 MByte");
    return QString::number(n / 1048576) + QStringLiteral(" MBytes");
}

QString TfrmCompressie::ListOfNames(const QStringList &names)
{
    constexpr int Shown = 12;
    QStringList lines = names.mid(0, Shown);
    if (names.size() > Shown)
        lines << QStringLiteral("... en nog %1").arg(names.size() - Shown);
    return lines.join(u'\n');
}

// A node stands for the entry at its own place in the tree: two entries whose names differ only in
// case are two files here, and each node has its own bytes.
int TfrmCompressie::EntryOf(QTreeWidgetItem *node) const
{
    return TreeView->indexOfTopLevelItem(node) + 1;
}

TfrmCompressie::LoadedEntry TfrmCompressie::LoadEntry(int index)
{
    LoadedEntry entry;
    if (index < 1 || index > ArchiveFileFrame->EntryCount)
        return entry;
    entry.index = index;
    entry.kind = ArchiveFileFrame->EntryKind(entry.index);
    const std::int32_t offset = ArchiveFileFrame->EntryOffset(entry.index);
    entry.size = ArchiveFileFrame->EntrySize(entry.index);
    entry.oddLength = ArchiveFileFrame->EntryOddLength(entry.index);
    TDataBytes &bytes = ArchiveCompressor->Bytes;
    if (entry.size > bytes.Capacity + bytes.Extra)
        bytes.Grow(entry.size);
    std::memcpy(bytes.Data.data(), ArchiveFileFrame->Content.data() + offset, std::size_t(entry.size));
    bytes.DataLen = entry.size;
    return entry;
}

void TfrmCompressie::UnpackEntry(const LoadedEntry &entry)
{
    ArchiveCompressor->Bytes.SubKey(static_cast<std::uint8_t>(frmCompressKey->UpDownSleutel1->Position()),
                                    static_cast<std::uint8_t>(frmCompressKey->UpDownSleutel2->Position()));
    ArchiveCompressor->Decode();
    // A file of odd length decodes one byte longer.
    if (entry.oddLength && ArchiveCompressor->Bytes.DataLen > 0)
        ArchiveCompressor->Bytes.DataLen -= 1;
}

// Writes the entry's bytes under the chosen folder. A name that could land outside it is skipped,
// and a file that cannot be created is noted with its reason; both end in the extraction's report.
void TfrmCompressie::WriteEntry(const QString &name, QStringList &problems)
{
    const QString folder = QDir::cleanPath(SelectedPath);
    QString native = name;
    native.replace(u'\\', u'/');
    const QStringList parts = native.split(u'/');
    if (UnsafeName(name) || PassesALink(folder, parts)) {
        problems << name + QStringLiteral(": de naam zou buiten de gekozen map uitkomen");
        return;
    }
    const qsizetype slash = name.lastIndexOf(u'\\') >= 0 ? name.lastIndexOf(u'\\') : name.lastIndexOf(u'/');
    if (slash >= 0) {
        const QString folderPart = name.left(slash + 1);
        QString path = folder;
        for (int k = 1; k <= PathDepth(folderPart); ++k) {
            QString component;
            PathComponent(folderPart, k, component);
            path += u'/' + component;
            QDir().mkdir(path);
        }
    }
    try {
        ArchiveCompressor->SaveFile((folder + u'/' + native).toStdString());
    } catch (const EStreamError &error) {
        problems << QString::fromStdString(error.Message());
    }
}

// The selected entries in the order of the selection, or every entry when none is selected.
QList<TfrmCompressie::Chosen> TfrmCompressie::ChosenEntries() const
{
    QList<Chosen> chosen;
    QList<QTreeWidgetItem *> nodes = TreeView->selectedItems();
    if (nodes.isEmpty())
        for (int i = 0; i < TreeView->topLevelItemCount(); ++i)
            nodes << TreeView->topLevelItem(i);
    for (QTreeWidgetItem *node : nodes)
        chosen.append({EntryOf(node), node->text(0)});
    return chosen;
}

void TfrmCompressie::btnDecomprimerenClick()
{
    DisableAll();
    struct Finish
    {
        TfrmCompressie *window;
        ~Finish()
        {
            ArchiveProgressPercent = 0;
            ArchiveProgressActive = false;
            // Cleared first: the selection's change writes the archive's totals into panel 0.
            window->TreeView->clearSelection();
            window->StatusBar->Panel(0).setText(QString());
            window->StatusBar->Repaint();
            window->EnableAll();
        }
    };
    QStringList problems;
    {
        Finish finish{this};
        const QList<QTreeWidgetItem *> selected = TreeView->selectedItems();
        if (selected.size() == 1)
            ExtractOne({EntryOf(selected.first()), selected.first()->text(0)}, problems);
        else
            ExtractSeveral(problems);
    }
    if (!problems.isEmpty())
        MessageDlg(QStringLiteral("Niet uitgepakt:\n") + ListOfNames(problems), mtError, {mbOK}, 0);
}

void TfrmCompressie::ExtractOne(const Chosen &entry, QStringList &problems)
{
    ArchiveProgressPercent = 0;
    drawStatusbar();
    PathDialog->setWindowTitle(QStringLiteral("Plaatsen in map..."));
    if (!PathDialog->ExeCute() || SelectedPath.isEmpty())
        return;
    drawStatusbar();
    ArchiveProgressActive = true;
    ArchiveCompressor->Reset();
    StatusBar->Panel(0).setText(QStringLiteral("Lezen"));
    const LoadedEntry loaded = LoadEntry(entry.index);
    if (loaded.index == 0)
        return;
    ArchiveProgressPercent = 25;
    drawStatusbar();
    if (loaded.kind == XFileFrame::ekPacked) {
        StatusBar->Panel(0).setText(QStringLiteral("Tabel splitsen"));
        ArchiveCompressor->Bytes.ExtractTable();
        ArchiveProgressPercent = 50;
        drawStatusbar();
        StatusBar->Panel(0).setText(QStringLiteral("Decomprimeren"));
        UnpackEntry(loaded);
        StatusBar->Panel(0).setText(QStringLiteral("Opslaan"));
    }
    ArchiveProgressPercent = 75;
    drawStatusbar();
    WriteEntry(entry.name, problems);
    ArchiveProgressPercent = 100;
    updateStatusBar();
    StatusBar->Panel(0).setText(QString());
}

void TfrmCompressie::ExtractSeveral(QStringList &problems)
{
    PathDialog->setWindowTitle(QStringLiteral("Plaatsen in map..."));
    if (!PathDialog->ExeCute() || SelectedPath.isEmpty())
        return;
    const QList<Chosen> entries = ChosenEntries();
    const int n = int(entries.size());
    if (n == 0)
        return;
    ArchiveProgressActive = true;
    double step = (32000.0 / n - 1) / 320;
    const double part = step / 4;
    if (step <= 0)
        step = 1;
    ArchiveProgressPercent = 0;
    drawStatusbar();
    for (int i = 0; i < n; ++i) {
        ArchiveCompressor->Reset();
        StatusBar->Panel(0).setText(QStringLiteral("Lezen"));
        const LoadedEntry entry = LoadEntry(entries[i].index);
        if (entry.index == 0)
            continue;
        ArchiveProgressPercent = i * step + part;
        drawStatusbar();
        if (entry.kind == XFileFrame::ekPacked) {
            StatusBar->Panel(0).setText(QStringLiteral("Tabel splitsen"));
            ArchiveCompressor->Bytes.ExtractTable();
            ArchiveProgressPercent = i * step + 2 * part;
            drawStatusbar();
            StatusBar->Panel(0).setText(QStringLiteral("Decomprimeren"));
            UnpackEntry(entry);
        }
        ArchiveProgressPercent = i * step + 3 * part;
        drawStatusbar();
        StatusBar->Panel(0).setText(QStringLiteral("Opslaan"));
        WriteEntry(entries[i].name, problems);
        StatusBar->Panel(0).setText(QString());
        ArchiveProgressPercent = i * step + 4 * part;
        updateStatusBar();
    }
}

std::int64_t TfrmCompressie::UncompressedSize(const LoadedEntry &entry)
{
    if (entry.kind != XFileFrame::ekPacked)
        return entry.size;
    return std::int64_t(ArchiveCompressor->DecodedSize()) - TDataBytes::PairTableSize - (entry.oddLength ? 1 : 0);
}

void TfrmCompressie::TreeViewChange()
{
    const QList<QTreeWidgetItem *> selected = TreeView->selectedItems();
    if (selected.size() == 1) {
        const LoadedEntry entry = LoadEntry(EntryOf(selected.first()));
        if (entry.index == 0)
            return;
        const std::int64_t uncompressed = UncompressedSize(entry);
        double saving = 0;
        if (entry.kind == XFileFrame::ekPacked && uncompressed > 0)
            saving = 100 - double(entry.size + TDataBytes::PairTableSize) / double(uncompressed) * 100;
        StatusBar->Panel(1).setText(QString::number(RoundHalfEven(saving)) + QStringLiteral(" %"));
        StatusBar->Panel(0).setText(SizeText(uncompressed));
        return;
    }
    std::int64_t totalUncompressed = 0;
    std::int64_t totalSize = 0;
    for (const Chosen &chosen : ChosenEntries()) {
        ArchiveCompressor->Reset();
        const LoadedEntry entry = LoadEntry(chosen.index);
        if (entry.index == 0)
            continue;
        totalSize += entry.size;
        totalUncompressed += UncompressedSize(entry);
    }
    double saving = 0;
    if (totalSize > 0 && totalUncompressed > 0)
        saving = 100 - double(totalSize + TDataBytes::PairTableSize) / double(totalUncompressed) * 100;
    StatusBar->Panel(1).setText(QString::number(RoundHalfEven(saving)) + QStringLiteral(" %"));
    StatusBar->Panel(0).setText(SizeText(totalUncompressed));
}
