#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Kelvra {

class Attachment;
class Folder;
class ImportDocument;
class Item;
class ItemField;
class Vault;

// Reads one import document (the import helper's output or the system's own
// export) into one open vault: custom icons, tags matched by title, items
// with new uuids, their tag links and attachments. One importer per import;
// it keeps nothing between imports.
class Importer {
public:
    // False for a null document, a vault that is not ready, or when something
    // read could not be stored (what was stored stays). A non-empty folder
    // name gathers the imported items under a new tag of that name. Entries of
    // the wrong kind throw the JSON library's error; no item is stored then.
    bool importJson2Vault(const nlohmann::json& document, const std::shared_ptr<Vault>& vault,
                          const std::string& folderName = std::string());
    // The same for a document read from its text: the items are read and stored one at a time.
    bool importDocument(const ImportDocument& document, const std::shared_ptr<Vault>& vault,
                        const std::string& folderName = std::string());

    // A record with size 0 and no bytes, or null when the object has no "data".
    static std::unique_ptr<Attachment> parseAttachmentJSON(const nlohmann::json& object, const std::string& itemUuid,
                                                           int32_t position);
};

// The item with its fields, not yet stored.
std::unique_ptr<Item> itemFromImportJSON(const nlohmann::json& object, const std::string& vaultUuid);
// Null when the object has no "label" (or a null one). A field without a uid
// comes back with uid -1. A value of the wrong kind throws the JSON library's error.
std::unique_ptr<ItemField> fieldFromImportJSON(const nlohmann::json& object, const std::string& itemUuid,
                                               const std::string& templateType);
// Null for an entry that is no object or has no title (or an empty one).
std::unique_ptr<Folder> folderFromImportJSON(const nlohmann::json& object);
// Appends the entries whose "value" is text and whose "updated_at" is a number.
void applyFieldHistoryJSON(const nlohmann::json& history, ItemField& field);

} // namespace Kelvra
