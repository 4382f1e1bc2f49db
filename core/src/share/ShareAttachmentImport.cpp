// Attachments and custom icons that arrive with a shared item.
#include "share/ShareImport.h"

#include "db/Statement.h"
#include "import/Importer.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/IconManager.h"
#include "records/Item.h"
#include "share/ShareValues.h"
#include "utils/Base64.h"
#include "utils/Clock.h"
#include "utils/Hex.h"
#include "utils/Log.h"
#include "utils/Uuid.h"
#include "utils/UuidText.h"
#include "vault/Vault.h"

#include <cstring>
#include <optional>

namespace Kelvra {
namespace ShareImport {

namespace {

constexpr const char* kTag = "ShareHelper";

// What importOne needs to know about an existing row to decide whether an incoming attachment may
// replace it.
struct RowOwner {
    std::string itemUuid;
    bool deleted = false;
};

// The row of that attachment uuid, deleted ones included.
std::optional<RowOwner> attachmentRow(Vault& vault, const std::string& uuid)
{
    db::Statement s(vault.connection(), "select item_uuid,deleted from attachment where uuid=?");
    if (!s || !s.bind(1, uuid) || s.step() != db::Statement::Step::Row)
        return std::nullopt;
    return RowOwner{s.text(0), s.integer(1) != 0};
}

// Stores one attachment, decoding its data and parsing its fields before anything is written, so a
// refused entry leaves the vault as it was. False means refused or not stored.
bool importOne(const nlohmann::json& object, std::int32_t position, const std::string& itemUuid, bool addDuplicate,
               Vault& vault, AttachmentManager& manager)
{
    const auto data = object.find("data");
    if (data == object.end() || !data->is_string()) {
        KLOG(LogDebug, kTag) << "shared attachment without data refused";
        return false;
    }
    // Strict: a damaged attachment is refused, not stored with made-up bytes.
    auto bytes = base64DecodeLines(data->get_ref<const std::string&>(), true);
    if (!bytes) {
        KLOG(LogDebug, kTag) << "shared attachment with damaged data refused";
        return false;
    }
    std::unique_ptr<Attachment> record;
    // A field of the wrong JSON type makes the library throw; catching it here refuses this one
    // entry and lets the caller go on with the rest.
    try {
        record = Importer::parseAttachmentJSON(object, itemUuid, position);
    } catch (const nlohmann::json::exception&) {
        KLOG(LogDebug, kTag) << "shared attachment with a value of the wrong kind refused";
        return false;
    }
    if (!record)
        return false;
    const std::string incoming = record->uuid;
    const auto row = isLowerCaseUuid(incoming) ? attachmentRow(vault, incoming) : std::nullopt;
    // Replacing is allowed only for a live row of the same item when no duplicate is wanted. If
    // the uuid belongs to another item or to a deleted row, the attachment is added under a new
    // uuid and that row stays untouched.
    const bool replace = row && !addDuplicate && !row->deleted && row->itemUuid == itemUuid;
    // An incoming uuid is kept when it is well formed and either unused or being replaced;
    // otherwise a new one avoids a clash.
    if (!isLowerCaseUuid(incoming) || (row && !replace))
        record->uuid = newUuidString();
    // The size comes from the decoded bytes, whatever the shared object claims.
    record->size = bytes->length;
    const bool stored =
        replace ? manager.updateAttachment(*record, bytes.get()) : manager.addAttachment(*record, bytes.get());
    if (!stored) {
        KLOG(LogDebug, kTag) << "shared attachment not stored:" << manager.lastError();
    }
    return stored;
}

// Lengths are compared first, so memcmp stays within both blocks, and empty blocks count as equal
// without their pointers being used.
bool sameBytes(const SecureMemory::ByteArray& a, const SecureMemory::ByteArray& b)
{
    return a.length == b.length &&
           (a.length == 0 || std::memcmp(a.data, b.data, static_cast<std::size_t>(a.length)) == 0);
}

} // namespace

bool importSharedAttachments(const nlohmann::json& attachments, const std::string& itemUuid, bool addDuplicate,
                             Vault& vault)
{
    // Anything but an array means there is nothing to import, which counts as success.
    if (!attachments.is_array())
        return true;
    auto guard = vault.lock();
    AttachmentManager* manager = vault.attachmentManager();
    // Without a manager nothing can be stored, so only an empty list succeeds.
    if (!manager)
        return attachments.empty();
    bool result = true;
    std::int32_t position = 0;
    for (const auto& object : attachments) {
        // The position advances for skipped entries too: if the second of three has no data, the
        // others get positions 0 and 2.
        const std::int32_t at = position++;
        // An entry without data is not an attachment at all.
        if (!object.is_object() || !object.contains("data"))
            continue;
        // importOne stands left of && so that it runs even after an earlier entry has failed; the
        // other way round, the first failure would stop all later imports.
        result = importOne(object, at, itemUuid, addDuplicate, vault, *manager) && result;
    }
    return result;
}

// True also covers a share without an icon, where uuid or data is missing or null. False means
// that an icon was given but could not be used or stored.
bool importSharedIcon(const nlohmann::json& icon, Item& item, Vault& vault)
{
    const auto uuidIt = icon.find("uuid");
    const auto dataIt = icon.find("data");
    if (uuidIt == icon.end() || dataIt == icon.end() || uuidIt->is_null() || dataIt->is_null())
        return true;
    if (!uuidIt->is_string() || !dataIt->is_string())
        return false;
    const std::string uuid = uuidIt->get<std::string>();
    const std::string hex = dataIt->get<std::string>();
    // Icon uuids name image files: only the lower-case UUID form is taken.
    if (!isLowerCaseUuid(uuid))
        return false;
    auto bytes = hexToByteArray(hex.c_str(), static_cast<std::int32_t>(hex.size()), false);
    // Unreadable digits decode to nothing: an icon row without an image is no icon.
    if (bytes->length == 0)
        return false;
    const std::int64_t time = number(icon, "updated_at", currentTimeSeconds());
    auto guard = vault.lock();
    IconManager* icons = vault.iconManager();
    if (!icons)
        return false;
    std::string target = uuid;
    // The same image under the same uuid needs no write. A different image gets a new uuid,
    // because overwriting would change the icon for whatever already uses it in this vault.
    if (auto existing = icons->getIconData(uuid)) {
        if (sameBytes(*existing, *bytes))
            return true;
        target = newUuidString();
    }
    if (!icons->addOrUpdateIcon(target, bytes.get(), 0, time))
        return false;
    // When the icon was stored under a new uuid, the item must follow it, or it would show the
    // other image that already had the old one. Only the object passed in is changed here.
    if (item.icon.uuid == uuid)
        item.icon.uuid = target;
    return true;
}

} // namespace ShareImport
} // namespace Kelvra
