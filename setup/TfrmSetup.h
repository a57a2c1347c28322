#pragma once

#include "ui_TfrmSetup.h"

#include "TForm.h"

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
    // Esc is Cancel; a close (its own or the title bar's) ends Setup without asking.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString TakeFolder();
    static QString FolderRefused(const QString &Folder, const QString &changeable);
    void Install(const QString &Folder, InstallFolder::Opened &opened);
    void StayOnSettings();
    void WriteCarried(TMemoryStream &Stream, const QString &Name, const QString &Folder, int folder,
                      const QString &FileName, StagedFiles &Files);
    void WriteRecords(const QString &program);
    void Uninstall();
    // The files that Setup installed and that the record (ProgramsFile, DesktopFile, StartMenuFile)
    // stands for: none when the record names something else.
    static QStringList InstalledFiles(const QString &record, const QString &value);
};

extern TfrmSetup *frmSetup;
