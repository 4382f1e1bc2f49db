#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvra {

class Item;
class Vault;

// The plain rendering of one item: its title, then "label : value" for each
// chosen field it has, then the note when wanted; one line each.
std::string itemPlainText(const Item* item, const std::vector<std::int32_t>& fieldUids, bool withNote);
// Writes one attachment's bytes, owner-only, to the temporary folder under its
// name made into a file name; the path, or "" when it has no readable bytes.
// The caller holds the vault's lock.
std::string exportAttachmentToTemp(const std::string& attachmentUuid, Vault& vault);
// The attachment as the own export document writes it, bytes included; null
// when the vault holds no such live attachment. The caller holds the vault's lock.
nlohmann::json attachmentForCard(const std::string& attachmentUuid, Vault& vault);
// A name from vault data as a file name that other systems can hold too.
std::string shareFileName(const std::string& name);

} // namespace Kelvra
