#pragma once

#include "db/ChangeStamp.h"
#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace Kelvra {

class Item;
class ItemField;
class ItemMeta;
struct AuditPasswordField;
struct CountedItem;
class ItemSearchIndex;
struct ItemSearchRequest;
struct PreparedField;
struct PreparedItem;
struct PwnedCheckEntry;

namespace db {
class Statement;
}

// The item store of one vault: tables item, itemfield and versions on the
// vault's borrowed connection. Reads never throw; failures give empty results
// and a Debug line. Every value reaches SQL as a bound parameter.
class ItemManager {
public:
    using ItemMetaList = std::vector<std::unique_ptr<ItemMeta>>;
    using FieldList = std::vector<std::unique_ptr<ItemField>>;
    using UuidList = std::vector<std::string>;

    ItemManager(sqlite3* database, const std::string& vaultUuid);
    ~ItemManager();
    ItemManager(const ItemManager&) = delete;
    ItemManager& operator=(const ItemManager&) = delete;

    const std::string& lastError() const { return lastError_; }
    const std::string& vaultUuid() const { return vaultUuid_; }

    // Tables, version flags and the conversions run at each open.
    bool createTables();
    bool checkIfUpdatetimeColumnsExists();
    void migrateUpdateTimeToColumns();
    void setUpdatedAtForUuid(const std::string& uuid, int64_t time);
    void updateHistoriesIfRequired();
    int32_t getVersionForKey(const std::string& key);
    bool setVersionForKey(const std::string& key, int32_t value);
    void markVaultPasswordFields(const UuidList& uuids);
    void fixSyncSwappedFields();
    // The swap repair scans every field row, so it runs only when an import or a
    // merge can have brought swapped rows in since it last ran (and once for a
    // vault that never recorded a run).
    void fixSyncSwappedFieldsIfPending();
    bool swapRepairPending();
    void markSwapRepairPending();
    void markSwapRepairDone();

    // Item lists.
    ItemMetaList getAllActiveItems();
    // The rows of getAllActiveItems, only the columns its counts need.
    std::vector<CountedItem> getAllActiveCountedItems();
    ItemMetaList getRecentItems();
    ItemMetaList getWearableItems();
    ItemMetaList getItemsInFolder(const std::string& folderUuid);
    ItemMetaList getItemsWithFieldValue(const std::string& type, const std::string& value);
    ItemMetaList searchValueInFields(const std::vector<std::string>& types, const std::string& text, bool inTitle,
                                     bool inNote);
    ItemMetaList getItemsForUUIDs(const UuidList& uuids, bool activeOnly);
    // The items of getItemsForUUIDs(uuids, false) in no set order; a list of
    // a good part of the vault is read in one pass over the items, not looked
    // up uuid by uuid.
    ItemMetaList getItemsAmongUUIDs(UuidList uuids);
    // Active items, favourites (1) or the others (0).
    ItemMetaList getFavoriteItems(int32_t favorite);
    UuidList getItemUUIDsForCategory(const std::string& category);
    UuidList getItemUUIDsForTemplate(const std::string& templateType);
    UuidList getItemUUIDsForAutofill();
    UuidList getItemUUIDsNotInFolder(const std::string& folderUuid);
    UuidList getItemUUIDsWithAttachments();
    UuidList getTotpItemUUIDs();
    UuidList getTrashedItemUUIDs();
    // (url field value, item uuid) of url fields containing either text.
    std::vector<std::pair<std::string, std::string>> getItemUUIDForUrl(const std::string& text,
                                                                       const std::string& secondText);
    std::map<std::string, std::set<std::string>> getItemUUIDandDomains();
    std::map<std::string, std::string> getUUIDsAndFirstFieldValueOfAllItems(const std::string& type);
    // The same, each item's value handed over in uuid order (the value may be
    // moved from), for the items that `wanted`, asked in uuid order, accepts.
    using FirstValueVisitor = std::function<void(const std::string& uuid, std::string& value)>;
    using UuidFilter = std::function<bool(std::string_view uuid)>;
    void forEachFirstFieldValue(const std::string& type, const UuidFilter& wanted, const FirstValueVisitor& visit);
    std::string getFieldValue(const std::string& itemUuid, int32_t uid);
    std::vector<std::pair<int32_t, std::string>> getMostUsedFieldValueForType(const std::string& type,
                                                                              const std::string& prefix);

