#include "SetupProgramBlock.h"

#include "Forms.h"
#include "Pictures.h"
#include "Pump.h"
#include "QtIntf.h"
#include "TDlgLocatie.h"
#include "TfrmSetup.h"
#include "TfrmVoorbeeld.h"

void CreateSetupForms()
{
    Q_INIT_RESOURCE(setup);
    QApplication::setWindowIcon(SvgIcon(QStringLiteral(":/images/quorvelix.svg"), {16, 24, 32, 48, 64, 128}));
    frmSetup = new TfrmSetup();
    DlgLocatie = new TDlgLocatie();
    frmVoorbeeld = new TfrmVoorbeeld();
}

int SetupProgramBlock(int argc, char **argv)
{
    TApplication application(argc, argv);
    SetProcessMessages(&Clx::ProcessMessages);
    Application->Initialize();
    Application->SetTitle(QStringLiteral("Setup(Quorvelix)"));
    CreateSetupForms();
    frmSetup->show();
    return Application->Run();
}
