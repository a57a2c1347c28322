// The archive window's frame: its state and engine pair, busy and idle, the 50 ms timer, Stop and
// the progress bar at the right end of its status bar.
#include "TfrmCompressie.h"

#include "Forms.h"
#include "Pictures.h"
#include "ShownTimer.h"
#include "TCompress.h"
#include "XFileFrame.h"

#include <QMenu>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>

#include <cmath>

XFileFrame *ArchiveFileFrame = nullptr;
TCompress *ArchiveCompressor = nullptr;
bool ArchiveSaved = true;
bool ArchiveIdle = true;
bool ArchiveProgressActive = false;
bool ArchiveStop = false;
double ArchiveProgressPercent = 0;
FormInstance<TfrmCompressie> frmCompressie;

// A page with a coloured band and a letter for each kind of file.
QIcon TfrmCompressie::FileIcon(int index)
{
    static const struct
    {
        QColor colour;
        const char *letter;
    } kinds[] = {
        {QColor(0x9a, 0xa9, 0xbf), ""},  {QColor(0x3b, 0x6f, 0xb6), "T"}, {QColor(0xc8, 0x9b, 0x5b), "X"},
        {QColor(0x5a, 0x6b, 0x80), "P"}, {QColor(0x8a, 0x62, 0x10), "I"}, {QColor(0x2e, 0x9d, 0x46), "B"},
        {QColor(0x7a, 0x3d, 0x9a), "R"}, {QColor(0xe0, 0xa5, 0x26), "C"}, {QColor(0x40, 0x40, 0x40), "S"},
        {QColor(0xd2, 0x32, 0x2d), "M"},
    };
    const auto &kind = kinds[std::clamp(index, 0, 9)];
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x50, 0x50, 0x50));
    painter.setBrush(Qt::white);
    painter.drawRect(2, 0, 11, 15);
    painter.fillRect(3, 1, 10, 5, kind.colour);
    painter.setPen(kind.colour.darker(150));
    QFont font = painter.font();
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(3, 6, 10, 9), Qt::AlignCenter, QString::fromLatin1(kind.letter));
    painter.end();
    return QIcon(pixmap);
}

TfrmCompressie::TfrmCompressie(QWidget *parent)
    : QMainWindow(parent)
{
    setupUi(this);
    for (QAction *button : ToolBar->actions())
        if (!button->isSeparator())
            button->setIcon(SvgIcon(button->property("iconPicture").toString()));
    StatusBar->setPanelWidths({100, 100, 40, 50});
    StatusBar->OnDrawn = [this](QPainter &painter) { DrawProgress(painter); };
    PopupMenu = new QMenu(this);
    PopupMenu->addAction(mnuDecomprimeren);
    PopupMenu->addSeparator();
    PopupMenu->addAction(Maptoevoegen1);
    PopupMenu->addAction(mnuToevoegen);
    PopupMenu->addSeparator();
    PopupMenu->addAction(mnuVerwijderen);
    mnuDecomprimeren->setIcon(btnDecomprimeren->icon());
    Maptoevoegen1->setIcon(btnAddFolder->icon());
    mnuToevoegen->setIcon(btnToevoegen->icon());
    mnuVerwijderen->setIcon(btnVerwijderen->icon());
    for (QAction *item : PopupMenu->actions())
        TreeView->addAction(item); // their shortcuts work while the tree has the focus
    for (QAction *item : {mnuDecomprimeren, Maptoevoegen1, mnuToevoegen, mnuVerwijderen})
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Timer = new ShownTimer(this, 50);
    StatusClean = new QTimer(this);
    StatusClean->setInterval(2000);
    StatusTimer = new ShownTimer(this, 1000);
    ConnectHandler(Timer, &ShownTimer::timeout, this, [this] { TimerTimer(); });
    ConnectHandler(StatusClean, &QTimer::timeout, this, [this] { StatusCleanTimer(); });
    ConnectHandler(StatusTimer, &ShownTimer::timeout, this, [this] { StatusTimerTimer(); });
    ConnectHandler(btnStop, &QAction::triggered, this, [this] { btnStopClick(); });
    ConnectHandler(btnToevoegen, &QAction::triggered, this, [this] { btnToevoegenClick(); });
    ConnectHandler(mnuToevoegen, &QAction::triggered, this, [this] { btnToevoegenClick(); });
    ConnectHandler(btnAddFolder, &QAction::triggered, this, [this] { btnAddFolderClick(); });
    ConnectHandler(Maptoevoegen1, &QAction::triggered, this, [this] { btnAddFolderClick(); });
    ConnectHandler(ToolButton5, &QAction::triggered, this, [this] { ToolButton5Click(); });
    ConnectHandler(btnKeys, &QAction::triggered, this, [this] { btnKeysClick(); });
    ConnectHandler(btnNieuw, &QAction::triggered, this, [this] { btnNieuwClick(); });
    ConnectHandler(btnOpenen, &QAction::triggered, this, [this] { btnOpenenClick(); });
    ConnectHandler(btnOpslaan, &QAction::triggered, this, [this] { btnOpslaanClick(); });
    ConnectHandler(btnVerwijderen, &QAction::triggered, this, [this] { btnVerwijderenClick(); });
    ConnectHandler(mnuVerwijderen, &QAction::triggered, this, [this] { btnVerwijderenClick(); });
    ConnectHandler(btnDeSelect, &QAction::triggered, this, [this] { btnDeSelectClick(); });
    ConnectHandler(btnDecomprimeren, &QAction::triggered, this, [this] { btnDecomprimerenClick(); });
    ConnectHandler(mnuDecomprimeren, &QAction::triggered, this, [this] { btnDecomprimerenClick(); });
    ConnectHandler(TreeView, &QTreeWidget::itemSelectionChanged, this, [this] { TreeViewChange(); });
    ConnectHandler(TreeView, &QWidget::customContextMenuRequested, this, [this] { PopupMenu->popup(QCursor::pos()); });
    // A double click anywhere in the tree extracts, also where no node is.
    TreeView->viewport()->installEventFilter(this);
    // The key button has no hint; Qt would show the action's text in its place.
    ToolBar->widgetForAction(btnKeys)->installEventFilter(this);
    FormCreate();
    Timer->start();
    StatusTimer->start();
}

