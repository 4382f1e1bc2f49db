#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kelvra {

class Item;
class Keychain;
class LegacyCard;
struct LegacyAttachment;
struct LegacyFolder;
class Vault;

// Moves a user from the former generation: proves a former database with the
// master password, and fills a new vault from it. Cards keep their uuids.
namespace Keychain2Vault {

// True when the file opens with the password. For the encrypted kind the
// integrity check (1, -1, 0) is written to `integrity`; the plain kind leaves
// it as the caller set it.
bool verifyLegacyDatabase(const std::string& path, const SecureString& password, int& integrity);
// True when the file opened and the conversion ran. A malformed plain-kind
// record or FormFields text throws out of it.
bool convertLegacyDatabase(const std::string& path, const SecureString& password, const std::shared_ptr<Vault>& vault);
void convertKeychain(Keychain& keychain, Vault& vault);
// Null when no item results (the login template missing).
std::unique_ptr<Item> convertCard(LegacyCard& card, std::int32_t version, const std::string& vaultUuid);
std::unique_ptr<Item> convertLoginCard(LegacyCard& card, const std::string& vaultUuid);
// The folder as a tag with its card links, then its child folders, depth
// first. A folder met twice (a loop in a damaged file) is converted once.
void convertFolderTree(const LegacyFolder& folder, Keychain& keychain, Vault& vault);
// Stores the attachments of the cards that became items; the others would be
// bytes no item shows. The number stored.
std::size_t convertAttachments(std::vector<std::unique_ptr<LegacyAttachment>>& attachments,
                               const std::set<std::string>& itemUuids, Vault& vault);
// One card of an older share link (Version 5 rules); null when it cannot be read.
std::unique_ptr<Item> itemFromCardJson(const SecureMemory::ByteArray* json, const std::string& vaultUuid);

} // namespace Keychain2Vault
} // namespace Kelvra
