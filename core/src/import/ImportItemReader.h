#pragma once

#include "records/AuditPasswordField.h"
#include "utils/HandoffQueue.h"
#include "vault/CacheRows.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Kelvra {

class ImportDocument;
class Item;
struct PreparedItem;

// What the links and attachments need of a stored item once all items are in.
struct KeptItem {
    std::string uuid;
    // The document's tag uuids of its "folders" entries.
    std::vector<std::string> tagLinks;
    // Its "attachments" array; null when it has none.
    nlohmann::json attachments;
};

using PreparedBatch = std::vector<std::unique_ptr<PreparedItem>>;

// Reads a document's items on a thread of its own, builds them under new
// uuids and prepares everything their rows need, a batch at a time, while the
// caller writes the batches before. The items are made and let go on its
// threads, so the caller gives written batches back; what the identical-password
// index and the login cache (when given its rows) are to learn of them is
// gathered then. Whatever ends the caller's writing, the destructor stops the
// reader and waits for it.
class ImportItemReader {
public:
    ImportItemReader(const ImportDocument& document, const std::string& vaultUuid, int64_t now,
                     std::optional<CacheRows> cacheRows);
    ImportItemReader(const ImportItemReader&) = delete;
    ImportItemReader& operator=(const ImportItemReader&) = delete;
    ~ImportItemReader();

    // The next batch; none once every item is read or the reader stopped.
    std::optional<PreparedBatch> next();
    // Learns what the index and the cache need of a batch the caller wrote,
    // then takes it back, to be let go on the reader's thread.
    void giveBack(PreparedBatch written);
    // Stops the reader (a failed write wants no more) and waits for it. The
    // reader's exception (a malformed document) is thrown here; false when an
    // item could not be prepared.
    bool finish();

    // Whole once finish() returned true: what the links and attachments need
    // of every item, their identical-password entries and login cache rows.
    std::vector<KeptItem>& kept() { return kept_; }
    std::vector<AuditPasswordField>& identical() { return identical_; }
    std::optional<CacheRows>& cacheRows() { return cacheRows_; }

private:
    void stop();
    void read(const ImportDocument& document, int64_t now);
    PreparedBatch prepared(std::vector<std::unique_ptr<Item>> items);
    void gather(const PreparedBatch& batch);
    void releaseGivenBack();

    HandoffQueue<PreparedBatch> batches_;
    HandoffQueue<PreparedBatch> givenBack_;
    const std::string vaultUuid_;
    std::vector<KeptItem> kept_;
    // Gathered on the caller's thread, which has time to spare while the reader prepares.
    std::vector<AuditPasswordField> identical_;
    std::optional<CacheRows> cacheRows_;
    bool unprepared_ = false;
    std::exception_ptr error_;
    // Last: it starts once everything it uses is made.
    std::thread thread_;
};

} // namespace Kelvra