bool TfrmCompressie::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ToolBar->widgetForAction(btnKeys) && event->type() == QEvent::ToolTip)
        return true;
    if (watched == TreeView->viewport() && event->type() == QEvent::MouseButtonDblClick && TreeView->isEnabled()) {
        Application->Guard([this] { btnDecomprimerenClick(); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmCompressie::FormCreate()
{
    ArchiveProgressActive = false;
    ArchiveStop = false;
    ArchiveFileFrame = new XFileFrame();
    ArchiveCompressor = new TCompress();
    ArchiveSaved = true;
    ArchiveIdle = true;
}

void TfrmCompressie::SetActionsEnabled(bool enabled)
{
    for (QAction *button : ToolBar->actions())
        button->setEnabled(enabled);
    btnStop->setEnabled(!enabled);
}

void TfrmCompressie::DisableAll()
{
    lastError_.clear();
    ArchiveIdle = false;
    TreeView->setEnabled(false);
    setCursor(Qt::BusyCursor);
    SetActionsEnabled(false);
}

void TfrmCompressie::EnableAll()
{
    ArchiveIdle = true;
    TreeView->setEnabled(true);
    unsetCursor();
    SetActionsEnabled(true);
}

void TfrmCompressie::drawStatusbar()
{
    if (Width() < 420)
        return;
    ArchiveProgressActive = true;
    StatusBar->update();
}

void TfrmCompressie::updateStatusBar()
{
    drawStatusbar();
}

// The bar at the status bar's right end, 1 pixel a per cent; none on a window narrower than 420.
void TfrmCompressie::DrawProgress(QPainter &painter)
{
    if (!ArchiveProgressActive || Width() < 420)
        return;
    const int w = StatusBar->width();
    painter.fillRect(QRect(w - 115, 4, 100, 13), QColor(0xBF, 0xCD, 0xDB));
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(w - 115, 4, 99, 12));
    const int fill = static_cast<int>(std::trunc(ArchiveProgressPercent));
    if (fill > 0)
        painter.fillRect(QRect(w - 114, 5, fill, 11), palette().color(QPalette::Highlight));
}

void TfrmCompressie::TimerTimer()
{
    Application->ProcessMessages();
    const bool empty = TreeView->topLevelItemCount() == 0;
    if (empty)
        for (int i = 0; i < 4; ++i)
            StatusBar->Panel(i).setText(i == 0 ? lastError_ : QString());
    if (!ArchiveIdle)
        return;
    unsetCursor();
    const bool selected = !TreeView->selectedItems().isEmpty();
    for (QAction *item : {mnuDecomprimeren, mnuVerwijderen, btnDeSelect, btnVerwijderen})
        item->setEnabled(selected);
    if (empty) {
        ArchiveCompressor->Bytes.Shrink();
        ArchiveFileFrame->Shrink();
    }
    btnOpslaan->setEnabled(!empty);
    btnDecomprimeren->setEnabled(!empty);
}

void TfrmCompressie::btnStopClick()
{
    ArchiveStop = true;
    ArchiveCompressor->Bytes.Abort = true;
}

void TfrmCompressie::StatusCleanTimer()
{
    for (int i = 0; i < 3; ++i)
        StatusBar->Panel(i).setText(QString());
    StatusClean->stop();
}

void TfrmCompressie::StatusTimerTimer()
{
    if (ArchiveProgressActive)
        drawStatusbar();
}

void TfrmCompressie::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    Application->Guard([this] { FormShow(); });
}

void TfrmCompressie::FormShow()
{
    if (ArchiveProgressActive)
        drawStatusbar();
}

void TfrmCompressie::FormPaint()
{
    if (ArchiveProgressActive)
        drawStatusbar();
}

void TfrmCompressie::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    Application->Guard([this] { FormHide(); });
}

void TfrmCompressie::FormHide()
{
    if (TreeView->topLevelItemCount() == 0) {
        ArchiveCompressor->Bytes.Shrink();
        ArchiveFileFrame->Shrink();
    }
}

void TfrmCompressie::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    Application->Guard([this] { FormResize(); });
}

void TfrmCompressie::FormResize()
{
    if (ArchiveProgressActive)
        drawStatusbar();
}
