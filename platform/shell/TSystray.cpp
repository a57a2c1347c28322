#include "TSystray.h"

#include "Forms.h"

#include <QCursor>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

TSystray::TSystray(QObject *owner)
    : QObject(owner)
{
    OnDblClick = [this](QObject *sender) { DefaultDblClick(sender); };
    OnRightClick = [this](QObject *sender) { DefaultRightClick(sender); };
    if (Application) {
        previousMinimize_ = Application->OnMinimize;
        previousRestore_ = Application->OnRestore;
        Application->OnMinimize = [this] { AppMinimize(); };
        Application->OnRestore = [this] { AppRestore(); };
    }
}

TSystray::~TSystray()
{
    DeleteIcon();
    if (Application) {
        Application->OnMinimize = previousMinimize_;
        Application->OnRestore = previousRestore_;
    }
}

bool TSystray::MainFormMinimized()
{
    return Application && Application->MainForm() && Application->MainForm()->isMinimized();
}

void TSystray::ShowMainForm(bool show)
{
    if (Application && Application->MainForm())
        Application->MainForm()->setVisible(show);
}

void TSystray::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (!MainFormMinimized())
        return;
    if (enabled)
        AppMinimize();
    else if (iconShown_)
        DeleteIcon(), ShowMainForm(true);
}

void TSystray::SetIcon(const QIcon &icon)
{
    icon_ = icon;
    if (enabled_ && iconShown_)
        ModifyIcon();
}

void TSystray::SetHint(const QString &hint)
{
    if (hint == hint_)
        return;
    hint_ = hint;
    if (enabled_ && iconShown_)
        ModifyIcon();
}

void TSystray::SetPopupMenu(QMenu *menu)
{
    popupMenu_ = menu;
}

// An icon always shows: the notification area is the only way back to a hidden window.
QIcon TSystray::ShownIcon() const
{
    if (!icon_.isNull())
        return icon_;
    if (!QApplication::windowIcon().isNull())
        return QApplication::windowIcon();
    if (Application && Application->MainForm() && !Application->MainForm()->windowIcon().isNull())
        return Application->MainForm()->windowIcon();
    return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
}

QString TSystray::ShownHint() const
{
    return hint_.left(MaxHintLength);
}

void TSystray::AddIcon()
{
    if (iconShown_)
        return;
    tray_ = new QSystemTrayIcon(ShownIcon(), this);
    tray_->setToolTip(ShownHint());
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (!enabled_)
            return;
        Application->Guard([this, reason] {
            if (reason == QSystemTrayIcon::Trigger)
                DoLeftClick();
            else if (reason == QSystemTrayIcon::DoubleClick)
                DoDblClick();
            else if (reason == QSystemTrayIcon::Context)
                DoRightClick();
        });
    });
    tray_->show();
    iconShown_ = true;
}

void TSystray::ModifyIcon()
{
    if (!iconShown_)
        return;
    tray_->setIcon(ShownIcon());
    tray_->setToolTip(ShownHint());
}

void TSystray::DeleteIcon()
{
    if (!iconShown_)
        return;
    tray_->hide();
    tray_->deleteLater();
    tray_ = nullptr;
    iconShown_ = false;
}

void TSystray::DoDblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TSystray::DoLeftClick()
{
    if (OnLeftClick)
        OnLeftClick(this);
}

void TSystray::DoRightClick()
{
    if (OnRightClick)
        OnRightClick(this);
}

// Without a notification area the icon could not be clicked: the window stays minimized as usual.
// The window hides once the minimize that called this is done, which would show it again.
void TSystray::AppMinimize()
{
    if (!enabled_ || iconShown_ || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    AddIcon();
    QTimer::singleShot(0, this, [this] {
        if (iconShown_ && MainFormMinimized())
            ShowMainForm(false);
    });
}

void TSystray::AppRestore()
{
    if (!enabled_ || !iconShown_)
        return;
    if (QWidget *form = Application->MainForm())
        form->activateWindow();
    DeleteIcon();
    ShowMainForm(true);
}

void TSystray::DefaultDblClick(QObject *)
{
    Application->Restore();
}

void TSystray::DefaultRightClick(QObject *)
{
    if (!popupMenu_)
        return;
    popupMenu_->setProperty("popupComponent", QVariant::fromValue<QObject *>(this));
    popupMenu_->exec(QCursor::pos());
}
