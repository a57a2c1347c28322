#pragma once

#include "FileDialogs.h"
#include "PrintDialog.h"
#include "ShownTimer.h"
#include "WindowGlobal.h"
#include "ui_TfrmMemo.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <cstdint>

class QMenu;
class QTimer;
class TCompress;
class TSystray;
namespace Clx {
class TClipboard;
}

// State of the main window's unit, shared by its commands.
extern std::uint8_t CipherKey1;
extern std::uint8_t CipherKey2;
extern std::uint8_t CipherKey3;
extern int CipherKey4;
extern bool CipherAborted;
extern bool MemoClosing;
extern bool MemoIdle;
extern bool CloseConfirmed;
extern bool ProgressActive;
extern double ProgressPercent;
extern QStringList *UndoLines;
extern Clx::TClipboard *MemoClipboard;
extern TCompress *MemoCompressor;

class TfrmMemo;
extern TfrmMemo *frmMemo;

// The main window: the editor with its cipher commands.
class TfrmMemo : public QMainWindow, public Ui::TfrmMemo
{
    Q_OBJECT

public:
    // The most characters that the editor takes; a round that would pass it is not run.
    static constexpr qsizetype MaxTextLength = 16 * 1024 * 1024;

    explicit TfrmMemo(QWidget *parent = nullptr);
    ~TfrmMemo() override;

    // Controls that the form resource cannot hold.
    QMenu *MemoPopUp;
    QAction *Ongedaanmaken2, *Coderen2, *Decoderen2, *Knippen2, *Kopieren2, *Plakken2, *Verwijderen2, *Allesselecteren2;
    QMenu *PopupMenu;
    QAction *Compressieniveau2, *Afsluiten2;
    // The tray menu's Compress in the File menu, for desktops without a notification area.
    QAction *Compressieniveau1;
    TSystray *Systray;
    ShownTimer *CursorTimer;
    QTimer *delayedClear;
    ShownTimer *Statustimer;
    TOpenDialog OpenDialog;
    TSaveDialog SaveDialog;
    TPrintDialog PrintDialog;

    // Frame.
    void FormShow();
    void FormResize();
    void FormClick();
    void CursorTimerTimer();
    void delayedClearTimer();
    void StatustimerTimer();
    void StatusBarResize();
    void DisableAll();
    void EnableAll();
    void drawStatusBar();
    void UpdateStatusBar();
    void ApplicationEventsException(const QString &message);
    // Started on an archive: the archive window is the program's face and this window stays hidden.
    static bool StartsOnArchive();
    void Afsluiten1Click();
    // Width as the window manager draws the window, frame included.
    int Width() const;
    int Height() const;
    void SetSize(int width, int height);

    // Cipher.
    QString CodeLine(const QString &S, std::uint8_t K1, std::uint8_t K2, std::uint8_t K3);
    QString DeCodeLine(const QString &S, std::uint8_t K1, std::uint8_t K2, std::uint8_t K3);
    // The same in one go, whatever the stop flag says, and without letting the message loop run:
    // for a short text (a stored setting) inside a focus change, a press or a key.
    QString CodeLineAtOnce(const QString &S, std::uint8_t K1, std::uint8_t K2, std::uint8_t K3);
    QString DeCodeLineAtOnce(const QString &S, std::uint8_t K1, std::uint8_t K2, std::uint8_t K3);
    bool Gecodeerd() const;
    bool RegelGecodeerd(const QString &S) const;

    // Encrypt and Decrypt, Abort and New.
    void imgBtnCoderenClick();
    void imgButtonDecoderenClick();
    void Coderen1Click() { imgBtnCoderenClick(); }
    void Decoderen1Click() { imgButtonDecoderenClick(); }
    void Coderen2Click() { imgBtnCoderenClick(); }
    void Decoderen2Click() { imgButtonDecoderenClick(); }
    void btnStopClick();
    void Leegmaken1Click();
    void imgBtnLeegmakenClick();

    // Edit commands, the editor's key and mouse handlers, and the search.
    void Bewerken1Click();
    void Ongedaanmaken1Click();
    void Ongedaanmaken2Click() { Ongedaanmaken1Click(); }
    void Knippen1Click();
    void Knippen2Click();
    void Kopieren1Click();
    void Kopieren2Click() { Kopieren1Click(); }
    void Plakken1Click();
    void Plakken2Click() { Plakken1Click(); }
    void Verwijderen1Click();
    void Verwijderen2Click() { Verwijderen1Click(); }
    void Allesselecteren1Click();
    void Allesselecteren2Click() { Allesselecteren1Click(); }
    void MemoKeyDown(int key);
    void MemoKeyPress();
    void MemoKeyDone();
    void MemoMouseDown();
    void MemoEnter();
    void MM();
    void txtZoekWoordClick();
    void txtZoekWoordKeyDown(int key);
    void imgBtnZoekenClick();
    void Afdrukken1Click();

    // Options, file types and the tray menu.
    void Startgeminimalizeerd1Click();
    void Ladentijdensopstarten1Click();
    void RegisterFileType(const QString &Ext, const QString &ExeName);
    void Compressieniveau2Click();
    void Verzenden1Click();
    void mnuOntvangenClick();
    void Bestand1Popup();
    // The stored options' reading rules.
    static bool RunValueCountsAsOn(const QString &value);
    static bool StartMinimizedCountsAsOn(const QString &value);

    // Help and About.
    void Help1Click();
    void Info2Click();

    // Keys.
    void CodeKey1Change();
    void imgCodeOpenenClick();
    void imgCodeOpslaanClick();
    void Sleutels1Click();

    // The encrypted text file.
    void imgOpslaanClick();
    void Opslaan1Click() { imgOpslaanClick(); }
    void OpenenClick();
    void OpenTarvikFile(const QString &FileName);
    // The folder that the file dialogs open in.
    static QString DesktopFolder();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class CloseAction { None, Free };
    void FormCreate();
    void FormClose(CloseAction &Action);
    void CreateMenus();
    void ConnectHandlers();
    void ConnectEditMenu();
    void ConnectEditHandlers();
    void ConnectOptionHandlers();
    void CreateSystray();
    void ReadLoadOnStart();
    bool ReadStartMinimized();
    bool EditEventFilter(QObject *watched, QEvent *event);
    bool SearchBoxGivesUp(QKeyEvent *key) const;
    void ApplySelectionRule();
    void ApplyTextRule();
    void ApplyClipboardRule();
    void EditCommandDone();
    void PlaceTopRow();
    void SetBusy(bool busy);
    void SetMainMenuEnabled(bool enabled);
    void DrawProgress(QPainter &painter);
    void RunCipherCommand(bool encipher);
    bool RunRounds(bool encipher, int rounds, const QStringList &rows);
    void RestoreUndoLines();
    void ShowCaretPos();
    void WriteCrpFile(const QString &fileName);
    QString ReadCrpText(const QString &FileName);
    void EnableMenuItems();
    void KeepLastFocus(QWidget *now);
    bool BlockerForward();

    // The failures whose boxes are up.
    QStringList errorsShown_;
    // The control that had the focus while the window was last enabled.
    QPointer<QWidget> lastFocus_;
    // The window whose activation disabled this one (About, a mail window).
    QPointer<QWidget> blocker_;
    // The first show has handled the command line.
    bool startDone_ = false;
    // The unit's objects that FormCreate makes, released with the window.
    WindowGlobal<TCompress> ownCompressor_{MemoCompressor};
    WindowGlobal<QStringList> ownUndoLines_{UndoLines};
    WindowGlobal<Clx::TClipboard> ownClipboard_{MemoClipboard};
};
