// The Help menu: the help window and the About window, both modeless.
#include "TfrmHelp.h"
#include "TfrmMemo.h"
#include "Tinfo.h"

namespace {

void ShowInFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void TfrmMemo::Help1Click()
{
    ShowInFront(frmHelp);
}

void TfrmMemo::Info2Click()
{
    ShowInFront(info);
}
