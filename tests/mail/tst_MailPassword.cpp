#include "EventWait.h"
#include "GuiTestMain.h"
#include "SecretStore.h"
#include "TfrmMemo.h"
#include "TmailOntvangen.h"

#include <QDirIterator>
#include <QStandardPaths>

// The POP3 password and the secret store. Runs twice: with a secret store of its own
// (QUORVELIX_EXPECT_SECRET_STORE set) and with no session bus at all.
class TestMailPassword : public QObject
{
    Q_OBJECT

private:
    const bool hasStore = qEnvironmentVariableIsSet("QUORVELIX_EXPECT_SECRET_STORE");
    const QString password = "s3cret-\u00e9-pw";

    // No file of the program's settings holds the password.
    static bool InNoFile(const QString &secret)
    {
        QDirIterator files(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(secret))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        frmMemo->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMemo, EventWaitMs));
        frmMemo->mnuOntvangen->trigger();
        QVERIFY(QTest::qWaitForWindowActive(mailOntvangen, EventWaitMs));
    }

    void passwordLivesInTheSecretStoreOnly()
    {
        mailOntvangen->edtPassword->setText(password);
        QString stored;
        auto read = [&stored] { return SecretStore::Read("InPassword", stored); };
        if (hasStore) {
            // The store gets it a moment after the typing.
            QTRY_COMPARE(read(), SecretStore::Status::Done);
            QTRY_COMPARE((read(), stored), password);
            QVERIFY(mailOntvangen->StatusBar->currentMessage().isEmpty());
        } else {
            // The write goes a moment after the typing; the time-out is for a hang.
            QTRY_COMPARE(mailOntvangen->StatusBar->currentMessage(),
                         QString("No secret store answers: the password is kept for this run only."));
            QCOMPARE(read(), SecretStore::Status::Unavailable);
        }
        // An activation while the newest text is still on its way to the store keeps that text.
        mailOntvangen->edtPassword->setText("typed over");
        mailOntvangen->FormActivate();
        QCOMPARE(mailOntvangen->edtPassword->text(), QString("typed over"));
        mailOntvangen->edtPassword->setText(password);
        if (hasStore) // until the store holds it; without one, the run keeps it at once
            QTRY_COMPARE((read(), stored), password);
        mailOntvangen->FormActivate();
        QCOMPARE(mailOntvangen->edtPassword->text(), password);
        QVERIFY(InNoFile(password));
        QVERIFY(InNoFile("s3cret"));
    }
};

QUORVELIX_GUI_TEST_MAIN(TestMailPassword)
#include "tst_MailPassword.moc"
