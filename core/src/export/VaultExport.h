#pragma once

#include "utils/SecureString.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace Kelvra {

class Attachment;
class Folder;
class Item;
class ItemField;
class Vault;

// The system's own document of vault content: {"items", "folders",
// "custom_icons"}, each key present only when its array is not empty. The
// JSON import, the share formats, the export files and the print page all
// start from these objects.

// The whole vault, indented by 4 spaces; an empty text when the vault is not open.
std::string exportVaultToJSON(const std::shared_ptr<Vault>& vault, bool itemsOnly, bool includeTrashed,
                              bool includeArchived);
// Items named by {"uuid", "vault_uuid"} objects (a missing key counts as an
// empty text), compact, without "folders". An entry that is not an object
// throws the JSON library's type error.
std::string exportSelectedItemsToJSON(const nlohmann::json& selection, bool itemsOnly);

// The item with its note and fields; unless items-only also its tag uuids
// and attachments. The caller holds the vault's lock.
nlohmann::json itemToExportJSON(const Item& item, Vault& vault, bool itemsOnly);
// The item row alone, as share payloads carry it.
nlohmann::json itemMetaToExportJSON(const Item& item);
// An empty label is written as the built-in template's label for the uid.
nlohmann::json fieldToExportJSON(const ItemField& field, const std::string& templateType);
// Without "data" when the bytes cannot be read.
nlohmann::json attachmentToExportJSON(const Attachment& attachment, Vault& vault);
// {} when the vault holds no bytes for the icon.
nlohmann::json customIconToExportJSON(Vault& vault, const std::string& iconUuid);
nlohmann::json folderToExportJSON(const Folder& folder);
// A value or note as the documents carry it: empty for none.
std::string plainText(const SecureString* text);

} // namespace Kelvra
