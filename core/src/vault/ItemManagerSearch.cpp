// Item search of ItemManager: words in titles (mode 0), in titles, notes,
// fields and attachment names (mode 1), or text inside the passwords (mode 2).
#include "vault/ItemManager.h"

#include "db/ParamList.h"
#include "db/Statement.h"
#include "utils/Log.h"
#include "utils/StringUtils.h"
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
// Parameter 1 is the word; the candidate uuids of one chunk follow it.
constexpr size_t kUuidsPerChunk = db::kMaxBoundParameters - 1;
// Up to this many candidates, a word is looked for in their own field rows.
constexpr size_t kNarrowSearchUpTo = 4 * kUuidsPerChunk;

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

std::string wordStatement(const ItemSearchRequest& request, const Chunk* chunk)
{
    const std::string where = stateClause(TABLE_ITEM, request) + inClause("item.uuid", chunk);
    if (request.mode == ItemSearchRequest::Titles)
        return std::string("select distinct uuid from ") + TABLE_ITEM + " where title REGEXP ?1 and " + where;
    std::string fieldMatch = "f.deleted=0";
    if (!request.reservedFields)
        fieldMatch += " and f.item_field_uid not between 4000 and 4999";
    // The cheap type test first: a password field's value (long sealed hex) is never searched.
    fieldMatch += " and ((f.type not like '%password' and f.value REGEXP ?1) or f.label REGEXP ?1)";
    const std::string item = std::string("select uuid from ") + TABLE_ITEM + " where " + where +
                             " and (title REGEXP ?1 or note REGEXP ?1 or ";
    // Few candidates: their field rows through the (item, uid) index; the whole
    // vault: one pass over the field rows.
    if (chunk)
        return item + "exists (select 1 from " + TABLE_ITEMFIELD + " f where f.item_uuid=item.uuid and " + fieldMatch +
               "))";
    return item + "uuid in (select f.item_uuid from " + TABLE_ITEMFIELD + " f where " + fieldMatch + "))";
}

// Leaves the uuids that are candidates; no candidates means the whole vault.
void keepCandidates(ItemManager::UuidList& uuids, const ItemManager::UuidList& candidates)
{
    if (candidates.empty())
        return;
    const std::unordered_set<std::string> allowed(candidates.begin(), candidates.end());
    uuids.erase(std::remove_if(uuids.begin(), uuids.end(), [&](const std::string& u) { return !allowed.count(u); }),
                uuids.end());
}

void sortUnique(ItemManager::UuidList& list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace

ItemManager::UuidList ItemManager::searchForWord(const std::string& sql, const std::string& word)
{
    UuidList uuids;
    db::Statement s(database_, sql);
    if (!s || !s.bind(1, word)) {
        KLOG(LogDebug, kTag) << "ERROR while preparing query of searchForWord()" << db::errorText(database_);
        return uuids;
    }
    while (s.step() == db::Statement::Step::Row)
        uuids.push_back(s.text(0));
    return uuids;
}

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

ItemManager::UuidList ItemManager::wordMatches(const ItemSearchRequest& request, const std::string& word,
                                               const UuidList& among)
{
    UuidList found;
    // The field values of a few candidates are read item by item; beyond that
    // one pass over all of them, narrowed here, costs less than a statement per
    // chunk.
    if (request.mode != ItemSearchRequest::Titles && (among.empty() || among.size() > kNarrowSearchUpTo)) {
        found = searchForWord(wordStatement(request, nullptr), word);
        keepCandidates(found, among);
        return found;
    }
    forCandidates(among, [&](const Chunk* chunk) {
        if (!chunk) {
            found = searchForWord(wordStatement(request, nullptr), word);
            return;
        }
        db::Statement s(database_, wordStatement(request, chunk));
        if (!s || !s.bind(1, word) || !bindChunk(s, chunk)) {
            KLOG(LogDebug, kTag) << "ERROR while preparing query of searchForWord()" << db::errorText(database_);
            return;
        }
        while (s.step() == db::Statement::Step::Row)
            found.push_back(s.text(0));
    });
    return found;
}

ItemManager::UuidList ItemManager::searchWords(const ItemSearchRequest& request)
{
    // Mode 1 also finds items through an attachment name containing the whole
    // text; that set is the same for every word.
    UuidList byAttachment;
    if (request.mode == ItemSearchRequest::Everything) {
        byAttachment = getItemUUIDsByAttachmentName(request.text, request.trashed, request.archived);
        keepCandidates(byAttachment, request.itemUuids);
    }

    UuidList running;
    bool first = true;
    for (const std::string& word : StringUtils::split(request.text, ' ', -1)) {
        // A later word need only be looked for among the items the earlier ones found.
        UuidList found = wordMatches(request, word, first ? request.itemUuids : running);
        found.insert(found.end(), byAttachment.begin(), byAttachment.end());
        sortUnique(found);
        if (found.empty())
            return {};
        if (first) {
            running = std::move(found);
            first = false;
        } else {
            UuidList both;
            std::set_intersection(running.begin(), running.end(), found.begin(), found.end(), std::back_inserter(both));
            running = std::move(both);
        }
        if (running.empty())
            return {};
    }
    return running;
}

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
