/*
 * Carries commands from the interface to the core along three paths: direct calls that return the
 * reply, worker threads that deliver a reply object later, and pool tasks that report only
 * success. Workers and tasks share ownership of the core, so it outlives a request still under
 * way. Handlers run on the thread of the receiver, or of this object when none is given. The
 * direct secret calls turn exceptions into empty or null results.
 */
#include "shell/bridge/CommandProcessorUI.h"

#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CommandWorkers.h"
#include "shell/bridge/CoreCalls.h"
#include "shell/bridge/CoreEntry.h"
#include "shell/bridge/PoolTasks.h"

#include "utils/SecureMemory.h"

#include <QThreadPool>
#include <QUuid>

namespace {

QString newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The chosen object sets the thread a handler runs on and how long it can be called: once that
// object is destroyed, the connection is gone and a late result is dropped.
QObject* contextOr(QObject* receiver, QObject* fallback) { return receiver ? receiver : fallback; }

// Once started, the worker is deleted after it finishes, through the event loop of the thread that
// created it, so callers read its id beforehand.
template <typename Worker>
void startThread(Worker* worker)
{
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::InheritPriority);
}

// Starts a pool task whose success reaches only `handler`, on `context`'s thread.
template <typename Task>
QString startPoolTask(Task* task, QObject* context, CommandProcessorUI::SuccessHandler handler)
{
    // The id and the connection must be in place before the start: the task may finish, and be
    // deleted by the pool, before this function returns. The local copy of the id can still be
    // returned then.
    const QString id = newRequestId();
    task->setObjectName(id);
    QObject::connect(task, &Task::resultReady, context, [handler = std::move(handler)](bool ok) {
        if (handler)
            handler(ok);
    });
    QThreadPool::globalInstance()->start(task, 0);
    return id;
}

} // namespace

CommandProcessorUI::CommandProcessorUI(QObject* parent) : CommandProcessorUI(Shell::makeKelvraCoreEntry(), parent) {}

CommandProcessorUI::CommandProcessorUI(std::shared_ptr<Shell::CoreEntry> core, QObject* parent)
    : QObject(parent), core_(std::move(core))
{
    // The list replies cross threads, and the tests' spies read them.
    qRegisterMetaType<ItemRows>();
}

// A post-unlock job uses members of this object, so destruction waits until none is running.
CommandProcessorUI::~CommandProcessorUI() { afterUnlockJobs_.waitForDone(); }

QJsonObject CommandProcessorUI::sendCommand(const QJsonObject& command) const
{
    return Shell::callProcess(*core_, command);
}

QJsonObject CommandProcessorUI::sendCommandWithSecret(const QJsonObject& command, const Secret& secret) const
{
    // An absent secret goes as an empty one, since a null pointer cannot be dereferenced.
    const Kelvra::SecureString empty;
    return Shell::callProcessWithSecret(*core_, Shell::requestText(command), secret ? *secret : empty);
}

QJsonObject CommandProcessorUI::sendCloudCommand(const QJsonObject& command) const
{
    return Shell::callCloud(*core_, command);
}

void CommandProcessorUI::setActiveVault(const QString& vaultUuid) const
{
    try {
        core_->setActiveVault(vaultUuid.toStdString());
    } catch (...) {
        // Only a hint for the core; a refusal changes nothing the caller relies on.
    }
}

QString CommandProcessorUI::encryptToProtectedText(const Kelvra::SecureString& secret) const
{
    // A throw becomes an empty string, so callers must test for it before they use the result.
    try {
        return QString::fromStdString(core_->encryptSecret(secret));
    } catch (...) {
        return {};
    }
}

QString CommandProcessorUI::encryptToProtectedText(const QString& plainText) const
{
    Kelvra::SecureString secret;
    // Reserving first lets a secret within the reserve be assigned without the buffer growing.
    secret.reserve(Kelvra::kSecureStringReserve);
    QByteArray utf8 = plainText.toUtf8();
    secret.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
    // The array is the only owner of its buffer, so data() reaches the real bytes and not a
    // detached copy; the wipe has to follow the assign.
    Kelvra::secureZero(utf8.data(), static_cast<size_t>(utf8.size()));
    return encryptToProtectedText(secret);
}

CommandProcessorUI::Secret CommandProcessorUI::decryptToSecureString(const QString& protectedText) const
{
    try {
        return core_->decryptSecret(protectedText.toStdString());
    } catch (...) {
        return nullptr;
    }
}

