// The extension commands that look logins up: clicks, shortcuts and launched fills.
#include "extension/ExtensionCommandProcessor.h"

#include "codec/Parser.h"
#include "extension/ChannelSettings.h"
#include "extension/CommandPayload.h"
#include "extension/ExtensionClient.h"
#include "extension/ExtensionConfig.h"
#include "extension/ExtensionMessage.h"
#include "extension/ExtensionServer.h"
#include "extension/LaunchedAutofiller.h"
#include "notify/NotificationManager.h"
#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "utils/DomainOfUrl.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "vault/ItemManager.h"
#include "vault/LoginCacheManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <algorithm>
#include <set>

namespace Kelvra {

namespace {

// Requests enter through processCommand, which finds the handler for the command in a static table
// and calls it. The click handler turns flags in the payload into notifications for the assistant
// window. The shortcut and launched-fill handlers instead try to send a fill straight to the
// extension, and the shortcut goes back to the click handler whenever it can't. Lookups confirm
// their candidates against the stored addresses while holding the vault's lock. mutex_ guards only
// the vault provider and the alias pair, and is released before a vault is used.
constexpr const char* kTag = "ExtensionCommandProcessor";

// A cached address still names the host: the same rule the cache files it by.
bool addressNamesHost(const std::string& address, const std::string& host, bool hostname)
{
    const std::string domain = domainOfUrl(address, hostname);
    return !domain.empty() && (domain == host || (domain.compare(0, 4, "www.") == 0 && domain.substr(4) == host));
}

} // namespace

ExtensionCommandProcessor& ExtensionCommandProcessor::getInstance()
{
    static const std::shared_ptr<ExtensionCommandProcessor> processor = [] {
        // Plain new, because std::make_shared can't reach the private constructor. The shared_ptr
        // is needed for the subscriber registration below.
        std::shared_ptr<ExtensionCommandProcessor> made(new ExtensionCommandProcessor());
        made->setAliasPair(hostAliasPair().first, hostAliasPair().second);
        // Registered last, so the alias pair is already in place when the first helper
        // notification can arrive.
        NotificationManager::instance().addHelperSubscriber(made);
        return made;
    }();
    return *processor;
}

void ExtensionCommandProcessor::setActiveVaultsProvider(std::function<VaultList()> provider)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A lookup already running keeps the provider it copied; the next one sees the new one.
    // Installing an empty function brings back the fallback to every open vault.
    activeVaults_ = std::move(provider);
}

void ExtensionCommandProcessor::setAliasPair(std::string first, std::string second)
{
    std::lock_guard<std::mutex> lock(mutex_);
    aliasFirst_ = std::move(first);
    aliasSecond_ = std::move(second);
}

// Maps command words to member functions. The table is built once and never changed, so it is read
// without a lock.
const std::map<std::string, ExtensionCommandProcessor::Handler>& ExtensionCommandProcessor::commandTable()
{
    static const std::map<std::string, Handler> table = {
        {ExtensionWords::kBrowserActionClick, &ExtensionCommandProcessor::processbrowserActionClick},
        {ExtensionWords::kInputIconClicked, &ExtensionCommandProcessor::processInputIconClick},
        {ExtensionWords::kSaveItem, &ExtensionCommandProcessor::processSaveCommand},
        {ExtensionWords::kUrlFillRequested, &ExtensionCommandProcessor::processURLFillRequested},
        {ExtensionWords::kShortcutPressed, &ExtensionCommandProcessor::processShortcutCommand},
        {ExtensionWords::kCheckDuplicate, &ExtensionCommandProcessor::processCheckDuplicate},
        {ExtensionWords::kNeverSaveUrl, &ExtensionCommandProcessor::processNeverSaveUrl},
    };
    return table;
}

