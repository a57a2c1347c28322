// The main window's frame: creation, showing and closing, the idle and busy states, the poll, the
// width rules and the progress bar on the status bar.
#include "TfrmMemo.h"

#include "Dialogs.h"
#include "Forms.h"
#include "Pictures.h"
#include "QtIntf.h"
#include "TCompress.h"
#include "TNMPOP3.h"
#include "TfrmCompressie.h"
#include "TfrmSleutel.h"
#include "TmailOntvangen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMoveEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

std::uint8_t CipherKey1 = 0;
std::uint8_t CipherKey2 = 0;
std::uint8_t CipherKey3 = 0;
int CipherKey4 = 0;
bool CipherAborted = false;
bool MemoClosing = false;
bool MemoIdle = true;
bool CloseConfirmed = false;
bool ProgressActive = false;
double ProgressPercent = 0;
QStringList *UndoLines = nullptr;
Clx::TClipboard *MemoClipboard = nullptr;
TCompress *MemoCompressor = nullptr;
TfrmMemo *frmMemo = nullptr;

namespace {

const QString CreditText = QStringLiteral("Quorvelix - your text, your keys");

// The key set in force when the program starts: key 1, 2, 3 and 4.
constexpr int DefaultKeys[4] = {23, 11, 101, 1};

} // namespace

bool TfrmMemo::StartsOnArchive()
{
    return QFileInfo(ParamStr(1)).suffix().toUpper() == QLatin1String("X") && !ParamStr(1).isEmpty();
}

TfrmMemo::TfrmMemo(QWidget *parent)
    : QMainWindow(parent)
{
    // The first window made is the main one, as its creation may already minimize the application.
    if (!Application->MainForm())
        Application->SetMainForm(this);
    setupUi(this);
    setWindowIcon(SvgIcon(QStringLiteral(":/images/quorvelix.svg"), {16, 24, 32, 48, 64, 128}));
    StatusBar->setPanelWidths({110, 144, 80, 80, 300, 50});
    // The program's status texts show whole ("Text too large for another round."), in any font.
    StatusBar->setPanelsFitTexts(true);
    StatusBar->OnDrawn = [this](QPainter &painter) { DrawProgress(painter); };
    Scale1->setMin(5), Scale1->setMax(127);
    scale2->setMin(7), scale2->setMax(31);
    Scale3->setMin(10), Scale3->setMax(254);
    Scale4->setMin(1), Scale4->setMax(1000);
    TUpDown *const scales[] = {Scale1, scale2, Scale3, Scale4};
    QLineEdit *const edits[] = {CodeKey1, codeKey2, codeKey3, CodeKey4};
    for (int i = 0; i < 4; ++i) {
        scales[i]->setPosition(DefaultKeys[i]);
        scales[i]->setAssociate(edits[i]);
    }
    CursorTimer = new ShownTimer(this, 10);
    // What the poll shows changes only with input, the text or caret, or the clipboard, each of which wakes it: a
    // few runs after the last of them it has nothing left to catch up on. Longer, its wake-ups would be the only
    // work of a program that has just started or been used.
    CursorTimer->RestWhenIdle(3);
    delayedClear = new QTimer(this);
    delayedClear->setInterval(100);
    Statustimer = new ShownTimer(this, 1000);
    // It only paints the progress bar again: awake while a bar shows (drawStatusBar wakes it) or input comes.
    Statustimer->RestWhenIdle(3);
    TopRow->installEventFilter(this);
    CreateMenus();
    ConnectHandlers();
    Application->OnException = [this](const QString &message) { ApplicationEventsException(message); };
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { KeepLastFocus(now); });
    Application->Guard([this] { FormCreate(); });
    CursorTimer->start();
    delayedClear->start();
    Statustimer->start();
}

