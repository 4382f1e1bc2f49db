// The lookups of the autofill cache and its background refresh.
#include "vault/CacheManager.h"

#include "db/Statement.h"
#include "settings/SecureSettings.h"
#include "utils/CallbackRegistry.h"
#include "utils/Crypto.h"
#include "utils/JsonText.h"
#include "utils/Log.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <unordered_set>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace Kelvra {

namespace {

constexpr const char* kTag = "CacheManager";
// How long an exiting process waits for the refreshes still running.
constexpr std::chrono::seconds kExitWait{10};

// A refresh still running when the process exits would meet the crypto
// library torn down under it (its exit handler frees what a commit uses), so
// exit waits for the running ones first.
struct RunningRefreshes {
    // Guards count; ended is signalled on each decrement, so the exit handler can sleep until the
    // count reaches 0.
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

RunningRefreshes& runningRefreshes()
{
    // Allocated once and never freed, so no static destructor can take the mutex away while a
    // refresh thread is still finishing.
    static auto* running = new RunningRefreshes(); // used by the exit handler
    return *running;
}

void waitForRunningRefreshes()
{
    RunningRefreshes& running = runningRefreshes();
    std::unique_lock<std::mutex> lock(running.mutex);
    // The predicate is tested before the first sleep, so with nothing running exit goes on at
    // once. After kExitWait it goes on even if the count is still above 0, which keeps a stuck
    // refresh from blocking the exit for good.
    running.ended.wait_for(lock, kExitWait, [&] { return running.count == 0; });
}

// Counts one refresh from its start to its end.
class RunningRefresh {
public:
    // Runs on the thread that starts the refresh, before the worker exists, so an exit that begins
    // in between already sees the refresh counted.
    RunningRefresh()
    {
        std::lock_guard<std::mutex> lock(runningRefreshes().mutex);
        ++runningRefreshes().count;
    }
    RunningRefresh(const RunningRefresh&) = delete;
    RunningRefresh& operator=(const RunningRefresh&) = delete;
    ~RunningRefresh()
    {
        std::lock_guard<std::mutex> lock(runningRefreshes().mutex);
        --runningRefreshes().count;
        runningRefreshes().ended.notify_all();
    }
};

// With exceptions turned off, malformed text gives a discarded value, which is not an array.
// Damaged text, an empty string and a JSON object therefore all read as an empty list, and callers
// need no error path.
nlohmann::json parseList(const std::string& text)
{
    nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    return list.is_array() ? list : nlohmann::json::array();
}

bool listContains(const nlohmann::json& list, const std::string& value)
{
    for (const auto& element : list)
        if (element.is_string() && element.get_ref<const std::string&>() == value)
            return true;
    return false;
}

// A refresh is work nobody waits for: on a busy machine the commands a user
// waits for (the first list after an unlock) get the processor first.
void yieldToUserCommands()
{
#ifdef __linux__
    // On Linux a thread has a nice value of its own.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10) != 0) {
        KLOG(LogDebug, kTag) << "the refresh keeps the normal priority";
    }
#endif
}

// An empty text gives an empty string instead of the SHA-1 of nothing. The matching methods rely
// on this: an empty hash means "not given" and must never be looked up.
std::string sha1Hex(const SecureString& text)
{
    if (text.empty())
        return {};
    auto digest = Crypto::sha1(text.data(), static_cast<int32_t>(text.size()), false);
    return digest ? digest->toHex() : std::string();
}

// listContains compares whole strings, so the stored password hashes have to be cut to this same
// length, or nothing would match. For an empty password the result stays empty, since substr from
// position 0 is valid on an empty string.
std::string passwordPrefix(const SecureString& password)
{
    return sha1Hex(password).substr(0, CacheRows::kPasswordPrefix);
}

} // namespace

CacheManager::CacheManager(sqlite3* connection, const std::string& vaultUuid, std::recursive_mutex* vaultLock)
    : connection_(connection), vaultLock_(vaultLock), vaultUuid_(vaultUuid)
{
}

