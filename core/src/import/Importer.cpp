// An import document into one open vault.
#include "import/Importer.h"

#include "backup/Restore.h"
#include "db/Transaction.h"
#include "favicon/FaviconController.h"
#include "import/ImportDocument.h"
#include "import/ImportItemReader.h"
#include "import/ImportValues.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/AuditPasswordField.h"
#include "records/Folder.h"
#include "records/FolderManager.h"
#include "records/IconManager.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Base64.h"
#include "utils/Clock.h"
#include "utils/Config.h"
#include "utils/Hex.h"
#include "utils/Log.h"
#include "utils/SecureMemory.h"
#include "utils/Uuid.h"
#include "vault/ItemManager.h"
#include "vault/LoginCacheManager.h"
#include "vault/PreparedItem.h"
#include "vault/Vault.h"

#include <nlohmann/json.hpp>

#include <future>
#include <map>
#include <optional>
#include <vector>

namespace Kelvra {

using json = nlohmann::json;
using namespace ImportValues;

namespace {

constexpr const char* kTag = "Importer";
constexpr int kFavUrlsAfterImport = 6;

// False when an icon had no readable bytes or was refused; the others are still stored. An entry
// lacking a text uuid or text data is passed over without counting as a failure, while an entry
// that is no object throws and ends the import.
bool importIcons(const json& icons, Vault& vault)
{
    IconManager* manager = vault.iconManager();
    bool stored = true;
    bool added = false;
    for (const auto& icon : icons) {
        if (!icon.is_object())
            wrongKind(icon, "a custom icon entry");
        const auto uuid = icon.find("uuid");
        const auto data = icon.find("data");
        if (uuid == icon.end() || !uuid->is_string() || data == icon.end() || !data->is_string())
            continue;
        const std::string& hex = data->get_ref<const std::string&>();
        const auto bytes = hexToByteArray(hex.c_str(), static_cast<int32_t>(hex.size()), false);
        // Storing no bytes would replace the image other items still show under that uuid.
        if (bytes->length == 0) {
            KLOG(LogDebug, kTag) << "a custom icon without readable image data is left out";
            stored = false;
            continue;
        }
        const int64_t updated = time64(icon, "updated", currentTimeSeconds());
        if (manager->addOrUpdateIcon(uuid->get<std::string>(), bytes.get(), 0, updated))
            added = true;
        else
            stored = false;
    }
    if (added)
        vault.markDirty(DirtyCustomIcons, true);
    return stored;
}

// Document tag uuids to the vault's tag uuids. Tags are matched by title; a
// new tag keeps its document uuid unless another tag of the vault has it,
// and its parent follows the parent's match.
std::map<std::string, std::string> importTags(const json& tags, Vault& vault, bool& stored)
{
    // Filled in document order, so a parent's uuid is translated only when the parent was handled
    // before its child; otherwise the child keeps the parent uuid it was read with.
    std::map<std::string, std::string> mapping;
    FolderManager* manager = vault.folderManager();
    bool added = false;
    for (const auto& entry : tags) {
        std::unique_ptr<Folder> tag;
        try {
            tag = folderFromImportJSON(entry);
        } catch (const json::exception&) {
            // A malformed tag is dropped alone and does not turn the result false.
            continue;
        }
        if (!tag)
            continue;
        // Taken before the uuid may be replaced below, because the items' links name tags by their
        // document uuid.
        const std::string documentUuid = tag->uuid;
        if (const auto existing = manager->getFolderByTitle(tag->title)) {
            mapping[documentUuid] = existing->uuid;
            continue;
        }
        if (const auto parent = mapping.find(tag->parentUuid); parent != mapping.end())
            tag->parentUuid = parent->second;
        if (manager->getFolder(tag->uuid))
            tag->uuid = newUuidString();
        bool addedTag = manager->addFolder(*tag);
        if (!addedTag) {
            // A deleted tag may still hold the uuid.
            tag->uuid = newUuidString();
            addedTag = manager->addFolder(*tag);
        }
        // Without a mapping, importDocument finds no target for links to this tag and drops them;
        // the items themselves are still imported.
        if (!addedTag) {
            stored = false;
            continue;
        }
        mapping[documentUuid] = tag->uuid;
        added = true;
    }
    if (added)
        vault.markDirty(DirtyFolders, true);
    return mapping;
}

// True and any nonzero number count as compressed; null, text such as "1" and a missing key do
// not.
bool isCompressed(const json& entry)
{
    const auto it = entry.find("compressed");
    if (it == entry.end())
        return false;
    return (it->is_boolean() && it->get<bool>()) || (it->is_number() && it->get<double>() != 0);
}

// The attachment's bytes, unpacked when compressed.
std::unique_ptr<SecureMemory::ByteArray> attachmentBytes(const json& entry)
{
    auto decoded = base64DecodeLines(entry["data"].get_ref<const std::string&>(), false);
    if (!decoded || !isCompressed(entry))
        return decoded;
    const std::string temp = Config::getInstance().getTempPath();
    if (decoded->length < 1 || temp.empty())
        return nullptr;
    return Restore::unzip(decoded->data, static_cast<size_t>(decoded->length), temp);
}

// Runs once the items are committed, since the records carry the new item uuids held in `kept`.
// One attachment that fails makes the result false but does not stop the rest.
bool importAttachments(const std::vector<KeptItem>& kept, Vault& vault)
{
    AttachmentManager* files = vault.attachmentManager();
    bool stored = true;
    bool attached = false;
    for (const auto& item : kept) {
        if (!item.attachments.is_array())
            continue;
        int32_t position = 0;
        for (const auto& entry : item.attachments) {
            // Counted before any entry is skipped, so the default order is the place in the array:
            // when the second of three entries is left out, the third still gets 2.
            const int32_t here = position++;
            const auto record = Importer::parseAttachmentJSON(entry, item.uuid, here);
            // The order of the tests matters: indexing a const JSON object by an absent key is
            // undefined, and parseAttachmentJSON has already returned null when "data" is absent.
            // Null data is skipped without counting as a failure, unlike data of another type.
            if (!record || entry["data"].is_null())
                continue;
            if (!entry["data"].is_string()) {
                stored = false;
                continue;
            }
            const auto bytes = attachmentBytes(entry);
            if (!bytes) {
                KLOG(LogDebug, kTag) << "an attachment without usable content is left out";
                stored = false;
                continue;
            }
            // The size is known only after decoding and unpacking. The uuid read from the document
            // is replaced, so importing the same document again does not reuse it.
            record->size = bytes->length;
            record->uuid = newUuidString();
            if (files->addAttachment(*record, bytes.get()))
                attached = true;
            else
                stored = false;
        }
    }
    if (attached)
        vault.markDirty(DirtyAttachments, true);
    return stored;
}

// Commits the vault's transaction while another thread writes the items'
// identical-password entries and login cache rows in a settings transaction
// of its own, which commits only once the vault's did.
bool commitBesideTheIndexAndCache(db::Transaction& vaultTx, ImportItemReader& reader, CacheManager& cache)
{
    // Declared before the future below, so it outlives it. The destructor of a future from
    // std::async waits for its thread, and that thread waits for this promise, so every way out
    // has to set a value first.
    std::promise<bool> vaultCommitted;
    auto settingsWritten = std::async(std::launch::async, [&, committed = vaultCommitted.get_future()]() mutable {
        SecureSettings& settings = SecureSettings::instance();
        return settings.withConnection([&](sqlite3* connection) {
            db::Transaction tx(connection);
            if (!tx.active())
                return false;
            settings.identical_fill_passwords(reader.identical());
            if (reader.cacheRows())
                cache.addNewItems(*reader.cacheRows());
            // Blocks until the vault's outcome is known. On false the commit is not reached, so
            // the index and the cache gain no entries for items the vault does not hold.
            return committed.get() && tx.commit();
        });
    });
    bool committed = false;
    try {
        committed = vaultTx.commit();
    } catch (...) {
        // The other thread waits for the answer before it can end.
        vaultCommitted.set_value(false);
        throw;
    }
    vaultCommitted.set_value(committed);
    // The items are in whatever happens to the index and the cache.
    bool learnt = false;
    try {
        // An exception from the settings thread is rethrown here and only logged, because the
        // vault's commit is already decided and alone makes the result.
        learnt = settingsWritten.get();
    } catch (const std::exception& error) {
        KLOG(LogDebug, kTag) << error.what();
    }
    if (!learnt)
        KLOG(LogDebug, kTag) << "the identical-password index and the login cache did not learn of the items";
    return committed;
}

// All items in one transaction (stored whole or not at all), in batches; the
// identical-password index and the login cache learn of them once, at the end.
// Every item has a uuid made here: no earlier rows to look up or remove, here
// or in the index and the cache.
bool storeItems(const ImportDocument& document, Vault& vault, std::vector<KeptItem>& kept)
{
    ItemManager* manager = vault.itemManager();
    std::optional<CacheRows> cacheRows;
    // Elsewhere this stays empty, and the reader then gathers no cache rows.
    if (Config::getInstance().isDesktopOrChromebook())
        cacheRows = vault.loginCache()->rowsToGather();
    db::Transaction tx(vault.connection());
    if (!tx.active()) {
        KLOG(LogDebug, kTag) << "the items could not be stored" << tx.error();
        return false;
    }
    // Imported field values may carry the swapped columns: the next open repairs them.
    manager->markSwapRepairPending();
    // Starts the reading thread at once. The thread uses `document` by reference, so the document
    // must outlive the reader; the cache rows now belong to the reader and are fetched back
    // through it.
    ImportItemReader reader(document, vault.getUUID(), currentTimeSeconds(), std::move(cacheRows));
    bool written = true;
    // With 1200 items this runs three times, for 500, 500 and 200. The end of the batches does not
    // tell success from failure: a malformed document or an item that could not be prepared also
    // ends them, and only finish() reports which.
    while (auto batch = reader.next()) {
        if (!manager->writePreparedItems(*batch)) {
            written = false;
            break;
        }
        // Given back only after a successful write, as this is where the index entries and cache
        // rows are gathered from the batch.
        reader.giveBack(std::move(*batch));
    }
    // finish() stands first so that it runs even after a failed write: it joins the reader's
    // thread and rethrows its exception. The join also lets the commit step use the gathered lists
    // with no other thread changing them.
    written = reader.finish() && written;
    if (!written || !commitBesideTheIndexAndCache(tx, reader, *vault.loginCache())) {
        KLOG(LogDebug, kTag) << "the items could not be stored";
        return false;
    }
    vault.markDirty(DirtyItemsAndFields, true);
    // Handed over only after the commit, so links and attachments are never made for items that
    // were not stored.
    kept = std::move(reader.kept());
    return true;
}

} // namespace

// Null when the entry is no object or has no "data" key; a field of the wrong type throws. Missing
// fields get defaults, with `position` as the order. importAttachments fills in the final size and
// uuid.
std::unique_ptr<Attachment> Importer::parseAttachmentJSON(const json& object, const std::string& itemUuid,
                                                          int32_t position)
{
    if (!object.is_object() || !object.contains("data"))
        return nullptr;
    const int64_t updated = time64(object, "updated", currentTimeSeconds());
    return std::make_unique<Attachment>(text(object, "uuid", newUuidString()), itemUuid,
                                        text(object, "name", "No Title"), 0,
                                        text(object, "kind", "application/octet-stream"), updated, updated, 0,
                                        integer(object, "order", position), Attachment::Unknown);
}

bool Importer::importJson2Vault(const json& document, const std::shared_ptr<Vault>& vault,
                                const std::string& folderName)
{
    // The temporary document lives until the call returns, and by then the reader's thread that
    // refers to it has been joined.
    return importDocument(ImportDocument(document), vault, folderName);
}

// Icons and tags go first, then the items, then what needs their new uuids: tag links and
// attachments. The vault stays locked throughout. False does not mean that nothing was stored:
// icons and tags may be in although the items failed, and the items may be in although a link or
// an attachment failed.
bool Importer::importDocument(const ImportDocument& document, const std::shared_ptr<Vault>& vault,
                              const std::string& folderName)
{
    if (document.isNull() || !vault)
        return false;
    const auto lock = vault->lock();
    if (!vault->isReady())
        return false;
    bool stored = importIcons(document.customIcons(), *vault);
    const auto tagUuids = importTags(document.folders(), *vault, stored);

    std::vector<KeptItem> kept;
    // A document without items is no failure; its icons and tags are still imported.
    if (document.hasItems() && !storeItems(document, *vault, kept))
        return false;
    const int64_t now = currentTimeSeconds();

    // Keyed by the vault's tag uuid, so document tags matched to the same vault tag share one
    // entry and one call below. Links to unknown tags are dropped.
    std::map<std::string, std::vector<std::string>> links;
    for (const auto& item : kept)
        for (const auto& link : item.tagLinks) {
            const auto target = tagUuids.find(link);
            if (target != tagUuids.end())
                links[target->second].push_back(item.uuid);
        }
    FolderManager* folders = vault->folderManager();
    // The extra tag for the whole import is made only when items came in, so an import without
    // items leaves no empty tag behind.
    if (!folderName.empty() && !kept.empty()) {
        const std::string tag = folders->createTag(folderName, "");
        if (tag.empty())
            stored = false;
        for (const auto& item : kept)
            if (!tag.empty())
                links[tag].push_back(item.uuid);
    }
    for (const auto& link : links)
        if (!folders->addItemsToFolder(link.second, link.first, now))
            stored = false;
    if (!links.empty())
        vault->markDirty(DirtyFolders | DirtyFolderItems, true);

    // Called whatever `stored` already is, so an earlier partial failure does not keep the
    // attachments out.
    if (!importAttachments(kept, *vault))
        stored = false;
    FaviconController::instance().queueFavUrlFetch(kFavUrlsAfterImport, json::object());
    return stored;
}

} // namespace Kelvra
