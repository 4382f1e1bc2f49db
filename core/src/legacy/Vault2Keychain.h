#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Kelvra {

class Folder;
class Item;
class LegacyCard;
class Vault;
class Zezezado5;

// A vault written out as a former-generation database of the encrypted kind
// (Version 5), keyed with the vault's own master password.
namespace Vault2Keychain {

// True when the file was created and every exported item became a card.
bool exportAsZezezado5(const std::shared_ptr<Vault>& vault, const std::string& path);
bool writeVault(Vault& vault, Zezezado5& file);
std::unique_ptr<LegacyCard> cardFromItem(const Item& item);
// The folder with the links of its items that are neither trashed nor
// archived, then its child folders, depth first. Runs under the vault's lock.
void writeFolderTree(const Folder& folder, Vault& vault, Zezezado5& file);
// Every live attachment with its bytes; the number written.
std::size_t writeAttachments(Vault& vault, Zezezado5& file);

} // namespace Vault2Keychain
} // namespace Kelvra