CacheManager::~CacheManager()
{
    // The keys are moved out under the lock and removed after it is released, so the registry is
    // never called while mutex_ is held.
    std::vector<std::string> keys;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        keys.swap(callbackKeys_);
    }
    // No result reaches a destroyed cache; then the running refreshes end.
    for (const auto& key : keys)
        CallbackRegistry::instance().remove(key);
    // The tasks capture this, so they must end before any member goes. Leaving it to the
    // destructor of tasks_ would be too late: vaultUuid_ is declared after it, is destroyed
    // earlier, and is read by a running refresh.
    waitForRefreshes();
}

// A refresh asks for the connection again for each share of items, so a new pointer is picked up
// in the middle of a running refresh.
void CacheManager::setConnection(sqlite3* connection)
{
    std::lock_guard<std::mutex> lock(mutex_);
    connection_ = connection;
}

// mutex_ only protects the copying of the pointer. What covers its use afterwards is the vault's
// lock, which the callers take before calling this and keep until their statements are done.
sqlite3* CacheManager::vaultConnection() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connection_;
}

bool CacheManager::createTables()
{
    // The UNIQUE pairs let one table serve several vaults: the same domain may have a row per
    // vault, but only one within a vault. The code that reads a single row by key and vault_uuid
    // depends on that.
    static const char* const statements[][2] = {
        {kItemsTable, "CREATE TABLE IF NOT EXISTS cache_mgr_items_data(item_uuid TEXT NOT NULL, username_hashes TEXT "
                      "DEFAULT '[]', password_hashes TEXT DEFAULT '[]', urls TEXT DEFAULT '[]', packages TEXT DEFAULT "
                      "'[]', vault_uuid TEXT, updated_at INTEGER NOT NULL, UNIQUE (item_uuid, vault_uuid) ON CONFLICT "
                      "REPLACE);"},
        {kPackagesTable, "CREATE TABLE IF NOT EXISTS cache_mgr_packages_data (package TEXT NOT NULL, items_uuid TEXT "
                         "DEFAULT '[]', vault_uuid TEXT, updated_at INTEGER NOT NULL, UNIQUE (package, vault_uuid) ON "
                         "CONFLICT REPLACE);"},
        {kDomainsTable, "CREATE TABLE IF NOT EXISTS cache_mgr_domains_data (domain TEXT NOT NULL, items_uuid TEXT "
                        "DEFAULT '[]', vault_uuid TEXT, updated_at INTEGER NOT NULL, UNIQUE (domain, vault_uuid) ON "
                        "CONFLICT REPLACE);"},
    };
    // Failed statements are recorded here while the callback still returns true, so that a false
    // result below can be told apart as a database that is not open. One failed table does not
    // keep the others from being created.
    bool all = true;
    const bool open = SecureSettings::instance().withConnection([&](sqlite3* settings) {
        for (const auto& statement : statements) {
            std::string error;
            if (!db::exec(settings, statement[1], &error)) {
                KLOG(LogDebug, kTag) << "Error creating " << statement[0] << " table." << error;
                all = false;
            }
        }
        return true;
    });
    if (!open) {
        KLOG(LogDebug, kTag) << "Error creating tables: the settings database is not open";
    }
    return open && all;
}

// The optional separates "no row" from "a row holding []", which writeListLocked needs to choose
// between an update and an insert. It is also empty when the query cannot be prepared or the
// settings database is not open. The table and column names are joined into the SQL, so they must
// be constants of this class; only the key and the vault uuid are bound.
std::optional<std::string> CacheManager::storedList(const char* table, const char* keyColumn,
                                                    const std::string& key) const
{
    std::optional<std::string> text;
    SecureSettings::instance().withConnection([&](sqlite3* settings) {
        // Called once per domain of every stored item: the prepared form is kept.
        db::Statement s = db::Statement::cached(settings, std::string("SELECT items_uuid FROM ") + table + " WHERE " +
                                                              keyColumn + " = ? AND vault_uuid = ?");
        if (!s || !s.bind(1, key) || !s.bind(2, vaultUuid_)) {
            KLOG(LogDebug, kTag) << "Error preparing readList query " << table << db::errorText(settings);
            return false;
        }
        if (s.step() == db::Statement::Step::Row)
            text = s.text(0);
        return true;
    });
    return text;
}

// For lookups a missing row and an empty list mean the same, so both become "[]" here.
std::string CacheManager::readList(const char* table, const char* keyColumn, const std::string& key) const
{
    return storedList(table, keyColumn, key).value_or("[]");
}

