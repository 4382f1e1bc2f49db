/*
 * Builds one process-wide core on first use and gives each test helpers to fill its vaults and
 * send it commands. SetUp() calls core(), then clears the vault tables, the identical-password
 * index and the event log, because all three outlive a test. makeItem() and addItem() write
 * through the vault under its lock, whereas run() sends JSON through the command processor as a
 * client would. A test therefore prepares data directly, runs a command, and then reads the reply,
 * the vaults or the recorded events.
 */
#pragma once
// A configured core with a primary vault and two secondary vaults, shared by
// every test of this executable (the core is process-wide); each test starts
// from empty vaults.
#include "../support/CoreConfig.h"
#include "../support/EventLog.h"
#include "../support/NumberedUuid.h"
#include "cmd/CommandProcessor.h"
#include "cmd/ItemProcessor.h"
#include "db/Statement.h"
#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "records/Item.h"
#include "records/TemplateCatalog.h"
#include "settings/SecureSettings.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <stdlib.h>

namespace VaultItemsTest {

using json = nlohmann::json;

// core() creates these vaults and SetUp() clears them by the same names, so a further vault has to
// be added to both loops.
inline const char* const kFirst = "1b4e28ba-2fa1-4d2c-883f-0016d3cca427";
inline const char* const kSecond = "6fa459ea-ee8a-4ca4-894e-db77e160355e";

using TestSupport::uuidN;

using TestSupport::Event;
using Recorder = TestSupport::EventLog;

// The root ends in a slash. The recorder is shared because the notification manager is handed the
// same pointer.
struct Core {
    std::string root;
    std::shared_ptr<Recorder> recorder;
};

inline Core& core()
{
    // The initialiser runs once, on the first call; if it throws, the next call tries again. The
    // object is never deleted, so the exit handler can still read its root.
    static Core* shared = [] {
        auto* c = new Core();
        char pattern[] = "/tmp/kelvra-vaultitems-XXXXXX";
        // mkdtemp() writes the final name over the X characters, which is why the pattern is a
        // writable array and not a pointer to a literal.
        if (!::mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        c->root = std::string(pattern) + "/";
        // The core lives to the end of the process; its folder goes then.
        std::atexit([] {
            std::error_code ec;
            // The overload with an error code reports a failed removal through ec instead of
            // throwing while the process exits.
            std::filesystem::remove_all(core().root, ec);
        });
        auto& processor = Kelvra::CommandProcessor::instance();
        const json config = TestSupport::coreConfigData(c->root);
        // The core learns its folder before any vault is created. The replies are not examined
        // here; a vault that failed to open is caught by the isOpen() check in SetUp().
        processor.process(json{{"type", "master"}, {"action", "config"}, {"data", config}}.dump());
        for (const char* vault : {"primary", kFirst, kSecond})
            processor.processWithSecret(json{{"type", "master"},
                                             {"action", "create"},
                                             {"data", {{"vault_name", std::string("V-") + vault}}},
                                             {"vault_uuid", vault}}
                                            .dump(),
                                        Kelvra::SecureString("pw"));
        // The shipped catalogue, found from the tests' data folder that CTest names.
        const char* data = std::getenv("KELVRA_TEST_DATA");
        // An unset variable and an empty one both fall back to "data", relative to the working
        // directory.
        const std::string base = data && *data ? data : "data";
        if (!Kelvra::TemplateCatalog::instance().load(base + "/../../../resources/templates_en.json"))
            throw std::runtime_error("the template catalogue did not load");
        // Subscribing last keeps the events of configuring and creating out of the log.
        c->recorder = std::make_shared<Recorder>();
        Kelvra::NotificationManager::instance().addSubscriber(c->recorder);
        return c;
    }();
    return *shared;
}

class VaultItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        core();
        for (const char* uuid : {"primary", kFirst, kSecond}) {
            auto v = vault(uuid);
            ASSERT_TRUE(v && v->isOpen()) << uuid;
            auto lock = v->lock();
            // Removing the rows lets each test use the same numbered uuids again, such as
            // uuidN(1).
            ASSERT_TRUE(Kelvra::db::exec(v->connection(),
                                         "DELETE FROM item; DELETE FROM itemfield; DELETE FROM folder_items; "
                                         "DELETE FROM folder; DELETE FROM attachment; DELETE FROM custom_icon;"));
        }
        Kelvra::SecureSettings::instance().clear_identical();
        recorder().take();
    }

    static Recorder& recorder() { return *core().recorder; }
    static std::shared_ptr<Kelvra::Vault> vault(const std::string& uuid)
    {
        return Kelvra::VaultManager::instance().getVault(uuid);
    }

    // Returns an item that is not stored yet, so a caller can still change its uuid or icon before
    // addItem() takes ownership. Number 1 gives the title "Item 1", the note "note" and the
    // username "alice", values that the tests compare literally.
    static std::unique_ptr<Kelvra::Item> makeItem(const std::string& vaultUuid, int n, const std::string& password,
                                                  const std::string& category = "login")
    {
        using namespace Kelvra;
        auto item =
            std::make_unique<Item>(uuidN(n), vaultUuid, 100, 200, 300, "Item " + std::to_string(n), "",
                                   makeSecureString("note"), Icon(), 0, 0, 0, 1, category, "login.default", 0, 0, 0);
        auto user = std::make_unique<ItemField>(item->uuid, 2, "User", "username", makeSecureString("alice"), 0, 0, 1,
                                                1000, 1000, 1, 0, 0, 0);
        auto field = std::make_unique<ItemField>(item->uuid, 3, "Password", "password",
                                                 makeSecureString(password.c_str()), 0, 0, 1, 1000, 1000, 2, 0, 0, 0);
        user->changed = true;
        field->changed = true;
        item->fields.push_back(std::move(user));
        item->fields.push_back(std::move(field));
        return item;
    }

    static void addItem(const std::string& vaultUuid, int n, const std::string& password,
                        const std::string& category = "login")
    {
        auto v = vault(vaultUuid);
        auto lock = v->lock();
        ASSERT_TRUE(v->addItem(makeItem(vaultUuid, n, password, category)));
    }

    // vaultUuid fills the outer field of the command and is separate from any "vault_uuid" inside
    // data; "all" selects several vaults. A reply that is not JSON makes parse() throw, which
    // fails the test.
    static json run(const std::string& action, const json& data, const std::string& vaultUuid = "primary")
    {
        return json::parse(Kelvra::CommandProcessor::instance().process(
            json{{"type", "item"}, {"action", action}, {"data", data}, {"vault_uuid", vaultUuid}}.dump()));
    }
};

} // namespace VaultItemsTest