void TfrmMemo::CreateMenus()
{
    MemoPopUp = new QMenu(this);
    Ongedaanmaken2 = MemoPopUp->addAction(QStringLiteral("Undo"));
    MemoPopUp->addSeparator();
    Coderen2 = MemoPopUp->addAction(QStringLiteral("&Encrypt"));
    Decoderen2 = MemoPopUp->addAction(QStringLiteral("&Decrypt"));
    MemoPopUp->addSeparator();
    Knippen2 = MemoPopUp->addAction(QStringLiteral("&Cut"));
    Kopieren2 = MemoPopUp->addAction(QStringLiteral("&Copy"));
    Plakken2 = MemoPopUp->addAction(QStringLiteral("&Paste"));
    Verwijderen2 = MemoPopUp->addAction(QStringLiteral("&Delete"));
    MemoPopUp->addSeparator();
    Allesselecteren2 = MemoPopUp->addAction(QStringLiteral("Select all"));
    PopupMenu = new QMenu(this);
    Compressieniveau2 = PopupMenu->addAction(QStringLiteral("Compress"));
    PopupMenu->addSeparator();
    Afsluiten2 = PopupMenu->addAction(QStringLiteral("&Close"));
    Compressieniveau1 = new QAction(QStringLiteral("Compress"), this);
    Bestand1->insertAction(Afdrukken1, Compressieniveau1);
    CreateSystray();
    // The Help menu's own shortcut opens it.
    auto *helpMenu = new QShortcut(QKeySequence(QStringLiteral("Ctrl+I")), this);
    connect(helpMenu, &QShortcut::activated, this, [this] { MainMenu->setActiveAction(Info1->menuAction()); });
}

void TfrmMemo::ConnectHandlers()
{
    ConnectEditMenu();
    auto on = [this](auto *sender, auto signal, auto handler) { ConnectHandler(sender, signal, this, handler); };
    on(imgBtnLeegmaken, &TImage::clicked, [this] { imgBtnLeegmakenClick(); });
    on(imgBtnLeegmakenBW, &TImage::clicked, [this] { imgBtnLeegmakenClick(); });
    on(imgBtnStop, &TImage::clicked, [this] { btnStopClick(); });
    on(imgBtnCoderen, &TImage::clicked, [this] { imgBtnCoderenClick(); });
    on(imgButtonDecoderen, &TImage::clicked, [this] { imgButtonDecoderenClick(); });
    on(Leegmaken1, &QAction::triggered, [this] { Leegmaken1Click(); });
    on(Afsluiten1, &QAction::triggered, [this] { Afsluiten1Click(); });
    on(Afsluiten2, &QAction::triggered, [this] { Afsluiten1Click(); });
    on(imgOpslaan, &TImage::clicked, [this] { imgOpslaanClick(); });
    on(imgOpslaanBw, &TImage::clicked, [this] { imgOpslaanClick(); });
    on(Opslaan1, &QAction::triggered, [this] { Opslaan1Click(); });
    on(imgOpenen, &TImage::clicked, [this] { OpenenClick(); });
    on(imgOpenenBW, &TImage::clicked, [this] { OpenenClick(); });
    on(open1, &QAction::triggered, [this] { OpenenClick(); });
    on(imgCodeOpenen, &TImage::clicked, [this] { imgCodeOpenenClick(); });
    on(imgCodeOpslaan, &TImage::clicked, [this] { imgCodeOpslaanClick(); });
    on(Sleutels1, &QAction::triggered, [this] { Sleutels1Click(); });
    on(Help1, &QAction::triggered, [this] { Help1Click(); });
    on(Info2, &QAction::triggered, [this] { Info2Click(); });
    on(Coderen1, &QAction::triggered, [this] { Coderen1Click(); });
    on(Decoderen1, &QAction::triggered, [this] { Decoderen1Click(); });
    on(Coderen2, &QAction::triggered, [this] { Coderen2Click(); });
    on(Decoderen2, &QAction::triggered, [this] { Decoderen2Click(); });
    // At the click, or at the caret for the menu key.
    connect(Memo, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        Application->Guard([this, at] { MemoPopUp->popup(Memo->viewport()->mapToGlobal(at)); });
    });
    for (QLineEdit *key : {CodeKey1, codeKey2, codeKey3, CodeKey4})
        on(key, &QLineEdit::textChanged, [this] { CodeKey1Change(); });
    on(CursorTimer, &ShownTimer::timeout, [this] { CursorTimerTimer(); });
    on(delayedClear, &QTimer::timeout, [this] { delayedClearTimer(); });
    on(Statustimer, &ShownTimer::timeout, [this] { StatustimerTimer(); });
    ConnectEditHandlers();
    ConnectOptionHandlers();
}

TfrmMemo::~TfrmMemo() = default;

