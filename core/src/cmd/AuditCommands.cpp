/*
 * Answers audit commands by joining the vaults' item managers, which supply the password hashes
 * and counts, to one shared checker that works through a queue. process() reads the common keys
 * once, handles the single-item and checker actions, and then resolves "all" or one uuid to a list
 * of vaults for the remaining actions. Item managers are used under their vault's lock, one vault
 * at a time. A generation number shared by batch starts and stops decides whether hashes collected
 * on a detached thread still reach the checker.
 */
#include "cmd/AuditCommands.h"

#include "audit/PwnedPasswordsChecker.h"
#include "audit/SecurityInspector.h"
#include "codec/ErrorResult.h"
#include "settings/SecureSettings.h"
#include "utils/JsonText.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace Kelvra {

namespace {

using VaultPtr = std::shared_ptr<Vault>;

constexpr const char* kWrongVault = "Wrong vault uuid";

// A key present with another JSON type throws the JSON type error (-990).
template <typename T>
T valueOr(const nlohmann::json& data, const char* key, T fallback)
{
    // The fallback stands in for an absent key only; an explicit null counts as present, so asking
    // for text there throws.
    const auto it = data.find(key);
    return it == data.end() ? fallback : it->get<T>();
}

// Keys shared by several actions; a key needed by one action alone, such as "password", is read
// where it is used.
struct Request {
    std::string vaultUuid;
    std::string uuid;
    std::string checkerType;
    int32_t fieldUid;
    bool recheckAll;
};

Request readRequest(const nlohmann::json& data)
{
    Request r;
    r.vaultUuid = valueOr<std::string>(data, "vault_uuid", "");
    r.uuid = valueOr<std::string>(data, "uuid", "");
    r.checkerType = valueOr<std::string>(data, "pwned_checker_type", "HIBP");
    r.fieldUid = static_cast<int32_t>(valueOr<int64_t>(data, "item_field_uid", -1));
    r.recheckAll = valueOr<bool>(data, "recheck_all", false);
    return r;
}

// Names of the two range services; any other text collects nothing for a batch.
bool isFirstService(const std::string& type) { return type == "HIBP"; }
bool isSecondService(const std::string& type) { return type == "VOLPRAX"; }

// Null means either an unknown uuid or a closed vault, so callers refuse both with the same
// message.
VaultPtr openVault(const std::string& uuid)
{
    auto vault = VaultManager::instance().getVault(uuid);
    return vault && vault->isOpen() ? vault : nullptr;
}

// The flag separates an unknown uuid from "all" with no vault open: the first is refused, the
// second is a valid empty list that leads to counts of 0. A vault named by uuid is returned even
// when closed, so users of the list must check isOpen() themselves.
std::vector<VaultPtr> selectVaults(const std::string& uuid, bool& found)
{
    found = true;
    if (uuid == "all")
        return VaultManager::instance().getOpenVaults();
    auto vault = VaultManager::instance().getVault(uuid);
    found = static_cast<bool>(vault);
    return found ? std::vector<VaultPtr>{vault} : std::vector<VaultPtr>{};
}

// Each batch collection gets a number; a newer batch or a stop makes an older
// collection still hashing on its worker drop its result.
std::atomic<uint64_t>& batchGeneration()
{
    static std::atomic<uint64_t> generation{0};
    return generation;
}

PwnedPasswordsChecker::Queue collect(Vault& vault, bool secondService, bool recheckAll)
{
    // The lock covers the open check, the reset and the query together. The open check is repeated
    // here because a vault may have closed since it was selected, above all when this runs on the
    // worker; it then adds nothing.
    auto lock = vault.lock();
    ItemManager* items = vault.isOpen() ? vault.itemManager() : nullptr;
    if (!items)
        return {};
    if (recheckAll)
        items->resetPwnedCheckTime();
    return secondService ? items->getUUIDandArgonHashForNotPwnedItems(recheckAll)
                         : items->getUUIDandHashNotPwnedItems(recheckAll);
}

void append(PwnedPasswordsChecker::Queue& queue, PwnedPasswordsChecker::Queue entries)
{
    std::move(entries.begin(), entries.end(), std::back_inserter(queue));
}

nlohmann::json checkPwnedAll(nlohmann::json reply, const Request& r, const std::vector<VaultPtr>& vaults)
{
    auto& checker = PwnedPasswordsChecker::getInstance();
    checker.setCheckerType(r.checkerType);
    // Raising the number also for a first-service batch makes a worker left over from an earlier
    // batch stale: one started as 4 now reads 5 and returns without queueing.
    const uint64_t generation = ++batchGeneration();
    const bool secondService = isSecondService(r.checkerType);
    if (!secondService) {
        PwnedPasswordsChecker::Queue queue;
        // An unknown service name is not refused: the queue stays empty and the reply has a
        // totalCount of 0.
        if (isFirstService(r.checkerType))
            for (const auto& vault : vaults)
                append(queue, collect(*vault, false, r.recheckAll));
        // The size must be taken before the queue is moved into the checker; toCheckCount is then
        // read back from the checker itself.
        reply["totalCount"] = queue.size();
        checker.setItemsToCheck(std::move(queue));
        reply["toCheckCount"] = checker.queueSize();
        checker.startCheck(false);
        return reply;
    }
    // The hashes of the second service cost real time per password: they are
    // made on a worker, and the reply counts the fields that will be queued.
    size_t total = 0;
    for (const auto& vault : vaults) {
        auto lock = vault->lock();
        // A negative count is raised to 0 before the cast, since -1 as size_t would turn into a
        // huge total.
        if (ItemManager* items = vault->isOpen() ? vault->itemManager() : nullptr)
            total += static_cast<size_t>(std::max(0, items->getCountOfNotPwnedItems(r.recheckAll)));
    }
    reply["totalCount"] = total;
    reply["toCheckCount"] = total;
    const bool recheckAll = r.recheckAll;
    // The lambda copies the shared pointers, so the vault objects outlive the command, and copies
    // its own generation to compare later. The thread is detached: nothing waits for it or
    // collects a result.
    std::thread([vaults, recheckAll, generation] {
        PwnedPasswordsChecker::Queue queue;
        for (const auto& vault : vaults) {
            // Tested between vaults, not within one. With three vaults and a stop during the
            // second, the second is still hashed, the third is skipped and nothing is queued.
            if (batchGeneration().load() != generation)
                return;
            append(queue, collect(*vault, true, recheckAll));
        }
        // Covers a stop or newer batch that came while the last vault was being hashed, which the
        // test in the loop cannot see.
        if (batchGeneration().load() != generation)
            return;
        auto& checker = PwnedPasswordsChecker::getInstance();
        checker.setItemsToCheck(std::move(queue));
        checker.startCheck(false);
    }).detach();
    return reply;
}

nlohmann::json pwnedStatus(nlohmann::json reply, const std::vector<VaultPtr>& vaults)
{
    int64_t total = 0, toCheck = 0, pwned = 0;
    bool checkedOnce = false;
    for (const auto& vault : vaults) {
        auto lock = vault->lock();
        ItemManager* items = vault->isOpen() ? vault->itemManager() : nullptr;
        // Closed vaults are left out without an error, so naming a single closed vault reports
        // zeros.
        if (!items)
            continue;
        total += items->getNumOfAuditFields();
        toCheck += items->getCountOfNotPwnedItems(false);
        pwned += items->getNumOfPwnedFields();
        checkedOnce = items->isCheckPwnedRunOnce() || checkedOnce;
    }
    // The sums are signed, while totalCount and pwnedCount go out unsigned, so a negative sum
    // becomes 0 first; toCheckCount is passed on as it is.
    reply["totalCount"] = static_cast<uint64_t>(std::max<int64_t>(0, total));
    reply["toCheckCount"] = toCheck;
    reply["pwnedCount"] = static_cast<uint64_t>(std::max<int64_t>(0, pwned));
    reply["isCheckedOnce"] = checkedOnce;
    return reply;
}

// Fetches the vault's groups of equal passwords afresh on each call and searches them for the
// item's uuid; an item in no group is not identical to another.
bool isIdentical(const std::string& vaultUuid, const std::string& itemUuid)
{
    std::map<std::string, std::vector<std::string>> groups;
    SecureSettings::instance().get_identical_passwords_for_vault(groups, vaultUuid);
    for (const auto& group : groups)
        if (std::find(group.second.begin(), group.second.end(), itemUuid) != group.second.end())
            return true;
    return false;
}

} // namespace

