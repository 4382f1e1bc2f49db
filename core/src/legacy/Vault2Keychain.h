#pragma once

#include <memory>
#include <string>

namespace Kelvra {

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

} // namespace Vault2Keychain
} // namespace Kelvra
