#include "ShellApi.h"

#include "FileTypes.h"

#include <QDesktopServices>
#include <QUrl>

void ShellExecute(QWidget *, const QString &operation, const QString &file)
{
    if (operation == QLatin1String("open"))
        QDesktopServices::openUrl(QUrl(file));
}

void SHChangeNotify(long eventId, unsigned, const void *, const void *)
{
    if (eventId == SHCNE_ASSOCCHANGED)
        FileTypes::Publish();
}