QString CommandProcessorUI::decryptToQString(const QString& protectedText) const
{
    const Secret secret = decryptToSecureString(protectedText);
    // The length is passed along, so a NUL inside the secret does not end the text.
    return secret ? QString::fromUtf8(secret->data(), static_cast<int>(secret->size())) : QString();
}

CommandProcessorUI::Secret CommandProcessorUI::secureQuery(const char* action, const QString& vaultUuid) const
{
    // The secret comes back directly, not inside a JSON reply, and a throw of any kind becomes
    // null, which callers must check.
    try {
        return core_->processSecure(action, vaultUuid.toStdString());
    } catch (...) {
        // "Cannot open PRIMARY vault" and the like: an absent secret for the caller.
        return nullptr;
    }
}

CommandProcessorUI::Secret CommandProcessorUI::getDerivedKeyForVault(const QString& vaultUuid) const
{
    return secureQuery("get_derived_key_for_vault", vaultUuid);
}

CommandProcessorUI::Secret CommandProcessorUI::getMasterPasswordForVault(const QString& vaultUuid) const
{
    return secureQuery("get_mp_for_vault", vaultUuid);
}

CommandProcessorUI::Secret CommandProcessorUI::getKeyFileForVault(const QString& vaultUuid) const
{
    return secureQuery("get_keyfile_for_vault", vaultUuid);
}

QString CommandProcessorUI::runInBackground(const QJsonObject& command, QObject* receiver, ReplyHandler handler)
{
    auto* worker = new BackgroundCommandWorker(core_, command);
    worker->setObjectName(newRequestId());
    connect(worker, &BackgroundCommandWorker::resultReady, contextOr(receiver, this),
            [handler = std::move(handler)](const QJsonObject& result) {
                if (handler)
                    handler(result);
            });
    const QString id = worker->objectName();
    startThread(worker);
    return id;
}

QString CommandProcessorUI::runMasterCommand(const QJsonObject& command, Secret& secret, QObject* receiver,
                                             ReplyHandler handler)
{
    // The request becomes text on the calling thread; the secret travels beside it, not inside the
    // JSON.
    auto* worker = new MasterCommandWorker(core_, secret, QString::fromStdString(Shell::requestText(command)));
    worker->setObjectName(newRequestId());
    connect(worker, &MasterCommandWorker::resultReady, contextOr(receiver, this),
            [handler = std::move(handler)](const QJsonObject& result) {
                if (handler)
                    handler(result);
            });
    const QString id = worker->objectName();
    startThread(worker);
    return id;
}

QString CommandProcessorUI::runBackgroundTask(const QJsonObject& command, QObject* receiver, SuccessHandler handler)
{
    return startPoolTask(new BackgroundTask(core_, command), contextOr(receiver, this), std::move(handler));
}

QString CommandProcessorUI::runSyncTask(const QJsonObject& command, QObject* receiver, SuccessHandler handler)
{
    return startPoolTask(new BackgroundTaskSync(core_, command), contextOr(receiver, this), std::move(handler));
}

void CommandProcessorUI::runNextCloudCommand(const QJsonObject& command)
{
    // Nothing is connected to the result here and no id is returned, so the caller learns nothing
    // of the outcome.
    startThread(new NextCloudCommandWorker(core_, command));
}

void CommandProcessorUI::afterUnlock()
{
    // On a pool of this object's own, which its destructor waits for: the application
    // deletes its children before the global pool is waited for, and a quit during
    // the work of an unlock into a large vault met the job still running.
    afterUnlockJobs_.start([this, core = core_] {
        // One exchange decides which job is the first: two unlocks in quick
        // succession never both run the first-unlock step.
        const bool first = firstUnlockPending_.exchange(false);
        try {
            core->afterUnlock(first);
        } catch (...) {
            // The post-unlock work is best effort; the unlock itself stands.
        }
        // Emitted even when the core threw, and from the pool thread, so by default a receiver
        // living on another thread hears it through its event loop.
        if (first)
            emit firstUnlockDone();
    });
}

void runTask(std::function<void()> callback)
{
    // The callback runs on a pool thread, so it must not touch widgets, and whatever it refers to
    // has to live until it ends.
    QThreadPool::globalInstance()->start(new BackgroundTask(std::move(callback)), 0);
}
