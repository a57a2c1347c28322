#include "EventWait.h"
#include "FolderChoice.h"
#include "GuiTestMain.h"
#include "TCompress.h"
#include "TNiveau.h"
#include "TPathDialog.h"
#include "TfrmCompressKey.h"
#include "TfrmCompressie.h"
#include "TfrmSleutel.h"
#include "XFileFrame.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>

namespace {

void AddNode(const QString &name)
{
    auto *node = new QTreeWidgetItem(frmCompressie->TreeView, QStringList{name});
    node->setIcon(0, TfrmCompressie::FileIcon(1));
}

int FilledPixels(const QImage &bar, int y)
{
    const QColor fill = frmCompressie->palette().color(QPalette::Highlight);
    int count = 0;
    for (int x = 0; x < bar.width(); ++x)
        count += bar.pixelColor(x, y) == fill;
    return count;
}

} // namespace

class TestTfrmCompressie : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        frmCompressie->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmCompressie, EventWaitMs));
    }

    void init()
    {
        frmCompressie->TreeView->clear();
        frmCompressie->EnableAll();
        ArchiveProgressActive = false;
        ArchiveProgressPercent = 0;
    }

    void startState()
    {
        QCOMPARE(frmCompressie->windowTitle(), QString("Compressie"));
        QVERIFY(ArchiveSaved && ArchiveIdle && !ArchiveStop);
        frmCompressie->TimerTimer();
        QVERIFY(!frmCompressie->btnOpslaan->isEnabled() && !frmCompressie->btnDecomprimeren->isEnabled());
        QVERIFY(!frmCompressie->btnStop->isEnabled() && !frmCompressie->btnVerwijderen->isEnabled());
        QVERIFY(frmCompressie->btnToevoegen->isEnabled() && frmCompressie->btnAddFolder->isEnabled());
        QVERIFY(frmCompressie->Timer->isActive() && !frmCompressie->StatusClean->isActive());
        frmCompressie->hide(); // hidden, the timer rests
        QVERIFY(frmCompressie->Timer->isActive() && frmCompressie->Timer->Resting());
        frmCompressie->show();
        QVERIFY(!frmCompressie->Timer->Resting());
    }

    // The small windows keep the size that their frames were designed at; the folder add has a
    // picture of its own.
    void toolWindowsHaveFixedSizes()
    {
        for (QWidget *window : std::initializer_list<QWidget *>{frmSleutel, Niveau, frmCompressKey, PathDialog}) {
            QVERIFY2(window->minimumSize() == window->maximumSize(), window->metaObject()->className());
            QCOMPARE(window->size(), window->minimumSize());
        }
        const QImage folder = frmCompressie->btnAddFolder->icon().pixmap(16).toImage();
        QVERIFY(folder != frmCompressie->btnOpenen->icon().pixmap(16).toImage());
        QVERIFY(folder != frmCompressie->btnToevoegen->icon().pixmap(16).toImage());
    }

    void toolButtonHints_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("hint");
        QTest::newRow("new") << "btnNieuw"
                             << "Nieuw";
        QTest::newRow("keys: none") << "btnKeys" << QString();
    }
    void toolButtonHints()
    {
        QFETCH(QString, button);
        QFETCH(QString, hint);
        QWidget *tool = frmCompressie->ToolBar->widgetForAction(frmCompressie->findChild<QAction *>(button));
        QVERIFY(tool);
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, tool->rect().center(), tool->mapToGlobal(tool->rect().center()));
        QApplication::sendEvent(tool, &help);
        QTRY_COMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), hint);
        QToolTip::hideText();
    }

    // OK at once picks the folder that the dialog shows selected: the home folder.
    void folderDialogStartsOnTheHomeFolderSelected() { QCOMPARE(PathDialog->TreePath(), QDir::homePath()); }

    // Hidden, the dialog reads and watches nothing; shown again, it opens on the folder chosen before.
    void folderDialogHasItsTreeOnlyWhileShown()
    {
        const auto model = [] { return PathDialog->findChild<QFileSystemModel *>(); };
        QVERIFY(!model());
        QTemporaryDir chosen;
        bool shownWithTree = false;
        Application->OnProcessMessages = [&] {
            if (!PathDialog->isVisible())
                return;
            shownWithTree = model() && PathDialog->ShellTreeView->model() == model();
            ChooseFolder(chosen.path());
        };
        QVERIFY(PathDialog->ExeCute());
        QVERIFY(shownWithTree && !model());
        QCOMPARE(SelectedPath, chosen.path());
        ChooseFolder("close");
        QVERIFY(!PathDialog->ExeCute());
        QCOMPARE(PathDialog->TreePath(), chosen.path());
        PathDialog->SelectFolder(QDir::homePath());
    }

    void busyAndIdle()
    {
        frmCompressie->DisableAll();
        QVERIFY(!ArchiveIdle && !frmCompressie->TreeView->isEnabled());
        for (QAction *button : frmCompressie->ToolBar->actions())
            QCOMPARE(button->isEnabled(), button == frmCompressie->btnStop);
        frmCompressie->EnableAll();
        QVERIFY(ArchiveIdle && frmCompressie->TreeView->isEnabled() && !frmCompressie->btnStop->isEnabled());
    }

    void timerFollowsTheSelection()
    {
        AddNode("a.txt");
        AddNode("b.txt");
        frmCompressie->TimerTimer();
        QVERIFY(frmCompressie->btnOpslaan->isEnabled() && frmCompressie->btnDecomprimeren->isEnabled());
        QVERIFY(!frmCompressie->btnVerwijderen->isEnabled() && !frmCompressie->mnuDecomprimeren->isEnabled());
        frmCompressie->TreeView->topLevelItem(1)->setSelected(true);
        frmCompressie->TimerTimer();
        for (QAction *item : {frmCompressie->mnuDecomprimeren, frmCompressie->mnuVerwijderen,
                              frmCompressie->btnDeSelect, frmCompressie->btnVerwijderen})
            QVERIFY(item->isEnabled());
        QVERIFY(frmCompressie->Maptoevoegen1->isEnabled() && frmCompressie->mnuToevoegen->isEnabled());
    }

    void emptyTreeBlanksThePanelsEvenWhileBusy()
    {
        for (int i = 0; i < 4; ++i)
            frmCompressie->StatusBar->Panel(i).setText("x");
        frmCompressie->DisableAll();
        frmCompressie->TimerTimer();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(frmCompressie->StatusBar->Panel(i).Text(), QString());
        frmCompressie->EnableAll();
    }

    void emptyTreeGivesMemoryBack()
    {
        ArchiveCompressor->Bytes.Grow(1 << 20);
        ArchiveFileFrame->Grow(1 << 20);
        frmCompressie->TimerTimer();
        QCOMPARE(ArchiveCompressor->Bytes.Extra, 0);
        QCOMPARE(ArchiveFileFrame->Growth, 0);
    }

    void stopSetsBothFlags()
    {
        frmCompressie->DisableAll();
        frmCompressie->btnStop->trigger();
        QVERIFY(ArchiveStop && ArchiveCompressor->Bytes.Abort);
        ArchiveStop = false;
        ArchiveCompressor->Reset();
        frmCompressie->EnableAll();
    }

    void progressBar_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("filled");
        QTest::newRow("0 shows the frame") << 439 << 0.0 << 0;
        QTest::newRow("a fraction is cut off") << 439 << 42.9 << 42;
        QTest::newRow("100 fills the frame") << 439 << 100.0 << 100;
        QTest::newRow("420 wide") << 420 << 50.0 << 50;
        QTest::newRow("419 wide: nothing") << 419 << 50.0 << 0;
    }

    void progressBar()
    {
        QFETCH(int, width);
        QFETCH(double, percent);
        QFETCH(int, filled);
        frmCompressie->resize(width - (frmCompressie->Width() - frmCompressie->width()), 279);
        ArchiveProgressPercent = percent;
        frmCompressie->drawStatusbar();
        QCOMPARE(ArchiveProgressActive, width >= 420);
        const QImage bar = frmCompressie->StatusBar->grab().toImage();
        QCOMPARE(FilledPixels(bar, 10), filled);
        if (width >= 420)
            QCOMPARE(bar.pixelColor(bar.width() - 115, 10), QColor(0x40, 0x40, 0x40)); // the frame
    }

    // An entry's name that its panel cuts off is there whole in the panel's tooltip; a text that fits gets none.
    void cutOffStatusTextReadsWholeInATooltip()
    {
        TStatusBar *bar = frmCompressie->StatusBar;
        const QString name = "a rather long name of a file that was added.txt";
        bar->Panel(1).setText(name);
        bar->Panel(2).setText("7 %");
        QVERIFY(bar->fontMetrics().horizontalAdvance(name) > bar->TextRect(1).width());
        // The panel shown whole first, while no tip was shown yet (Qt does not show the same tip again at once
        // where it was just hidden): a tip has its text at once, also one that fades in and is not yet visible.
        QVERIFY(QToolTip::text().isEmpty());
        QHelpEvent whole(QEvent::ToolTip, bar->PanelRect(2).center(), bar->mapToGlobal(bar->PanelRect(2).center()));
        QApplication::sendEvent(bar, &whole);
        QCOMPARE(QToolTip::text(), QString());
        QVERIFY(!QToolTip::isVisible());
        // The cut one shows its text whole, so a tip for the whole one would have shown as well.
        QHelpEvent cut(QEvent::ToolTip, bar->PanelRect(1).center(), bar->mapToGlobal(bar->PanelRect(1).center()));
        QApplication::sendEvent(bar, &cut);
        QTRY_COMPARE(QToolTip::text(), name);
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        // A name that looks like markup reads as it is.
        const QString markup = "<h1>a rather long name</h1> of a file that was added.txt";
        bar->Panel(1).setText(markup);
        QApplication::sendEvent(bar, &cut);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), markup);
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        bar->Panel(1).setText(QString());
        bar->Panel(2).setText(QString());
    }

    void statusCleanClearsThreePanels()
    {
        for (int i = 0; i < 4; ++i)
            frmCompressie->StatusBar->Panel(i).setText("x");
        frmCompressie->StatusClean->start();
        frmCompressie->StatusCleanTimer();
        QCOMPARE(frmCompressie->StatusBar->Panel(2).Text(), QString());
        QCOMPARE(frmCompressie->StatusBar->Panel(3).Text(), QString("x"));
        QVERIFY(!frmCompressie->StatusClean->isActive());
    }
};

QUORVELIX_GUI_TEST_MAIN(TestTfrmCompressie)
#include "tst_TfrmCompressie.moc"
