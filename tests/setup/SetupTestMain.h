#pragma once

#include "Forms.h"
#include "Pump.h"
#include "QtIntf.h"
#include "SetupProgramBlock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Setup writes into the home's desktop, applications, config and registry store: the test gets a
// home of its own.
struct SetupTestHome
{
    QTemporaryDir dir;
    SetupTestHome()
    {
        for (const char *folder : {"", "/.config", "/.local/share", "/.cache"})
            QDir().mkpath(dir.path() + QLatin1String(folder));
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QLatin1String("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QLatin1String("/.local/share")).toUtf8());
        qputenv("XDG_CACHE_HOME", (dir.path() + QLatin1String("/.cache")).toUtf8());
    }
};

// Setup's windows, created as Setup creates them, driven through the seams of the vcl layer.
#define QUORVELIX_SETUP_TEST_MAIN(TestClass)                                                                           \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        SetupTestHome home;                                                                                            \
        TApplication application(argc, argv);                                                                          \
        application.setQuitOnLastWindowClosed(false);                                                                  \
        SetProcessMessages(&Clx::ProcessMessages);                                                                     \
        Application->SetTitle(QStringLiteral("Setup(Quorvelix)"));                                                     \
        CreateSetupForms();                                                                                            \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
