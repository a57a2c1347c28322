// The Help menu: the help window and the About window.
#include "TfrmMemo.h"

void TfrmMemo::Help1Click() {}

void TfrmMemo::Info2Click() {}
