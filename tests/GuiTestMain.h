#pragma once

#include "Forms.h"
#include "MainProgramBlock.h"
#include "Pump.h"
#include "QtIntf.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Every start of the main window writes the file types to the store and the desktop: each test
// program gets a home of its own, so that parallel tests do not share those files.
struct TestHome
{
    QTemporaryDir dir;
    TestHome()
    {
        for (const char *folder : {"", "/.config", "/.local/share", "/.cache"})
            QDir().mkpath(dir.path() + QLatin1String(folder));
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QLatin1String("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QLatin1String("/.local/share")).toUtf8());
        qputenv("XDG_CACHE_HOME", (dir.path() + QLatin1String("/.cache")).toUtf8());
    }
};

// A test of the real windows: the program's application object and windows, created as the main
// program creates them, driven through the seams of the vcl layer. The _WITH_ARGS form gives the
// program a command line of its own.
#define QUORVELIX_GUI_TEST_MAIN(TestClass) QUORVELIX_GUI_TEST_MAIN_WITH_ARGS(TestClass, QStringList())

#define QUORVELIX_GUI_TEST_MAIN_WITH_ARGS(TestClass, ...)                                                              \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        TestHome home;                                                                                                 \
        TApplication application(argc, argv);                                                                          \
        application.setQuitOnLastWindowClosed(false);                                                                  \
        application.Params = QStringList{QCoreApplication::applicationFilePath()} + (__VA_ARGS__);                     \
        SetProcessMessages(&Clx::ProcessMessages);                                                                     \
        Application->SetTitle(QStringLiteral("Quorvelix"));                                                            \
        CreateForms();                                                                                                 \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