std::string CacheManager::getCacheItemDataByColumn(const std::string& itemUuid, const std::string& column) const
{
    // The column is one of two names of ours, never a text from outside.
    if (column != kUserNameHashes && column != kPasswordHashes)
        return "[]";
    // This default stands for an item without a row too, so callers can parse the result without
    // checking it.
    std::string text = "[]";
    SecureSettings::instance().withConnection([&](sqlite3* settings) {
        db::Statement s(settings,
                        "SELECT " + column + " FROM " + kItemsTable + " WHERE item_uuid = ? AND vault_uuid = ?");
        if (!s || !s.bind(1, itemUuid) || !s.bind(2, vaultUuid_)) {
            KLOG(LogDebug, kTag) << "Error preparing getCacheItemDataByColumn query " << db::errorText(settings);
            return false;
        }
        if (s.step() == db::Statement::Step::Row)
            text = s.text(0);
        return true;
    });
    return text;
}

std::string CacheManager::getDomainItems(const std::string& domain) const
{
    return readList(kDomainsTable, "domain", domain);
}

std::string CacheManager::getPackageItems(const std::string& package) const
{
    return readList(kPackagesTable, "package", package);
}

// Appends the new uuids behind the stored ones and keeps the stored order: ["a","b"] merged with
// ["b","c"] gives ["a","b","c"]. Elements of the incoming text that are not strings are left out,
// while whatever the stored list holds is kept as it is. Stored text that is not a JSON array
// counts as empty.
std::string CacheManager::mergeInto(const std::string& stored, const std::string& itemsJson) const
{
    nlohmann::json list = parseList(stored);
    // A set of what the list holds keeps a merge into a long list linear.
    std::unordered_set<std::string> held;
    for (const auto& element : list)
        if (element.is_string())
            held.insert(element.get<std::string>());
    // The insert both tests and records the uuid, so one that is repeated within the incoming list
    // is also added just once.
    for (auto& element : parseList(itemsJson))
        if (element.is_string() && held.insert(element.get<std::string>()).second)
            list.push_back(std::move(element));
    return compactJson(list);
}

// Only computes the merged text; nothing is written to the table.
std::string CacheManager::mergeDomainItems(const std::string& domain, const std::string& itemsJson) const
{
    return mergeInto(getDomainItems(domain), itemsJson);
}

std::string CacheManager::mergePackageItems(const std::string& package, const std::string& itemsJson) const
{
    return mergeInto(getPackageItems(package), itemsJson);
}

// The user name and the password must belong to the same item to give 2. If item A has the user
// name with another password and item B has the password with another user name, the result is 1.
// Without a user name the result is 2 or 0; without a password it can't exceed 1.
int32_t CacheManager::matchCredentials(const SecureString& userName, const SecureString& password,
                                       const std::string& itemsJson) const
{
    const std::string u = sha1Hex(userName);
    const std::string p = passwordPrefix(password);
    bool seenUser = false;
    for (const auto& element : parseList(itemsJson)) {
        if (!element.is_string())
            continue;
        const std::string uuid = element.get<std::string>();
        // An empty hash skips the query altogether, so an input that was not given costs no
        // database read.
        const bool userFound =
            !u.empty() && listContains(parseList(getCacheItemDataByColumn(uuid, kUserNameHashes)), u);
        const bool passwordFound =
            !p.empty() && listContains(parseList(getCacheItemDataByColumn(uuid, kPasswordHashes)), p);
        // A full match ends the search. A user name match alone does not, because a later item may
        // still hold both.
        if (passwordFound && (userFound || u.empty()))
            return 2;
        seenUser = seenUser || userFound;
    }
    return seenUser ? 1 : 0;
}

// Accepts the password from any item of the list, whatever its user name. An empty password never
// matches.
bool CacheManager::matchPassword(const SecureString& password, const std::string& itemsJson) const
{
    const std::string p = passwordPrefix(password);
    if (p.empty())
        return false;
    for (const auto& element : parseList(itemsJson))
        if (element.is_string() &&
            listContains(parseList(getCacheItemDataByColumn(element.get<std::string>(), kPasswordHashes)), p))
            return true;
    return false;
}

