#include "EventWait.h"
#include "FileDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class FiltersOf : public TOpenDialog
{
public:
    QString filters() const { return NameFilters(); }
};

} // namespace

class TestFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init() { TFileDialog::reset(); }

    void answersComeInOrder()
    {
        TFileDialog::setNextFileName("/tmp/a.crp");
        TFileDialog::setNextCancel();
        TSaveDialog save;
        save.Title = "Save encryption file...";
        save.FileName = "*.crp";
        QVERIFY(save.Execute());
        QCOMPARE(save.FileName, QString("/tmp/a.crp"));
        QCOMPARE(TFileDialog::lastShown().FileName, QString("*.crp"));
        QCOMPARE(TFileDialog::lastShown().Title, QString("Save encryption file..."));
        TOpenDialog open;
        open.FileName = "kept";
        QVERIFY(!open.Execute());
        QCOMPARE(open.FileName, QString("kept"));
    }

    // What the shown dialog lists: "*.*" is every file, a name without a dot too; hidden files are
    // listed as well.
    void dialogListsEveryFile_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("*.*") << "*.*|*.*" << QStringList({".hidden", "README", "a.txt", "b.X"});
        QTest::newRow("*.X") << "*.X|*.X" << QStringList({"b.X"});
    }

    void dialogListsEveryFile()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, listed);
        QTemporaryDir dir;
        for (const QString &name : {".hidden", "README", "a.txt", "b.X"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        TOpenDialog open;
        open.Filter = filter;
        open.InitialDir = dir.path();
        std::unique_ptr<QFileDialog> dialog(open.CreateQtDialog(nullptr));
        dialog->show();
        auto *view = dialog->findChild<QListView *>("listView");
        QVERIFY(view);
        auto names = [view] {
            QStringList shown;
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                shown << view->model()->index(row, 0, root).data().toString();
            shown.sort();
            return shown;
        };
        QTRY_COMPARE(names(), listed);
    }

    // A folder that does not exist (no Desktop folder) opens the nearest one above it, and its name is
    // not offered as the file's.
    void missingFolderOpensTheOneAbove()
    {
        QTemporaryDir dir;
        TSaveDialog save;
        save.FileName = QStringLiteral("*.crp");
        save.InitialDir = dir.filePath(QStringLiteral("Desktop/deeper"));
        std::unique_ptr<QFileDialog> dialog(save.CreateQtDialog(nullptr));
        QCOMPARE(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
        const QStringList selected = dialog->selectedFiles();
        QVERIFY2(selected.isEmpty() || QFileInfo(selected.front()).isDir(), qPrintable(selected.join(u',')));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("filters");
        QTest::newRow("bare pattern") << "*.crp"
                                      << "*.crp";
        QTest::newRow("named") << "Key 1|*.ky1"
                               << "Key 1 (*.ky1)";
        QTest::newRow("two, several patterns") << "Text|*.txt;*.log|All|*.*"
                                               << "Text (*.txt *.log);;All (*)";
    }

    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, filters);
        FiltersOf dialog;
        dialog.Filter = filter;
        QCOMPARE(dialog.filters(), filters);
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_FileDialogs.moc"
