#include "FileDialogs.h"

#include <QTest>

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

QTEST_APPLESS_MAIN(TestFileDialogs)
#include "tst_FileDialogs.moc"
