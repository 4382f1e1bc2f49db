/*
 * Replaces the callbacks in the core's hook table with closures that print a "hook" line built
 * from the call's arguments. Apart from the three that concern favicon fetches, they then run the
 * callback they replaced. The table must be filled before it is wrapped, so installPrintingHooks
 * starts the core first; a second run would wrap the printers again and print the wrapped calls
 * twice.
 */
#include "DriverHooks.h"

#include "DriverOutput.h"
#include "cmd/CommandProcessor.h"
#include "notify/ServiceHooks.h"
#include "utils/JsonText.h"
#include "vault/Vault.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Driver {

namespace {

void called(const std::string& what) { printLine("hook ", what); }

std::string joined(const std::vector<std::string>& list)
{
    std::string text;
    for (const auto& item : list)
        text += (text.empty() ? "" : ",") + item;
    return text;
}

// A lambda is not a std::function, so deducing Args from `describe` would fail. Naming its type
// through this struct leaves Args to be deduced from `hook` alone, and the lambda then converts.
template <typename T>
struct NotDeduced {
    using type = T;
};

// Prints the call, then runs whatever the core installed, so a transcript sees
// the core's own wiring and not a replacement of it.
template <typename... Args>
void wrap(std::function<void(Args...)>& hook,
          typename NotDeduced<std::function<std::string(const Args&...)>>::type describe)
{
    auto real = std::move(hook);
    // The closure owns the replaced callback. It prints before running it, so lines that the
    // callback itself causes come after its own.
    hook = [real = std::move(real), describe = std::move(describe)](Args... args) {
        called(describe(args...));
        // Calling an empty std::function throws, so a hook that nobody installed is just printed.
        if (real)
            real(args...);
    };
}

template <typename... Args>
void wrapNamed(std::function<void(Args...)>& hook, const std::string& name)
{
    // `name` is captured by copy because the hook outlives this call.
    wrap(hook, [name](const Args&...) { return name; });
}

// Prints the call only: the site-icon lookups would reach the favicon service
// and rewrite the items' site domains on threads of their own.
template <typename... Args>
void record(std::function<void(Args...)>& hook,
            typename NotDeduced<std::function<std::string(const Args&...)>>::type describe)
{
    hook = [describe = std::move(describe)](Args... args) { called(describe(args...)); };
}

// printLine masks a lower-case uuid, so the line tells which repair ran, not on which vault.
std::string vaultCall(const std::string& name, const Kelvra::Vault& v) { return name + " " + v.getUUID(); }

} // namespace

void installPrintingHooks()
{
    // The core installs its own services on first use; the printers wrap them.
    Kelvra::CommandProcessor::instance();
    // A reference, so that the assignments reach the core's own table.
    auto& h = Kelvra::serviceHooks();
    wrapNamed(h.loadSessionCounters, "loadSessionCounters");
    wrapNamed(h.checkBreachedItems, "checkBreachedItems");
    wrapNamed(h.handleMasterPasswordUsed, "handleMasterPasswordUsed");
    record(h.forceFaviconRefreshOnce, [] { return std::string("forceFaviconRefreshOnce"); });
    record(h.retryPendingFaviconFetches, [] { return std::string("retryPendingFaviconFetches"); });
    record(h.queueFavUrlFetch, [](const int& kind, const nlohmann::json& request) {
        return "queueFavUrlFetch " + std::to_string(kind) + " " + Kelvra::compactJson(request);
    });
    wrap(h.favIconEnabledChanged,
         [](const bool& enabled) { return std::string("favIconEnabledChanged ") + (enabled ? "on" : "off"); });
    wrapNamed(h.initSyncManagers, "initSyncManagers");
    wrapNamed(h.stopSyncManagers, "stopSyncManagers");
    wrap(h.scheduleSyncForAllVaults,
         [](const int& seconds) { return "scheduleSyncForAllVaults " + std::to_string(seconds); });
    wrap(h.scheduleVaultSync, [](const std::string& uuid) { return "scheduleVaultSync " + uuid; });
    wrap(h.onAppUnlocked, [](const int& items) { return "onAppUnlocked " + std::to_string(items); });
    wrap(h.rebuildIdenticalPasswords,
         [](const std::vector<std::string>& uuids) { return "rebuildIdenticalPasswords " + joined(uuids); });
    wrap(h.fixAttachmentsWithNullUpdatedAt,
         [](const Kelvra::Vault& v) { return vaultCall("fixAttachmentsWithNullUpdatedAt", v); });
    wrap(h.fixOrphanedTemplatesAfterCatDeleted,
         [](const Kelvra::Vault& v) { return vaultCall("fixOrphanedTemplatesAfterCatDeleted", v); });
    wrap(h.fixWrongOrderedTemplates, [](const Kelvra::Vault& v) { return vaultCall("fixWrongOrderedTemplates", v); });
}

} // namespace Driver
