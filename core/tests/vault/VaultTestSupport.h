#pragma once

#include "../support/TempDir.h"

#include "utils/SecureString.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Kelvra {
class Item;
class ItemManager;
class Vault;
} // namespace Kelvra

namespace VaultTest {

using TempDir = TestSupport::TempDir;

struct CommandResult {
    int status = -1;
    std::string out;
};

// Runs a shell command; stdout is captured, stderr is merged into it.
CommandResult run(const std::string& command);
// The text in single quotes for the shell.
std::string quote(const std::string& text);
// Runs SQL through the sqlcipher command-line tool, keyed with `rawKey` (x'...'),
// unkeyed when it is empty. Output rows are lines with "|" between columns.
CommandResult sqlcipher(const std::string& db, const std::string& rawKey, const std::string& sql);
// Runs the independent peer script (tests data/vault/vault_peer.py).
CommandResult peer(const std::string& arguments);
std::string trimmed(const std::string& text);

std::unique_ptr<Kelvra::SecureString> secure(const std::string& text);

// Opens the process-wide secure settings in `dir` (the item writes refresh its index).
void openSecureSettings(const std::string& dir);
void closeSecureSettings();

// A login item with a username, a url and a password field (uids 1, 2, 3).
std::unique_ptr<Kelvra::Item> makeLogin(const std::string& uuid, const std::string& title, const std::string& username,
                                        const std::string& password);
void addField(Kelvra::Item& item, int uid, const std::string& type, const std::string& value, int order);

// A new ready vault (uuid "primary", fast key derivation) in a temporary
// folder, with the secure settings open beside it.
class VaultFixture : public ::testing::Test {
protected:
    VaultFixture();
    ~VaultFixture() override;
    void SetUp() override;
    void TearDown() override;
    // The first row of a query, columns joined by "|"; "<no row>" when there is none.
    std::string one(const std::string& sql);
    // Every row of a query, rows joined by ",", columns by "|".
    std::string all(const std::string& sql);
    bool exec(const std::string& sql);
    std::string itemKeyHex(const std::string& uuid);
    // Rows of a query on the secure settings database, read with the command-line tool.
    std::string settingsRows(const std::string& sql);

    TempDir dir;
    std::unique_ptr<Kelvra::Vault> vault;
    Kelvra::ItemManager* items = nullptr;
};

} // namespace VaultTest
