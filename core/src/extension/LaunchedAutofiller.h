#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Kelvra {

class Item;

// A login opened in the browser from the program: its address goes out with a
// one-time request uuid, and the extension's claim of that uuid (within 30 s)
// names the item to fill. Also builds the payload with which a login is filled.
class LaunchedAutofiller {
public:
    static constexpr const char* kQueryKey = "Kelvra6AutoFill";
    static constexpr int kClaimSeconds = 30;

    static LaunchedAutofiller& instance();
    LaunchedAutofiller(const LaunchedAutofiller&) = delete;
    LaunchedAutofiller& operator=(const LaunchedAutofiller&) = delete;

    // fieldUid -1: the item's first url field.
    void launchItem(const std::string& itemUuid, const std::string& vaultUuid, int32_t fieldUid);
    // {"uuid","vault_uuid"} of the claimed request, or {} when none is pending.
    nlohmann::json processLaunchRequest(const nlohmann::json& payload);
    void handleTimeout(const std::string& requestUuid);
    size_t pendingCount() const;

    // The fill payload of a login ("secure_data", "url", "domain", "type", "webform");
    // null when the vault or the item does not exist. fieldUid -1: every url field.
    static nlohmann::json getPayloadDataForLoginUUID(const std::string& itemUuid, const std::string& vaultUuid,
                                                     int32_t fieldUid);
    // The value of the username or email field with the lowest order.
    static std::string loginNameOfItem(const Item& item);
    // The addresses of the item's live url fields; empty when it cannot be read.
    static std::vector<std::string> itemAddresses(const std::string& itemUuid, const std::string& vaultUuid);

private:
    LaunchedAutofiller() = default;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> pendingItems_;
    std::map<std::string, std::string> pendingVaults_;
};

} // namespace Kelvra