    // Item reads; password-type values come back decrypted under the item key.
    std::unique_ptr<Item> getItem(const std::string& uuid);
    std::unique_ptr<Item> getItemForAutofill(const std::string& uuid);
    std::unique_ptr<Item> getItemForWearable(const std::string& uuid);
    std::unique_ptr<ItemMeta> getItemByUuid(const std::string& uuid);
    FieldList getSelectedItemFields(const std::string& uuid, const std::vector<int32_t>& uids);
    std::unique_ptr<ItemField> getFirstFieldOfTypeInItem(const std::string& type, const std::string& uuid);
    FieldList getFirstFieldOfTypeInItems(const std::string& type, const UuidList& uuids);
    std::unique_ptr<SecureMemory::ByteArray> getItemKey(const std::string& uuid);
    std::string getItemFormData(const std::string& uuid);
    std::vector<std::string> getFieldValuesForNonPasswordTypeInItem(const std::string& type, const std::string& uuid);
    std::unique_ptr<SecureString> getHashOfPasswordFieldOfItem(const std::string& uuid, int32_t uid);
    std::unique_ptr<SecureString> getArgonHashOfPasswordFieldOfItem(const std::string& uuid, int32_t uid);

    // Item writes: each is one transaction, stored whole or rolled back.
    bool addItem(const Item& item);
    bool addItems(const std::vector<std::unique_ptr<Item>>& items);
    // A new item with its key and every derived field value, or null when a
    // value cannot be sealed. Touches no database: callable from any thread.
    static std::unique_ptr<PreparedItem> prepareNewItem(std::unique_ptr<Item> item);
    // Writes prepared items whose uuids the caller has just made, into the
    // caller's transaction when there is one; false leaves the caller to roll back.
    bool writePreparedItems(const std::vector<std::unique_ptr<PreparedItem>>& items);
    // The identical-password entries of a prepared new item of the vault
    // `vaultUuid` (unless the item names its own). Touches no database:
    // callable from any thread.
    static void collectIdenticalPasswordEntries(const PreparedItem& prepared, const std::string& vaultUuid,
                                                std::vector<AuditPasswordField>& fill);
    bool addOrUpdateField(const ItemField& field, const std::string& itemUuid, const SecureMemory::ByteArray* itemKey,
                          const std::vector<std::string>& userWords);
    bool updateItem(const Item& item);
    void collectIdenticalPasswordEntries(const Item& item, std::vector<AuditPasswordField>& fill,
                                         std::vector<AuditPasswordField>& remove);
    bool refreshIdenticalPasswords(const Item& item);
    bool refreshIdenticalPasswords(const std::vector<std::unique_ptr<Item>>& items);

    // State and attribute updates.
    bool deleteItems(const UuidList& uuids);
    bool deleteTrashedItems();
    bool purgeItem(const std::string& uuid);
    bool markItems(const UuidList& uuids, int32_t value, const std::string& column);
    bool markItemsFavorite(const UuidList& uuids, int32_t value);
    bool markItemsTrashed(const UuidList& uuids, int32_t value);
    bool markItemsArchived(const UuidList& uuids, int32_t value);
    bool markItemAutoSubmit(const std::string& uuid, int32_t value);
    bool updateWearable(const std::string& uuid, int32_t wearable, const std::vector<int32_t>& uids);
    bool changeCategoryOfItems(const UuidList& uuids, const std::string& category);
    bool excludeItemsFromAudit(const UuidList& uuids, int32_t value);
    bool updateItemFormData(const std::string& formData, const std::string& uuid);
    bool updateItemIcon(const std::string& uuid, const std::string& iconJson);
    UuidList removeCustomIconFromItems(const std::string& iconUuid);
    // The active items changed after `time` (all of them with 0).
    UuidList activeItemsChangedSince(int64_t time);
    // Derives the site domain of these items again in one transaction: every one with
    // `force`, else those without one.
    bool refreshFavDomains(const UuidList& uuids, bool force);
    bool updateLastModifiedForUuid(const std::string& uuid, int64_t time);
    bool increaseUsageCount(const std::string& uuid);
    bool resetUsageCountOfAllItems();
    bool updatePwnedResultOfItemField(const std::string& uuid, int32_t uid, bool found);
    void resetPwnedCheckTime();

