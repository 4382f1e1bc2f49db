#include "cmd/VaultProcessor.h"

#include "codec/ErrorResult.h"
#include "notify/NotificationManager.h"
#include "settings/SecureSettings.h"
#include "utils/JsonText.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <openssl/crypto.h>

namespace Kelvra {

namespace {

// The screens send the digest of the PIN, never the PIN: the core keeps and
// compares that text.
constexpr const char* kPinKey = "pincode";
constexpr const char* kPinMissing = "PIN Code not found in data.";
// The third wrong PIN in a row closes the vaults: only the master password opens them again.
constexpr int kPinTries = 3;

const std::string* pinOf(const nlohmann::json& data)
{
    const auto it = data.find("pin");
    return it != data.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

bool samePin(const std::string& stored, const std::string& given)
{
    return !stored.empty() && stored.size() == given.size() &&
           CRYPTO_memcmp(stored.data(), given.data(), stored.size()) == 0;
}

} // namespace

nlohmann::json VaultProcessor::enablePin(const nlohmann::json& data)
{
    const std::string* pin = pinOf(data);
    if (!pin)
        return makeErrorResult(kPinMissing, ErrorCode::kFailed);
    if (state() != StateOpen)
        return makeErrorResult("Error in enabling pin code because vault is not unlocked.", ErrorCode::kFailed);
    return {{"success", SecureSettings::instance().setStringForKey(kPinKey, *pin, SecureSettings::kPrimary)}};
}

nlohmann::json VaultProcessor::disablePin()
{
    const int current = state();
    if (current != StateOpen && current != StateLockedOpen && current != StateLockedPin)
        return makeErrorResult("Error in disabling pin.", ErrorCode::kFailed);
    return {{"success", SecureSettings::instance().deleteKey(kPinKey, SecureSettings::kPrimary)}};
}

// The PIN only ends a lock: it opens no database, so the primary vault must
// still be open.
nlohmann::json VaultProcessor::unlockWithPin(const nlohmann::json& data)
{
    const std::string* pin = pinOf(data);
    if (!pin)
        return makeErrorResult(kPinMissing, ErrorCode::kFailed);
    auto primary = VaultManager::instance().getPrimaryVault();
    if (!primary || !primary->isOpen())
        return makeErrorResult("Primary vault not exists or not opened.", ErrorCode::kFailed);
    const std::string stored = SecureSettings::instance().stringForKeyForward(kPinKey, SecureSettings::kPrimary);
    if (!samePin(stored, *pin)) {
        if (wrongPins_.fetch_add(1) + 1 >= kPinTries) {
            wrongPins_.store(0);
            lockClosed();
        }
        return makeErrorResult("Incorrect PIN Code.", ErrorCode::kFailed);
    }
    setState(StateOpen);
    NotificationManager::instance().notify("opened", "master", compactJson({{"context", 1}}), Vault::kPrimaryUuid);
    return {{"success", true}};
}

} // namespace Kelvra
