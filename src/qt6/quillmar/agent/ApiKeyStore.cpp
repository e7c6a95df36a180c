#include "agent/ApiKeyStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace quillmar {

namespace {

// A keyring that does not answer within this time counts as absent; a D-Bus call would
// otherwise wait for its own 25 s time-out.
constexpr int keyringWaitMs = 5000;

struct JobResult {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Runs a job to its end and takes its result in the finished handler: the job deletes itself
// afterwards, also when it ends only after the wait was given up.
JobResult runJob(QKeychain::Job* job)
{
    JobResult result;
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    if (!QCoreApplication::instance()) {
        delete job;
        return result;
    }
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        result.finished = true;
        result.error = done->error();
        if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            result.text = reader->textData();
        loop.quit();
    });
    QTimer::singleShot(keyringWaitMs, &loop, &QEventLoop::quit);
    job->start();
    if (!result.finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

} // namespace

ApiKeyStore::ApiKeyStore(const QString& service, const QString& account)
    : m_service(service)
    , m_account(account)
{
}

bool ApiKeyStore::probe()
{
    m_available = true;
    m_available = read().has_value();
    return m_available;
}

std::optional<QString> ApiKeyStore::read()
{
    if (!m_available)
        return std::nullopt;
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(m_account);
    const JobResult result = runJob(job);
    if (result.finished && result.error == QKeychain::NoError)
        return result.text;
    if (result.finished && result.error == QKeychain::EntryNotFound)
        return QString();
    return std::nullopt;
}

bool ApiKeyStore::write(const QString& secret)
{
    if (!m_available)
        return false;
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(m_account);
    job->setTextData(secret);
    const JobResult result = runJob(job);
    return result.finished && result.error == QKeychain::NoError;
}

bool ApiKeyStore::remove()
{
    if (!m_available)
        return false;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(m_account);
    const JobResult result = runJob(job);
    return result.finished
        && (result.error == QKeychain::NoError || result.error == QKeychain::EntryNotFound);
}

} // namespace quillmar
