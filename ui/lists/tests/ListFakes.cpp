/*
 * Answers the core's entry points from what a test has scripted and keeps what reached them. JSON
 * commands from the plain, share, secret and cloud entries are parsed and meet in answer(), which
 * records the command, finds its handler by "type/action", runs it and logs the reply; a command
 * without a handler gets the log's unscripted answer. Native lists take their own path, with one
 * handler for them all and a wait for held searches. One mutex guards the scripts and the records,
 * so a test can read them while other threads call in. ListBridge puts the real bridge over this
 * core, and the row builders make sample rows.
 */
#include "ListFakes.h"

#include "FakeProtection.h"
#include "ScriptedReplyLog.h"

#include <QJsonDocument>

namespace {

// Text that is no JSON object gives an empty object rather than an error, so a malformed request
// is recorded as {} and looked up under the key "/".
QJsonObject parse(const std::string& text) { return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(); }

std::string dump(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

QString keyOf(const QJsonObject& command)
{
    return command.value("type").toString() + "/" + command.value("action").toString();
}

} // namespace

// Wraps the fixed object in a function that ignores the command, so answer() has a single kind of
// reply to run.
void ListFakeCore::reply(const QString& typeAction, const QJsonObject& answer)
{
    reply(typeAction, [answer](const QJsonObject&) { return answer; });
}

// One handler is kept per key: scripting the same key again replaces the earlier one.
void ListFakeCore::reply(const QString& typeAction, Reply answer)
{
    std::lock_guard<std::mutex> guard(mutex_);
    replies_[typeAction] = std::move(answer);
}

void ListFakeCore::listReply(ListReply answer)
{
    std::lock_guard<std::mutex> guard(mutex_);
    listReply_ = std::move(answer);
}

// Returns copies taken under the lock, oldest first, so the caller can read them while further
// commands arrive. An empty key matches each recorded command.
QVector<QJsonObject> ListFakeCore::commands(const QString& typeAction) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    QVector<QJsonObject> matching;
    for (const QJsonObject& command : commands_)
        if (typeAction.isEmpty() || keyOf(command) == typeAction)
            matching.append(command);
    return matching;
}

QVector<ListRequest> ListFakeCore::listRequests() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return listRequests_;
}

QStringList ListFakeCore::activeVaults() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return activeVaults_;
}

void ListFakeCore::secret(const QString& action, const QString& vault, const QString& value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    secrets_.insert(action + "/" + vault, value);
}

// A secret is found by action and vault together, and none set gives null. Both outcomes are
// logged.
std::unique_ptr<Kelvra::SecureString> ListFakeCore::processSecure(const std::string& action, const std::string& vault)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const QString key = QString::fromStdString(action) + "/" + QString::fromStdString(vault);
    auto secret = secrets_.contains(key) ? Kelvra::makeSecureString(secrets_.value(key).toUtf8().constData()) : nullptr;
    ScriptedReplyLog::recordSecure("ListFakeCore", action, vault, secret.get());
    return secret;
}

// Drops only the records. Replies, secrets and held searches stay in force.
void ListFakeCore::clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    commands_.clear();
    listRequests_.clear();
    activeVaults_.clear();
}

void ListFakeCore::holdSearch(const QString& text)
{
    std::lock_guard<std::mutex> guard(mutex_);
    held_.append(text);
}

// removeAll undoes repeated holds of the same text at once. All waiters are woken because they may
// wait for different texts; each checks its own and sleeps again if that is still held.
void ListFakeCore::release(const QString& text)
{
    std::lock_guard<std::mutex> guard(mutex_);
    held_.removeAll(text);
    released_.notify_all();
}

QJsonObject ListFakeCore::answer(const char* entry, const QJsonObject& command)
{
    Reply reply;
    {
        // The command is recorded and its handler copied out under the lock, but the handler runs
        // after it is let go. The mutex is not recursive, so a handler that read commands() or
        // scripted another reply would otherwise deadlock.
        std::lock_guard<std::mutex> guard(mutex_);
        commands_.append(command);
        reply = replies_.value(keyOf(command));
    }
    const QJsonObject answer = reply ? reply(command) : parse(ScriptedReplyLog::unscripted(dump(command)));
    ScriptedReplyLog::record("ListFakeCore", entry, dump(command), dump(answer), unprotect());
    return answer;
}

