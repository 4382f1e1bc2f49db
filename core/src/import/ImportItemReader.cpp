#include "import/ImportItemReader.h"

#include "favicon/FaviconController.h"
#include "import/ImportDocument.h"
#include "import/Importer.h"
#include "records/Item.h"
#include "utils/Log.h"
#include "utils/Uuid.h"
#include "vault/ItemManager.h"
#include "vault/PreparedItem.h"

#include <future>
#include <utility>

namespace Kelvra {

using json = nlohmann::json;

namespace {

constexpr const char* kTag = "Importer";

// Items are built and stored a batch at a time, so that a large document
// never has all its items in memory at once.
constexpr size_t kItemsPerBatch = 500;
// Batches in flight between the reader and the writer: enough that neither
// waits on the other's uneven pace, few enough to keep memory bounded.
constexpr size_t kBatchesInFlight = 2;
// Written batches waiting to be let go by the reader.
constexpr size_t kBatchesGivenBack = kBatchesInFlight + 2;
// Threads that prepare one batch (the reader's own included): preparing (the
// strength estimate above all) costs more than reading and writing.
constexpr size_t kPreparingThreads = 2;

std::unique_ptr<Item> importedItem(const json& object, const std::string& vaultUuid, int64_t now)
{
    auto item = itemFromImportJSON(object, vaultUuid);
    item->setUuid(newUuidString());
    try {
        item->makeSubtitle();
    } catch (const std::exception& error) {
        KLOG(LogDebug, kTag) << "subtitle kept as read: " << error.what();
    }
    if (FaviconController::instance().fetchFavUrlForItem(*item, true))
        item->metaUpdatedAt = now;
    return item;
}

// A "folders" entry: a tag uuid, or an object that holds one.
std::string linkUuid(const json& entry)
{
    if (entry.is_string())
        return entry.get<std::string>();
    if (entry.is_object()) {
        const auto uuid = entry.find("uuid");
        if (uuid != entry.end() && uuid->is_string())
            return uuid->get<std::string>();
    }
    return std::string();
}

KeptItem keptOf(const json& object, std::string uuid)
{
    KeptItem kept{std::move(uuid), {}, json()};
    const auto folders = object.find("folders");
    if (folders != object.end() && folders->is_array())
        for (const auto& entry : *folders)
            kept.tagLinks.push_back(linkUuid(entry));
    const auto attachments = object.find("attachments");
    if (attachments != object.end() && attachments->is_array() && !attachments->empty())
        kept.attachments = *attachments;
    return kept;
}

// Ends the document's reading from inside its item callback.
struct ReadingStopped {};

// Prepares items [begin, end) into the same places of `out`; false when one cannot be.
bool prepareRange(std::vector<std::unique_ptr<Item>>& items, PreparedBatch& out, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i) {
        out[i] = ItemManager::prepareNewItem(std::move(items[i]));
        if (!out[i])
            return false;
    }
    return true;
}

} // namespace

ImportItemReader::ImportItemReader(const ImportDocument& document, const std::string& vaultUuid, int64_t now,
                                   std::optional<CacheRows> cacheRows)
    : batches_(kBatchesInFlight), givenBack_(kBatchesGivenBack), vaultUuid_(vaultUuid),
      cacheRows_(std::move(cacheRows)), thread_([this, &document, now] { read(document, now); })
{
}

ImportItemReader::~ImportItemReader() { stop(); }

std::optional<PreparedBatch> ImportItemReader::next() { return batches_.pop(); }

void ImportItemReader::giveBack(PreparedBatch written)
{
    gather(written);
    // When the reader has ended (or cannot take it yet), the batch goes here.
    givenBack_.tryPush(written);
}

bool ImportItemReader::finish()
{
    stop();
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
    return !unprepared_;
}

void ImportItemReader::stop()
{
    batches_.close();
    givenBack_.close();
    if (thread_.joinable())
        thread_.join();
}

void ImportItemReader::releaseGivenBack()
{
    while (givenBack_.tryPop()) {
    }
}

PreparedBatch ImportItemReader::prepared(std::vector<std::unique_ptr<Item>> items)
{
    PreparedBatch out(items.size());
    const size_t share = (items.size() + kPreparingThreads - 1) / kPreparingThreads;
    std::vector<std::future<bool>> helpers;
    for (size_t begin = share; begin < items.size(); begin += share)
        helpers.push_back(std::async(std::launch::async, prepareRange, std::ref(items), std::ref(out), begin,
                                     std::min(begin + share, items.size())));
    bool all = prepareRange(items, out, 0, std::min(share, items.size()));
    for (auto& helper : helpers)
        all = helper.get() && all;
    if (!all)
        out.clear();
    return out;
}

void ImportItemReader::gather(const PreparedBatch& batch)
{
    for (const auto& prepared : batch) {
        ItemManager::collectIdenticalPasswordEntries(*prepared, vaultUuid_, identical_);
        if (cacheRows_)
            cacheRows_->addStored(*prepared);
    }
}

void ImportItemReader::read(const ImportDocument& document, int64_t now)
{
    try {
        std::vector<std::unique_ptr<Item>> built;
        bool stopped = false;
        // Prepares and hands over what is built; false once there is no going on.
        auto handOver = [&] {
            PreparedBatch batch = prepared(std::move(built));
            built.clear();
            if (batch.empty()) {
                unprepared_ = true;
                return false;
            }
            const bool taken = batches_.push(std::move(batch));
            releaseGivenBack();
            return taken;
        };
        document.forEachItem([&](const json& object) {
            // Once the writer has stopped, the rest of the text is not read.
            if (stopped)
                throw ReadingStopped();
            auto item = importedItem(object, vaultUuid_, now);
            kept_.push_back(keptOf(object, item->uuid));
            built.push_back(std::move(item));
            if (built.size() == kItemsPerBatch)
                stopped = !handOver();
        });
        if (!stopped && !built.empty())
            handOver();
    } catch (const ReadingStopped&) {
    } catch (...) {
        error_ = std::current_exception();
    }
    batches_.close();
    releaseGivenBack();
}

} // namespace Kelvra
