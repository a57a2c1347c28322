#include "Registry.h"
#include "TWebLabel.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

Q_DECLARE_METATYPE(TURLType)

// The addresses that the label hands to the shell are caught by URL handlers of this test, one per
// scheme, where the desktop would start a browser or a mail program.
class TestTWebLabel : public QObject
{
    Q_OBJECT

public slots:
    void opened(const QUrl &url) { openedUrls << url.toString(); }

private:
    QTemporaryDir home;
    QStringList openedUrls;
    const QStringList schemes{"file", "ftp", "gopher", "http", "https", "mailto", "news", "telnet", "wais"};

    QStringList ClickOn(TWebLabel &label)
    {
        openedUrls.clear();
        QTest::mouseClick(&label, Qt::LeftButton);
        return openedUrls;
    }

    static void SetStoredAddress(const QString &address)
    {
        TRegIniFile software("Software");
        if (address.isNull())
            software.DeleteKey("Quorvelix", "WebAddress");
        else
            software.WriteString("Quorvelix", "WebAddress", address);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "opened");
    }

    void cleanupTestCase()
    {
        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void init() { SetStoredAddress(QString()); }

    void createdAsALink()
    {
        TWebLabel label;
        QCOMPARE(label.LinkTyp(), TURLType::lnHttp);
        QVERIFY(!label.Hover());
        QVERIFY(label.Link().isEmpty());
        QVERIFY(label.font().underline());
        QCOMPARE(label.font().pointSize(), 10);
        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    }

    void clickOpensPrefixAndLink_data()
    {
        QTest::addColumn<TURLType>("type");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file") << TURLType::lnFile << "/tmp/notes.txt" << QString() << "file:///tmp/notes.txt";
        QTest::newRow("ftp") << TURLType::lnFtp << "ftp.example.org" << QString() << "ftp://ftp.example.org";
        QTest::newRow("gopher") << TURLType::lnGopher << "gopher.example.org" << QString()
                                << "gopher://gopher.example.org";
        QTest::newRow("http") << TURLType::lnHttp << "www.example.org/a" << QString() << "http://www.example.org/a";
        QTest::newRow("https") << TURLType::lnHttps << "www.example.org" << QString() << "https://www.example.org";
        QTest::newRow("mailto") << TURLType::lnMailto << "someone@example.org" << QString()
                                << "mailto:someone@example.org";
        QTest::newRow("news") << TURLType::lnNews << "comp.security" << QString() << "news:comp.security";
        QTest::newRow("telnet") << TURLType::lnTelnet << "bbs.example.org" << QString() << "telnet:bbs.example.org";
        QTest::newRow("wais") << TURLType::lnWais << "wais.example.org" << QString() << "wais:wais.example.org";
        // An empty link opens the web address over http, whatever the link type says.
        QTest::newRow("empty, default address")
            << TURLType::lnMailto << QString() << QString() << "http://quorvelix.example.org";
        QTest::newRow("empty, stored address") << TURLType::lnHttps << QString() << "mirror.example.net/q"
                                               << "http://mirror.example.net/q";
        QTest::newRow("empty, stored value blank") << TURLType::lnHttp << QString() << ""
                                                   << "http://quorvelix.example.org";
    }
    void clickOpensPrefixAndLink()
    {
        QFETCH(TURLType, type);
        QFETCH(QString, link);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        SetStoredAddress(stored);
        TWebLabel label;
        label.setText("Web");
        label.setLinkTyp(type);
        label.setLink(link);
        label.resize(80, 20);
        QCOMPARE(ClickOn(label), QStringList{expected});
        // The address taken for an empty link stays in Link, and is the link from then on.
        if (link.isEmpty())
            QCOMPARE(label.Link(), expected.mid(QString("http://").size()));
        else
            QCOMPARE(label.Link(), link);
        QCOMPARE(ClickOn(label), QStringList{TWebLabel::Prefix(type) + label.Link()});
    }

    void onlyALeftClickInsideOpens()
    {
        TWebLabel label;
        label.setLink("www.example.org");
        label.resize(80, 20);
        openedUrls.clear();
        QTest::mouseClick(&label, Qt::RightButton);
        QTest::mousePress(&label, Qt::LeftButton);
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(200, 10));
        QVERIFY(openedUrls.isEmpty());
    }

    // The label's own click notion never reaches a handler, even with a link drawn in its caption.
    void clickRunsNoHandler()
    {
        TWebLabel label;
        label.setText("<a href=\"http://elsewhere.example.org\">caption link</a>");
        label.setLink("www.example.org");
        label.resize(label.sizeHint());
        bool handlerRan = false;
        connect(&label, &QLabel::linkActivated, this, [&] { handlerRan = true; });
        connect(&label, &QLabel::linkHovered, this, [&] { handlerRan = true; });
        QCOMPARE(ClickOn(label), QStringList{"http://www.example.org"});
        QVERIFY(!handlerRan);
    }

    void hoverUnderlinesWhileTheMouseIsOver_data()
    {
        QTest::addColumn<bool>("hover");
        QTest::newRow("hover") << true;
        QTest::newRow("no hover") << false;
    }
    void hoverUnderlinesWhileTheMouseIsOver()
    {
        QFETCH(bool, hover);
        TWebLabel label;
        label.setHover(hover);
        QCOMPARE(label.font().underline(), !hover);
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(&label, &enter);
        QVERIFY(label.font().underline());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&label, &leave);
        QCOMPARE(label.font().underline(), !hover);
        // Every assignment sets the underline again, also of the value it had.
        QCoreApplication::sendEvent(&label, &enter);
        label.setHover(hover);
        QCOMPARE(label.font().underline(), !hover);
    }
};

QTEST_MAIN(TestTWebLabel)
#include "tst_TWebLabel.moc"
