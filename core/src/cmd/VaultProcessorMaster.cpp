/*
 * Serves the commands that need the master secret: creating, opening, unlocking and verifying.
 * processMasterCommandWithSecret turns away an empty secret, picks the handler by action and
 * returns its JSON reply as text. A closed primary vault is unlocked through the vault manager,
 * while for one that is still open the secret is compared with what the vault stores about itself.
 * The state becomes StateOpen before the "opened" event goes out, and hints_, filled on creation,
 * is read back when an open fails.
 */
#include "cmd/VaultProcessor.h"

#include "cmd/CommandTexts.h"
#include "cmd/KeyFile.h"
#include "codec/ErrorResult.h"
#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"
#include "settings/SecureSettings.h"
#include "utils/Config.h"
#include "utils/FormatString.h"
#include "utils/Hex.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <openssl/crypto.h>

#include <chrono>

namespace Kelvra {

namespace {

constexpr const char* kTag = "VaultProcessor";
constexpr int kNewVaultIterations = 100000;
// The result the manager's unlock calls give for success; any other value counts as a failure, and
// openDerived passes it on to openFailure.
constexpr int kOpened = 3;

// Secrets are compared without an early exit.
bool sameBytes(const char* a, size_t aLength, const char* b, size_t bLength)
{
    // CRYPTO_memcmp reads aLength bytes from both sides, so the lengths must be equal before it is
    // called; its running time does not depend on where the contents differ.
    return aLength == bLength && CRYPTO_memcmp(a, b, aLength) == 0;
}

bool sameSecret(const SecureString* stored, const SecureString& given)
{
    // A stored secret that is missing matches nothing, not even an empty one.
    return stored && sameBytes(stored->data(), stored->size(), given.data(), given.size());
}

bool sameKeyFile(const SecureMemory::ByteArray* stored, const SecureMemory::ByteArray* given)
{
    // Two missing key files do not count as equal, so callers ask only when a key file was given
    // or the vault has one.
    if (!stored || stored->empty() || !given || given->empty())
        return false;
    const auto a = toSecureHexString(stored);
    const auto b = toSecureHexString(given);
    return sameBytes(a->data(), a->size(), b->data(), b->size());
}

// A buffer that starts with a NUL byte counts as empty, so a lone terminator does not pass for a
// password. The empty() test comes first, as secret[0] needs at least one character.
bool isEmptySecret(const SecureString& secret) { return secret.empty() || secret[0] == '\0'; }

// Folds "no key" and "key of length zero" into null. The pointer still belongs to the unique_ptr
// and must not outlive it.
const SecureMemory::ByteArray* keyOrNull(const std::unique_ptr<SecureMemory::ByteArray>& key)
{
    return key && !key->empty() ? key.get() : nullptr;
}

std::string textOr(const nlohmann::json& data, const char* key, const std::string& fallback)
{
    // A value of another type is treated like a missing one: with "hint": 5 the fallback is
    // returned.
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : fallback;
}

} // namespace

std::string VaultProcessor::processMasterCommandWithSecret(const std::string& action, const std::string& vaultUuid,
                                                           const nlohmann::json& data, const SecureString& secret)
{
    // Checked once ahead of the dispatch, so no handler below is called with an empty secret.
    if (isEmptySecret(secret))
        return compactJson(makeErrorResult("mp can not be empty", ErrorCode::kFailed));
    nlohmann::json reply;
    if (action == "open") {
        reply = open(data, secret);
    } else if (action == "create") {
        reply = createVault(data, vaultUuid, secret);
    } else if (action == "unlock_password") {
        // The read error is handed on instead of being answered here, because it matters only if
        // the vault has a key file, which unlockWithPassword finds out.
        int code = KeyFileCode::kOk;
        const auto keyFile = readKeyFileFromData(data, code);
        reply = unlockWithPassword(secret, keyOrNull(keyFile), code);
    } else if (action == "verify_password") {
        reply = verifyPassword(data, secret);
    } else if (action == "change_password") {
        reply = changePassword(VaultManager::instance().getVault(vaultUuid), vaultUuid, data, secret);
    } else if (isRestoreAction(action)) {
        reply = processRestoreCommand(action, vaultUuid, data, secret);
    } else {
        reply = makeErrorResult(
            formatString("Unknown Value:'%s' for key -%s- for type =Master=.", action.c_str(), "action"),
            ErrorCode::kFailed);
    }
    return compactJson(reply);
}

nlohmann::json VaultProcessor::createVault(const nlohmann::json& data, const std::string& vaultUuid,
                                           const SecureString& secret)
{
    const auto nameIt = data.find("vault_name");
    const bool hasName = nameIt != data.end();
    const std::string name = hasName ? nameIt->get<std::string>() : std::string();
    const std::string requestedIcon = textOr(data, "vault_icon", "");
    const auto saveIt = data.find("save_mp_as_item");
    const bool saveAsItem = saveIt != data.end() && saveIt->is_boolean() && saveIt->get<bool>();
    const std::string hint = textOr(data, "hint", "");
    const bool returnHash = data.contains("return_hash");

    auto& manager = VaultManager::instance();
    // The uuid, the name and the key file are checked before anything is created, so these
    // refusals leave no folder or vault behind.
    if (manager.getVault(vaultUuid))
        return makeErrorResult("Vault already exists for the given UUID.", ErrorCode::kFailed);
    if (!hasName)
        return makeErrorResult("Vault name not found in data.", ErrorCode::kFailed);
    int keyCode = KeyFileCode::kOk;
    const auto keyFile = readKeyFileFromData(data, keyCode);
    // A key file that cannot be read ends the command; going on would create a vault protected by
    // the password alone.
    if (keyCode != KeyFileCode::kOk)
        return makeErrorResult(CommandText::kKeyFileError, keyCode);
    const std::string keyFilePath = textOr(data, "keyfile", "");
    const std::string icon = requestedIcon.empty() ? "vault/v3" : requestedIcon;

    const bool isPrimary = vaultUuid == Vault::kPrimaryUuid;
    std::shared_ptr<Vault> vault;
    if (isPrimary) {
        // Only the primary vault has its folder made here, and its failure has an error code of
        // its own.
        const std::string folder = Utility::appendPathComponent(Config::getInstance().getVaultsPath(), "primary");
        if (!Utility::createDirAtPath(folder, false))
            return makeErrorResult("Cannot create directory for primary vault", ErrorCode::kPrimaryFolder);
        vault = manager.createPrimaryVault(name, secret, keyFilePath, keyOrNull(keyFile), kNewVaultIterations);
        if (vault) {
            manager.openOrCreateSecureSettings();
            manager.refreshCachesOfOpenVaults();
        }
    } else {
        vault =
            manager.createNewVault(name, vaultUuid, icon, secret, keyFilePath, keyOrNull(keyFile), kNewVaultIterations);
    }
    if (!vault)
        return makeErrorResult("Error in creating vault with the given credentials.", ErrorCode::kFailed);
    // Kept in memory under the vault's uuid for openFailure to return; an empty hint is stored as
    // well and replaces an older one.
    hints_[vault->getUUID()] = hint;

    auto& events = NotificationManager::instance();
    nlohmann::json reply = {{"success", true}};
    events.notify("vault_created", "vault", "", vaultUuid);
    if (isPrimary) {
        reply["primary_vault"] = vault->getInfo();
        // A new primary vault leaves the application open, with no separate unlock; creating a
        // secondary vault leaves the state alone.
        setState(StateOpen);
        events.notify("opened", "master", compactJson({{"context", 2}}), vaultUuid);
        events.notify("reload", "master", "", vaultUuid);
    } else {
        reply["vault"] = vault->getInfo();
        // The vault exists by now, so a credentials item that could not be written is logged and
        // the reply stays a success. The item goes into the primary vault, which is why this is
        // done for secondary vaults only.
        if (saveAsItem && !saveKeyFileAsItem(secret, keyOrNull(keyFile), name, vault->getUUID(), keyFilePath, false)) {
            KLOG(LogError, kTag) << "the credentials item of a new vault was not written" << vaultUuid;
        }
        events.notify("reload", "master", "", vaultUuid);
    }
    // The presence of "return_hash" decides, not its value: "return_hash": false also has the file
    // rewritten.
    if (keyOrNull(keyFile) && returnHash) {
        // Rewritten in the canonical form under a temporary name and renamed:
        // a failed write leaves the user's file, which holds the same key.
        if (!writeKeyFile(keyFile.get(), keyFilePath)) {
            KLOG(LogDebug, kTag) << "key file not rewritten:" << keyFilePath;
        }
        // The path is returned even if the rewrite failed, since the file there still holds the
        // key.
        reply["keyfile"] = keyFilePath;
    }
    return reply;
}

nlohmann::json VaultProcessor::open(const nlohmann::json& data, const SecureString& secret)
{
    int keyCode = KeyFileCode::kOk;
    const auto keyFile = readKeyFileFromData(data, keyCode);
    if (keyCode != KeyFileCode::kOk)
        return makeErrorResult(CommandText::kKeyFileError, keyCode);
    nlohmann::json reply = openAllVaults(secret, keyOrNull(keyFile));
    // A reply without "success" is read as a failure, so the follow-up work runs only after a
    // confirmed open.
    if (reply.value("success", false))
        afterVaultOpened();
    return reply;
}

nlohmann::json VaultProcessor::openFailure(int result)
{
    auto primary = VaultManager::instance().getPrimaryVault();
    // Without a primary vault the end iterator stands for "no hint", so the test below covers both
    // cases and the reply then has an empty hint.
    const auto hint = primary ? hints_.find(primary->getUUID()) : hints_.end();
    // A damaged file is named as such: retyping the password cannot help there.
    const std::string damage = primary ? primary->openError() : std::string();
    nlohmann::json reply = makeErrorResult(damage.empty() ? CommandText::kOpenFailed : damage, result);
    reply["hint"] = hint != hints_.end() ? hint->second : std::string();
    // The raw result is given under its own key as well as being passed to makeErrorResult.
    reply["result"] = result;
    return reply;
}

// Takes the key itself as hex text instead of the password. The reply has two shapes: a bare true
// or false if the primary vault is already open, otherwise an object with the open vaults or the
// failure.
nlohmann::json VaultProcessor::openDerived(const SecureString& secret)
{
    auto& manager = VaultManager::instance();
    auto primary = manager.getPrimaryVault();
    if (!primary)
        return makeErrorResult(CommandText::kPrimaryNotFound, ErrorCode::kFailed);
    // With the vault open this is a comparison only: neither the state nor any vault changes, and
    // no event is sent.
    if (primary->isOpen()) {
        std::unique_ptr<SecureMemory::ByteArray> key;
        {
            auto lock = primary->lock();
            key = primary->getVaultInfoKey(Vault::kPrimaryUuid);
        }
        const auto expected = key ? toSecureHexStringWithNul(key.get()) : nullptr;
        return nlohmann::json(sameSecret(expected.get(), secret));
    }
    const auto rawKey = hexToByteArray(secret.data(), static_cast<int32_t>(secret.size()), true);
    // Both log lines measure from this one point, so the second figure includes the first: 300 ms
    // to open and 200 ms of later work are logged as 300 and 500.
    const auto started = std::chrono::steady_clock::now();
    const int result = manager.unlockPrimaryVaultWithKey(*rawKey);
    if (result != kOpened)
        return openFailure(result);
    // The state is already open when afterVaultOpened runs.
    setState(StateOpen);
    KLOG(LogDebug, kTag)
        << "opened with the derived key after ms"
        << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    afterVaultOpened();
    KLOG(LogDebug, kTag)
        << "after-open work done after ms"
        << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    return {{"success", true}, {"vaults", manager.getOpenVaultsInfo()}};
}

nlohmann::json VaultProcessor::unlockWithPassword(const SecureString& secret, const SecureMemory::ByteArray* keyFile,
                                                  int keyFileCode)
{
    // A vault that has a key file is unlocked with it or not at all: a key
    // file that cannot be read is reported instead of being dropped.
    auto primary = VaultManager::instance().getPrimaryVault();
    // The error is reported only if the vault has a key file and the application is not open yet.
    // For a vault without one, an unreadable file is passed over and the password decides.
    if (keyFileCode != KeyFileCode::kOk && primary && primary->haveKeyfile() == 1 && state() != StateOpen)
        return makeErrorResult(CommandText::kKeyFileError, keyFileCode);
    if (unlockPrimary(secret, keyFile) != StateOpen)
        return makeErrorResult("Error in unlocking vault with the given credentials.", ErrorCode::kFailed);
    NotificationManager::instance().notify("opened", "master", compactJson({{"context", 1}}), Vault::kPrimaryUuid);
    callHook(serviceHooks().handleMasterPasswordUsed, "handleMasterPasswordUsed");
    return {{"success", true}};
}

// Returns the state that holds afterwards, so a failed attempt gives back the old locked state and
// the caller compares with StateOpen.
int VaultProcessor::unlockPrimary(const SecureString& secret, const SecureMemory::ByteArray* keyFile)
{
    const int current = state();
    // There is no lock to lift in either of these states, so they are returned as they are.
    if (current == StateNotConfigured || current == StateOpen)
        return current;
    auto& manager = VaultManager::instance();
    auto primary = manager.getPrimaryVault();
    if (!primary)
        return current;
    // The PIN and "opened" locks leave the vault open, so there is nothing to decrypt, and the
    // secret is checked against the vault's own record. A closed vault goes through the manager
    // instead.
    if (primary->isOpen()) {
        bool matches = false;
        {
            auto lock = primary->lock();
            const auto password = primary->getVaultInfoPassword(Vault::kPrimaryUuid);
            matches = sameSecret(password.get(), secret);
            // One side having a key file is enough to require a match. The right password with a
            // key file for a vault that has none is refused, because sameKeyFile is false when the
            // stored one is missing; so is leaving out a key file the vault has.
            if (matches && (keyFile || primary->haveKeyfile() == 1)) {
                const auto stored = primary->getVaultInfoKeyfile(Vault::kPrimaryUuid);
                matches = sameKeyFile(stored.get(), keyFile);
            }
        }
        if (!matches)
            return current;
    } else if (manager.unlockPrimaryVault(secret, keyFile) != kOpened) {
        // The registry reopens the secondary vaults a closing lock closed too.
        return current;
    }
    // A lock that closed the settings database leaves it to the unlock to reopen.
    if (!SecureSettings::instance().isOpen())
        manager.openOrCreateSecureSettings();
    // Reached only after a match or a successful unlock, with the settings database opened first,
    // so code that sees StateOpen does not come ahead of that attempt.
    setState(StateOpen);
    return StateOpen;
}

// Answers whether the credentials are right without changing the state or sending an event. It
// reads the stored password from the primary vault, so that vault must be open.
nlohmann::json VaultProcessor::verifyPassword(const nlohmann::json& data, const SecureString& secret)
{
    const auto ignoreIt = data.find("ignoreKeyfile");
    const bool ignoreKeyFile = ignoreIt != data.end() && ignoreIt->get<bool>();
    auto primary = VaultManager::instance().getPrimaryVault();
    if (!primary || !primary->isOpen())
        return makeErrorResult(CommandText::kPrimaryNotOpened, ErrorCode::kFailed);
    // Held to the end of the method, as the stored password and key file are both read from the
    // vault.
    auto lock = primary->lock();
    const auto password = primary->getVaultInfoPassword(Vault::kPrimaryUuid);
    if (!password)
        return {{"success", false}};
    const bool passwordMatches = sameSecret(password.get(), secret);
    if (primary->haveKeyfile() == 1 && !ignoreKeyFile) {
        int code = KeyFileCode::kOk;
        const auto keyFile = readKeyFileFromData(data, code);
        // An unreadable, missing or empty key file gives a plain false, the same answer as a wrong
        // password.
        if (code != KeyFileCode::kOk || !keyOrNull(keyFile))
            return {{"success", false}};
        const auto stored = primary->getVaultInfoKeyfile(Vault::kPrimaryUuid);
        // Both parts must match; the reply does not tell which of them was wrong.
        return {{"success", passwordMatches && sameKeyFile(stored.get(), keyFile.get())}};
    }
    return {{"success", passwordMatches}};
}

nlohmann::json VaultProcessor::loadPrimaryVaultState()
{
    auto& manager = VaultManager::instance();
    nlohmann::json reply = {{"success", true}};
    // A failed load and a manager without a primary vault both end as null and are treated alike.
    auto primary = manager.loadPrimaryVault("") ? manager.getPrimaryVault() : nullptr;
    if (primary) {
        reply["primary_vault"] = primary->getInfo();
        // Loading makes the vault known but does not unlock it, hence StateClosed. Having no vault
        // is not an error: the reply is still a success, with an empty object and StateNoPrimary.
        setState(StateClosed);
    } else {
        reply["primary_vault"] = nlohmann::json::object();
        setState(StateNoPrimary);
    }
    return reply;
}

} // namespace Kelvra
