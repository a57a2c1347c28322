#pragma once

#include "Forms.h"
#include "TPathDialog.h"

#include <QTest>

// The user picks a folder in the folder dialog once it shows (empty: Annuleren; "close": the
// system's close).
inline void ChooseFolder(const QString &folder)
{
    Application->OnProcessMessages = [folder] {
        if (!PathDialog->isVisible())
            return;
        Application->OnProcessMessages = nullptr;
        if (folder == QLatin1String("close")) {
            PathDialog->close();
        } else if (folder.isEmpty()) {
            QTest::mouseClick(PathDialog->btnAnnuleren, Qt::LeftButton);
        } else {
            PathDialog->SelectFolder(folder);
            QTest::mouseClick(PathDialog->btnOk, Qt::LeftButton);
        }
    };
}