std::string ExtensionCommandProcessor::processCommand(ExtensionClient& client, const std::string& command,
                                                      const nlohmann::json& payload)
{
    const auto& table = commandTable();
    const auto it = table.find(command);
    // An unknown command ends here with an empty reply before its payload is looked at, so only a
    // known command can raise the type error below.
    if (it == table.end())
        return {};
    // Key reads of a payload that is no object are the caller's type error.
    if (!payload.is_object())
        throw nlohmann::json::type_error::create(302, "payload must be an object", nullptr);
    return (this->*(it->second))(client, payload);
}

ExtensionCommandProcessor::VaultList ExtensionCommandProcessor::lookupVaults(bool activeVaultsOnly) const
{
    std::function<VaultList()> provider;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied under the lock but called after it is released: mutex_ isn't recursive, so a
        // provider that called back into this class would otherwise deadlock.
        provider = activeVaults_;
    }
    VaultList vaults = activeVaultsOnly && provider ? provider() : VaultManager::instance().getOpenVaults();
    // Drops null and closed vaults. A vault can still close after this, which is why the callers
    // test isOpen again once they hold its lock.
    vaults.erase(std::remove_if(vaults.begin(), vaults.end(),
                                [](const std::shared_ptr<Vault>& v) { return !v || !v->isOpen(); }),
                 vaults.end());
    return vaults;
}

std::vector<std::string> ExtensionCommandProcessor::hostsFor(const std::string& host) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> hosts{host};
    // The alias works one way and needs an exact match. With the pair a.com and b.com, a page on
    // a.com searches both hosts, while a page on b.com searches b.com alone. If either half is
    // empty, there is no alias.
    if (!aliasFirst_.empty() && host == aliasFirst_ && !aliasSecond_.empty())
        hosts.push_back(aliasSecond_);
    return hosts;
}

nlohmann::json ExtensionCommandProcessor::get_matching_item_metas(const std::string& host, const SecureString& userName,
                                                                  bool activeVaultsOnly) const
{
    // Starts as an array rather than null, so an empty host and a search without hits both give
    // callers a list of size 0.
    nlohmann::json metas = nlohmann::json::array();
    if (host.empty())
        return metas;
    const std::vector<std::string> hosts = hostsFor(host);
    const bool hostname = ChannelSettings::matchHostname();
    const bool favUrl = SecureSettings::instance().favUrlIconsEnabled();
    for (const auto& vault : lookupVaults(activeVaultsOnly)) {
        std::vector<std::string> uuids;
        // One login may be cached under both hosts. Its uuid is kept once, because the shortcut
        // counts the results and a repeat would make a single login look like two.
        for (const auto& key : hosts)
            for (auto& uuid : vault->loginCache()->itemsForDomain(key, userName))
                if (std::find(uuids.begin(), uuids.end(), uuid) == uuids.end())
                    uuids.push_back(std::move(uuid));
        if (uuids.empty())
            continue;
        auto lock = vault->lock();
        // The cache was read before this lock was taken, so the vault may have closed in between;
        // it then adds nothing.
        ItemManager* items = vault->isOpen() ? vault->itemManager() : nullptr;
        if (!items)
            continue;
        for (const auto& meta : items->getItemsForUUIDs(uuids, false)) {
            if (meta->trashed || meta->archived || meta->deleted)
                continue;
            // The cache only narrows the search: the item's own addresses decide.
            const auto addresses = items->getFieldValuesForNonPasswordTypeInItem("url", meta->uuid);
            // One matching address for any of the hosts is enough, and the item is added once
            // however many match. A login still cached under a.com whose addresses now name only
            // c.com is left out.
            const bool names = std::any_of(hosts.begin(), hosts.end(), [&](const std::string& key) {
                return std::any_of(addresses.begin(), addresses.end(),
                                   [&](const std::string& a) { return addressNamesHost(a, key, hostname); });
            });
            if (names)
                metas.push_back(Parser::itemMetaToJSON(*meta, favUrl));
        }
    }
    KLOG(LogDebug, kTag) << "Kelvra::ExtensionCommandProcessor::get_matching_item_metas domain:" << host
                         << "itemsJSONsize:" << static_cast<uint64_t>(metas.size());
    return metas;
}

