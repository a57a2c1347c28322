#pragma once

#include "ui_TfrmSetup.h"

#include "TForm.h"

#include <functional>
#include <optional>

class StagedFiles;
namespace InstallFolder {
class Opened;
}
class TMemoryStream;

// Setup's main window: the install folder and the launchers in two steps of Next, the install,
// and the uninstall of what an earlier install recorded.
class TfrmSetup : public TForm, public Ui::TfrmSetup
{
    Q_OBJECT

public:
    explicit TfrmSetup(QWidget *parent = nullptr);

    void FormShow() override;
    void btnVolgendeClick();
    void btnAnnulerenClick();
    void btnUninstallClick();
    void imgBrowseClick();
    void Image2Click();
    void ApplicationEventsException(const QString &message);

protected:
    // Esc is Cancel; a close (its own or the title bar's) ends Setup without asking, unless an install or an
    // uninstall runs.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The files that a record (ProgramsFile, DesktopFile, StartMenuFile) stands for: the folder, the
    // names Setup installs there, and the records of their digests; none when the record names
    // something else.
    struct InstalledFiles
    {
        QString folder;
        QStringList names;
        QStringList digests;
    };

    QString TakeFolder();
    static QString FolderRefused(const QString &Folder, const QString &changeable);
    void Install(InstallFolder::Opened &folder);
    void WriteAll(InstallFolder::Opened &folder, StagedFiles &files);
    QList<QPair<QString, QString>> StageFiles(const InstallFolder::Opened &folder,
                                              std::optional<InstallFolder::Opened> &desktop,
                                              std::optional<InstallFolder::Opened> &menu, StagedFiles &files);
    void StayOnSettings();
    QString WriteCarried(TMemoryStream &Stream, const QString &Name, const InstallFolder::Opened &folder,
                         const QString &FileName, StagedFiles &Files);
    void WriteRecords(const QList<QPair<QString, QString>> &records);
    void Uninstall();
    void WhileBusy(const std::function<void()> &work);
    static InstalledFiles Installed(const QString &record, const QString &value);

    bool busy_ = false;
};

extern TfrmSetup *frmSetup;
