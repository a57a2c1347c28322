#pragma once

#include "EventWait.h"
#include "Forms.h"
#include "MainProgramBlock.h"
#include "Pump.h"
#include "QtIntf.h"
#include "TestHome.h"
#include "TfrmMemo.h"

#include <QTest>

// A test of the real windows: the program's application object and windows, created as the main
// program creates them, driven through the seams of the vcl layer. The _WITH_ARGS form gives the
// program a command line of its own. The main window empties its editor once, 100 ms after start:
// every test starts after that clear, so that it never lands in the middle of one.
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
        if (!QTest::qWaitFor([] { return !frmMemo->delayedClear->isActive(); }, EventWaitMs)) {                        \
            qCritical("The main window's start-up clear never ran.");                                                  \
            return 1;                                                                                                  \
        }                                                                                                              \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