// Finds the logins a password change could apply to and hands them to the assistant. Unlike
// get_matching_item_metas, it asks each vault's items for the URL directly instead of going
// through the login cache.
void ExtensionCommandProcessor::changePasswordSearch(const nlohmann::json& payload, const std::string& clientUuid)
{
    const bool hostname = ChannelSettings::matchHostname();
    std::string host = ChannelSettings::pageHost(CommandPayload::text(payload, ExtensionWords::kUrl));
    std::string alternate;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!aliasFirst_.empty() && host == aliasFirst_)
            alternate = aliasSecond_;
    }
    host = ChannelSettings::withoutWww(host);
    const bool favUrl = SecureSettings::instance().favUrlIconsEnabled();
    nlohmann::json matches = nlohmann::json::array();
    for (const auto& vault : lookupVaults(false)) {
        auto lock = vault->lock();
        ItemManager* items = vault->isOpen() ? vault->itemManager() : nullptr;
        if (!items || host.empty())
            continue;
        // A set, because an item with two addresses on the same host comes back once per address
        // but must be offered once.
        std::set<std::string> uuids;
        for (const auto& pair : items->getItemUUIDForUrl(host, alternate)) {
            const std::string valueHost = ChannelSettings::withoutWww(domainOfUrl(pair.first, hostname));
            if (valueHost == host || (!alternate.empty() && valueHost == alternate))
                uuids.insert(pair.second);
        }
        for (const auto& meta : items->getItemsForUUIDs({uuids.begin(), uuids.end()}, false))
            if (!meta->trashed && !meta->archived && !meta->deleted)
                matches.push_back(Parser::itemMetaToJSON(*meta, favUrl));
    }
    auto& notifications = NotificationManager::instance();
    // Without a match, which includes a page without a host, the assistant gets the ordinary login
    // list and no change-password page.
    if (matches.empty()) {
        notifications.notifyHelperUI("show_logins", compactJson(payload), clientUuid);
        return;
    }
    notifications.notifyHelperUI("update_logins", compactJson(payload), clientUuid);
    notifications.notifyHelperUI(
        "show_change_password",
        compactJson(
            {{"url", CommandPayload::text(payload, ExtensionWords::kUrl)}, {"domain", host}, {"match_items", matches}}),
        clientUuid);
}

// The flags are tested in a fixed order and the first one set wins: a payload with both
// isCreditcard and isIdentity shows the cards. With none set, the page address decides between the
// default view and the logins.
std::string ExtensionCommandProcessor::processbrowserActionClick(ExtensionClient& client, const nlohmann::json& payload)
{
    KLOG(LogDebug, kTag) << "Kelvra::ExtensionCommandProcessor::processbrowserActionClick";
    const std::string& uuid = client.connectionId();
    // Returns the empty reply as well, so each branch can notify and leave in one statement.
    auto tell = [&](const char* name) {
        NotificationManager::instance().notifyHelperUI(name, compactJson(payload), uuid);
        return std::string();
    };
    if (CommandPayload::flag(payload, "isCreditcard"))
        return tell("show_creditcards");
    if (CommandPayload::flag(payload, "isChangePassword")) {
        changePasswordSearch(payload, uuid);
        return {};
    }
    if (CommandPayload::flag(payload, "isIdentity"))
        return tell("show_identities");
    if (CommandPayload::flag(payload, "isShowPwdGenerator"))
        return tell("show_password_generator");
    if (CommandPayload::text(payload, ExtensionWords::kUrl).empty())
        return tell("show_default");
    return tell("show_logins");
}

std::string ExtensionCommandProcessor::processInputIconClick(ExtensionClient& client, const nlohmann::json& payload)
{
    // Marked before the assistant is told of the click, so that a message sent in answer to it
    // already carries the mark.
    client.markInputIconClicked();
    return processbrowserActionClick(client, payload);
}

