/*
 * Gives each test its own directory under /tmp and drives the process-wide singletons (vault
 * manager, template catalogue, configuration) through a full set-up and tear-down around it. SetUp
 * has to go in order: the catalogue, the directory, the primary vault, the secure settings, then
 * the second vault. TearDown lets go of both vaults before it closes the settings, resets the
 * manager and deletes the directory. The free functions convert between plain strings and the
 * secure types, so that tests can compare ordinary text.
 */
#pragma once
// A data root with an open primary and an open secondary vault in the
// registry, the shipped English catalogue loaded, and helpers that fill them.

#include "../support/NumberedUuid.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/FolderManager.h"
#include "records/IconManager.h"
#include "records/Item.h"
#include "records/Template.h"
#include "records/TemplateCatalog.h"
#include "utils/Config.h"
#include "utils/SecureMemory.h"
#include "utils/SecureString.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace ExchangeTest {

inline std::unique_ptr<Kelvra::SecureString> secure(const std::string& text)
{
    return Kelvra::makeSecureString(text.c_str());
}

using TestSupport::uuidN;

inline std::unique_ptr<Kelvra::SecureMemory::ByteArray> bytes(const std::string& content)
{
    return Kelvra::SecureMemory::copyBytes(content.data(), static_cast<int32_t>(content.size()), false);
}

// Null and empty data both give an empty string; a test that must tell them apart has to check the
// pointer itself.
inline std::string textOf(const Kelvra::SecureMemory::ByteArray* data)
{
    return data && data->length > 0 ? std::string(reinterpret_cast<const char*>(data->data), data->length)
                                    : std::string();
}

// Unlike textOf, a null pointer shows up as a text of its own, so it cannot pass for an empty
// value.
inline std::string plain(const Kelvra::SecureString* text) { return text ? std::string(text->c_str()) : "<null>"; }

// An unset or empty variable falls back to a path relative to the working directory.
inline std::string testData()
{
    const char* base = std::getenv("KELVRA_TEST_DATA");
    return base && *base ? base : "data";
}

class ExchangeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Kelvra::TemplateCatalog::instance().load(testData() + "/../../../resources/templates_en.json"));
        std::string templ = "/tmp/kelvra-exchange-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // writable buffer.
        char* made = mkdtemp(templ.data());
        ASSERT_TRUE(made);
        // The slash belongs to the root, since tests append names such as "temp/" to it directly.
        root = std::string(made) + "/";
        auto& manager = Kelvra::VaultManager::instance();
        // The manager outlives a single test, so whatever an earlier one left in it is dropped
        // first.
        manager.reset();
        manager.loadPrimaryVault(root);
        primary = manager.createPrimaryVault("Main", *secure("pw"), "", nullptr, 2);
        ASSERT_TRUE(primary && primary->isReady());
        manager.openOrCreateSecureSettings();
        secondary = manager.createNewVault("Second", uuidN(0x5ec), "vault/v3", *secure("pw2"), "", nullptr, 2);
        ASSERT_TRUE(secondary && secondary->isReady());
    }
    void TearDown() override
    {
        primary.reset();
        secondary.reset();
        Kelvra::VaultManager::instance().closeSecureSettings();
        Kelvra::VaultManager::instance().reset();
        Kelvra::Config::getInstance().setRootPath("");
        // With an error code, remove_all reports a failure there and does not throw out of the
        // tear-down.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // An item of the built-in template, stored in the vault.
    std::string addFromTemplate(Kelvra::Vault& vault, const std::string& templateUuid, const std::string& uuid,
                                const std::string& title)
    {
        const auto shape = Kelvra::TemplateCatalog::instance().getTemplate(templateUuid);
        // ASSERT_TRUE cannot be used in a function that returns a value, so the check records the
        // failure and the next line returns an empty uuid.
        EXPECT_TRUE(shape) << templateUuid;
        if (!shape)
            return {};
        auto item = std::make_unique<Kelvra::Item>(*shape, uuid, vault.getUUID());
        item->title = title;
        EXPECT_TRUE(vault.addItem(std::move(item)));
        return uuid;
    }

    std::unique_ptr<Kelvra::Item> load(Kelvra::Vault& vault, const std::string& uuid)
    {
        // The lock is held for the whole read; the returned item belongs to the caller and is used
        // without it.
        const auto lock = vault.lock();
        return vault.itemManager()->getItem(uuid);
    }

    std::string root;
    std::shared_ptr<Kelvra::Vault> primary;
    std::shared_ptr<Kelvra::Vault> secondary;
};

} // namespace ExchangeTest
