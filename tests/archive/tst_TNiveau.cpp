#include "GuiTestMain.h"
#include "TNiveau.h"

#include <QCheckBox>
#include <QTest>
#include <QToolButton>

class TestTNiveau : public QObject
{
    Q_OBJECT

private slots:
    void startValues()
    {
        QVERIFY(Niveau->chkMaxTime->isChecked());
        QCOMPARE(Niveau->UpDownMaxMSec->Position(), 255);
        QCOMPARE(Niveau->UpDownSkipBytes->Position(), 2);
        QCOMPARE(Niveau->edtSkipBytes->text(), QString("2"));
        QVERIFY(Niveau->chkUseCompression->isChecked());
        QCOMPARE(Niveau->windowTitle(), QString("Compressie instellingen"));
    }

    void timeLimitGreysItsControls()
    {
        Niveau->show();
        QTest::mouseClick(Niveau->chkMaxTime, Qt::LeftButton);
        QVERIFY(!Niveau->edtMaxMSec->isEnabled() && !Niveau->UpDownMaxMSec->isEnabled());
        Niveau->hide();
        Niveau->chkMaxTime->setChecked(true); // changed without a click: showing puts them in step
        Niveau->show();
        QVERIFY(Niveau->edtMaxMSec->isEnabled() && Niveau->UpDownMaxMSec->isEnabled());
        QVERIFY(Niveau->chkMaxTime->isEnabled());
    }

    void limitsDoNotWrap_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("end");
        QTest::newRow("msec at 255, up") << false << 255 << true << 255;
        QTest::newRow("msec at 1, down") << false << 1 << false << 1;
        QTest::newRow("skip at 32000, up") << true << 32000 << true << 32000;
        QTest::newRow("skip at 2, down") << true << 2 << false << 2;
        QTest::newRow("skip at 3, down") << true << 3 << false << 2;
    }

    void limitsDoNotWrap()
    {
        QFETCH(bool, skip);
        QFETCH(int, start);
        QFETCH(bool, up);
        QFETCH(int, end);
        TUpDown *upDown = skip ? Niveau->UpDownSkipBytes : Niveau->UpDownMaxMSec;
        upDown->setPosition(start);
        const QList<QToolButton *> arrows = upDown->findChildren<QToolButton *>();
        QCOMPARE(arrows.size(), 2);
        arrows[up ? 0 : 1]->click();
        QCOMPARE(upDown->Position(), end);
        QCOMPARE((skip ? Niveau->edtSkipBytes : Niveau->edtMaxMSec)->text(), QString::number(end));
    }
};

QUORVELIX_GUI_TEST_MAIN(TestTNiveau)
#include "tst_TNiveau.moc"
