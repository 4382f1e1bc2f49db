#pragma once

#include "sync/MergeTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

class Vault;
struct SyncFieldRow;
struct SyncHistoryEntry;

// Brings two open databases of one vault to the same content, row by row: the local working
// copy (first) and the downloaded cloud copy (second). Both are written; no row is removed.
//
// Each database is written in one transaction that is committed only when every read and write
// of the merge worked; otherwise both are rolled back and the record says why, so that a merge
// that stopped half-way, or a secret that could not be carried, never reaches a vault.
class Synchronizer {
public:
    // `base`, when open, is the copy both sides last agreed on: an item edited on both sides then
    // keeps each side's changed columns instead of only the newer side's row.
    Synchronizer(std::shared_ptr<Vault> first, std::shared_ptr<Vault> second, std::string localVaultFolder,
                 std::shared_ptr<Vault> base = nullptr);
    ~Synchronizer();
    Synchronizer(const Synchronizer&) = delete;
    Synchronizer& operator=(const Synchronizer&) = delete;

    // The result record as compact JSON text; {"real_sync_result":16} when a database is not open,
    // and "real_sync_result" 16 with "merge_error" when the merge failed and nothing was kept.
    std::string startSync();

    // After startSync: whether rows were written into either copy, whatever the last write was.
    bool wroteIntoFirst() const { return wroteFirst_; }
    bool wroteIntoSecond() const { return wroteSecond_; }
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

    static constexpr int kNothingWritten = 1;
    static constexpr int kWroteSecond = 2;
    static constexpr int kWroteFirst = 4;
    static constexpr int kNotOpen = 16;

private:
    struct WalkActions {
        // < 0: second newer, > 0: first newer, 0: equal. Default: the times.
        std::function<int(const MergeKey& a, const MergeKey& b)> compare;
        std::function<void(const MergeKey& a, const MergeKey& b)> firstNewer;
        std::function<void(const MergeKey& a, const MergeKey& b)> secondNewer;
        // Returns the table result code of what it wrote (0 when nothing).
        std::function<int(const MergeKey& a, const MergeKey& b)> equal;
        std::function<void(const MergeKey& a)> onlyFirst;
        std::function<void(const MergeKey& b)> onlySecond;
    };

    int syncItemTable();
    int syncItemFieldTable();
    int syncFoldersTable();
    int syncFolderItemsTable();
    int syncCustomIconTable();
    int syncCategoryTable();
    int syncTemplateTable();
    int syncShareInfoTable();
    int syncAttachmentTable(std::vector<std::string>& downloadList, std::vector<std::string>& uploadList);

    // The SQL expression of a row's content digest: every column of the layout but `skip`.
    static std::string digestExpression(const MergeTableLayout& layout, const std::set<std::string>& skip);
    // Between two different rows of one time: true when the first copy's row is the one kept.
    static bool firstWinsTie(const MergeKey& a, const MergeKey& b, size_t digestAt);

    // The common key walk of every table.
    int walk(std::vector<MergeKey>& firstKeys, std::vector<MergeKey>& secondKeys, const WalkActions& actions);
    int copyTable(const MergeTableLayout& layout);
    std::vector<MergeKey> selectKeys(sqlite3* database, const std::string& sql, size_t keyParts, size_t extras,
                                     const char* message);
    // `required`: a row that cannot be read fails the merge.
    std::unique_ptr<MergeRow> readRow(const MergeTableLayout& layout, sqlite3* source, const MergeKey& key,
                                      bool required = true);
    // `skipOnUpdate` names columns an UPDATE leaves as they are.
    bool writeRow(const MergeTableLayout& layout, sqlite3* target, const MergeKey& key, const MergeRow& row,
                  bool exists, const std::set<std::string>& skipOnUpdate = {});
    void copyRow(const MergeTableLayout& layout, bool intoSecond, const MergeKey& key, bool exists);
    // A row of an item revived on the other side, left live there and deleted here: true when the
    // live row went into both copies.
    bool keepRevivedRow(const MergeTableLayout& layout, const MergeKey& key, bool liveInFirst);

    // Item fields.
    std::unique_ptr<SyncFieldRow> readFieldRow(sqlite3* source, const MergeKey& key);
    bool writeFieldRow(const SyncFieldRow& row, sqlite3* target, const std::vector<const SyncHistoryEntry*>& history,
                       bool exists);
    void copyFieldPair(const MergeKey& winnerKey, bool winnerIsFirst, const MergeKey& loserKey);
    void insertFieldRow(const MergeKey& key, bool intoSecond);
    int settleFieldTie(const MergeKey& a, const MergeKey& b);
    bool blankFieldsOfDeletedItems(sqlite3* database);
    std::unique_ptr<SecureMemory::ByteArray> getItemKey(const std::string& itemUuid, sqlite3* database);

    std::vector<std::string> getExternalAttachmentUuids(sqlite3* database);

    void noteWrite(bool intoSecond);
    void fail(const std::string& message, sqlite3* database);
    sqlite3* firstDb() const;
    sqlite3* secondDb() const;
    sqlite3* baseDb() const;

    std::shared_ptr<Vault> first_;
    std::shared_ptr<Vault> second_;
    std::string localVaultFolder_;
    std::shared_ptr<Vault> base_;
    int32_t itemAddedCount = 0;
    int32_t itemDeletedCount = 0;
    int32_t itemModifiedCount = 0;
    int32_t attAddedCount = 0;
    int32_t attDeletedCount = 0;
    int32_t attModifiedCount = 0;
    bool wroteFirst_ = false;
    bool wroteSecond_ = false;
    std::string failure_;
    // Items whose live row replaced a deleted one in that copy: all their fields follow the live side.
    std::set<std::string> revivedInFirst_;
    std::set<std::string> revivedInSecond_;
};

// Pure helpers of the field merge, open for tests.
struct SyncHistoryEntry {
    uint64_t updatedAt = 0;
    std::unique_ptr<SecureString> value;
};

bool compareItemFieldHistory(const SyncHistoryEntry& x, const SyncHistoryEntry& y);
bool isSameHistoryEntry(const SyncHistoryEntry& x, const SyncHistoryEntry& y);
// The sorted union of both rows' histories (oldest first, each (time, value) once), with the
// loser's current value added when neither the winner's value nor any entry holds it.
std::vector<const SyncHistoryEntry*> mergeFieldHistory(const std::vector<std::unique_ptr<SyncHistoryEntry>>& winner,
                                                       const std::vector<std::unique_ptr<SyncHistoryEntry>>& loser,
                                                       const SecureString& winnerValue,
                                                       const SyncHistoryEntry* loserCurrent);

} // namespace Kelvra