std::string ExtensionCommandProcessor::processShortcutCommand(ExtensionClient& client, const nlohmann::json& payload)
{
    // The setting counts as 0 when absent, so shortcuts open the assistant unless it is 1 or more.
    if (ChannelSettings::primaryInt(ExtensionWords::kNoPromptSingleAutofill, 0) < 1)
        return processbrowserActionClick(client, payload);
    return processbrowserShortcut(client, payload);
}

std::string ExtensionCommandProcessor::processbrowserShortcut(ExtensionClient& client, const nlohmann::json& payload)
{
    if (!CommandPayload::flag(payload, "isLogin"))
        return processbrowserActionClick(client, payload);
    const bool hostname = ChannelSettings::matchHostname();
    const std::string host = ChannelSettings::pageHost(CommandPayload::text(payload, ExtensionWords::kUrl));
    const nlohmann::json matches = get_matching_item_metas(host, SecureString(), true);
    // Counted across all the vaults searched: one matching login in each of two vaults makes two,
    // and the choice goes to the user in the assistant.
    const bool onlyOne = matches.size() == 1;
    KLOG(LogDebug, kTag) << "Kelvra::ExtensionCommandProcessor::processbrowserShortcut matchurlhostname" << hostname
                         << "domain:" << host << " isOnlyOneItem:" << onlyOne
                         << " itemsJSONsize:" << static_cast<uint64_t>(matches.size());
    if (!onlyOne || ExtensionServer::getInstance().applicationState() != 3)
        return processbrowserActionClick(client, payload);
    const std::string itemUuid = matches[0].value("uuid", "");
    const std::string vaultUuid = matches[0].value("vault_uuid", "primary");
    nlohmann::json fill = LaunchedAutofiller::getPayloadDataForLoginUUID(itemUuid, vaultUuid, -1);
    if (!fill.is_object())
        return processbrowserActionClick(client, payload);
    // Works whether "domain" is missing or already an array: operator[] creates a null entry and
    // push_back turns that into an array. A plain string there would throw.
    fill["domain"].push_back(host);
    copy_totp_for_item(itemUuid, vaultUuid, client.connectionId(), false);
    client.sendMessage(ExtensionWords::kFillItem, fill);
    NotificationManager::instance().notifyHelperUI(ExtensionWords::kHideHelper, "{}", client.connectionId());
    // The fill has already gone out through sendMessage, so the reply stays empty.
    return {};
}

std::string ExtensionCommandProcessor::processURLFillRequested(ExtensionClient& client, const nlohmann::json& payload)
{
    const nlohmann::json claim = LaunchedAutofiller::instance().processLaunchRequest(payload);
    // Null and an empty object both count as no claim, and nothing is filled.
    if (claim.empty())
        return {};
    const std::string itemUuid = claim.value("uuid", "");
    const auto vault = claim.find("vault_uuid");
    // Tested by hand because json::value throws when the key exists with another type. A null
    // "vault_uuid" therefore ends up as "primary", just like a missing one.
    const std::string vaultUuid = vault != claim.end() && vault->is_string() ? vault->get<std::string>() : "primary";
    // The claim travelled in the page's address: a page of another site that carries it gets nothing.
    const std::string page = CommandPayload::text(payload, ExtensionWords::kUrl);
    if (!page.empty() && !ChannelSettings::anyAddressMatches(LaunchedAutofiller::itemAddresses(itemUuid, vaultUuid),
                                                             ChannelSettings::pageHost(page))) {
        KLOG(LogDebug, kTag) << "launched fill refused for" << ChannelSettings::pageHost(page);
        return {};
    }
    nlohmann::json fill = LaunchedAutofiller::getPayloadDataForLoginUUID(itemUuid, vaultUuid, -1);
    // Unlike the shortcut, a launched fill that can't be built ends silently, without opening the
    // assistant.
    if (!fill.is_object())
        return {};
    // Set only on this path, so this fill can be told apart from the one a shortcut sends.
    fill["urlFillRequested"] = true;
    copy_totp_for_item(itemUuid, vaultUuid, client.connectionId(), false);
    client.sendMessage(ExtensionWords::kFillItem, fill);
    return {};
}

} // namespace Kelvra
