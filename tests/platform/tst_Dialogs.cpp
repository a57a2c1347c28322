#include "Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

// The message box shows its text as it is: a name or a server's words holding markup are no markup.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void textWithMarkupShowsAsTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("plain");
        QTest::newRow("a heading") << "<h1>Big.X"
                                   << "_h1_Big.X";
        QTest::newRow("bold and an entity") << "<b>a</b>&amp;.X"
                                            << "_b_a__b__amp_.X";
        QTest::newRow("a table") << "<table><tr><td>1</td></tr><tr><td>2</td></tr></table>"
                                 << "_table__tr__td_1__td___tr__tr__td_2__td___tr___table_";
    }
    void textWithMarkupShowsAsTyped()
    {
        QFETCH(QString, name);
        QFETCH(QString, plain);
        const auto text = [](const QString &file) {
            return QString("The archive /home/anna/%1 is damaged: its directory ends early.").arg(file);
        };
        const std::unique_ptr<QMessageBox> box = MessageBoxFor(text(name), mtError, {mbOK}, nullptr);
        const std::unique_ptr<QMessageBox> other = MessageBoxFor(text(plain), mtError, {mbOK}, nullptr);
        // Of one size: the markup makes no heading, table or bold face.
        QCOMPARE(box->sizeHint().height(), other->sizeHint().height());
        const auto *label = box->findChild<QLabel *>("qt_msgbox_label");
        QVERIFY(label);
        QCOMPARE(label->sizeHint().height(), other->findChild<QLabel *>("qt_msgbox_label")->sizeHint().height());
        QCOMPARE(label->text(), text(name));
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_Dialogs.moc"