std::vector<std::string> CacheManager::filterItemsByUserName(const SecureString& userName,
                                                             const std::string& itemsJson) const
{
    // An empty user name gives an empty hash, which switches the filter off below: every uuid of
    // the list is returned, in its stored order.
    const std::string u = sha1Hex(userName);
    std::vector<std::string> uuids;
    for (const auto& element : parseList(itemsJson)) {
        if (!element.is_string())
            continue;
        const std::string uuid = element.get<std::string>();
        if (u.empty() || listContains(parseList(getCacheItemDataByColumn(uuid, kUserNameHashes)), u))
            uuids.push_back(uuid);
    }
    return uuids;
}

std::vector<std::string> CacheManager::itemsForDomain(const std::string& domain, const SecureString& userName) const
{
    return filterItemsByUserName(userName, getDomainItems(domain));
}

std::vector<std::string> CacheManager::itemsForPackage(const std::string& package, const SecureString& userName) const
{
    return filterItemsByUserName(userName, getPackageItems(package));
}

// The default 0 means that this vault has never been refreshed, and startBackgroundRefresh answers
// it with a full rebuild.
int64_t CacheManager::getLastUpdated(const char* key) const
{
    return SecureSettings::instance().int64ForKey(key, 0, vaultUuid_);
}

// The threshold in memory is moved first and stays moved whatever the settings write returns; the
// result tells only about that write.
bool CacheManager::setLastUpdated(const char* key, int64_t time)
{
    lastUpdated_.store(time);
    return SecureSettings::instance().setInt64ForKey(key, time, vaultUuid_);
}

bool CacheManager::startBackgroundRefresh(bool rebuild)
{
    ++refreshes_;
    const int64_t t = rebuild ? 0 : lastUpdatedAt();
    // Must be stored before the task starts, since fillCacheFromDB reads its threshold from here
    // on the other thread. A 0 makes it clear the vault's rows and derive all of them again.
    lastUpdated_.store(t);
    if (t == 0)
        createTables();
    // Capturing this is allowed only because the destructor removes the callback and waits for the
    // tasks.
    runInBackground([this] { return fillCacheFromDB(); },
                    [this](const std::string& result) { onRefreshFinished(result); });
    return false;
}

std::string CacheManager::runInBackground(std::function<std::string()> operation,
                                          std::function<void(const std::string&)> done)
{
    // Registered before the thread starts, so that even an operation that ends at once finds its
    // callback in place.
    const std::string key = CallbackRegistry::instance().registerCallback(this, std::move(done));
    // Exit handlers run in the reverse order of their registration: this one,
    // registered after the crypto library's, runs before it.
    static const bool waitsAtExit = std::atexit(waitForRunningRefreshes) == 0;
    (void)waitsAtExit;
    // Declared outside the locked block, so the ended futures are destroyed after mutex_ is
    // released. Destroying a future made by std::async can join its thread, which should not
    // happen under the lock.
    std::vector<std::future<void>> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callbackKeys_.push_back(key);
        // Ended tasks are released here; a running one is kept, so the caller never waits for it.
        for (auto it = tasks_.begin(); it != tasks_.end();) {
            if (it->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                finished.push_back(std::move(*it));
                it = tasks_.erase(it);
            } else {
                ++it;
            }
        }
        // Created before std::async, so the count is already up while the thread is being
        // launched. The local copy goes at the end of this block, and the count drops when the
        // worker's copy is gone as well.
        auto running = std::make_shared<RunningRefresh>();
        tasks_.push_back(std::async(std::launch::async, [operation = std::move(operation), key, running]() mutable {
            // Counted until the thread's work ends, not until its future goes.
            const auto counted = std::move(running);
            yieldToUserCommands();
            CallbackRegistry::instance().postResult(key, operation());
        }));
    }
    return key;
}

// The futures are moved out first and waited for without mutex_. A running refresh takes that
// mutex in vaultConnection(), so waiting with it held would deadlock. Tasks started after the swap
// are not covered by this call.
void CacheManager::waitForRefreshes()
{
    std::vector<std::future<void>> running;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running.swap(tasks_);
    }
    // wait() only blocks; unlike get(), it does not rethrow an exception that the task ended with.
    for (auto& task : running)
        task.wait();
}

} // namespace Kelvra
