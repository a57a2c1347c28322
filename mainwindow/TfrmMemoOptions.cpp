// The Options menu, the file types of the shell, the notification-area icon and its menu.
#include "TfrmMemo.h"

#include "Exceptions.h"
#include "Forms.h"
#include "Registry.h"
#include "ShellApi.h"
#include "TMail.h"
#include "TSystray.h"
#include "TfrmCompressie.h"
#include "TmailOntvangen.h"

#include <QFileInfo>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

const QString RunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString RunValue = QStringLiteral("Quorvelix");

void OpenOrFail(TRegistry &registry, const QString &key)
{
    if (!registry.OpenKey(key, true))
        throw ERegistryException("Failed to create key " + key.toStdString());
}

} // namespace

bool TfrmMemo::RunValueCountsAsOn(const QString &value)
{
    QString path = value;
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        path = path.mid(1, path.size() - 2);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool TfrmMemo::StartMinimizedCountsAsOn(const QString &value)
{
    bool isInteger = false;
    const int number = value.toInt(&isInteger);
    return isInteger && number != 0;
}

void TfrmMemo::ReadLoadOnStart()
{
    const TRegIniFile run(RunKey);
    Ladentijdensopstarten1->setChecked(RunValueCountsAsOn(run.ReadString(QString(), RunValue, QString())));
}

bool TfrmMemo::ReadStartMinimized()
{
    const TRegIniFile software(QStringLiteral("Software"));
    return StartMinimizedCountsAsOn(
        software.ReadString(QStringLiteral("Quorvelix"), QStringLiteral("startMinimized"), QStringLiteral("0")));
}

void TfrmMemo::Startgeminimalizeerd1Click()
{
    TRegIniFile software(QStringLiteral("Software"));
    software.WriteString(QStringLiteral("Quorvelix"), QStringLiteral("startMinimized"),
                         Startgeminimalizeerd1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TfrmMemo::Ladentijdensopstarten1Click()
{
    TRegIniFile run(RunKey);
    if (Ladentijdensopstarten1->isChecked())
        run.WriteString(QString(), RunValue, u'"' + ParamStr(0) + u'"');
    else
        run.DeleteKey(QString(), RunValue);
}

// The shell opens a file of this type with the program, the file's path its one argument.
void TfrmMemo::RegisterFileType(const QString &Ext, const QString &ExeName)
{
    TRegistry registry;
    registry.RootKey = HKEY_CLASSES_ROOT;
    OpenOrFail(registry, u'.' + Ext);
    registry.WriteString(QString(), Ext + QStringLiteral("file"));
    registry.CloseKey();
    // The type's own key needs no value: the store keeps a key while a key below it holds one.
    OpenOrFail(registry, Ext + QStringLiteral("file\\DefaultIcon"));
    registry.WriteString(QString(), ExeName + QStringLiteral(",0"));
    registry.CloseKey();
    OpenOrFail(registry, Ext + QStringLiteral("file\\shell\\open\\command"));
    registry.WriteString(QString(), u'"' + ExeName + QStringLiteral("\" \"%1\""));
    registry.CloseKey();
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

void TfrmMemo::CreateSystray()
{
    Systray = new TSystray(this);
    Systray->SetIcon(windowIcon());
    Systray->SetHint(QStringLiteral("Quorvelix(Compressie, Encryptie)"));
    Systray->SetPopupMenu(PopupMenu);
}

void TfrmMemo::mnuOntvangenClick()
{
    mailOntvangen->show();
}

void TfrmMemo::Verzenden1Click()
{
    Mail->show();
}

void TfrmMemo::Compressieniveau2Click()
{
    frmCompressie->show();
    frmCompressie->raise();
    frmCompressie->activateWindow();
}

// Without a notification area the tray menu cannot be reached: its Compress is in the File menu.
void TfrmMemo::Bestand1Popup()
{
    Compressieniveau1->setVisible(!QSystemTrayIcon::isSystemTrayAvailable());
}

void TfrmMemo::ConnectOptionHandlers()
{
    auto on = [this](auto *sender, auto signal, auto handler) { ConnectHandler(sender, signal, this, handler); };
    on(Startgeminimalizeerd1, &QAction::triggered, [this] { Startgeminimalizeerd1Click(); });
    on(Ladentijdensopstarten1, &QAction::triggered, [this] { Ladentijdensopstarten1Click(); });
    on(Compressieniveau2, &QAction::triggered, [this] { Compressieniveau2Click(); });
    on(Compressieniveau1, &QAction::triggered, [this] { Compressieniveau2Click(); });
    on(Bestand1, &QMenu::aboutToShow, [this] { Bestand1Popup(); });
    on(Verzenden1, &QAction::triggered, [this] { Verzenden1Click(); });
    on(mnuOntvangen, &QAction::triggered, [this] { mnuOntvangenClick(); });
}
