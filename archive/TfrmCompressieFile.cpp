// The archive as a whole: open, open by name, save, new, remove, deselect, and the close question.
#include "TfrmCompressie.h"

#include "ArchivePaths.h"
#include "CodePageText.h"
#include "Dialogs.h"
#include "Forms.h"
#include "TCompress.h"
#include "TNiveau.h"
#include "TfrmCompressKey.h"
#include "TfrmMemo.h"
#include "XFileFrame.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

QString UpperExt(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

} // namespace

void TfrmCompressie::EmptyArchive()
{
    ArchiveFileFrame->Clear();
    ArchiveCompressor->Reset();
    TreeView->clear();
}

void TfrmCompressie::AddNodeFor(const std::string &name)
{
    const QString text = CodePageText::FromBytes(name.data(), qsizetype(name.size()));
    auto *node = new QTreeWidgetItem(TreeView, QStringList{text});
    node->setIcon(0, FileIcon(ImageIndexForFile(UpperExt(text))));
    ArchiveFileFrame->Names.push_back(name);
}

// A damaged archive: an empty tree, a new archive's caption, and the error in a box and in panel 0,
// where it stays until the next command. Returns whether it loaded; other errors go on.
bool TfrmCompressie::LoadArchive(const QString &fileName)
{
    try {
        ArchiveFileFrame->LoadFromFile(fileName.toStdString());
    } catch (const EArchiveError &error) {
        setWindowTitle(QStringLiteral("Compressie"));
        lastError_ = QString::fromStdString(error.Message());
        StatusBar->Panel(0).setText(lastError_);
        MessageDlg(lastError_, mtError, {mbOK}, 0);
        return false;
    } catch (...) {
        setWindowTitle(QStringLiteral("Compressie"));
        throw;
    }
    return true;
}

void TfrmCompressie::btnOpenenClick()
{
    Busy busy(this);
    OpenDialog.Title = QStringLiteral("Openen");
    OpenDialog.FileName = QStringLiteral("*.X");
    OpenDialog.Filter = QStringLiteral("*.X|*.X");
    OpenDialog.AllowMultiSelect = false;
    if (!OpenDialog.Execute())
        return;
    const QString fileName = OpenDialog.FileName;
    setWindowTitle(QStringLiteral("Compressie - ") + QFileInfo(fileName).fileName());
    ArchiveFileFrame->Shrink();
    EmptyArchive();
    if (!LoadArchive(fileName))
        return;
    ArchiveProgressActive = true;
    ArchiveProgressPercent = 0;
    const int count = ArchiveFileFrame->EntryCount;
    const double step = count > 0 ? 100.0 / count : 0;
    drawStatusbar();
    for (int k = 1; k <= count; ++k) {
        drawStatusbar();
        ArchiveProgressPercent += step;
        Application->ProcessMessages();
        AddNodeFor(ArchiveFileFrame->EntryName(k));
    }
    TreeView->update();
    ArchiveSaved = true;
    ArchiveProgressPercent = 0;
    StatusBar->Repaint();
    ArchiveProgressActive = false;
}

void TfrmCompressie::ReadFile(const QString &FileName)
{
    Busy busy(this);
    setWindowTitle(QStringLiteral("Compressie - ") + QFileInfo(FileName).fileName());
    EmptyArchive();
    if (!LoadArchive(FileName))
        return;
    for (int k = 1; k <= ArchiveFileFrame->EntryCount; ++k) {
        Application->ProcessMessages();
        AddNodeFor(ArchiveFileFrame->EntryName(k));
    }
    TreeView->update();
    ArchiveSaved = true;
}

void TfrmCompressie::btnOpslaanClick()
{
    Busy busy(this);
    SaveDialog.Title = QStringLiteral("Opslaan");
    SaveDialog.FileName = QStringLiteral("*.X");
    SaveDialog.Filter = QStringLiteral("*.X|*.X");
    SaveDialog.DefaultExt = QStringLiteral("X");
    if (!SaveDialog.Execute())
        return;
    ArchiveFileFrame->SaveToFile(SaveDialog.FileName.toStdString());
    setWindowTitle(QStringLiteral("Compressie - ") + QFileInfo(SaveDialog.FileName).fileName());
    ArchiveSaved = true;
}

void TfrmCompressie::btnNieuwClick()
{
    lastError_.clear();
    setWindowTitle(QStringLiteral("Compressie"));
    btnOpslaan->setEnabled(false);
    btnVerwijderen->setEnabled(false);
    btnDecomprimeren->setEnabled(false);
    ArchiveFileFrame->Shrink();
    EmptyArchive();
    ArchiveSaved = false;
}

void TfrmCompressie::btnVerwijderenClick()
{
    Busy busy(this);
    const QList<QTreeWidgetItem *> selected = TreeView->selectedItems();
    for (QTreeWidgetItem *node : selected) {
        ArchiveFileFrame->DeleteEntry(EntryOf(node));
        delete node;
        ArchiveSaved = false;
    }
    TreeView->clearSelection();
}

void TfrmCompressie::btnDeSelectClick()
{
    if (QTreeWidgetItem *current = TreeView->currentItem())
        current->setSelected(false);
    setFocus();
}

void TfrmCompressie::ToolButton5Click()
{
    Niveau->show();
}

void TfrmCompressie::btnKeysClick()
{
    frmCompressKey->show();
}

void TfrmCompressie::closeEvent(QCloseEvent *event)
{
    event->ignore();
    Application->Guard([this, event] {
        if (FormClose())
            event->accept();
    });
}

// Returns whether the window may hide.
bool TfrmCompressie::FormClose()
{
    const bool empty = TreeView->topLevelItemCount() == 0;
    if (empty) {
        ArchiveCompressor->Bytes.Shrink();
        ArchiveFileFrame->Shrink();
    }
    const bool unsaved = !empty && !ArchiveSaved;
    if (unsaved) {
        TApplication::SetCloseUndecided(this, true);
        const auto decided = qScopeGuard([this] { TApplication::SetCloseUndecided(this, false); });
        const QString question = QStringLiteral("Het bestand is nog niet opgeslagen weet u") + QChar(13) +
                                 QString(11, u' ') + QStringLiteral("zeker dat u wilt afsluiten");
        if (MessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
            return false;
    }
    // Started on an archive, this window is the program: its close is the main window's, asked after the
    // archive's own question (the program ends with it). Answered No, the window stays, so that the program
    // does not run on without a window.
    if (UpperExt(QFileInfo(ParamStr(1)).fileName()) == QLatin1String(".X") && !frmMemo->close())
        return false;
    if (unsaved) {
        ArchiveCompressor->Bytes.Abort = true;
        ArchiveCompressor->Abort = true;
    }
    // An add under way stops after the file in hand: the job's flags alone are cleared by the next file's
    // Reset, and the add would run on unseen.
    if (!ArchiveIdle)
        ArchiveStop = true;
    return true;
}
