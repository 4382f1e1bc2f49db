// The record tables of the merge: folders, tag links, custom icons, categories, templates, share
// entries and attachment rows, with the lists of attachment files that must travel.
#include "sync/Synchronizer.h"

#include "db/Statement.h"
#include "utils/Clock.h"
#include "utils/Log.h"
#include "utils/Utility.h"

#include <algorithm>

namespace Kelvra {

namespace {

using K = MergeColumnKind;

// Entries are matched by position, so a new value must go into its own slot. The deleted flag
// travels as a plain column: a removed folder reaches the other copy as an updated row, not as a
// missing one. parent_uuid carries the nesting along.
const MergeTableLayout kFolder{
    "folder",
    {{"uuid", K::Text}},
    "updated_at",
    {{"title", K::Text},
     {"icon", K::Text},
     {"updated_at", K::Integer},
     {"deleted", K::Integer},
     {"parent_uuid", K::Text},
     {"extra", K::Text}},
    "Error while preparing query of getting item folder uuids from database.",
    "Error while preparing query of getting item uuids from database.",
    "Error while preparing query of getting item folder from database.",
    "Error while preparing query of updating folder.",
    "Error executing query of updating folder.",
};

// The link's extra travels with it: blanking it on every copy would lose what it holds.
const MergeTableLayout kFolderItems{
    "folder_items",
    {{"folder_uuid", K::Text}, {"item_uuid", K::Text}},
    "updated_at",
    {{"updated_at", K::Integer}, {"deleted", K::Integer}, {"extra", K::Text}},
    "Error while preparing query of getting item folder uuids from database.",
    "Error while preparing query of getting item-folder uuids from database.",
    "Error while preparing query of getting item folder uuids from database.",
    "Error while preparing query of updating item folder.",
    "Error executing query of updating item folder.",
};

const MergeTableLayout kCustomIcon{
    "custom_icon",
    {{"uuid", K::Text}},
    "updated_at",
    {{"data", K::Blob}, {"updated_at", K::Integer}, {"deleted", K::Integer}, {"type", K::Text}, {"extra", K::Text}},
    "Error while preparing query of getting custom icon uuids from database.",
    "Error while preparing query of getting custom icon from database.",
    "Error while preparing query of getting custom icon row from database.",
    "Error while preparing query of adding/updating custom icon row.",
    "Error executing query of adding/updating custom icon row.",
};

const MergeTableLayout kCategory{
    "category",
    {{"uuid", K::Text}},
    "updated_at",
    {{"title", K::Text}, {"icon", K::Text}, {"updated_at", K::Integer}, {"deleted", K::Integer}, {"extra", K::Text}},
    "Error while preparing query of getting category uuids from database.",
    "Error while preparing query of getting category uuids from database.",
    "Error while preparing query of getting category from database.",
    "Error while preparing query of updating category.",
    "Error executing query of updating category.",
};

// The column names go into the SQL as they stand, so cateogry_uuid has to stay spelled as it is in
// the database schema.
const MergeTableLayout kTemplate{
    "template",
    {{"uuid", K::Text}},
    "updated_at",
    {{"title", K::Text},
     {"cateogry_uuid", K::Text},
     {"icon", K::Text},
     {"field_json", K::Text},
     {"updated_at", K::Integer},
     {"deleted", K::Integer},
     {"extra", K::Text}},
    "Error while preparing query of getting template uuids from database.",
    "Error while preparing query of getting template uuids from database.",
    "Error while preparing query of getting template from database.",
    "Error while preparing query of updating template.",
    "Error executing query of updating template.",
};

// This is the one layout here without an extra column. It also names no item_uuid among its keys
// or columns, so itemOf gives "" for its rows.
const MergeTableLayout kShareInfo{
    "share_info",
    {{"uuid", K::Text}},
    "updated_at",
    {{"title", K::Text}, {"value", K::Text}, {"updated_at", K::Integer}, {"deleted", K::Integer}},
    "Error while preparing query of getting item folder uuids from database.",
    "Error while preparing query of getting item-folder uuids from database.",
    "Error while preparing query of getting item folder uuids from database.",
    "Error while preparing query of updating psk items.",
    "Error executing query of updating psk items.",
};

const MergeTableLayout kAttachment{
    "attachment",
    {{"uuid", K::Text}},
    "updated_at",
    {{"item_uuid", K::Text},
     {"name", K::Text},
     {"size", K::Integer},
     {"orde", K::Integer},
     {"mime", K::Text},
     {"updated_at", K::Integer},
     {"created_at", K::Integer},
     {"deleted", K::Integer},
     {"internal", K::Integer},
     {"password", K::Blob},
     {"data", K::Blob},
     {"extra", K::Text}},
    "Error while preparing query of getting attachments uuids from database.",
    "Error while preparing query of getting attachments icon from database.",
    "Error while preparing query of getting Attachments row from database.",
    "Error while preparing query of adding/updating attachemnts row.",
    "Error executing query of adding/updating attachments row.",
};

// Positions in kAttachment.columns, counted from 0: item_uuid is 0, updated_at is 5, deleted is 7
// and internal is 8. The compiler does not check them, so a column inserted before internal means
// changing these constants too.
constexpr size_t kAttachmentDeleted = 7;
constexpr size_t kAttachmentInternal = 8;

// True for a row whose file has to exist in the cloud and on each device. The condition matches
// the where clause in getExternalAttachmentUuids, and the two must change together.
bool keepsAFile(const MergeRow& row)
{
    return row[kAttachmentInternal].number == 0 && row[kAttachmentDeleted].number == 0;
}

// Compares the text of the names, not the pointers. A name that is not there gives columns.size(),
// so a caller must test the result before using it as an index: "item_uuid" in kShareInfo gives 4,
// one past its last column.
size_t columnIndex(const MergeTableLayout& layout, const char* name)
{
    for (size_t i = 0; i < layout.columns.size(); ++i)
        if (std::string(layout.columns[i].name) == name)
            return i;
    return layout.columns.size();
}

// The item a row belongs to: a column of it, or a part of its key; "" for rows of no item.
std::string itemOf(const MergeTableLayout& layout, const MergeKey& key, const MergeRow& row)
{
    // For a layout without that column the index equals the column count, the size test fails and
    // the search goes on in the key. Attachment rows are answered here, from column 0.
    const size_t column = columnIndex(layout, "item_uuid");
    if (column < row.size())
        return row[column].text;
    // Tag links end up here: item_uuid is the second key of kFolderItems, so the answer is
    // key.parts[1].
    for (size_t i = 0; i < layout.keys.size() && i < key.parts.size(); ++i)
        if (std::string(layout.keys[i].name) == "item_uuid")
            return key.parts[i];
    return {};
}

} // namespace

// A purge blanks the item's attachment rows (their keys too) and tag links with a newer time
// than the edit that kept the item live on another device. When that edit revives the item, its
// rows come back with it: the live row goes into both copies with a new time, so that it also
// wins over the purge on devices that have not merged yet.
bool Synchronizer::keepRevivedRow(const MergeTableLayout& layout, const MergeKey& key, bool liveInFirst)
{
    // The set that counts is the one of the copy holding the purge: a row that is live in the
    // first copy is looked up among the items revived in the second.
    const std::set<std::string>& revived = liveInFirst ? revivedInSecond_ : revivedInFirst_;
    const size_t deleted = columnIndex(layout, "deleted");
    const size_t time = columnIndex(layout, layout.timeColumn);
    // With nothing revived this returns before any row is read. The other two tests keep the
    // not-found index from being used on a layout that has no deleted or time column.
    if (revived.empty() || deleted == layout.columns.size() || time == layout.columns.size())
        return false;
    sqlite3* live = liveInFirst ? firstDb() : secondDb();
    sqlite3* purged = liveInFirst ? secondDb() : firstDb();
    auto row = readRow(layout, live, key);
    // The item is taken from the live row, and false sends the caller back to the ordinary rule
    // that the newer row wins.
    if (!row || (*row)[deleted].number != 0 || revived.count(itemOf(layout, key, *row)) == 0)
        return false;
    auto gone = readRow(layout, purged, key);
    // Without a deleted row on the other side there is no purge to undo, so the normal copy
    // applies.
    if (!gone || (*gone)[deleted].number == 0)
        return false;
    (*row)[time].number = currentTimeSeconds();
    // The purged copy is written first, and the live one only if that worked. Both get the same
    // row with the same new time, so the next merge finds them equal.
    return writeRow(layout, purged, key, *row, true) && writeRow(layout, live, key, *row, true);
}

int Synchronizer::syncFoldersTable()
{
    KLOG(LogDebug, "Synchronizer") << "Kelvra::Synchronizer::syncFoldersTable";
    return copyTable(kFolder);
}

int Synchronizer::syncFolderItemsTable() { return copyTable(kFolderItems); }
int Synchronizer::syncCustomIconTable() { return copyTable(kCustomIcon); }
int Synchronizer::syncCategoryTable() { return copyTable(kCategory); }
int Synchronizer::syncTemplateTable() { return copyTable(kTemplate); }
int Synchronizer::syncShareInfoTable() { return copyTable(kShareInfo); }

std::vector<std::string> Synchronizer::getExternalAttachmentUuids(sqlite3* database)
{
    std::vector<std::string> uuids;
    // A failed prepare is recorded through fail and gives an empty list, so an empty result alone
    // does not mean that there are no attachments.
    db::Statement s(database, "select uuid from attachment where internal=0 and deleted=0");
    if (!s) {
        fail(kAttachment.rowSelectMessage, database);
        return uuids;
    }
    while (s.step() == db::Statement::Step::Row)
        uuids.push_back(s.text(0));
    return uuids;
}

// Merges the rows like the other tables, but with its own actions, because it also counts what
// changes in the first copy and notes which files must follow their rows. Both lists are appended
// to, never cleared. The result is what walk reports, or kNothingWritten when the keys could not
// be read.
int Synchronizer::syncAttachmentTable(std::vector<std::string>& downloadList, std::vector<std::string>& uploadList)
{
    const MergeTableLayout& layout = kAttachment;
    // The digest is read beside the key and the time, so rows with equal times can be compared
    // without loading their blobs.
    const std::string keySelect =
        "select uuid,updated_at," + digestExpression(layout, {}) + " from attachment order by updated_at";
    auto firstKeys = selectKeys(firstDb(), keySelect, 1, 1, layout.firstKeySelectMessage);
    auto secondKeys = selectKeys(secondDb(), keySelect, 1, 1, layout.secondKeySelectMessage);
    // Going on with a list that failed to load would make every row of the other copy look as if
    // it were missing here.
    if (failed())
        return kNothingWritten;

    // The counters move only after the row was written, and a row that arrives deleted counts as a
    // deletion.
    const auto intoFirst = [&](const MergeKey& b) {
        auto row = readRow(layout, secondDb(), b);
        if (!row || !writeRow(layout, firstDb(), b, *row, true))
            return;
        if ((*row)[kAttachmentDeleted].number != 0)
            ++attDeletedCount;
        else
            ++attModifiedCount;
    };
    WalkActions actions;
    // The first copy's newer row may be a purge, so the live row is sought in the second copy.
    // Only a revival changes the first copy here, hence the count; the plain copy goes the other
    // way.
    actions.firstNewer = [&](const MergeKey& a, const MergeKey&) {
        if (keepRevivedRow(layout, a, false))
            ++attModifiedCount;
        else
            copyRow(layout, true, a, true);
    };
    // When the live row is the first copy's own, a revival changes nothing there but its time, and
    // no counter moves.
    actions.secondNewer = [&](const MergeKey&, const MergeKey& b) {
        if (!keepRevivedRow(layout, b, true))
            intoFirst(b);
    };
    actions.equal = [&](const MergeKey& a, const MergeKey& b) {
        // Same time and same digest mean the same content, and 0 reports that neither side was
        // written.
        if (a.extra[0] == b.extra[0])
            return 0;
        // Equal times with different content need a winner, and the returned flag tells the walk
        // which copy was changed.
        if (firstWinsTie(a, b, 0)) {
            copyRow(layout, true, a, true);
            return kWroteSecond;
        }
        intoFirst(b);
        return kWroteFirst;
    };
    actions.onlyFirst = [&](const MergeKey& a) {
        auto row = readRow(layout, firstDb(), a);
        if (!row)
            return;
        // Deleted and internal rows are still inserted into the second copy below; they just queue
        // no file.
        if (keepsAFile(*row)) {
            // Attachment names are vault content: the log names the uuid only.
            KLOG(LogDebug, "Synchronizer") << "upload corresponding attachment file to cloud."
                                           << " Uuid: " << a.parts[0];
            uploadList.push_back(a.parts[0]);
        }
        writeRow(layout, secondDb(), a, *row, false);
    };
    actions.onlySecond = [&](const MergeKey& b) {
        auto row = readRow(layout, secondDb(), b);
        // The row has to be stored before its file is queued, so a failed insert leaves no
        // download without a row.
        if (!row || !writeRow(layout, firstDb(), b, *row, false))
            return;
        ++attAddedCount;
        if (keepsAFile(*row)) {
            KLOG(LogDebug, "Synchronizer") << "download corresponding attachment file from cloud."
                                           << " Uuid: " << b.parts[0];
            downloadList.push_back(b.parts[0]);
        }
    };
    const int result = walk(firstKeys, secondKeys, actions);
    if (failed())
        return result;

    // The merged first copy is now checked against the disk. This picks up files that the walk had
    // no reason to queue, such as one that is missing locally although its row was the same in
    // both copies.
    for (const auto& uuid : getExternalAttachmentUuids(firstDb())) {
        // No separator is added, so localVaultFolder_ must end in one: "/v/" and uuid "ab" give
        // "/v/ab.kelvraattach".
        const std::string path = localVaultFolder_ + uuid + ".kelvraattach";
        const bool exists = Utility::isFile(path);
        KLOG(LogDebug, "Synchronizer") << "Kelvra::Synchronizer::syncAttachmentTable" << uuid << "isExists:" << exists
                                       << "path:" << path;
        // onlySecond may have queued the uuid already, and the search keeps it from being listed
        // twice.
        if (!exists && std::find(downloadList.begin(), downloadList.end(), uuid) == downloadList.end())
            downloadList.push_back(uuid);
    }
    return result;
}

} // namespace Kelvra
