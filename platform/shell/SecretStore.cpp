#include "SecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QStringList>
#include <qt6keychain/keychain.h>

#include <functional>

namespace SecretStore {

namespace {

const QString Service = QStringLiteral("Quorvelix");

// The stores that QtKeychain speaks to on the session bus: the Secret Service (GNOME Keyring,
// KeePassXC, ...) and KWallet.
const QStringList StoreServices{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                                QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd")};

// Whether a store runs on the session bus, or the bus can start one.
bool StoreOnTheBus()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QStringList activatable = bus.interface()->activatableServiceNames().value();
    for (const QString &service : StoreServices)
        if (bus.interface()->isServiceRegistered(service).value() || activatable.contains(service))
            return true;
    return false;
}

// Runs the job to its end. The store may first ask the user something (unlock or create a
// keyring), so there is no time limit here: a store that is gone or fails answers with an error.
Status Run(QKeychain::Job *job, const std::function<void()> &done = {})
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    if (!StoreOnTheBus()) {
        delete job;
        return Status::Unavailable;
    }
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError && done)
        done();
    delete job;
    if (error == QKeychain::NoError)
        return Status::Done;
    return error == QKeychain::EntryNotFound ? Status::NotFound : Status::Unavailable;
}

} // namespace

Status Read(const QString &key, QString &secret)
{
    auto *job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(key);
    return Run(job, [&] { secret = job->textData(); });
}

Status Write(const QString &key, const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(Service);
    job->setKey(key);
    job->setTextData(secret);
    return Run(job);
}

Status Remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(Service);
    job->setKey(key);
    return Run(job);
}

} // namespace SecretStore
