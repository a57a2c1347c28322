#include "Dialogs.h"
#include "EventWait.h"
#include "FolderChoice.h"
#include "GuiTestMain.h"
#include "TestFiles.h"
#include "TfrmCompressie.h"
#include "TfrmMemo.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Started on a .X file, the archive window closed while it adds a folder: the program ends at once instead of
// adding the rest unseen.
class TestArchiveCloseDuringAdd : public QObject
{
    Q_OBJECT

    QStringList asked;

private slots:
    // Both questions answered Yes while a folder is being added, the program ends at once: the add stops after the
    // file in hand (as Stop does), and the message loop returns, with no window left.
    void closingDuringAnAddEndsTheProgram()
    {
        ShowMainForm();
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath("many");
        QByteArray content;
        for (int i = 0; content.size() < 4000; ++i)
            content += "line " + QByteArray::number(i * 7919 % 1000) + '\n';
        constexpr int Files = 300;
        for (int i = 0; i < Files; ++i)
            QVERIFY(!Write(QString("%1/f%2.txt").arg(folder).arg(i, 3, 10, QChar('0')), content).isEmpty());
        QTreeWidget *tree = frmCompressie->TreeView;
        const int before = tree->topLevelItemCount();
        int atClose = -1;
        QTimer closer;
        closer.setInterval(1);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (atClose >= 0 || tree->topLevelItemCount() < before + 3)
                return;
            atClose = tree->topLevelItemCount();
            for (int answer : {mrYes, mrYes}) // the archive's question, then the program's
                MessageDlg::setNextAnswer(answer, [this] { asked << MessageDlg::lastText(); });
            frmCompressie->close();
        });
        closer.start();
        ChooseFolder(folder);
        QTimer::singleShot(0, frmCompressie, [] { frmCompressie->btnAddFolder->trigger(); });
        QTimer::singleShot(EventWaitMs, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(Application->Run(), 0);
        QVERIFY(atClose > 0);
        QCOMPARE(asked.size(), 2);
        QVERIFY(tree->topLevelItemCount() <= atClose + 1);
        QVERIFY(!frmCompressie->isVisible());
        QVERIFY(!frmMemo->isVisible() && CloseConfirmed);
    }

private:
    QTemporaryDir dir;
};

QUORVELIX_GUI_TEST_MAIN_WITH_ARGS(TestArchiveCloseDuringAdd, QStringList{QUORVELIX_TEST_DATA "/one-entry.X"})
#include "tst_ArchiveCloseDuringAdd.moc"