ScriptedReplyLog::Unprotect ListFakeCore::unprotect()
{
    // Only texts that start with "enc:" are decrypted; others give null. The function holds a bare
    // pointer to this core and must not outlive it.
    return [this](const std::string& text) { return text.rfind("enc:", 0) == 0 ? decryptSecret(text) : nullptr; };
}

std::string ListFakeCore::processShare(const std::string& request, const std::string&)
{
    return dump(answer("processShare", parse(request)));
}

std::string ListFakeCore::process(const std::string& request) { return dump(answer("process", parse(request))); }

std::string ListFakeCore::processWithSecret(const std::string& request, const Kelvra::SecureString&)
{
    return dump(answer("processWithSecret", parse(request)));
}

std::unique_ptr<Kelvra::SecureString> ListFakeCore::processCloud(const Kelvra::SecureString& request)
{
    return Kelvra::makeSecureString(
        dump(answer("processCloud", parse(std::string(request.data(), request.size())))).c_str());
}

Kelvra::NativeListResult ListFakeCore::processNativeList(const std::string& action, const std::string& data,
                                                         const std::string& vaultUuid)
{
    const ListRequest request{QString::fromStdString(action), parse(data), QString::fromStdString(vaultUuid)};
    ListReply reply;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Recorded before the wait, so a test can see that a search has arrived while it is still
        // held back.
        listRequests_.append(request);
        const QString text = request.data.value("search_text").toString();
        // Waiting lets go of the mutex, so release() can get in. A request without a search text
        // counts as "", and holding "" would stop those lists too.
        released_.wait(lock, [&] { return !held_.contains(text); });
        // Read after the wait, so a handler set while the search was held is the one that answers
        // it.
        reply = listReply_;
    }
    Kelvra::NativeListResult result = reply ? reply(request) : ScriptedReplyLog::unscriptedList(action);
    // As the real core, a request for counts alone gets no rows.
    if (request.data.value("counts_only").toBool())
        result.rows.clear();
    ScriptedReplyLog::recordList("ListFakeCore", action, data, vaultUuid, result, unprotect());
    return result;
}

std::string ListFakeCore::encryptSecret(const Kelvra::SecureString& secret) { return FakeProtection::protect(secret); }

std::unique_ptr<Kelvra::SecureString> ListFakeCore::decryptSecret(const std::string& protectedText)
{
    return FakeProtection::unprotect(protectedText);
}

void ListFakeCore::setActiveVault(const std::string& vaultUuid)
{
    std::lock_guard<std::mutex> guard(mutex_);
    activeVaults_.append(QString::fromStdString(vaultUuid));
}

// The bridge is built from the core, which works because core is declared first in the struct;
// members are built in that order.
ListBridge::ListBridge() : core(std::make_shared<ListFakeCore>()), bridge(core), events(nullptr, 0) {}

void ListBridge::inject(const QString& name, const QString& type, const QJsonObject& data, const QString& vault)
{
    ScriptedReplyLog::recordEvent("ListFakeCore", name, type, data, false, core->unprotect());
    emit events.notification(name, type, data, vault);
}

Kelvra::NativeListRow listRow(const std::string& uuid, const std::string& title, const std::string& vault)
{
    Kelvra::NativeListRow row;
    row.uuid = uuid;
    row.title = title;
    row.vault_uuid = vault;
    row.category = "login";
    // The icon is JSON text here, whereas itemRow() nests it as maps.
    row.icon = R"({"type":1,"uuid":"","image":{"file":"misc/login"},"fav":""})";
    return row;
}

QVariantMap itemRow(const QString& uuid, const QString& title, const QVariantMap& extra)
{
    QVariantMap row{{"uuid", uuid},
                    {"vault_uuid", "primary"},
                    {"title", title},
                    {"subtitle", ""},
                    {"category", "login"},
                    {"icon", QVariantMap{{"type", 1}, {"uuid", ""}, {"image", QVariantMap{{"file", "misc/login"}}}}}};
    // Extra keys are added and equal ones replaced: {"category": "note"} turns the default login
    // into a note. A given "icon" replaces the whole nested map, not single keys in it.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

ItemRow listedRow(const QString& uuid, const QString& title, const QVariantMap& extra)
{
    return ItemRow::fromMap(itemRow(uuid, title, extra));
}
