#pragma once

#include <QString>

class QWidget;

// The shell's "open": hands an address (a web or mail address, a file) to the program the desktop
// has for it. The result is not reported, as the callers do not examine it.
void ShellExecute(QWidget *owner, const QString &operation, const QString &file);

// The shell's change notice. The one event sent here, that file associations changed, publishes the
// store's file types to the desktop (FileTypes::Publish).
constexpr long SHCNE_ASSOCCHANGED = 0x08000000;
constexpr unsigned SHCNF_IDLIST = 0;
void SHChangeNotify(long eventId, unsigned flags, const void *item1, const void *item2);