void TfrmMemo::FormCreate()
{
    if (StartsOnArchive()) {
        // The archive window acts as the program; this window only stays out of sight.
        setWindowFlag(Qt::FramelessWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
        centralWidget()->setAutoFillBackground(false);
        resize(0, 0);
    }
    ownCompressor_.Make();
    ReadLoadOnStart();
    const bool startMinimized = ReadStartMinimized();
    CloseConfirmed = false;
    ownUndoLines_.Make();
    ownClipboard_.Make();
    Verzenden1->setEnabled(false);
    Opslaan1->setEnabled(false);
    ShowCaretPos();
    CipherKey1 = static_cast<std::uint8_t>(Scale1->Position());
    CipherKey2 = static_cast<std::uint8_t>(scale2->Position());
    CipherKey3 = static_cast<std::uint8_t>(Scale3->Position());
    CipherKey4 = Scale4->Position();
    StatusBar->Panel(4).setText(CreditText);
    MemoIdle = true;
    MemoClosing = false;
    if (ParamCount() == 0 && startMinimized) {
        setWindowState(Qt::WindowMinimized);
        Startgeminimalizeerd1->setChecked(true);
    }
    RegisterFileType(QStringLiteral("x"), ParamStr(0));
    RegisterFileType(QStringLiteral("crp"), ParamStr(0));
}

void TfrmMemo::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        Application->Guard([this] { FormShow(); });
}

void TfrmMemo::FormShow()
{
    drawStatusBar();
    // What the command line asks for is done at the program's first show; a restore from the notification
    // area or from minimized only shows the window again (the keys window's OK would open the file again,
    // over the edits).
    if (std::exchange(startDone_, true))
        return;
    // The archive window is the program's only window: shown also when the file is missing, which
    // its reading then reports.
    if (StartsOnArchive()) {
        struct OnTopWhileReading
        {
            OnTopWhileReading() { SetStaysOnTop(frmCompressie, true), frmCompressie->show(); }
            // Shown again, unless it was closed during the read.
            ~OnTopWhileReading() { SetStaysOnTop(frmCompressie, false); }
        } onTop;
        frmCompressie->ReadFile(ParamStr(1));
        return;
    }
    const QFileInfo argument(ParamStr(1));
    if (ParamStr(1).isEmpty() || !argument.isFile()) {
        Memo->setFocus();
        return;
    }
    if (argument.suffix().toUpper() == QLatin1String("CRP")) {
        CipherAborted = false;
        frmSleutel->ShowCentredOnMainWindow();
    }
}

void TfrmMemo::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (frmSleutel.Made())
        frmSleutel->MainWindowPlaced(false);
}

void TfrmMemo::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && frmSleutel.Made())
        frmSleutel->MainWindowPlaced(true);
    // Disabled (while a mail window is up) the window loses its focus; enabled again, the control
    // that had it gets it back, as the editor expects its typing to go on where it was.
    if (event->type() == QEvent::EnabledChange && isEnabled() && lastFocus_ && lastFocus_->isEnabled() &&
        lastFocus_->isVisible())
        lastFocus_->setFocus();
    if (event->type() == QEvent::EnabledChange && !isEnabled() && QApplication::activeWindow() != this)
        blocker_ = QApplication::activeWindow();
    // A click on the window while another one has disabled it made it active with nowhere to type: the keyboard
    // goes back to the window that disabled it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isEnabled())
        QTimer::singleShot(0, this, [this] {
            if (isActiveWindow())
                BlockerForward();
        });
}

// A close that reaches the window while another one has disabled it (the title bar's, the tray's), or an
// activation, brings that window forward: a question now would open behind it, with the text unsaved.
bool TfrmMemo::BlockerForward()
{
    if (isEnabled() || CloseConfirmed || !blocker_ || !blocker_->isVisible())
        return false;
    if (blocker_->isMinimized())
        blocker_->showNormal();
    blocker_->raise();
    blocker_->activateWindow();
    return true;
}

void TfrmMemo::KeepLastFocus(QWidget *now)
{
    if (now && isEnabled() && isAncestorOf(now))
        lastFocus_ = now;
}

void TfrmMemo::closeEvent(QCloseEvent *event)
{
    // The close goes ahead only when FormClose completes and lets it.
    event->ignore();
    if (BlockerForward())
        return;
    // Another window asks the question of its own close (an archive not saved): its answer comes first.
    if (TApplication::CloseUndecided()) {
        if (QWidget *question = QApplication::activeModalWidget())
            question->raise(), question->activateWindow();
        return;
    }
    Application->Guard([this, event] {
        CloseAction action = CloseAction::Free;
        FormClose(action);
        if (action != CloseAction::None)
            event->accept();
    });
}

