// Item search of ItemManager: words in titles (mode 0), in titles, notes,
// fields and attachment names (mode 1), both answered from the search index,
// or text inside the passwords (mode 2), which are decrypted for it.
#include "vault/ItemManager.h"

#include "db/ChangeStamp.h"
#include "db/ParamList.h"
#include "db/Statement.h"
#include "utils/Log.h"
#include "vault/ItemSearchIndex.h"
#include "vault/ItemSearchRequest.h"
#include "vault/ItemTables.h"
#include "vault/SealedValue.h"

#include <algorithm>
#include <unordered_set>

namespace Kelvra {

using namespace ItemTables;

namespace {

constexpr const char* kTag = "ItemManager";
constexpr const char* kCannotDecrypt = "field value of type password can not be decrypted.";
// The candidate uuids of one chunk are parameters 2 and up.
constexpr size_t kUuidsPerChunk = db::kMaxBoundParameters - 1;

using Chunk = std::pair<ItemManager::UuidList::const_iterator, ItemManager::UuidList::const_iterator>;

// " and <column> in (?2,?3,...)" for a chunk; nothing for the whole vault.
std::string inClause(const char* column, const Chunk* chunk)
{
    if (!chunk)
        return {};
    std::string clause = std::string(" and ") + column + " in (";
    const size_t n = static_cast<size_t>(chunk->second - chunk->first);
    for (size_t i = 0; i < n; ++i)
        clause += (i ? ",?" : "?") + std::to_string(i + 2);
    return clause + ")";
}

bool bindChunk(db::Statement& s, const Chunk* chunk)
{
    if (!chunk)
        return true;
    int index = 2;
    for (auto it = chunk->first; it != chunk->second; ++it)
        if (!s.bind(index++, *it))
            return false;
    return true;
}

// Calls fn once for the whole vault (null chunk) when the list is empty, else
// once per chunk of candidates.
template <typename Fn>
void forCandidates(const ItemManager::UuidList& uuids, Fn fn)
{
    if (uuids.empty()) {
        fn(static_cast<const Chunk*>(nullptr));
        return;
    }
    db::forEachChunk(uuids, kUuidsPerChunk, [&](auto first, auto last) {
        const Chunk chunk(first, last);
        fn(&chunk);
        return true;
    });
}

std::string stateClause(const char* table, const ItemSearchRequest& request)
{
    const std::string t(table);
    return t + ".deleted=0 and " + t + ".trashed=" + std::to_string(request.trashed) + " and " + t +
           ".archived=" + std::to_string(request.archived);
}

} // namespace

ItemManager::UuidList ItemManager::searchItems(const ItemSearchRequest& request)
{
    if (request.text.empty() || (request.itemUuids.empty() && !request.searchAll))
        return {};
    switch (request.mode) {
    case ItemSearchRequest::Titles:
    case ItemSearchRequest::Everything:
        return searchWords(request);
    case ItemSearchRequest::Passwords:
        return searchPasswords(request);
    default:
        return {};
    }
}

ItemManager::UuidList ItemManager::searchWords(const ItemSearchRequest& request)
{
    ItemSearchIndex* index = searchIndex();
    return index ? index->find(request) : UuidList();
}

ItemSearchIndex* ItemManager::searchIndex()
{
    // Whatever wrote to the database since the texts were read, they are read again.
    const db::ChangeStamp stamp = db::changeStampOf(database_);
    if (!searchIndex_ || stamp != searchIndexStamp_) {
        searchIndex_.reset();
        searchIndex_ = ItemSearchIndex::read(database_);
        searchIndexStamp_ = stamp;
    }
    return searchIndex_.get();
}

void ItemManager::dropSearchIndex() { searchIndex_.reset(); }

ItemManager::UuidList ItemManager::searchPasswords(const ItemSearchRequest& request)
{
    UuidList result;
    std::unordered_set<std::string> matched;
    forCandidates(request.itemUuids, [&](const Chunk* chunk) {
        const std::string sql = std::string("select item.uuid,item.key,itemfield.value from ") + TABLE_ITEMFIELD +
                                " join " + TABLE_ITEM +
                                " on item.uuid=itemfield.item_uuid where itemfield.type like '%password' and "
                                "itemfield.deleted=0 and " +
                                stateClause(TABLE_ITEM, request) + inClause("item.uuid", chunk);
        db::Statement s(database_, sql);
        // The chunk's uuids are parameters 2 and up here too; 1 stays unused.
        if (!s || !bindChunk(s, chunk)) {
            KLOG(LogDebug, kTag) << "Error while preparing query of gettings items " << db::errorText(database_);
            return;
        }
        while (s.step() == db::Statement::Step::Row) {
            const std::string uuid = s.text(0);
            if (matched.count(uuid))
                continue;
            OpenedValue opened =
                openSealedValue(reinterpret_cast<const char*>(s.blob(2)), s.bytes(2), s.blob(1), s.bytes(1), uuid);
            if (opened.status == OpenedValue::Refused) {
                lastError_ = kCannotDecrypt;
                KLOG(LogDebug, kTag) << kCannotDecrypt;
                continue;
            }
            if (opened.plain->find(request.text.c_str(), 0, request.text.size()) != SecureString::npos) {
                matched.insert(uuid);
                result.push_back(uuid);
            }
        }
    });
    return result;
}

} // namespace Kelvra