    // Counts and summary lists; none of these decrypts or writes anything.
    int32_t runCountQuery(const std::string& sql);
    int32_t getArchivedItemsCount();
    int32_t getItemsCountForCategory(const std::string& category);
    // getItemsCountForCategory of every category that has an active item, in one query.
    std::map<std::string, int32_t> getActiveItemCountsByCategory();
    int32_t getFavoriteItemsCount();
    int32_t getItemsCount();
    int32_t getActiveItemsCount();
    int32_t getTotpItemsCount();
    int32_t getTrashedItemsCount();
    int32_t getWearableItemsCount();
    int32_t getCountOfNotPwnedItems(bool includeChecked);
    UuidList getAllItemUUIDs();
    UuidList getArchivedItemUUIDs();
    UuidList getFavoriteItemUUIDs(int32_t favorite);
    UuidList getOldestItemUUIDs(uint64_t before);
    UuidList getItemUUIDsByAttachmentName(const std::string& pattern, int32_t trashed, int32_t archived);
    std::vector<std::string> getDomainsForUUID(const std::string& uuid);
    std::vector<std::string> getAllFavIconDomains(int64_t updatedAfter);
    std::vector<std::string> getFavIconURLsforItems(const UuidList& uuids);
    std::set<std::string> getAllPWHashforItem(const std::string& uuid);

    // Changes after a moment.
    int64_t getLastItemUpdateTime();
    int64_t getLastFieldUpdateTime(const std::string& type);
    UuidList getItemUUIDsUpdatedAfter(int64_t time);
    UuidList getWearableItemUUIDsUpdatedAfter(int64_t time);
    nlohmann::json getChangedItemsSince(int64_t time);

    // Audit counts and the queues of hashes still to be looked up.
    int32_t getNumOfAuditFields();
    int32_t getNumOfPwnedFields();
    bool isCheckPwnedRunOnce();
    std::deque<PwnedCheckEntry> getUUIDandHashNotPwnedItems(bool includeLookedUp);
    std::deque<PwnedCheckEntry> getUUIDandArgonHashForNotPwnedItems(bool includeLookedUp);

    // Search by words (modes 0 and 1) or inside the decrypted passwords (mode 2).
    UuidList searchItems(const ItemSearchRequest& request);
    // Forgets the texts the word search keeps; the vault calls it when it closes.
    void dropSearchIndex();

private:
    using Binder = std::function<bool(db::Statement&)>;
    enum class FieldRead { All, Autofill, Wearable };

    ItemMetaList queryItems(const std::string& sql, const Binder& bind);
    ItemMetaList itemsOfDistinctUUIDs(const UuidList& uuids, bool activeOnly);
    int32_t runCountQuery(const std::string& sql, const Binder& bind);
    bool fixSwappedFields();
    void createReadIndexes();
    UuidList searchWords(const ItemSearchRequest& request);
    // The index as of the database's last change, read again when it is older.
    ItemSearchIndex* searchIndex();
    UuidList searchPasswords(const ItemSearchRequest& request);
    UuidList get_item_uuids_for_query(const std::string& sql, const Binder& bind);
    std::unique_ptr<Item> loadItem(const std::string& uuid, FieldRead which);
    // Builds a field from a row of fieldColumns(); null when its password value cannot be decrypted.
    std::unique_ptr<ItemField> fieldFromRow(const db::Statement& row, const std::string& itemUuid,
                                            const SecureMemory::ByteArray* key, bool withExtra);
    bool insertItemRow(const Item& item, const SecureMemory::ByteArray& key, int64_t updatedAt);
    static bool prepareField(const ItemField& field, const std::string& itemUuid,
                             const SecureMemory::ByteArray* itemKey, const std::vector<std::string>& userWords,
                             PreparedField& out);
    bool fieldRowExists(const std::string& itemUuid, int32_t uid);
    bool writeFieldRow(const ItemField& field, const std::string& itemUuid, const PreparedField& row, bool exists);
    bool writePreparedItem(const PreparedItem& prepared, int64_t updatedAt);
    static void identicalEntryOf(const Item& item, const std::string& vaultUuid, const ItemField& field,
                                 std::string hash, std::string initial, std::vector<AuditPasswordField>& fill,
                                 std::vector<AuditPasswordField>& remove);
    bool writeNewItems(const std::vector<std::unique_ptr<Item>>& items);
    bool writeItemFields(const Item& item, const SecureMemory::ByteArray* key, bool changedOnly);
    // Runs `sql` once per chunk of the list, "%s" in it standing for the chunk's
    // placeholders; `leading` parameters bound by bindLeading come first.
    template <typename T>
    bool runForChunks(const std::string& sql, const std::vector<T>& list, int leading, const Binder& bindLeading,
                      const char* prepareMessage, const char* executeMessage);
    void fail(const std::string& message, bool storeError = true);

    sqlite3* database_;
    std::string lastError_;
    std::string vaultUuid_;
    std::unique_ptr<ItemSearchIndex> searchIndex_;
    db::ChangeStamp searchIndexStamp_;
    int32_t activeCount_ = -1;
    db::ChangeStamp activeCountStamp_;
};

} // namespace Kelvra