void TfrmMemo::FormClose(CloseAction &Action)
{
    if (CloseConfirmed)
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to close Quorvelix ?"), mtConfirmation, {mbYes, mbNo}, 0) !=
        mrYes) {
        Action = CloseAction::None;
        return;
    }
    // The other windows close first, with their own questions (an archive not saved): one that stays keeps
    // the program as it was, not running on without its main window.
    if (!TApplication::CloseOtherWindows(this)) {
        Action = CloseAction::None;
        return;
    }
    CipherAborted = true;
    MemoCompressor->Abort = true;
    MemoCompressor->Bytes.Abort = true;
    StatusBar->Panel(0).setText(QStringLiteral("Closing..."));
    MemoClosing = true;
    CloseConfirmed = true;
    CursorTimer->KeepRunning(); // its next run closes, also from the tray
    // A server that does not take the QUIT fails this close; the next poll closes without asking.
    // A fetch still on its way is cut off instead, as a QUIT would go out in its middle.
    // A receive window never made never connected.
    if (mailOntvangen.Made()) {
        if (mailOntvangen->NMPOP3->Busy())
            mailOntvangen->NMPOP3->Abort();
        else
            mailOntvangen->NMPOP3->Disconnect();
    }
    Action = CloseAction::Free;
}

void TfrmMemo::CodeKey1Change()
{
    CursorTimer->start();
    CipherKey1 = static_cast<std::uint8_t>(Scale1->Position());
    CipherKey2 = static_cast<std::uint8_t>(scale2->Position());
    CipherKey3 = static_cast<std::uint8_t>(Scale3->Position());
    CipherKey4 = Scale4->Position();
}

void TfrmMemo::Afsluiten1Click()
{
    close();
}

void TfrmMemo::mousePressEvent(QMouseEvent *event)
{
    QMainWindow::mousePressEvent(event);
    Application->Guard([this] { FormClick(); });
}

void TfrmMemo::FormClick()
{
    CursorTimer->start();
}

int TfrmMemo::Width() const
{
    return frameGeometry().width();
}

int TfrmMemo::Height() const
{
    return frameGeometry().height();
}

void TfrmMemo::SetSize(int width, int height)
{
    resize(width - (Width() - this->width()), height - (Height() - this->height()));
}

void TfrmMemo::ShowCaretPos()
{
    const QPoint caret = Memo->CaretPos();
    StatusBar->Panel(2).setText(QStringLiteral("Line: ") + QString::number(caret.y()));
    StatusBar->Panel(3).setText(QStringLiteral("Col: ") + QString::number(caret.x()));
}

void TfrmMemo::CursorTimerTimer()
{
    if (CloseConfirmed) {
        close();
        return;
    }
    if (!MemoIdle)
        return;
    ApplyClipboardRule();
    if (Width() <= 210 || Height() <= 180)
        SetSize(std::max(Width(), 210), std::max(Height(), 180));
    Application->ProcessMessages();
    ApplyTextRule();
    if (imgBtnStop->isVisible()) {
        StatusBar->Panel(2).setText(QStringLiteral("Line: 0"));
        StatusBar->Panel(3).setText(QStringLiteral("Col: 0"));
    } else {
        ShowCaretPos();
    }
    ApplySelectionRule();
}

void TfrmMemo::SetMainMenuEnabled(bool enabled)
{
    if (!isVisible())
        return;
    for (QAction *menu : MainMenu->actions()) {
        const QList<QAction *> items = menu->menu() ? menu->menu()->actions() : QList<QAction *>();
        if (items.size() > 1)
            for (QAction *item : items)
                item->setEnabled(enabled);
    }
    Afsluiten1->setEnabled(true);
}

void TfrmMemo::SetBusy(bool busy)
{
    MemoIdle = !busy;
    imgBtnZoeken->setVisible(!busy), imgBtnZoeken->setEnabled(!busy), imgBtnZoekenBW->setVisible(busy);
    imgCodeOpslaan->setVisible(!busy), imgCodeOpslaan->setEnabled(!busy), imgCodeOpslaanBW->setVisible(busy);
    imgCodeOpenen->setVisible(!busy), imgCodeOpenen->setEnabled(!busy), imgCodeOpenenBW->setVisible(busy);
    imgCodeOpslaanBW->setEnabled(false), imgCodeOpenenBW->setEnabled(false);
    imgBtnLeegmaken->setVisible(!busy), imgBtnLeegmakenBW->setVisible(busy);
    imgOpslaan->setVisible(!busy), imgOpslaanBw->setVisible(busy);
    imgOpenen->setVisible(!busy), imgOpenenBW->setVisible(busy);
    imgBtnCoderen->setEnabled(!busy), imgButtonDecoderen->setEnabled(!busy);
    imgBtnStop->setVisible(busy), imgBtnStopBW->setVisible(!busy);
    for (QWidget *control : std::initializer_list<QWidget *>{IOFunctions, txtZoekWoord, Memo, CodeKey1, codeKey2,
                                                             codeKey3, CodeKey4, Scale1, scale2, Scale3, Scale4})
        control->setEnabled(!busy);
    SetMainMenuEnabled(!busy);
    if (busy)
        CursorTimer->stop();
    else
        CursorTimer->start();
}

