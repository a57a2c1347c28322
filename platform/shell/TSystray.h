#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <QMenu>
class QSystemTrayIcon;

// Puts the application into the desktop's notification area while it is minimized: minimizing adds
// the icon and hides the main window, restoring takes the icon away and shows the window. Clicks on
// the icon arrive as events. Where the desktop has no notification area, minimizing stays a plain
// minimize, so that the window can always be found again.
class TSystray : public QObject
{
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    // Takes over the application's OnMinimize and OnRestore; gives them back when destroyed.
    explicit TSystray(QObject *owner = nullptr);
    ~TSystray() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    QIcon Icon() const { return icon_; }
    void SetIcon(const QIcon &icon);
    QString Hint() const { return hint_; }
    void SetHint(const QString &hint);
    QMenu *PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu *menu);
    bool IconShown() const { return iconShown_; }
    // The notification icon itself, present while shown.
    QSystemTrayIcon *TrayIcon() const { return tray_; }

    // The tip text as the notification area shows it: at most this many characters.
    static constexpr int MaxHintLength = 63;

    TNotifyEvent OnDblClick;
    TNotifyEvent OnLeftClick;
    TNotifyEvent OnRightClick;

    void DefaultDblClick(QObject *Sender);
    void DefaultRightClick(QObject *Sender);

protected:
    virtual void DoDblClick();
    virtual void DoLeftClick();
    virtual void DoRightClick();
    virtual void AppMinimize();
    virtual void AppRestore();

private:
    void AddIcon();
    void ModifyIcon();
    void DeleteIcon();
    QIcon ShownIcon() const;
    QString ShownHint() const;
    static bool MainFormMinimized();
    static void ShowMainForm(bool show);

    QSystemTrayIcon *tray_ = nullptr;
    bool iconShown_ = false;
    bool enabled_ = true;
    QIcon icon_;
    QString hint_;
    QPointer<QMenu> popupMenu_;
    std::function<void()> previousMinimize_, previousRestore_;
};
