/*
 * Gives the command tests one configured core and short ways to talk to it. ProcessorEnvironment
 * sets up a data folder and two open vaults before the first test; run then wraps type, action and
 * data into a command, passes it to the core and parses the reply. Events the core publishes
 * meanwhile can be collected with recordEvents. State left in the vaults by one test is seen by
 * the next.
 */
#pragma once

#include "../support/CoreConfig.h"
#include "cmd/CommandProcessor.h"
#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "utils/SecureString.h"

#include "../cmd/CmdTestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ProcTest {

// SetUp sends this as the vault_uuid of the create command, which makes it the uuid of the
// secondary vault.
constexpr const char* kSecond = "1b4e28ba-2fa1-4d2c-883f-0016d3cca427";

// Leaving data out gives a null json, which is sent as an empty object so that a command has an
// object under "data" in that case too.
inline std::string command(const std::string& type, const std::string& action, const nlohmann::json& data = {},
                           const std::string& vault = "primary")
{
    return nlohmann::json{{"type", type},
                          {"action", action},
                          {"data", data.is_null() ? nlohmann::json::object() : data},
                          {"vault_uuid", vault}}
        .dump();
}

inline nlohmann::json run(const std::string& type, const std::string& action, const nlohmann::json& data = {},
                          const std::string& vault = "primary")
{
    // A reply that isn't JSON makes parse throw, which fails the calling test.
    return nlohmann::json::parse(Kelvra::CommandProcessor::instance().process(command(type, action, data, vault)));
}

// "group/name@vault" of every event published while it is alive.
class EventNames : public Kelvra::INMSubscriber {
public:
    void notify(const std::string& name, const std::string& type, const std::string&, std::string vault) override
    {
        if (listening)
            names.push_back(type + "/" + name + "@" + vault);
    }
    void notifySecure(const std::string&, const std::string&, const Kelvra::SecureString&, std::string) override {}
    void notifyHelper(const std::string&, const std::string&, const std::string&) override {}
    long count(const std::string& event) const { return std::count(names.begin(), names.end(), event); }

    std::vector<std::string> names;
    bool listening = true;
};

// Subscribers cannot be removed: the recorder stops listening when the test drops it.
inline std::shared_ptr<EventNames> recordEvents()
{
    auto recorder = std::make_shared<EventNames>();
    Kelvra::NotificationManager::instance().addSubscriber(recorder);
    // This pointer has a count of its own. Its deleter frees nothing but clears listening, and the
    // captured copy keeps the recorder alive for as long as the test holds the pointer.
    return std::shared_ptr<EventNames>(recorder.get(), [recorder](EventNames*) { recorder->listening = false; });
}

// The core is configured once per process: one data folder with a primary
// vault and one secondary vault serves every test of the executable.
class ProcessorEnvironment : public ::testing::Environment {
public:
    // The order matters: the core is configured with the folder first, then the primary vault is
    // created, then the secondary. A failed ASSERT skips the later steps, and GoogleTest then runs
    // no tests.
    void SetUp() override
    {
        dir_ = std::make_unique<CmdTest::TempDir>();
        const std::string root = dir_->path();
        auto& core = Kelvra::CommandProcessor::instance();
        const auto configured =
            nlohmann::json::parse(core.process(command("master", "config", TestSupport::coreConfigData(root))));
        ASSERT_TRUE(configured.value("success", false)) << configured.dump();
        ASSERT_TRUE(nlohmann::json::parse(core.processWithSecret(command("master", "create", {{"vault_name", "Main"}}),
                                                                 Kelvra::SecureString("pw-1")))
                        .value("success", false));
        ASSERT_TRUE(nlohmann::json::parse(
                        core.processWithSecret(command("master", "create", {{"vault_name", "Second"}}, kSecond),
                                               Kelvra::SecureString("pw-2")))
                        .value("success", false));
    }
    void TearDown() override { dir_.reset(); }

    // Empty before SetUp and after TearDown, so paths must be built inside a test and not in
    // static data.
    static std::string root() { return dir_ ? dir_->path() : std::string(); }

private:
    // Static so that root() works without an instance, and inline so that the test files including
    // this header share one folder.
    static inline std::unique_ptr<CmdTest::TempDir> dir_;
};

} // namespace ProcTest
