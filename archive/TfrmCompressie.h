#pragma once

#include "Forms.h"

#include "FileDialogs.h"
#include "ShownTimer.h"
#include "ui_TfrmCompressie.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>

class QMenu;
class QTimer;
class TCompress;
class XFileFrame;

// The state of the archive window.
extern XFileFrame *ArchiveFileFrame;
extern TCompress *ArchiveCompressor;
extern bool ArchiveSaved;
extern bool ArchiveIdle;
extern bool ArchiveProgressActive;
extern bool ArchiveStop;
extern double ArchiveProgressPercent;

// The archive window: one .X archive as a flat tree of its entries.
class TfrmCompressie : public QMainWindow, public Ui::TfrmCompressie
{
    Q_OBJECT

public:
    explicit TfrmCompressie(QWidget *parent = nullptr);

    QMenu *PopupMenu;
    ShownTimer *Timer;
    QTimer *StatusClean;
    ShownTimer *StatusTimer;
    TOpenDialog OpenDialog;
    TSaveDialog SaveDialog;
    static constexpr std::int32_t StoreSmallLimit = 1024;
    static constexpr std::int32_t StoreLargeLimit = 154754;
    // The tree's pictures by ImageIndexForFile.
    static QIcon FileIcon(int index);

    void DisableAll();
    void EnableAll();
    // Busy for its lifetime: every way out of a command leaves the window usable again.
    struct Busy
    {
        explicit Busy(TfrmCompressie *window)
            : window(window)
        {
            window->DisableAll();
        }
        ~Busy() { window->EnableAll(); }
        TfrmCompressie *window;
    };
    void drawStatusbar();
    void updateStatusBar();
    void TimerTimer();
    void btnStopClick();
    void StatusCleanTimer();
    void StatusTimerTimer();
    void FormShow();
    void FormHide();
    void FormPaint();
    void FormResize();
    int Width() const { return frameGeometry().width(); }

    // Adding files and folders.
    void btnToevoegenClick();
    void btnAddFolderClick();

    // The archive as a whole.
    void btnOpenenClick();
    void ReadFile(const QString &FileName);
    void btnOpslaanClick();
    void btnNieuwClick();
    void btnVerwijderenClick();
    void btnDeSelectClick();
    void ToolButton5Click();
    void btnKeysClick();

    // Extracting entries and their details.
    void btnDecomprimerenClick();
    void TreeViewChange();
    static QString SizeText(std::int64_t n);
    // The names one to a line, the first few of a long list.
    static QString ListOfNames(const QStringList &names);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Batch
    {
        int n = 0;
        double step = 0;
        double quarter = 0;
        int total = 0;
    };
    struct BatchReport
    {
        int added = 0;
        int notTried = 0;       // left when the directory was full
        QStringList unstorable; // names that the code page cannot hold
    };
    struct EndOfBatchGuard
    {
        TfrmCompressie *window;
        ~EndOfBatchGuard() { window->EndOfBatch(); }
    };
    BatchReport RunBatch(const QStringList &files, const std::function<QString(const QString &)> &entryName,
                         bool folderAdd);
    void ShowReport(const BatchReport &report);
    void AddOneFile(const QString &path, const QString &entryName, int r, Batch &batch, bool folderAdd);
    void SetPercent(const Batch &batch, int r, int quarters);
    void EndOfBatch();
    void EmptyArchive();
    bool LoadArchive(const QString &fileName);
    void AddNodeFor(const std::string &name);
    bool FormClose();
    struct LoadedEntry
    {
        int index = 0;
        std::uint8_t kind = 0;
        std::int32_t size = 0;
        bool oddLength = false;
    };
    struct Chosen
    {
        int index = 0;
        QString name;
    };
    int EntryOf(QTreeWidgetItem *node) const;
    LoadedEntry LoadEntry(int index);
    void UnpackEntry(const LoadedEntry &entry);
    void WriteEntry(const QString &name, QStringList &problems);
    QList<Chosen> ChosenEntries() const;
    void ExtractOne(const Chosen &entry, QStringList &problems);
    void ExtractSeveral(QStringList &problems);
    std::int64_t UncompressedSize(const LoadedEntry &entry);
    void FormCreate();
    void DrawProgress(QPainter &painter);
    void SetActionsEnabled(bool enabled);
    // The error of a damaged archive, shown in panel 0 until the next command.
    QString lastError_;
};

extern FormInstance<TfrmCompressie> frmCompressie;
