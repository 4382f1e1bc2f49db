#pragma once
// Item saves through the command entry: one configured core with a primary
// and a secondary vault, the shipped catalogue, and a record of the item and
// folder events and of the syncs asked for.

#include "../audit/EventRecorder.h"
#include "../processors/ProcessorFixture.h"

#include "db/Statement.h"
#include "records/FolderManager.h"
#include "records/Item.h"
#include "utils/MemoryCipher.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ItemSave {

using json = nlohmann::json;
using ProcTest::kSecond;

constexpr const char* kItem = "11111111-1111-4111-8111-111111111111";
constexpr const char* kOther = "22222222-2222-4222-8222-222222222222";

inline json item(const std::string& action, const json& data, const std::string& vault = "primary")
{
    return ProcTest::run("item", action, data, vault);
}

// Tag lists are written as JSON text: brace lists of two texts would read as objects.
inline json tags(const char* text) { return json::parse(text); }

inline std::string protect(const char* text) { return Kelvra::MemoryCipher::instance().encrypt(text); }

// A login record with a user name and a password.
inline json loginRecord(const std::string& uuid, const std::string& title, const char* password = "S3cret!x")
{
    return {{"uuid", uuid},
            {"vault_uuid", "primary"},
            {"template", "login.default"},
            {"category", "login"},
            {"title", title},
            {"fields",
             {{{"item_field_uid", 10},
               {"label", "Username"},
               {"orde", 1},
               {"type", "username"},
               {"value", protect("alice")}},
              {{"item_field_uid", 11},
               {"label", "Password"},
               {"orde", 2},
               {"type", "password"},
               {"value", protect(password)}}}}};
}

class ItemSaveTest : public ::testing::Test {
protected:
    static AuditTest::EventRecorder& events();
    static std::vector<std::string> syncs();

    void SetUp() override;

    static std::shared_ptr<Kelvra::Vault> vault(const std::string& uuid = "primary")
    {
        return Kelvra::VaultManager::instance().getVault(uuid);
    }
    // The titles of the tags the item is in, each as "parent/child".
    static std::vector<std::string> tagPathsOf(const std::string& itemUuid, const std::string& vaultUuid = "primary");
    static std::unique_ptr<Kelvra::Item> stored(const std::string& itemUuid, const std::string& vaultUuid = "primary");
    static std::vector<std::string> eventNames();
};

} // namespace ItemSave
