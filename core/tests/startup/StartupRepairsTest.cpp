#include "../support/CoreConfig.h"
#include "../support/TempDir.h"
#include "cmd/CommandProcessor.h"
#include "db/Connection.h"
#include "db/Statement.h"
#include "settings/SecureSettings.h"
#include "utils/SecureString.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Kelvra;
using nlohmann::json;

namespace {

std::string command(const std::string& type, const std::string& action, const json& data = json::object())
{
    return json{{"type", type}, {"action", action}, {"data", data}, {"vault_uuid", "primary"}}.dump();
}

bool succeeded(const std::string& reply) { return json::parse(reply).value("success", false); }

// Rows of a query on the primary vault's database, columns joined by "|", rows by ",".
std::string rows(const std::string& sql)
{
    auto vault = VaultManager::instance().getPrimaryVault();
    auto guard = vault->lock();
    db::Statement s(vault->connection(), sql);
    std::string text;
    while (s && s.step() == db::Statement::Step::Row) {
        if (!text.empty())
            text += ",";
        text += s.text(0) + "|" + s.text(1);
    }
    return text;
}

bool exec(const std::string& sql)
{
    auto vault = VaultManager::instance().getPrimaryVault();
    auto guard = vault->lock();
    return db::exec(vault->connection(), sql);
}

int identicalIndexVersion()
{
    return SecureSettings::instance().intForKey("identical_version_info_key", 0, SecureSettings::kPrimary);
}

} // namespace

// Nothing but the command entry itself is set up here: the repairs that run
// are the ones the core installs at its start.
TEST(StartupRepairs, ACommandEntryStartRunsTheCoresOwnRepairs)
{
    TestSupport::TempDir dir;
    auto& core = CommandProcessor::instance();
    ASSERT_TRUE(succeeded(core.process(command("master", "config", TestSupport::coreConfigData(dir.path())))));
    ASSERT_TRUE(
        succeeded(core.processWithSecret(command("master", "create", {{"vault_name", "Main"}}), SecureString("pw-1"))));

    // The identical-password index is rebuilt by the open sequence.
    ASSERT_TRUE(SecureSettings::instance().setIntForKey("identical_version_info_key", 3, SecureSettings::kPrimary));
    ASSERT_TRUE(succeeded(core.process(command("master", "lock_closed"))));
    ASSERT_TRUE(succeeded(core.processWithSecret(command("master", "open"), SecureString("pw-1"))));
    EXPECT_EQ(identicalIndexVersion(), 4);

    // A deleted attachment left without an update time, and no repair recorded yet.
    ASSERT_TRUE(exec("insert into attachment(uuid,item_uuid,deleted,password,data) "
                     "values('r','no-item',1,x'01',x'02')"));
    const std::string flags = "select verison_key, verison_value from versions where verison_key in "
                              "('attachment-updated_at','fix-orphaned-templates','fix-wrong-ordered-templates') "
                              "order by verison_key";
    ASSERT_EQ(rows(flags), "");

    core.afterUnlock(true);
    EXPECT_EQ(rows(flags), "attachment-updated_at|1,fix-orphaned-templates|1,fix-wrong-ordered-templates|1");
    EXPECT_EQ(rows("select length(password), length(data) from attachment where uuid='r'"), "0|0")
        << "the deleted attachment's secrets are dropped";
}
