#include "MainProgramBlock.h"

#include "Forms.h"
#include "Pictures.h"
#include "Pump.h"
#include "QtIntf.h"
#include "TSystray.h"
#include "TfrmMemo.h"

void CreateForms()
{
    Q_INIT_RESOURCE(quorvelix);
    // Every window shows the program's icon, the one the file types and the autostart entry show.
    QApplication::setWindowIcon(SvgIcon(QStringLiteral(":/images/quorvelix.svg"), {16, 24, 32, 48, 64, 128}));
    frmMemo = new TfrmMemo();
    // The other windows (frmSleutel, Mail, mailOntvangen, frmDelAttach, frmHelp, info, Niveau, frmCompressie,
    // PathDialog, frmCompressKey) are made at their first use.
}

int MainProgramBlock(int argc, char **argv)
{
    TApplication application(argc, argv);
    SetProcessMessages(&Clx::ProcessMessages);
    Application->Initialize();
    Application->SetTitle(QStringLiteral("Quorvelix"));
    CreateForms();
    ShowMainForm();
    return Application->Run();
}

void ShowMainForm()
{
    if (TfrmMemo::StartsOnArchive())
        Application->Guard([] { frmMemo->FormShow(); });
    else if (frmMemo->windowState() & Qt::WindowMinimized) {
        // With a notification area the tray icon has taken over already.
        if (!frmMemo->Systray->IconShown())
            frmMemo->showMinimized();
    } else
        frmMemo->show();
}
