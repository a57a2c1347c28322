#pragma once

#include "Forms.h"
#include "Pump.h"
#include "QtIntf.h"
#include "SetupProgramBlock.h"

#include "TestHome.h"

#include <QTest>

// Setup's windows, created as Setup creates them, driven through the seams of the vcl layer.
#define QUORVELIX_SETUP_TEST_MAIN(TestClass)                                                                           \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        TestHome home;                                                                                                 \
        TApplication application(argc, argv);                                                                          \
        application.setQuitOnLastWindowClosed(false);                                                                  \
        SetProcessMessages(&Clx::ProcessMessages);                                                                     \
        Application->SetTitle(QStringLiteral("Setup(Quorvelix)"));                                                     \
        CreateSetupForms();                                                                                            \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
