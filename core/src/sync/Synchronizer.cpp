/*
 * Merges two open copies of a vault, the local one (first) and the cloud one (second), by copying
 * the newer version of a row over the older. startSync opens a transaction on each copy, runs one
 * step per table and commits only when no step failed. A table step such as copyTable lists the
 * keys of both sides with selectKeys, lets walk pair them and choose a direction, and moves rows
 * with readRow and writeRow. Database errors are not thrown: fail stores a message, and callers
 * must test failed() before they trust a list or go on.
 */
#include "sync/Synchronizer.h"

#include "db/Statement.h"
#include "db/Transaction.h"
#include "sync/MergeDigest.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "vault/Vault.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <unordered_map>

namespace Kelvra {

namespace {

constexpr const char* kTag = "Synchronizer";

// The separator after each part keeps apart keys whose plain joined text would be equal: ("ab",
// "c") and ("a", "bc") both read "abc" without it.
std::string joinedKey(const MergeKey& key)
{
    std::string joined;
    for (const auto& part : key.parts) {
        joined += part;
        joined.push_back('\x1f');
    }
    return joined;
}

// Keys travel as text whatever the column type, so an integer key is turned back into a number
// here. std::stoll throws on empty text, hence the "0".
bool bindKeyPart(db::Statement& s, int index, const MergeColumn& column, const std::string& part)
{
    if (column.kind == MergeColumnKind::Integer)
        return s.bind(index, static_cast<int64_t>(std::stoll(part.empty() ? "0" : part)));
    return s.bind(index, part);
}

// The counterpart of readCell: an absent secret is written as an empty string and an absent blob
// with length zero. A kind not listed gives false, which writeRow turns into a failed merge.
bool bindCell(db::Statement& s, int index, const MergeColumn& column, const MergeCell& cell)
{
    switch (column.kind) {
    case MergeColumnKind::Integer:
        return s.bind(index, cell.number);
    case MergeColumnKind::Text:
        return s.bind(index, cell.text);
    case MergeColumnKind::Secret:
        return cell.secret ? s.bind(index, cell.secret->data(), static_cast<int>(cell.secret->size()))
                           : s.bind(index, std::string());
    case MergeColumnKind::Blob:
        return cell.blob && cell.blob->length > 0 ? s.bindBlob(index, cell.blob->data, cell.blob->length)
                                                  : s.bindBlob(index, "", 0);
    }
    return false;
}

// NULL is not carried over: it is read as 0, empty text, an empty secret or no blob, so a copied
// row holds those values where its source had NULL.
MergeCell readCell(const db::Statement& s, int column, MergeColumnKind kind)
{
    MergeCell cell;
    switch (kind) {
    case MergeColumnKind::Integer:
        cell.number = s.isNull(column) ? 0 : s.integer64(column);
        break;
    case MergeColumnKind::Text:
        cell.text = s.isNull(column) ? std::string() : s.text(column);
        break;
    case MergeColumnKind::Secret: {
        const unsigned char* bytes = s.isNull(column) ? nullptr : s.blob(column);
        const int length = bytes ? s.bytes(column) : 0;
        cell.secret = std::make_unique<SecureString>();
        if (length > 0)
            cell.secret->assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        break;
    }
    case MergeColumnKind::Blob: {
        const int length = s.isNull(column) ? 0 : s.bytes(column);
        if (length > 0) {
            cell.blob = std::make_unique<SecureMemory::ByteArray>(length, false);
            std::memcpy(cell.blob->data, s.blob(column), static_cast<size_t>(length));
        }
        break;
    }
    }
    return cell;
}

// For keys a and b this gives "a=? and b=?". The marks follow the order of layout.keys, and the
// binding loops in readRow and writeRow count on that. A layout needs at least one key, or the
// where clause is left empty.
std::string keyCondition(const MergeTableLayout& layout)
{
    std::string condition;
    for (const auto& key : layout.keys) {
        if (!condition.empty())
            condition += " and ";
        condition += std::string(key.name) + "=?";
    }
    return condition;
}

} // namespace

Synchronizer::Synchronizer(std::shared_ptr<Vault> first, std::shared_ptr<Vault> second, std::string localVaultFolder,
                           std::shared_ptr<Vault> base)
    : first_(std::move(first)), second_(std::move(second)), localVaultFolder_(std::move(localVaultFolder)),
      base_(std::move(base))
{
}

Synchronizer::~Synchronizer() { KLOG(LogDebug, kTag) << "Kelvra::Synchronizer::~Synchronizer"; }

// firstDb and secondDb use their vault without a null test, so startSync checks both pointers
// before it calls them.
sqlite3* Synchronizer::firstDb() const { return first_->connection(); }
sqlite3* Synchronizer::secondDb() const { return second_->connection(); }
// The base copy is optional: null means there is none or it is not ready, so a user of this
// connection must test it.
sqlite3* Synchronizer::baseDb() const { return base_ && base_->isReady() ? base_->connection() : nullptr; }

void Synchronizer::noteWrite(bool intoSecond)
{
    if (intoSecond)
        wroteSecond_ = true;
    else
        wroteFirst_ = true;
}

void Synchronizer::fail(const std::string& message, sqlite3* database)
{
    const std::string error = database ? db::errorText(database) : std::string();
    KLOG(LogDebug, kTag) << message << error;
    // The answer reports the first message only; later ones, and the error text read from the
    // database here, go to the log.
    if (failure_.empty())
        failure_ = message;
}

std::string Synchronizer::startSync()
{
    if (!first_ || !second_ || !first_->isReady() || !second_->isReady() || !firstDb() || !secondDb())
        return compactJson({{"real_sync_result", kNotOpen}});
    itemAddedCount = itemDeletedCount = itemModifiedCount = 0;
    attAddedCount = attDeletedCount = attModifiedCount = 0;
    wroteFirst_ = wroteSecond_ = false;
    failure_.clear();
    revivedInFirst_.clear();
    revivedInSecond_.clear();

    std::vector<std::string> downloadList;
    std::vector<std::string> uploadList;
    int result = kNothingWritten;
    // The key selects call the digest function in SQL, so each connection needs it before the
    // first table step.
    if (!installMergeDigest(firstDb()) || !installMergeDigest(secondDb()) ||
        (baseDb() && !installMergeDigest(baseDb())))
        fail("the merge cannot compare row contents.", nullptr);
    if (!failed()) {
        db::Transaction firstTx(firstDb());
        db::Transaction secondTx(secondDb());
        if (!firstTx.active() || !secondTx.active()) {
            fail("the merge transactions cannot begin.", nullptr);
        } else {
            const std::pair<const char*, std::function<int()>> steps[] = {
                {"item", [this] { return syncItemTable(); }},
                {"itemfield", [this] { return syncItemFieldTable(); }},
                {"folder", [this] { return syncFoldersTable(); }},
                {"folder_items", [this] { return syncFolderItemsTable(); }},
                {"custom_icon", [this] { return syncCustomIconTable(); }},
                {"category", [this] { return syncCategoryTable(); }},
                {"template", [this] { return syncTemplateTable(); }},
                {"share_info", [this] { return syncShareInfoTable(); }},
                {"attachment", [&] { return syncAttachmentTable(downloadList, uploadList); }},
            };
            // Steps run in the order listed, and the first failure ends the loop and prevents the
            // commits. Results are joined with a bitwise or, so a later table that wrote nothing
            // does not erase what an earlier one reported.
            for (const auto& step : steps) {
                const int tableResult = step.second();
                result |= tableResult;
                KLOG(LogDebug, "Synchronizer:")
                    << "Kelvra::Synchronizer::startSync" << result << ":" << tableResult << step.first;
                if (failed())
                    break;
            }
        }
        // Both copies keep the merge or neither does.
        if (!failed() && !firstTx.commit())
            fail("the merge of the local copy cannot be committed." + firstTx.error(), nullptr);
        if (!failed() && !secondTx.commit())
            fail("the merge of the cloud copy cannot be committed." + secondTx.error(), nullptr);
    }
    if (failed()) {
        wroteFirst_ = wroteSecond_ = false;
        // A failed merge answers with kNotOpen, the code also used for copies that are not open;
        // merge_error tells the two apart.
        return compactJson({{"real_sync_result", kNotOpen}, {"merge_error", failure_}});
    }

    nlohmann::json record = {{"real_sync_result", result}};
    // The lists are added only when they hold something, so a reader must take an absent key as an
    // empty list.
    if (!downloadList.empty())
        record["attachment_download"] = downloadList;
    if (!uploadList.empty())
        record["attachment_upload"] = uploadList;
    record["itemAddedCount"] = itemAddedCount;
    record["itemDeletedCount"] = itemDeletedCount;
    record["itemModifiedCount"] = itemModifiedCount;
    record["attAddedCount"] = attAddedCount;
    record["attModifiedCount"] = attModifiedCount;
    record["attDeletedCount"] = attDeletedCount;

    // The newer modification mark travels with its device.
    const uint64_t firstTime = static_cast<uint64_t>(first_->meta().last_modified_time);
    const uint64_t secondTime = static_cast<uint64_t>(second_->meta().last_modified_time);
    // With marks 200 and 100 the second copy takes 200 and the first one's device; equal marks
    // change nothing. This comes after the commits and does not alter the result already in the
    // record.
    if (firstTime > secondTime) {
        second_->setLastModifiedMeta(first_->meta().last_modified_time, first_->meta().last_modified_device);
    } else if (secondTime > firstTime) {
        first_->setLastModifiedMeta(second_->meta().last_modified_time, second_->meta().last_modified_device);
    }
    return compactJson(record);
}

std::vector<MergeKey> Synchronizer::selectKeys(sqlite3* database, const std::string& sql, size_t keyParts,
                                               size_t extras, const char* message)
{
    std::vector<MergeKey> keys;
    db::Statement s(database, sql);
    if (!s) {
        // An unreadable table would make every row of the other side look missing.
        fail(message, database);
        return keys;
    }
    for (;;) {
        const auto step = s.step();
        if (step == db::Statement::Step::Done)
            break;
        if (step != db::Statement::Step::Row) {
            // A list cut short would make the unread rows look missing as well. The keys read so
            // far are still returned, so the caller has to check failed() before using them.
            fail(message, database);
            break;
        }
        // The select must return the key parts, then the time, then the extras. With two key parts
        // and one extra, columns 0 and 1 are the key, 2 is the time and 3 the extra.
        MergeKey key;
        for (size_t i = 0; i < keyParts; ++i)
            key.parts.push_back(s.isNull(static_cast<int>(i)) ? std::string() : s.text(static_cast<int>(i)));
        key.time = static_cast<uint64_t>(s.integer64(static_cast<int>(keyParts)));
        for (size_t i = 0; i < extras; ++i)
            key.extra.push_back(s.integer64(static_cast<int>(keyParts + 1 + i)));
        keys.push_back(std::move(key));
    }
    return keys;
}

// Handles the keys found on both sides first, then the leftovers of each list. In actions, compare
// and equal may be empty; the other four are called without a test and must be set.
int Synchronizer::walk(std::vector<MergeKey>& firstKeys, std::vector<MergeKey>& secondKeys, const WalkActions& actions)
{
    // Matching goes by a hash of the key; among equal keys of the second list the last one in list
    // order is taken, as a search from its end would find.
    std::unordered_map<std::string, std::vector<size_t>> index;
    index.reserve(secondKeys.size());
    // Positions are pushed in ascending order, so back() is the last one in the list. Where the
    // select sorts by time, as in copyTable, that is the newest row of the key.
    for (size_t j = 0; j < secondKeys.size(); ++j)
        index[joinedKey(secondKeys[j])].push_back(j);

    int result = kNothingWritten;
    for (size_t i = firstKeys.size(); i-- > 0 && !failed();) {
        MergeKey& a = firstKeys[i];
        const auto found = index.find(joinedKey(a));
        // A match uses up its position. If a key stands twice in the first list and once in the
        // second, the second lookup finds nothing left and that row is treated as present only in
        // the first.
        if (found == index.end() || found->second.empty())
            continue;
        MergeKey& b = secondKeys[found->second.back()];
        found->second.pop_back();
        a.matched = b.matched = true;
        const int order = actions.compare ? actions.compare(a, b) : (a.time > b.time ? 1 : a.time < b.time ? -1 : 0);
        if (order > 0) {
            actions.firstNewer(a, b);
            result = kWroteSecond;
        } else if (order < 0) {
            actions.secondNewer(a, b);
            result = kWroteFirst;
        } else if (actions.equal) {
            if (const int wrote = actions.equal(a, b))
                result = wrote;
        }
    }
    for (const auto& a : firstKeys) {
        if (a.matched || failed())
            continue;
        result = kWroteSecond;
        actions.onlyFirst(a);
    }
    for (const auto& b : secondKeys) {
        if (b.matched || failed())
            continue;
        result = kWroteFirst;
        actions.onlySecond(b);
    }
    return result;
}

// Cells come back in the order of layout.columns, and writeRow relies on row[i] belonging to
// column i. A row that cannot be read is a failure only when `required` is set; otherwise the
// caller just gets null.
std::unique_ptr<MergeRow> Synchronizer::readRow(const MergeTableLayout& layout, sqlite3* source, const MergeKey& key,
                                                bool required)
{
    std::string columns;
    for (const auto& column : layout.columns)
        columns += (columns.empty() ? "" : ",") + std::string(column.name);
    db::Statement s = db::Statement::cached(
        source, "select " + columns + " from " + layout.table + " where " + keyCondition(layout) + " limit 1");
    if (!s) {
        if (required)
            fail(layout.rowSelectMessage, source);
        return nullptr;
    }
    bool bound = true;
    for (size_t i = 0; i < layout.keys.size(); ++i)
        bound = bound && bindKeyPart(s, static_cast<int>(i + 1), layout.keys[i], key.parts[i]);
    const auto step = bound ? s.step() : db::Statement::Step::Error;
    if (step != db::Statement::Step::Row) {
        if (required)
            fail(layout.rowSelectMessage, source);
        return nullptr;
    }
    auto row = std::make_unique<MergeRow>();
    for (size_t i = 0; i < layout.columns.size(); ++i)
        row->push_back(readCell(s, static_cast<int>(i), layout.columns[i].kind));
    return row;
}

// Updates an existing row or inserts a new one. skipOnUpdate does not affect the insert, which
// names all columns; it must leave at least one column, or the update has nothing to set.
bool Synchronizer::writeRow(const MergeTableLayout& layout, sqlite3* target, const MergeKey& key, const MergeRow& row,
                            bool exists, const std::set<std::string>& skipOnUpdate)
{
    // selectKeys turns a NULL key part into empty text. Such a key is refused here, before any
    // statement is prepared.
    for (const auto& part : key.parts) {
        if (part.empty()) {
            fail(layout.writePrepareMessage, nullptr);
            return false;
        }
    }
    std::string sql;
    std::vector<size_t> bound;
    if (exists) {
        sql = std::string("update ") + layout.table + " set ";
        for (size_t i = 0; i < layout.columns.size(); ++i) {
            if (skipOnUpdate.count(layout.columns[i].name))
                continue;
            sql += (bound.empty() ? "" : ",") + std::string(layout.columns[i].name) + "=?";
            bound.push_back(i);
        }
        sql += " where " + keyCondition(layout);
    } else {
        std::string names;
        std::string marks;
        for (const auto& k : layout.keys) {
            names += (names.empty() ? "" : ",") + std::string(k.name);
            marks += marks.empty() ? "?" : ",?";
        }
        for (size_t i = 0; i < layout.columns.size(); ++i) {
            names += "," + std::string(layout.columns[i].name);
            marks += ",?";
            bound.push_back(i);
        }
        sql = std::string("INSERT INTO ") + layout.table + "(" + names + ") VALUES(" + marks + ");";
    }
    db::Statement s = db::Statement::cached(target, sql);
    if (!s) {
        fail(layout.writePrepareMessage, target);
        return false;
    }
    // For key k and columns x and y, the update reads "set x=?,y=? where k=?" and binds x, y, k as
    // 1, 2, 3, while the insert names the key first and binds k, x, y. That is why a key loop
    // stands on each side of the cell loop, with only one of them running.
    int index = 1;
    bool ok = true;
    if (!exists)
        for (size_t i = 0; i < layout.keys.size(); ++i)
            ok = ok && bindKeyPart(s, index++, layout.keys[i], key.parts[i]);
    for (size_t column : bound)
        ok = ok && bindCell(s, index++, layout.columns[column], row[column]);
    if (exists)
        for (size_t i = 0; i < layout.keys.size(); ++i)
            ok = ok && bindKeyPart(s, index++, layout.keys[i], key.parts[i]);
    if (!ok || !s.run()) {
        fail(layout.writeExecuteMessage, target);
        return false;
    }
    noteWrite(target == secondDb());
    return true;
}

// `exists` must say whether the target already holds the key, since it chooses between update and
// insert. Errors are not returned: readRow and writeRow record them, and walk stops before the
// next row.
void Synchronizer::copyRow(const MergeTableLayout& layout, bool intoSecond, const MergeKey& key, bool exists)
{
    sqlite3* source = intoSecond ? firstDb() : secondDb();
    sqlite3* target = intoSecond ? secondDb() : firstDb();
    if (auto row = readRow(layout, source, key))
        writeRow(layout, target, key, *row, exists);
}

// Builds an SQL call over a row's contents, with arguments such as (ifnull(a,0),b) for an integer
// a and a text b. The ifnull matches readCell, so NULL and 0 do not count as a difference. The
// time column is left out because times are compared separately.
std::string Synchronizer::digestExpression(const MergeTableLayout& layout, const std::set<std::string>& skip)
{
    std::string expression = std::string(kMergeDigestFunction) + "(";
    bool firstColumn = true;
    for (const auto& column : layout.columns) {
        if (skip.count(column.name) || column.name == std::string(layout.timeColumn))
            continue;
        expression += firstColumn ? "" : ",";
        firstColumn = false;
        expression += column.kind == MergeColumnKind::Integer ? "ifnull(" + std::string(column.name) + ",0)"
                                                              : std::string(column.name);
    }
    return expression + ")";
}

// The larger digest wins, so the choice depends on the contents and not on which copy is first:
// with the copies swapped, the same row is kept. The cast sets the order, as a digest stored as -1
// counts as the largest value and beats 5. Equal digests give false, so callers test for equality
// beforehand.
bool Synchronizer::firstWinsTie(const MergeKey& a, const MergeKey& b, size_t digestAt)
{
    return static_cast<uint64_t>(a.extra[digestAt]) > static_cast<uint64_t>(b.extra[digestAt]);
}

// Merges a table by time alone, with the digest as the single extra value of each key. Rows with
// equal times can thus be compared without loading their cells, and only a row that is to be
// copied is read in full.
int Synchronizer::copyTable(const MergeTableLayout& layout)
{
    std::string keySelect = "select ";
    for (const auto& key : layout.keys)
        keySelect += std::string(key.name) + ",";
    keySelect += std::string(layout.timeColumn) + "," + digestExpression(layout, {}) + " from " + layout.table +
                 " order by " + layout.timeColumn + ";";
    auto firstKeys = selectKeys(firstDb(), keySelect, layout.keys.size(), 1, layout.firstKeySelectMessage);
    auto secondKeys = selectKeys(secondDb(), keySelect, layout.keys.size(), 1, layout.secondKeySelectMessage);
    if (failed())
        return kNothingWritten;
    WalkActions actions;
    // When keepRevivedRow returns true, the newer row is not copied over the other one.
    actions.firstNewer = [&](const MergeKey& a, const MergeKey&) {
        if (!keepRevivedRow(layout, a, false))
            copyRow(layout, true, a, true);
    };
    actions.secondNewer = [&](const MergeKey&, const MergeKey& b) {
        if (!keepRevivedRow(layout, b, true))
            copyRow(layout, false, b, true);
    };
    // Two edits of one second: both copies keep the same one of them.
    actions.equal = [&](const MergeKey& a, const MergeKey& b) {
        // Equal time and equal digest mean the rows agree, and 0 tells walk that nothing was
        // written. With digests 7 and 9 the second row wins, goes into the first copy, and
        // kWroteFirst is returned.
        if (a.extra[0] == b.extra[0])
            return 0;
        if (firstWinsTie(a, b, 0)) {
            copyRow(layout, true, a, true);
            return kWroteSecond;
        }
        copyRow(layout, false, b, true);
        return kWroteFirst;
    };
    // The other side lacks the key, so `exists` is false and the row goes in as an insert.
    actions.onlyFirst = [&](const MergeKey& a) { copyRow(layout, true, a, false); };
    actions.onlySecond = [&](const MergeKey& b) { copyRow(layout, false, b, false); };
    return walk(firstKeys, secondKeys, actions);
}

} // namespace Kelvra