nlohmann::json AuditCommands::process(const std::string& action, const nlohmann::json& data)
{
    nlohmann::json reply = data;
    // Runs before the action is looked at, so a shared key of the wrong type throws even for an
    // action that does not use it.
    const Request r = readRequest(data);
    auto& checker = PwnedPasswordsChecker::getInstance();

    if (action == "check_pwned") {
        auto vault = openVault(r.vaultUuid);
        if (!vault)
            return makeErrorResult(kWrongVault, ErrorCode::kFailed);
        checker.setCheckerType(r.checkerType);
        std::unique_ptr<SecureString> hash;
        {
            // The inner scope releases the vault before the checker is called. The hash stays null
            // when there is no item manager or the service is unknown, and is handed on all the
            // same.
            auto lock = vault->lock();
            if (ItemManager* items = vault->itemManager()) {
                if (isFirstService(r.checkerType))
                    hash = items->getHashOfPasswordFieldOfItem(r.uuid, r.fieldUid);
                else if (isSecondService(r.checkerType))
                    hash = items->getArgonHashOfPasswordFieldOfItem(r.uuid, r.fieldUid);
            }
        }
        checker.checkPasswordHash(std::move(hash), compactJson(data));
        return reply;
    }
    if (action == "check_encrypted_password_for_pwn") {
        checker.setCheckerType(r.checkerType);
        checker.checkEncryptedPassword(valueOr<std::string>(data, "password", ""), compactJson(data));
        return reply;
    }
    if (action == "retry_last_pwned") {
        // No queue is set here, unlike in a new batch, and startCheck() gets true instead of
        // false.
        checker.setCheckerType(r.checkerType);
        checker.startCheck(true);
        return reply;
    }
    if (action == "stop_check_pwned") {
        // The number is raised before the checker is stopped; the other way round, a worker could
        // still pass its test after the stop and start checking. The number is shared by all
        // vaults, so a pending collection is dropped whichever vault is named.
        ++batchGeneration();
        checker.stopCheck(r.vaultUuid);
        return reply;
    }

    // From here on the vault is resolved first, so an unknown uuid is refused before an unknown
    // action is.
    bool found = false;
    const auto vaults = selectVaults(r.vaultUuid, found);
    if (!found)
        return makeErrorResult(kWrongVault, ErrorCode::kFailed);
    if (action == "check_pwned_all")
        return checkPwnedAll(std::move(reply), r, vaults);
    if (action == "get_pwned_status")
        return pwnedStatus(std::move(reply), vaults);
    if (action == "get_audit_status") {
        // selectVaults() lets closed vaults through; this action needs one open vault and
        // therefore looks it up again.
        auto vault = openVault(r.vaultUuid);
        if (!vault)
            return makeErrorResult(kWrongVault, ErrorCode::kFailed);
        {
            auto lock = vault->lock();
            SecurityInspector* inspector = vault->securityInspector();
            // Without an inspector both answers are false rather than an error.
            reply["isWeak"] = inspector && inspector->isItemWeak(r.uuid);
            reply["isPwned"] = inspector && inspector->isItemPwned(r.uuid);
        }
        reply["isIdentical"] = isIdentical(r.vaultUuid, r.uuid);
        return reply;
    }
    return makeErrorResult("Unknown Value:'" + action + "' for key -" + "action" + "- for type =audit=.",
                           ErrorCode::kFailed);
}

} // namespace Kelvra
