// The itemfield table of the merge: the newer row wins, its secret values are carried from the
// source item key to the target item key, and its history becomes the union of both rows'
// histories together with the value the losing row held.
#include "sync/Synchronizer.h"

#include "db/Statement.h"
#include "records/ItemFieldTypes.h"
#include "sync/MergeDigest.h"
#include "utils/Clock.h"
#include "utils/Crypto.h"
#include "utils/Log.h"
#include "vault/SealedValue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

namespace Kelvra {

using K = MergeColumnKind;

// One field row as read for copying: the stored cells, with the value and the history held
// decrypted in secure memory.
struct SyncFieldRow {
    // Item uuid in parts[0], then the field uid; writeFieldRow reuses it to address the row in the
    // target copy.
    MergeKey key;
    // In the column order of fieldLayout(). The value and history cells stay as stored, possibly
    // sealed under the source item key, so they must not be written on as they are.
    MergeRow cells;
    // Set in every row that readFieldRow returns, for sealed and plain field types alike; an empty
    // value is an empty string, not null.
    std::unique_ptr<SecureString> value;
    std::vector<std::unique_ptr<SyncHistoryEntry>> history;
    // Decides both ways whether the value is sealed: opened on read and sealed again on write when
    // true, copied as it stands when false.
    bool passwordType = false;
};

namespace {

constexpr const char* kTag = "Synchronizer";
constexpr const char* kUndecryptable = "a field value of the merge cannot be decrypted.";
constexpr const char* kUnencryptable = "a field value of the merge cannot be encrypted for its target.";

// The column order here is a contract with the position constants below and with every cell index
// in this namespace. A column put in before "history" moves the positions after it, so the
// constants have to move along.
const MergeTableLayout& fieldLayout()
{
    static const MergeTableLayout layout{
        "itemfield",
        {{"item_uuid", K::Text}, {"item_field_uid", K::Integer}},
        "updated_at",
        {{"label", K::Text},
         {"value", K::Secret},
         {"deleted", K::Integer},
         {"sensitive", K::Integer},
         {"historical", K::Integer},
         {"type", K::Text},
         {"form_id", K::Text},
         {"updated_at", K::Integer},
         {"value_updated_at", K::Integer},
         {"orde", K::Integer},
         {"wearable", K::Integer},
         {"history", K::Secret},
         {"initial", K::Text},
         {"hash", K::Text},
         {"strength", K::Integer},
         {"algo_version", K::Integer},
         {"excluded", K::Integer},
         {"expiry", K::Integer},
         {"pwned_check_time", K::Integer},
         {"extra", K::Text}},
        "Error while preparing query of getting item field uuids from database.",
        "Error while preparing query of getting item uuids from database.",
        "Error while preparing query of getting item field row from database.",
        "Error while preparing query of updating item field.",
        "Error executing query of updating item field.",
    };
    return layout;
}

// Zero-based positions in the column list of fieldLayout(): label is 0, value 1, and so on up to
// history at 11.
constexpr size_t kValue = 1;
constexpr size_t kType = 5;
constexpr size_t kUpdatedAt = 7;
constexpr size_t kValueUpdatedAt = 8;
constexpr size_t kHistory = 11;

// A missing item row gives a null key and an empty key column a zero-length one; both are refused
// here before the key bytes reach the cipher.
bool usableKey(const SecureMemory::ByteArray* key) { return key && key->length >= Crypto::kKeyBufferLength; }

// Returns null for an unusable key and for each status but Opened. readFieldRow turns that null
// into a failed merge, so an unreadable secret is not mistaken for an empty one.
std::unique_ptr<SecureString> openValue(const std::string& hex, const SecureMemory::ByteArray* key,
                                        const std::string& itemUuid)
{
    if (!usableKey(key))
        return nullptr;
    OpenedValue opened = openSealedValue(hex.data(), static_cast<int>(hex.size()), key->data, key->length, itemUuid);
    if (opened.status != OpenedValue::Opened)
        return nullptr;
    return std::move(opened.plain);
}

// Counterpart of openValue: it takes the same item uuid and gives hex text. Callers skip empty
// text beforehand, so null means that sealing failed, not that there was nothing to seal.
std::unique_ptr<SecureString> sealValue(const SecureString& plain, const SecureMemory::ByteArray* key,
                                        const std::string& itemUuid)
{
    if (!usableKey(key))
        return nullptr;
    auto sealed =
        Crypto::encrypt(plain.data(), static_cast<int32_t>(plain.size()), key->data, key->length, itemUuid.c_str());
    if (!sealed || sealed->length <= 0)
        return nullptr;
    const std::string hex = sealed->toHex();
    return makeSecureString(hex.c_str());
}

// The digest of a field row's content as the user sees it: plain value and history, so that one
// value sealed under two different item keys counts as one.
uint64_t plainDigest(const SyncFieldRow& row)
{
    // Needs a row from readFieldRow, as the value and each history entry are dereferenced without
    // a check. The stored cells of these two columns are left out of the digest in favour of the
    // decrypted copies.
    const MergeTableLayout& layout = fieldLayout();
    MergeDigest digest;
    for (size_t i = 0; i < row.cells.size(); ++i) {
        // Rows get here only with equal updated_at, so the column could not tell them apart.
        if (i == kUpdatedAt)
            continue;
        if (i == kValue) {
            digest.addBytes(row.value->data(), row.value->size());
        } else if (i == kHistory) {
            // Empty entries are skipped because writeFieldRow drops them as well; a row holding
            // some must equal its own rewritten copy.
            for (const auto& entry : row.history) {
                if (entry->value->empty())
                    continue;
                digest.addInteger(static_cast<int64_t>(entry->updatedAt));
                digest.addBytes(entry->value->data(), entry->value->size());
            }
        } else if (layout.columns[i].kind == K::Integer) {
            digest.addInteger(row.cells[i].number);
        } else {
            digest.addBytes(row.cells[i].text.data(), row.cells[i].text.size());
        }
    }
    return digest.value();
}

// Compares position by position, so order counts. A kept history of (20,b),(10,a) differs from the
// merged (10,a),(20,b), and copyFieldPair then rewrites it in sorted order.
bool sameHistory(const std::vector<const SyncHistoryEntry*>& merged,
                 const std::vector<std::unique_ptr<SyncHistoryEntry>>& kept)
{
    if (merged.size() != kept.size())
        return false;
    for (size_t i = 0; i < merged.size(); ++i)
        if (!isSameHistoryEntry(*merged[i], *kept[i]))
            return false;
    return true;
}

} // namespace

// The value breaks ties of time, so that identical entries end up next to each other after
// sorting, which std::unique in mergeFieldHistory depends on.
bool compareItemFieldHistory(const SyncHistoryEntry& x, const SyncHistoryEntry& y)
{
    if (x.updatedAt != y.updatedAt)
        return x.updatedAt < y.updatedAt;
    return *x.value < *y.value;
}

// Time and value must both match: the same value held at 10 and again at 20 remains two entries.
bool isSameHistoryEntry(const SyncHistoryEntry& x, const SyncHistoryEntry& y)
{
    return x.updatedAt == y.updatedAt && *x.value == *y.value;
}

// The result borrows its pointers from both histories and from loserCurrent, so all of these must
// outlive it. Example: winner history (100,a), loser history (100,a),(150,b), winner value d and
// loser current (200,c) give (100,a),(150,b),(200,c).
std::vector<const SyncHistoryEntry*> mergeFieldHistory(const std::vector<std::unique_ptr<SyncHistoryEntry>>& winner,
                                                       const std::vector<std::unique_ptr<SyncHistoryEntry>>& loser,
                                                       const SecureString& winnerValue,
                                                       const SyncHistoryEntry* loserCurrent)
{
    std::vector<const SyncHistoryEntry*> merged;
    for (const auto& entry : winner)
        merged.push_back(entry.get());
    for (const auto& entry : loser)
        merged.push_back(entry.get());
    // Only the value is compared here, not the time. A loser's value b at 200 is not added when an
    // entry (150,b) exists, since the value is already kept.
    if (loserCurrent && !loserCurrent->value->empty() && *loserCurrent->value != winnerValue &&
        std::none_of(merged.begin(), merged.end(),
                     [&](const SyncHistoryEntry* e) { return *e->value == *loserCurrent->value; }))
        merged.push_back(loserCurrent);
    std::stable_sort(merged.begin(), merged.end(), [](const SyncHistoryEntry* x, const SyncHistoryEntry* y) {
        return compareItemFieldHistory(*x, *y);
    });
    // std::unique drops neighbours only, so this has to follow the sort.
    merged.erase(
        std::unique(merged.begin(), merged.end(),
                    [](const SyncHistoryEntry* x, const SyncHistoryEntry* y) { return isSameHistoryEntry(*x, *y); }),
        merged.end());
    return merged;
}

// Reads from the item table of the given database, because the two copies may hold different keys
// for one item. Null means no such item; an item without key bytes gives an empty array, which
// usableKey refuses.
std::unique_ptr<SecureMemory::ByteArray> Synchronizer::getItemKey(const std::string& itemUuid, sqlite3* database)
{
    db::Statement s = db::Statement::cached(database, "select key from item where uuid=?;");
    if (!s || !s.bind(1, itemUuid) || s.step() != db::Statement::Step::Row)
        return nullptr;
    const int length = s.bytes(0);
    auto key = std::make_unique<SecureMemory::ByteArray>(length, false);
    // An empty blob may have no data pointer, so nothing is copied for it.
    if (length > 0)
        std::memcpy(key->data, s.blob(0), static_cast<size_t>(length));
    return key;
}

// Reads the stored cells, then opens the value and the history with the item key of the same
// database. A null result means that the merge has failed, so callers just return.
std::unique_ptr<SyncFieldRow> Synchronizer::readFieldRow(sqlite3* source, const MergeKey& key)
{
    auto cells = readRow(fieldLayout(), source, key);
    if (!cells)
        return nullptr;
    auto row = std::make_unique<SyncFieldRow>();
    row->key = key;
    row->cells = std::move(*cells);
    const std::string& itemUuid = key.parts[0];
    const auto itemKey = getItemKey(itemUuid, source);
    row->passwordType = isPasswordFieldType(row->cells[kType].text);
    const SecureString& stored = *row->cells[kValue].secret;
    // Only password types are sealed. An empty password needs no key, which lets a row without a
    // secret pass even when its item has none.
    if (row->passwordType && !stored.empty()) {
        row->value = openValue(std::string(stored.data(), stored.size()), itemKey.get(), itemUuid);
        if (!row->value) {
            // Written on, the value would be empty on both sides with equal times: lost for good.
            KLOG(LogDebug, "ItemManager") << "field value of type password can not be decrypted." << itemUuid;
            fail(kUndecryptable, nullptr);
            return nullptr;
        }
    } else {
        row->value = std::make_unique<SecureString>(stored);
    }
    // An empty text is not valid JSON and would throw below; here it simply means no history.
    const SecureString& storedHistory = *row->cells[kHistory].secret;
    if (storedHistory.empty())
        return row;
    // Covers text that does not parse as well as elements of an unexpected type, which the JSON
    // library also reports by exceptions. Either one fails the whole merge instead of dropping
    // part of a history.
    try {
        const nlohmann::json entries = nlohmann::json::parse(storedHistory.begin(), storedHistory.end());
        for (const auto& element : entries) {
            auto entry = std::make_unique<SyncHistoryEntry>();
            const std::string text = element.value("value", std::string());
            // An entry without a time takes the current one and so sorts behind older entries in
            // the merged history.
            entry->updatedAt = element.contains("updated_at") ? element["updated_at"].get<uint64_t>()
                                                              : static_cast<uint64_t>(currentTimeSeconds());
            // Entries are marked one by one, so a history can mix sealed and plain ones. Plain
            // entries are taken as they are and become sealed when writeFieldRow next writes the
            // row.
            if (element.value("encrypted", false) && !text.empty()) {
                entry->value = openValue(text, itemKey.get(), itemUuid);
                if (!entry->value) {
                    // The stored text is a secret's ciphertext: its length is enough to diagnose.
                    KLOG(LogDebug, kTag) << "failed to decrypt history << " << text.size()
                                         << " for item uuid:" << itemUuid
                                         << "key size is:" << (itemKey ? itemKey->length : 0);
                    // One entry that cannot be opened gives up the whole merge; going on without
                    // it would drop that old value from the rewritten history.
                    fail(kUndecryptable, nullptr);
                    return nullptr;
                }
            } else {
                entry->value = makeSecureString(text.c_str());
            }
            row->history.push_back(std::move(entry));
        }
    } catch (const std::exception& e) {
        // The exception's text can quote the history, which may hold plain values.
        (void)e;
        KLOG(LogDebug, "Synchronizer:") << "getItemFieldRowForMeta: a field history does not parse";
        fail("a field history of the merge cannot be read.", nullptr);
        return nullptr;
    }
    return row;
}

// Seals the value and the history for the target with the key found there, so the target's item
// row must already be in place: the item table has to be merged before the fields. `history`
// replaces the row's own; `exists` chooses between updating and inserting.
bool Synchronizer::writeFieldRow(const SyncFieldRow& row, sqlite3* target,
                                 const std::vector<const SyncHistoryEntry*>& history, bool exists)
{
    const std::string& itemUuid = row.key.parts[0];
    const auto itemKey = getItemKey(itemUuid, target);
    // Only numbers and texts are copied, as value and history are the sole Secret columns of the
    // layout and are filled in below. A further Secret or Blob column would need its own copying
    // here.
    MergeRow cells;
    for (const auto& cell : row.cells) {
        MergeCell copy;
        copy.number = cell.number;
        copy.text = cell.text;
        cells.push_back(std::move(copy));
    }
    // The same condition as in readFieldRow, so whatever is sealed here is opened again on the
    // next read.
    if (row.passwordType && !row.value->empty()) {
        cells[kValue].secret = sealValue(*row.value, itemKey.get(), itemUuid);
        if (!cells[kValue].secret) {
            fail(kUnencryptable, nullptr);
            return false;
        }
    } else {
        cells[kValue].secret = std::make_unique<SecureString>(*row.value);
    }
    // A row without history is stored as [] and not as an empty text. The digests of the stored
    // texts then differ while plainDigest sees no difference, one of the cases settleFieldTie
    // sorts out.
    nlohmann::json entries = nlohmann::json::array();
    for (const SyncHistoryEntry* entry : history) {
        if (entry->value->empty())
            continue;
        auto sealed = sealValue(*entry->value, itemKey.get(), itemUuid);
        // The key may be missing or too short, or the encryption may fail; the row is then not
        // written at all.
        if (!sealed) {
            fail(kUnencryptable, nullptr);
            return false;
        }
        entries.push_back({{"value", std::string(sealed->data(), sealed->size())},
                           {"updated_at", entry->updatedAt},
                           {"encrypted", true}});
    }
    // With the replace handler, bytes that are not valid UTF-8 are substituted instead of making
    // dump throw, as nothing here catches an exception.
    const std::string text = entries.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    cells[kHistory].secret = makeSecureString(text.c_str());
    return writeRow(fieldLayout(), target, row.key, cells, exists);
}

// Puts the winner's row into the losing copy with the histories of both sides. Both rows are
// decrypted before the first write, since that write overwrites the loser's old value, which has
// to live on in the history.
void Synchronizer::copyFieldPair(const MergeKey& winnerKey, bool winnerIsFirst, const MergeKey& loserKey)
{
    sqlite3* winnerDb = winnerIsFirst ? firstDb() : secondDb();
    sqlite3* loserDb = winnerIsFirst ? secondDb() : firstDb();
    auto winner = readFieldRow(winnerDb, winnerKey);
    auto loser = winner ? readFieldRow(loserDb, loserKey) : nullptr;
    if (!winner || !loser)
        return;
    SyncHistoryEntry loserCurrent;
    // The entry is dated by when the value changed, if known. With value_updated_at 1500 and
    // updated_at 1700 it gets 1500; with value_updated_at 0 it gets 1700.
    const int64_t loserTime = loser->cells[kValueUpdatedAt].number > 0 ? loser->cells[kValueUpdatedAt].number
                                                                       : loser->cells[kUpdatedAt].number;
    loserCurrent.updatedAt = static_cast<uint64_t>(loserTime);
    loserCurrent.value = std::make_unique<SecureString>(*loser->value);
    // The pointers in `history` lead into winner, loser and loserCurrent, which stay alive until
    // both writes below are done.
    const auto history = mergeFieldHistory(winner->history, loser->history, *winner->value, &loserCurrent);
    writeFieldRow(*winner, loserDb, history, true);
    // The winner keeps the loser's value too, so that both copies hold the same history.
    if (!failed() && !sameHistory(history, winner->history))
        writeFieldRow(*winner, winnerDb, history, true);
}

// Returns the result code for the walk: 0 when nothing was written. It compares in two stages,
// first the digests of the stored rows, which need no decryption, then those of the plain content.
int Synchronizer::settleFieldTie(const MergeKey& a, const MergeKey& b)
{
    if (a.extra[0] == b.extra[0])
        return 0;
    // Different stored texts may still be one value under two item keys.
    auto first = readFieldRow(firstDb(), a);
    // When a read fails, the 0 returned below does not mean equal rows; the failure is already
    // recorded.
    auto second = first ? readFieldRow(secondDb(), b) : nullptr;
    if (!first || !second)
        return 0;
    const uint64_t firstDigest = plainDigest(*first);
    const uint64_t secondDigest = plainDigest(*second);
    // Same content under different ciphertext: both copies stay as they are, so a sync does not
    // rewrite them each time.
    if (firstDigest == secondDigest)
        return 0;
    // copyFieldPair reads both rows again, so the decrypted copies are released first.
    first.reset();
    second.reset();
    // The greater digest wins, whichever copy holds it, so the choice does not depend on which
    // side is local. Digests 9 and 4 write the first row into the second copy; with the copies
    // swapped, the same row wins and goes into the first.
    if (firstDigest > secondDigest) {
        copyFieldPair(a, true, b);
        return kWroteSecond;
    }
    copyFieldPair(b, false, a);
    return kWroteFirst;
}

// Even a row that exists on one side only is decrypted and sealed again, since the target may hold
// another key for the item.
void Synchronizer::insertFieldRow(const MergeKey& key, bool intoSecond)
{
    auto row = readFieldRow(intoSecond ? firstDb() : secondDb(), key);
    if (!row)
        return;
    std::vector<const SyncHistoryEntry*> history;
    for (const auto& entry : row->history)
        history.push_back(entry.get());
    writeFieldRow(*row, intoSecond ? secondDb() : firstDb(), history, false);
}

// A deleted item keeps no secrets in either copy, whichever side's fields are newer.
bool Synchronizer::blankFieldsOfDeletedItems(sqlite3* database)
{
    // The second half of the condition leaves out rows already marked deleted and blank, so that a
    // repeated sync changes no rows and reports no write. The times of the rows are not touched.
    db::Statement s(database, "update itemfield set label='',value='',history='',initial='',hash='',deleted=1,"
                              "strength=-1,expiry=-1 where item_uuid in (select uuid from item where deleted!=0) and "
                              "(deleted=0 or value!='' or history!='' or label!='' or hash!='' or initial!='')");
    if (!s || !s.run()) {
        fail(fieldLayout().writeExecuteMessage, database);
        return false;
    }
    if (db::changes(database) > 0)
        noteWrite(database == secondDb());
    return true;
}

// Lists the keys of both copies, takes out the fields of deleted items, walks the rest and finally
// blanks what was taken out. It relies on syncItemTable having run: for equal deleted flags, for
// item keys in both copies and for the revived sets.
int Synchronizer::syncItemFieldTable()
{
    const MergeTableLayout& layout = fieldLayout();
    // The digest skips no column and works on the stored texts, so it may differ for equal content
    // but spares decrypting rows whose stored content matches. It arrives as extra[0].
    const std::string keySelect = "select item_uuid,item_field_uid,updated_at," + digestExpression(layout, {}) +
                                  " from itemfield order by updated_at;";
    auto firstKeys = selectKeys(firstDb(), keySelect, 2, 1, layout.firstKeySelectMessage);
    auto secondKeys = selectKeys(secondDb(), keySelect, 2, 1, layout.secondKeySelectMessage);
    if (failed())
        return kNothingWritten;

    // Both copies agree on the deleted flag after the item merge.
    std::set<std::string> deletedItems;
    {
        // Reading the first copy is enough because the flags already agree.
        db::Statement s(firstDb(), "select uuid from item where deleted!=0");
        if (!s) {
            fail(layout.rowSelectMessage, firstDb());
            return kNothingWritten;
        }
        while (s.step() == db::Statement::Step::Row)
            deletedItems.insert(s.text(0));
    }
    const auto ofDeletedItem = [&](std::vector<MergeKey>& keys) {
        for (auto& key : keys)
            if (deletedItems.count(key.parts[0]))
                key.matched = true;
    };
    ofDeletedItem(firstKeys);
    ofDeletedItem(secondKeys);

    WalkActions actions;
    actions.compare = [&](const MergeKey& a, const MergeKey& b) {
        // A revived item's fields follow the live side regardless of time. If the first copy's
        // blanked field has time 200 and the live one in the second has 100, comparing times would
        // let the blank row win and wipe the live value.
        if (revivedInFirst_.count(a.parts[0]))
            return -1;
        if (revivedInSecond_.count(a.parts[0]))
            return 1;
        return a.time > b.time ? 1 : a.time < b.time ? -1 : 0;
    };
    actions.firstNewer = [&](const MergeKey& a, const MergeKey& b) { copyFieldPair(a, true, b); };
    actions.secondNewer = [&](const MergeKey& a, const MergeKey& b) { copyFieldPair(b, false, a); };
    // Two edits of one second: both copies keep the same value, the other one in the history.
    actions.equal = [&](const MergeKey& a, const MergeKey& b) { return settleFieldTie(a, b); };
    actions.onlyFirst = [&](const MergeKey& a) { insertFieldRow(a, true); };
    actions.onlySecond = [&](const MergeKey& b) { insertFieldRow(b, false); };
    // Rows of deleted items are out of the walk (marked as matched) and blanked below.
    std::vector<MergeKey> liveFirst, liveSecond;
    // The keys are moved out, so firstKeys and secondKeys are not to be used after these loops.
    for (auto& key : firstKeys)
        if (!key.matched)
            liveFirst.push_back(std::move(key));
    for (auto& key : secondKeys)
        if (!key.matched)
            liveSecond.push_back(std::move(key));
    int result = walk(liveFirst, liveSecond, actions);
    // Blanking waits until the walk has succeeded; after a failure the transactions are rolled
    // back anyway.
    if (!failed() && !deletedItems.empty()) {
        // The write flags span the whole merge. The result changes only when blanking is the first
        // write into that copy; if an earlier table already wrote there, the code from the walk
        // stands.
        const bool before = wroteSecond_;
        const bool beforeFirst = wroteFirst_;
        if (blankFieldsOfDeletedItems(firstDb()) && !beforeFirst && wroteFirst_)
            result = kWroteFirst;
        if (blankFieldsOfDeletedItems(secondDb()) && !before && wroteSecond_)
            result = kWroteSecond;
    }
    return result;
}

} // namespace Kelvra
