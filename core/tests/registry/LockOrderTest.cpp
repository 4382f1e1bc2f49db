// The registry's lock and the vaults' locks: a thread that holds a vault's lock (an item command
// publishing its event, a sync writing items) may look vaults up while another thread holds the
// registry's lock and waits for that same vault.
#include "RegistrySupport.h"

#include "settings/SecureSettings.h"
#include "utils/Config.h"
#include "utils/Utility.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace Kelvra;
using namespace RegistryTest;

namespace {

TEST(RegistryLockOrder, LookupsUnderAVaultLockDoNotWaitForTheRegistry)
{
    DataRoot root;
    Utility::setDeletionRoot(root.path());
    VaultManager& manager = VaultManager::instance();
    manager.reset();
    manager.loadPrimaryVault(root.path());
    ASSERT_TRUE(manager.createPrimaryVault("Main", *secure("pw"), "", nullptr, 1000));
    auto secondary = manager.createNewVault("Second", uuidN(1), "vault/v3", *secure("pw2"), "", nullptr, 1000);
    ASSERT_TRUE(secondary);

    std::unique_lock<std::recursive_mutex> vaultLock = secondary->lock();
    std::atomic<bool> registryBusy{false};
    // Holds the registry's lock and then waits for the vault this thread holds.
    std::thread registry([&] {
        registryBusy = true;
        manager.resetVaultsUsingIcon("misc/none");
    });
    while (!registryBusy)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // Asked on another thread so that a wait shows as a time-out instead of a hang.
    auto lookup = std::async(std::launch::async, [&] { return manager.getVault("primary") != nullptr; });
    const bool answered = lookup.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(answered);
    if (answered)
        EXPECT_EQ(manager.getOpenVaults().size(), 2u);
    vaultLock.unlock();
    registry.join();
    if (answered)
        EXPECT_TRUE(lookup.get());

    manager.reset();
    Config::getInstance().setRootPath("");
    Utility::setDeletionRoot("");
}

} // namespace
