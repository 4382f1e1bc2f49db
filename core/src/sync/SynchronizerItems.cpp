// The item table of the merge: the newer meta_updated_at carries the row's content, the greater
// field_updated_at is raised on both sides.
#include "sync/Synchronizer.h"

#include "db/Statement.h"
#include "utils/Clock.h"
#include "utils/Log.h"

#include <algorithm>
#include <cstring>

namespace Kelvra {

namespace {

using K = MergeColumnKind;

// The position constants below index this column list, so the two have to change together.
const MergeTableLayout& itemLayout()
{
    static const MergeTableLayout layout{
        "item",
        {{"uuid", K::Text}},
        "meta_updated_at",
        {{"created_at", K::Integer},
         {"meta_updated_at", K::Integer},
         {"field_updated_at", K::Integer},
         {"title", K::Text},
         {"subtitle", K::Text},
         {"note", K::Secret},
         {"icon", K::Text},
         {"favorite", K::Integer},
         {"trashed", K::Integer},
         {"archived", K::Integer},
         {"deleted", K::Integer},
         {"auto_submit", K::Integer},
         {"form_data", K::Text},
         {"category", K::Text},
         {"template", K::Text},
         {"wearable", K::Integer},
         {"usage_count", K::Integer},
         {"last_used", K::Integer},
         {"key", K::Blob},
         {"extra", K::Text},
         {"updated_at", K::Integer}},
        "Error while preparing query of getting item uuids from database.",
        "Error while preparing query of getting item uuids from database.",
        "Error while preparing query of getting item row from database.",
        "Error while preparing query of updating item.",
        "Error executing query of updating item.",
    };
    return layout;
}

// Zero-based positions in the column list of itemLayout(): created_at is 0, updated_at is 20.
constexpr size_t kMetaUpdatedAt = 1;
constexpr size_t kFieldUpdatedAt = 2;
constexpr size_t kTrashed = 8;
constexpr size_t kDeleted = 10;
constexpr size_t kKey = 18;
constexpr size_t kUpdatedAt = 20;

// The columns an edit changes: merged one by one against the agreed copy.
bool isContentColumn(size_t column)
{
    // The clocks are settled by the merge itself, the deleted flag comes with the winner, and each
    // copy's fields are sealed under its own key; none of these may be picked column by column.
    return column != kMetaUpdatedAt && column != kFieldUpdatedAt && column != kDeleted && column != kKey &&
           column != kUpdatedAt;
}

// Compares every form a cell can take without asking for the column's kind. A missing secret or
// blob equals an empty one, and the lengths are compared first so that a null pointer is not
// dereferenced.
bool sameCell(const MergeCell& x, const MergeCell& y)
{
    if (x.number != y.number || x.text != y.text)
        return false;
    const size_t xs = x.secret ? x.secret->size() : 0;
    const size_t ys = y.secret ? y.secret->size() : 0;
    if (xs != ys || (xs && *x.secret != *y.secret))
        return false;
    const int32_t xb = x.blob ? x.blob->length : 0;
    const int32_t yb = y.blob ? y.blob->length : 0;
    return xb == yb && (xb == 0 || std::memcmp(x.blob->data, y.blob->data, static_cast<size_t>(xb)) == 0);
}

// Key list extras: field_updated_at, deleted, content digest.
uint64_t fieldTime(const MergeKey& key) { return static_cast<uint64_t>(key.extra[0]); }
bool isDeleted(const MergeKey& key) { return key.extra[1] != 0; }
int64_t contentDigest(const MergeKey& key) { return key.extra[2]; }

} // namespace

// Must run before syncItemFieldTable: it brings item rows and their keys into both copies and
// fills the revived sets that steer the field merge. The item counters it keeps describe changes
// to the first copy only.
int Synchronizer::syncItemTable()
{
    const MergeTableLayout& layout = itemLayout();
    // The content digest leaves out the clocks and the key, which an update never carries.
    const std::string keySelect = "select uuid,meta_updated_at,field_updated_at,deleted," +
                                  digestExpression(layout, {"field_updated_at", "updated_at", "key"}) +
                                  " from item order by meta_updated_at;";
    // The extras are read by position through fieldTime, isDeleted and contentDigest, so their
    // order in the select must match these helpers.
    auto firstKeys = selectKeys(firstDb(), keySelect, 1, 3, layout.firstKeySelectMessage);
    auto secondKeys = selectKeys(secondDb(), keySelect, 1, 3, layout.secondKeySelectMessage);
    if (failed())
        return kNothingWritten;

    // Moves only the field clock and leaves the rest of the row alone, for a copy whose content is
    // already the one to keep.
    const auto raiseFieldTime = [&](uint64_t time, const std::string& uuid, sqlite3* target) {
        db::Statement s = db::Statement::cached(target, "update item set field_updated_at=? where uuid = ?");
        if (!s) {
            fail(layout.writePrepareMessage, target);
            return;
        }
        if (!s.bind(1, static_cast<int64_t>(time)) || !s.bind(2, uuid) || !s.run()) {
            fail(layout.writeExecuteMessage, target);
            return;
        }
        noteWrite(target == secondDb());
    };
    // Columns that only the losing side changed since the copy both last agreed on are kept from
    // it; the merged row then goes into both copies. True when the winner's row was changed.
    const auto takeLosersColumns = [&](MergeRow& row, const MergeKey& winner, const MergeKey& loser, sqlite3* loserDb) {
        // A column merge needs an open agreed copy and an item live on both sides; a deletion is
        // taken or overruled as a whole.
        if (!baseDb() || isDeleted(winner) || isDeleted(loser))
            return false;
        // Not required: an item missing from the agreed copy is no failure, the winner's row is
        // then used unmixed.
        auto base = readRow(layout, baseDb(), winner, false);
        // The agreed row must be live and no newer than either side. With base time 300 and sides
        // at 250 and 400 it cannot be what both started from, so no columns are mixed.
        if (!base || (*base)[kDeleted].number != 0 ||
            static_cast<uint64_t>((*base)[kMetaUpdatedAt].number) > std::min(winner.time, loser.time))
            return false;
        auto theirs = readRow(layout, loserDb, loser);
        if (!theirs)
            return false;
        bool taken = false;
        for (size_t i = 0; i < row.size(); ++i) {
            // Takes a column only if the winner left it alone and the loser changed it. Title A in
            // the base, A in the winner and B in the loser gives B; if both changed it, the
            // winner's stays.
            if (!isContentColumn(i) || !sameCell(row[i], (*base)[i]) || sameCell((*theirs)[i], (*base)[i]))
                continue;
            row[i] = std::move((*theirs)[i]);
            taken = true;
        }
        return taken;
    };
    // The winner's row over the loser's. A deleted loser has no item key any more: a live winner
    // brings its own, and all of its fields follow (the loser's blanked fields carry old times).
    const auto copyOver = [&](const MergeKey& winner, const MergeKey& loser, bool intoSecond) {
        // Returns true when the row written is a trashed one, which intoFirst counts as a
        // deletion.
        sqlite3* source = intoSecond ? firstDb() : secondDb();
        sqlite3* target = intoSecond ? secondDb() : firstDb();
        auto row = readRow(layout, source, winner);
        if (!row)
            return false;
        const uint64_t fieldTimeOfLoser = fieldTime(loser);
        // The content winner may have the older field clock. With 300 against the loser's 400, the
        // row carries 400 into the target and the source is raised to 400 too, so both end equal.
        if (fieldTimeOfLoser > fieldTime(winner)) {
            (*row)[kFieldUpdatedAt].number = static_cast<int64_t>(fieldTimeOfLoser);
            raiseFieldTime(fieldTimeOfLoser, winner.parts[0], source);
        }
        (*row)[kUpdatedAt].number = currentTimeSeconds();
        const bool revives = isDeleted(loser) && !isDeleted(winner);
        // Noted for the copy that is written to; syncItemFieldTable then lets the other side win
        // for each field of this item.
        if (revives)
            (intoSecond ? revivedInSecond_ : revivedInFirst_).insert(winner.parts[0]);
        // The target's fields are sealed under the target's own key, so replacing it would make
        // them unreadable. Only a revived item, which has no key left there, takes the winner's.
        std::set<std::string> keep;
        if (!revives)
            keep.insert("key");
        // Has to come before the write below, which overwrites the loser's row it reads from.
        const bool merged = takeLosersColumns(*row, winner, loser, target);
        if (!writeRow(layout, target, winner, *row, true, keep))
            return false;
        // The mixed row is new to the winner's copy as well. It counts as a modification only when
        // that copy is the first one.
        if (merged && writeRow(layout, source, winner, *row, true, {"key"}) && intoSecond)
            ++itemModifiedCount;
        return (*row)[kTrashed].number != 0;
    };

    WalkActions actions;
    // A deletion is final against an edit of the same second; otherwise the newer content wins.
    actions.compare = [](const MergeKey& a, const MergeKey& b) {
        // The content clock decides first. At equal times a deleted row counts as newer: both at
        // 500 with the first deleted gives 1, and the deletion goes into the second copy.
        if (a.time != b.time)
            return a.time > b.time ? 1 : -1;
        if (isDeleted(a) != isDeleted(b))
            return isDeleted(a) ? 1 : -1;
        return 0;
    };
    const auto intoFirst = [&](const MergeKey& a, const MergeKey& b) {
        if (copyOver(b, a, false))
            ++itemDeletedCount;
        else
            ++itemModifiedCount;
    };
    actions.firstNewer = [&](const MergeKey& a, const MergeKey& b) { copyOver(a, b, true); };
    actions.secondNewer = intoFirst;
    actions.equal = [&](const MergeKey& a, const MergeKey& b) {
        // Two edits of one second: both copies keep the same one of them.
        if (contentDigest(a) != contentDigest(b)) {
            // The 2 is the position of the content digest among the key extras.
            if (firstWinsTie(a, b, 2)) {
                copyOver(a, b, true);
                return kWroteSecond;
            }
            intoFirst(a, b);
            return kWroteFirst;
        }
        // The content is equal here, so only the lower field clock is raised: 300 in the first and
        // 450 in the second writes 450 into the first.
        if (fieldTime(a) > fieldTime(b)) {
            raiseFieldTime(fieldTime(a), a.parts[0], secondDb());
            return kWroteSecond;
        }
        if (fieldTime(a) < fieldTime(b)) {
            raiseFieldTime(fieldTime(b), a.parts[0], firstDb());
            ++itemModifiedCount;
            return kWroteFirst;
        }
        return 0;
    };
    // Copies the whole row including the item key, so that syncItemFieldTable finds a key in the
    // target when it seals the item's fields.
    const auto insert = [&](const MergeKey& key, bool intoSecond) {
        auto row = readRow(layout, intoSecond ? firstDb() : secondDb(), key);
        if (!row)
            return false;
        // Only logged, and the row is still inserted. A non-empty password field of such an item
        // will fail the merge later, when its value cannot be opened.
        if (!(*row)[kKey].blob && (*row)[kDeleted].number == 0) {
            KLOG(LogDebug, "Synchronizer") << "encryption key for item not found in database." << key.parts[0];
        }
        (*row)[kUpdatedAt].number = currentTimeSeconds();
        KLOG(LogDebug, "Synchronizer") << "addOrUpdateItemRow"
                                       << "adding encryption key of item";
        return writeRow(layout, intoSecond ? secondDb() : firstDb(), key, *row, false);
    };
    actions.onlyFirst = [&](const MergeKey& a) { insert(a, true); };
    actions.onlySecond = [&](const MergeKey& b) {
        // Counted only once the row has really been written.
        if (insert(b, false))
            ++itemAddedCount;
    };
    return walk(firstKeys, secondKeys, actions);
}

} // namespace Kelvra
