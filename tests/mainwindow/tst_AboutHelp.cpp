#include "Dialogs.h"
#include "EventWait.h"
#include "GuiTestMain.h"
#include "TImage.h"
#include "TWebLabel.h"
#include "TfrmHelp.h"
#include "TfrmMemo.h"
#include "Tinfo.h"
#include "VersionRecord.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWindow>

// A version of this test's own, so that the windows show what the running file holds.
QUORVELIX_VERSION_RECORD({3, 1, 4, 15}, "3.1", "A test", "Test", "tst", "tst_aboutHelp", 0x0413, 1252);

namespace {

void ShowActive(QWidget *window)
{
    QVERIFY(QTest::qWaitForWindowExposed(window, EventWaitMs));
    QTRY_VERIFY(window->isActiveWindow());
}

// "Ctrl+E" as the legend spells it: "CTRL-E".
QString LegendShortcut(const QAction *action)
{
    return action->shortcut().toString().toUpper().replace('+', '-');
}

} // namespace

class TestAboutHelp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        frmMemo->show();
        ShowActive(frmMemo);
        QCOMPARE(GetVersionString(), QString("3.1.4.15"));
        QCOMPARE(frmHelp->lblVersie->text(), QString("Version 2.0"));
    }

    void init()
    {
        MessageDlg::reset();
        for (QWidget *window : {static_cast<QWidget *>(info), static_cast<QWidget *>(frmHelp)})
            window->hide();
        frmMemo->activateWindow();
        QTRY_VERIFY(frmMemo->isActiveWindow());
    }

    void shortcutsShowTheWindows_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("window");
        QTest::newRow("F1") << int(Qt::NoModifier) << "frmHelp";
        QTest::newRow("Ctrl+F1") << int(Qt::ControlModifier) << "info";
    }
    void shortcutsShowTheWindows()
    {
        QFETCH(int, modifiers);
        QFETCH(QString, window);
        QWidget *const shown = window == "info" ? static_cast<QWidget *>(info) : frmHelp;
        QTest::keyClick(frmMemo->Memo, Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
        ShowActive(shown);
        QVERIFY(!shown->isModal());
        QVERIFY(!shown->parentWidget());
        QVERIFY(shown->windowFlags() & Qt::WindowStaysOnTopHint);
    }

    void aboutShowsProductAndVersion()
    {
        info->show();
        QCOMPARE(info->infoBox->toPlainText().split('\n'),
                 QStringList({"Quorvelix", "Version " + GetVersionString(), "", "Written by the Quorvelix developers",
                              "December 2026"}));
        QCOMPARE(info->WebLabel1->Link(), TWebLabel::DefaultAddress());
        QCOMPARE(info->WebLabel1->text(), TWebLabel::DefaultAddress());
        QCOMPARE(info->WebLabel1->LinkTyp(), TURLType::lnHttp);
        QCOMPARE(info->WebLabel1->font().pixelSize(), 13);
    }

    // The main window is off while the About window is active, and on again however it closes.
    void aboutDisablesTheMainWindowUntilClosed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ok") << "ok";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Esc on the window") << "esc";
        QTest::newRow("Esc on the button") << "esc button";
        QTest::newRow("title bar's close button") << "title bar";
        QTest::newRow("close()") << "close";
    }
    void aboutDisablesTheMainWindowUntilClosed()
    {
        QFETCH(QString, how);
        frmMemo->Info2Click();
        ShowActive(info);
        QVERIFY(!frmMemo->isEnabled());
        QVERIFY(info->isEnabled());
        if (how == "ok")
            QTest::mouseClick(info->Button1, Qt::LeftButton);
        else if (how == "enter")
            QTest::keyClick(info, Qt::Key_Return);
        else if (how == "esc")
            QTest::keyClick(info, Qt::Key_Escape);
        else if (how == "esc button")
            QTest::keyClick(info->Button1, Qt::Key_Escape);
        else if (how == "title bar")
            info->windowHandle()->close();
        else
            info->close();
        QVERIFY(!info->isVisible());
        QVERIFY(frmMemo->isEnabled());
    }

    // The question comes up above Help, which stays on top, and the text waits for the answer.
    void closeQuestionWithHelpShownIsOnTop()
    {
        frmMemo->Memo->SetText("unsaved text");
        frmMemo->Help1Click();
        ShowActive(frmHelp);
        frmMemo->activateWindow(); // a click on the main window
        QTRY_VERIFY(frmMemo->isActiveWindow());
        const QByteArray noModal = qgetenv("QUORVELIX_NO_MODAL");
        qunsetenv("QUORVELIX_NO_MODAL");
        const auto restore = qScopeGuard([&] { qputenv("QUORVELIX_NO_MODAL", noModal); });
        bool seen = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            answer.stop();
            seen = box->text() == "Are you sure you want to close Quorvelix ?" &&
                   (box->windowFlags() & Qt::WindowStaysOnTopHint) && frmMemo->Memo->Text() == "unsaved text" &&
                   frmMemo->isVisible();
            box->button(QMessageBox::No)->click();
        });
        answer.start(10);
        QTest::keyClick(frmMemo->Memo, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(seen);
        QVERIFY(frmMemo->isVisible());
        QCOMPARE(frmMemo->Memo->Text(), QString("unsaved text"));
    }

    // With About up, the disabled main window's close brings About forward instead of asking.
    void closeWithAboutShownBringsAboutForward()
    {
        frmMemo->Memo->SetText("unsaved text");
        frmMemo->Info2Click();
        ShowActive(info);
        QVERIFY(!frmMemo->isEnabled());
        frmMemo->Help1Click();
        ShowActive(frmHelp);
        frmMemo->close(); // the title bar's close
        QTRY_VERIFY(info->isActiveWindow());
        QCOMPARE(MessageDlg::questionsAsked(), 0);
        QVERIFY(frmMemo->isVisible());
        QCOMPARE(frmMemo->Memo->Text(), QString("unsaved text"));
        QTest::mouseClick(info->Button1, Qt::LeftButton);
        QVERIFY(frmMemo->isEnabled());
    }

    // A click on the disabled main window while About is up made it the active window with nowhere to type:
    // About comes forward again with the keyboard, and Esc closes it.
    void activatingTheDisabledMainWindowBringsAboutForward()
    {
        frmMemo->Info2Click();
        ShowActive(info);
        QVERIFY(!frmMemo->isEnabled());
        QList<QWindow *> activated;
        const QMetaObject::Connection watch = connect(qApp, &QGuiApplication::focusWindowChanged, this,
                                                      [&activated](QWindow *window) { activated << window; });
        const auto unwatch = qScopeGuard([watch] { disconnect(watch); });
        frmMemo->activateWindow(); // the click
        QTRY_VERIFY(activated.contains(frmMemo->windowHandle()) && info->isActiveWindow());
        QVERIFY(info->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!info->isVisible());
        QVERIFY(frmMemo->isEnabled());
    }

    // Once About has closed, typing goes on in the editor.
    void aboutGivesTheFocusBackToTheEditor()
    {
        frmMemo->Memo->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(frmMemo->Memo));
        frmMemo->Info2Click();
        ShowActive(info);
        QTest::mouseClick(info->Button1, Qt::LeftButton);
        // The offscreen platform keeps a hidden window focused; a desktop moves on.
        frmMemo->activateWindow();
        QTRY_VERIFY(frmMemo->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(frmMemo->Memo));
    }

    void aboutDisablesOnEveryActivation()
    {
        frmMemo->Info2Click();
        ShowActive(info);
        frmMemo->setEnabled(true);
        frmMemo->Help1Click();
        ShowActive(frmHelp);
        info->activateWindow();
        QTRY_VERIFY(info->isActiveWindow());
        QVERIFY(!frmMemo->isEnabled());
        info->close();
        QVERIFY(frmMemo->isEnabled());
    }

    void helpOpensOnBasicHelpWithTheVersion()
    {
        for (int round = 0; round < 2; ++round) {
            frmMemo->Help1Click();
            ShowActive(frmHelp);
            QCOMPARE(frmHelp->PageControlHelp->currentWidget(), frmHelp->tabAlgemeen);
            QCOMPARE(frmHelp->lblVersie->text(), "Version: " + GetVersionString());
            QVERIFY(frmMemo->isEnabled());
            frmHelp->PageControlHelp->setCurrentWidget(frmHelp->TabSheet2);
            if (round == 0)
                QTest::mouseClick(frmHelp->btnSluiten, Qt::LeftButton);
            else
                QTest::keyClick(frmHelp, Qt::Key_Escape);
            QVERIFY2(!frmHelp->isVisible(), round ? "Esc" : "Close");
            // The offscreen platform keeps a hidden window focused; a desktop moves on.
            frmMemo->activateWindow();
            QTRY_VERIFY(frmMemo->isActiveWindow());
        }
    }

    // The legend names the shortcuts that the main window really has.
    void legendHints_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("hint");
        QTest::newRow("save") << "imgOpslaan"
                              << "Opslaan CTRL+S";
        QTest::newRow("open") << "imgOpenen"
                              << "Openen CTRL+O";
        QTest::newRow("search") << "imgBtnZoeken"
                                << "Zoeken naar woord (F3)";
        QTest::newRow("stop") << "Image1"
                              << "Stoppen";
        QTest::newRow("new") << "imgBtnLeegmaken"
                             << "Leegmaken CTRL+N";
        QTest::newRow("mail") << "Image2"
                              << "Mailen";
        QTest::newRow("encrypt") << "imgBtnCoderen"
                                 << "Coderen(" + LegendShortcut(frmMemo->Coderen1) + ")";
        QTest::newRow("decrypt") << "imgButtonDecoderen"
                                 << "Decoderen(" + LegendShortcut(frmMemo->Decoderen1) + ")";
        QTest::newRow("open keys") << "Image6"
                                   << "Sleutel openen";
        QTest::newRow("save keys") << "Image4"
                                   << "Sleutel opslaan";
    }
    void legendHints()
    {
        QFETCH(QString, picture);
        QFETCH(QString, hint);
        const auto *image = frmHelp->tabAlgemeen->findChild<TImage *>(picture);
        QVERIFY(image);
        QCOMPARE(image->toolTip(), hint);
        QCOMPARE(image->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!image->pixmap().isNull());
    }

    void legendShortcutsAreTheMainWindows()
    {
        QCOMPARE(LegendShortcut(frmMemo->Coderen1), QString("CTRL-E"));
        QCOMPARE(LegendShortcut(frmMemo->Decoderen1), QString("CTRL-D"));
    }
};

QUORVELIX_GUI_TEST_MAIN(TestAboutHelp)
#include "tst_AboutHelp.moc"
