#include "SecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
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

const QString SecretService = QStringLiteral("org.freedesktop.secrets");
const QString SecretPath = QStringLiteral("/org/freedesktop/secrets");

// Ends the loop when the store's prompt completes, or the store leaves the bus.
class PromptWaiter : public QObject
{
    Q_OBJECT

public:
    explicit PromptWaiter(QEventLoop &loop)
        : loop_(loop)
    {}

public Q_SLOTS:
    void Completed(bool, const QDBusVariant &) { loop_.quit(); }

private:
    QEventLoop &loop_;
};

QDBusMessage CallService(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(SecretService, SecretPath,
                                                       QStringLiteral("org.freedesktop.Secret.Service"), method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// The Secret Service's items of this program under `key`, unlocked and locked; none when the
// store is not a Secret Service.
QList<QDBusObjectPath> Items(const QString &key, bool locked)
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QMap<QString, QString> attributes{{QStringLiteral("server"), Service}, {QStringLiteral("user"), key}};
    const QDBusMessage reply = CallService(QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return {};
    return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(locked ? 1 : 0));
}

// Asks the store to unlock the items; its own prompt may come up, and is waited for.
void Unlock(const QList<QDBusObjectPath> &items)
{
    const QDBusMessage reply = CallService(QStringLiteral("Unlock"), {QVariant::fromValue(items)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return;
    const QString prompt = qdbus_cast<QDBusObjectPath>(reply.arguments().at(1)).path();
    if (prompt.isEmpty() || prompt == QLatin1String("/"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QEventLoop loop;
    PromptWaiter waiter(loop);
    const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
    bus.connect(SecretService, prompt, promptInterface, QStringLiteral("Completed"), &waiter,
                SLOT(Completed(bool, QDBusVariant)));
    QDBusServiceWatcher gone(SecretService, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&gone, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
    QDBusMessage show =
        QDBusMessage::createMethodCall(SecretService, prompt, promptInterface, QStringLiteral("Prompt"));
    show.setArguments({QString()});
    if (bus.call(show).type() == QDBusMessage::ReplyMessage)
        loop.exec();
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

bool Available()
{
    return StoreOnTheBus();
}

// A locked keyring hides the secret from the removal, which then reports nothing removed as done: it
// is unlocked first, and what is still there afterwards counts as kept.
Status Remove(const QString &key)
{
    if (const QList<QDBusObjectPath> locked = Items(key, true); !locked.isEmpty())
        Unlock(locked);
    auto *job = new QKeychain::DeletePasswordJob(Service);
    job->setKey(key);
    const Status status = Run(job);
    if (status != Status::Unavailable && !(Items(key, true).isEmpty() && Items(key, false).isEmpty()))
        return Status::Unavailable;
    return status;
}

} // namespace SecretStore

#include "SecretStore.moc"