void TfrmMemo::DisableAll()
{
    SetBusy(true);
}

void TfrmMemo::EnableAll()
{
    SetBusy(false);
}

void TfrmMemo::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    Application->Guard([this] { FormResize(); });
}

bool TfrmMemo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TopRow && event->type() == QEvent::Resize)
        PlaceTopRow();
    if (EditEventFilter(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// The search box and the key controls keep their distance from the window's right edge.
void TfrmMemo::PlaceTopRow()
{
    const int right = TopRow->width();
    auto place = [right](QWidget *control, int fromRight) { control->move(right - fromRight, control->y()); };
    place(txtZoekWoord, 474);
    place(imgBtnZoeken, 374), place(imgBtnZoekenBW, 374);
    place(Bevel2, 340);
    place(imgCodeOpenen, 332), place(imgCodeOpenenBW, 332);
    place(imgCodeOpslaan, 300), place(imgCodeOpslaanBW, 300);
    place(lblSleutel, 268);
    QWidget *const keys[] = {CodeKey1, Scale1, codeKey2, scale2, codeKey3, Scale3, CodeKey4, Scale4};
    for (int i = 0; i < 8; ++i)
        place(keys[i], 228 - 56 * (i / 2) - (i % 2) * 40);
}

void TfrmMemo::FormResize()
{
    drawStatusBar();
    SetBusy(!MemoIdle);
    if (Width() > 674) {
        txtZoekWoord->show(), Bevel2->show();
        imgBtnZoeken->setVisible(MemoIdle), imgCodeOpenen->setVisible(MemoIdle), imgCodeOpslaan->setVisible(MemoIdle);
        imgBtnZoekenBW->setVisible(!MemoIdle);
        imgCodeOpenenBW->setVisible(!MemoIdle), imgCodeOpslaanBW->setVisible(!MemoIdle);
    } else {
        txtZoekWoord->hide(), imgBtnZoeken->hide(), imgBtnZoekenBW->hide(), Bevel2->hide();
    }
    QWidget *const keyControls[] = {lblSleutel, CodeKey1, codeKey2, codeKey3, CodeKey4, Scale1, scale2, Scale3, Scale4};
    if (Width() <= 515) {
        for (QWidget *w :
             {imgCodeOpenen, imgCodeOpslaan, imgBtnZoeken, imgCodeOpenenBW, imgCodeOpslaanBW, imgBtnZoekenBW})
            w->hide();
        for (QWidget *w : keyControls)
            w->hide();
    } else {
        for (QWidget *w : keyControls)
            w->show();
    }
}

void TfrmMemo::drawStatusBar()
{
    if (ProgressPercent > 98)
        ProgressPercent = 98;
    if (!ProgressActive)
        return;
    Statustimer->Wake();
    StatusBar->update(QRect(5, 4, 100, 13));
}

void TfrmMemo::UpdateStatusBar()
{
    drawStatusBar();
}

// The bar, painted with the status bar whenever it paints while a long step runs.
void TfrmMemo::DrawProgress(QPainter &painter)
{
    if (!ProgressActive)
        return;
    const int fill = static_cast<int>(std::trunc(std::min(ProgressPercent, 98.0)));
    painter.fillRect(QRect(5, 4, 100, 13), QColor(0xBF, 0xCD, 0xDB));
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(5, 4, 99, 12));
    if (fill > 0)
        painter.fillRect(QRect(6, 5, fill, 11), palette().color(QPalette::Highlight));
}

void TfrmMemo::StatusBarResize()
{
    drawStatusBar();
}

void TfrmMemo::StatustimerTimer()
{
    drawStatusBar();
}

void TfrmMemo::delayedClearTimer()
{
    Memo->Clear();
    delayedClear->stop();
}

// The windows go back to idle, and the user is told what failed.
void TfrmMemo::ApplicationEventsException(const QString &message)
{
    EnableAll();
    // One failure, one box: the same failure again while its box still waits adds no second one.
    if (errorsShown_.contains(message))
        return;
    errorsShown_ << message;
    const auto shown = qScopeGuard([this, message] { errorsShown_.removeOne(message); });
    MessageDlg(message, mtError, {mbOK}, 0);
}
