#include "SecretStore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <functional>

namespace SecretStore {

namespace {

const QString Service = QStringLiteral("Quorvelix");
// A store that has not answered by then counts as not there.
constexpr int TimeOut = 15000;

// Runs the job to its end. A job that outlives the wait deletes itself once the store answers.
Status Run(QKeychain::Job *job, const std::function<void()> &done = {})
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] { finished = true, loop.quit(); });
    QTimer::singleShot(TimeOut, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    if (!finished) {
        job->setAutoDelete(true);
        return Status::Unavailable;
    }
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
