#pragma once

#include "notify/INMSubscriber.h"
#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kelvra {

class ExtensionClient;
class Item;
class Vault;

// What a paired browser extension asks for once its request is decrypted:
// toolbar clicks, shortcuts, fills of launched logins, captured logins to save
// or update, duplicate checks and never-save requests. Results go to the
// assistant window as notifications or to the extension on its connection;
// the assistant's answers come back through handleHelperNotification.
class ExtensionCommandProcessor : public INMSubscriber {
public:
    using VaultList = std::vector<std::shared_ptr<Vault>>;

    // Made, and registered as the helper subscriber, on first use.
    static ExtensionCommandProcessor& getInstance();

    // The command layer's active vaults; every open vault until one is installed.
    void setActiveVaultsProvider(std::function<VaultList()> provider);
    // Two hosts of one service: a page on the first also finds the logins of the second.
    void setAliasPair(std::string first, std::string second);

    // A request of a paired extension, on the listener's thread: the reply text, empty for none.
    std::string processCommand(ExtensionClient& client, const std::string& command, const nlohmann::json& payload);

    // The assistant's answers (Part of the helper channel), on the caller's thread.
    void handleHelperNotification(const std::string& name, const std::string& data, const std::string& clientUuid);

    void notify(const std::string&, const std::string&, const std::string&, std::string) override {}
    void notifySecure(const std::string&, const std::string&, const SecureString&, std::string) override {}
    void notifyHelper(const std::string& name, const std::string& data, const std::string& clientUuid) override
    {
        handleHelperNotification(name, data, clientUuid);
    }

    // Lookups, also used by the assistant's answers.
    bool check_if_domain_excluded(const std::string& host, bool matchHostname) const;
    // The metas of the live logins cached for exactly this host whose addresses still name it.
    nlohmann::json get_matching_item_metas(const std::string& host, const SecureString& userName,
                                           bool activeVaultsOnly) const;
    int32_t loginExistsStatus(const nlohmann::json& payload, const std::string& host) const;
    bool loginAlreadySaved(const nlohmann::json& payload, const std::string& host) const;
    bool oldPasswordExists(const nlohmann::json& payload, const std::string& host) const;

    // The item a capture would become (not stored), as the assistant's save page gets it.
    nlohmann::json preparedLoginItem(const nlohmann::json& payload, const std::string& address,
                                     const nlohmann::json& sameSite) const;
    // Puts a captured form into a new item (field uids are written back into the form's fields).
    static void applyCapturedWebform(nlohmann::json& webform, const nlohmann::json& secureData, Item& item);
    // "month" and "year" of a card expiry text.
    static std::pair<std::string, std::string> splitExpiry(const std::string& expiry);

private:
    ExtensionCommandProcessor() = default;
    using Handler = std::string (ExtensionCommandProcessor::*)(ExtensionClient&, const nlohmann::json&);
    static const std::map<std::string, Handler>& commandTable();

    // Extension commands.
    std::string processbrowserActionClick(ExtensionClient& client, const nlohmann::json& payload);
    std::string processInputIconClick(ExtensionClient& client, const nlohmann::json& payload);
    std::string processbrowserShortcut(ExtensionClient& client, const nlohmann::json& payload);
    std::string processShortcutCommand(ExtensionClient& client, const nlohmann::json& payload);
    std::string processURLFillRequested(ExtensionClient& client, const nlohmann::json& payload);
    std::string processSaveCommand(ExtensionClient& client, const nlohmann::json& payload);
    std::string processCheckDuplicate(ExtensionClient& client, const nlohmann::json& payload);
    std::string processNeverSaveUrl(ExtensionClient& client, const nlohmann::json& payload);
    std::string processSaveItemUpdateLogin(const nlohmann::json& payload, const std::string& address,
                                           const std::string& host, const std::string& clientUuid);
    std::string processUpdatePassword(const nlohmann::json& payload, const std::string& address,
                                      const std::string& host, const std::string& clientUuid);
    void changePasswordSearch(const nlohmann::json& payload, const std::string& clientUuid);
    std::string captureAddress(const nlohmann::json& payload, std::string& host, bool& excluded) const;
    VaultList lookupVaults(bool activeVaultsOnly) const;
    std::vector<std::string> hostsFor(const std::string& host) const;

    // Fills and the assistant's item changes.
    void autofill_login(const nlohmann::json& data, const std::string& clientUuid, bool skipPageCheck, bool newTab);
    void copy_totp_for_item(const std::string& itemUuid, const std::string& vaultUuid, const std::string& clientUuid,
                            bool again);
    nlohmann::json creditCardFillPayload(const std::string& itemUuid, const std::string& vaultUuid) const;
    nlohmann::json identityFillPayload(const std::string& itemUuid, const std::string& vaultUuid) const;
    void fill_generated(const nlohmann::json& data, const std::string& clientUuid);
    bool addPageAddress(const nlohmann::json& data);
    bool updateFromCapture(const nlohmann::json& data);
    bool update_webform_in_item(nlohmann::json webform, const nlohmann::json& secureData, const std::string& itemUuid,
                                const std::string& vaultUuid);
    bool changeSelectedPassword(const nlohmann::json& data);
    void reportUpdate(bool stored, const std::string& itemUuid, const std::string& vaultUuid,
                      const std::string& clientUuid);

    mutable std::mutex mutex_;
    std::function<VaultList()> activeVaults_;
    std::string aliasFirst_;
    std::string aliasSecond_;
};

} // namespace Kelvra
