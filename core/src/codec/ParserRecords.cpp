// Attachment and folder records, and icons read from JSON values.
#include "codec/Parser.h"

#include "records/Attachment.h"
#include "records/Folder.h"
#include "records/Icon.h"
#include "utils/Clock.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

using nlohmann::json;

// The reference is thrown away by the callers below, which want the type_error that get_ref raises
// when the record is not an object. Without it, find on an array or a number would return end()
// and the record would look like one with a missing key.
const json::object_t& objectOf(const json& record) { return record.get_ref<const json::object_t&>(); }

// An absent key and a value of another type, null included, give the same false. Using find keeps
// the const record untouched.
bool isString(const json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_string();
}

// Integers and floats both count, so 3 and 3.0 pass while the string "3" does not.
bool isNumber(const json& record, const char* key)
{
    const auto it = record.find(key);
    return it != record.end() && it->is_number();
}

// The getter follows the kind of number the JSON value stores, and a fraction is cut toward zero:
// 12.9 becomes 12 and -1.5 becomes -1. The value must already be known to be a number, since the
// last get throws for a string.
template <typename Int>
Int wholeNumber(const json& value)
{
    if (value.is_number_float())
        return static_cast<Int>(value.get<double>());
    if (value.is_number_unsigned())
        return static_cast<Int>(value.get<uint64_t>());
    return static_cast<Int>(value.get<int64_t>());
}

} // namespace

Icon Parser::iconFromJSON(const json& value)
{
    // The value goes through compact text (indent -1). The replace handler turns invalid UTF-8
    // into the replacement character, where the default handler would throw.
    return Icon::fromJSONString(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Returns null with the message of the first failing check in table order, so a record lacking
// both name and size reports the name. A record that is not an object throws instead, and on
// success error is left as it was.
std::unique_ptr<Attachment> Parser::parseAttachmentAttributes(const json& record, std::string& error)
{
    objectOf(record);
    struct Check {
        const char* key;
        bool number;
        const char* error;
    };
    static const Check kChecks[] = {
        {"name", false, "title is not found or is not a string in attachment attributes."},
        {"uuid", false, "uuid is not found or is not a string in attachment attributes."},
        {"mime", false, "mime is not found or is not a string in attachment attributes."},
        {"item_uuid", false, "item_uuid is not found or is not a string in attachment attributes."},
        {"updated_at", true, "updated_at is not found or is not a string in attachment attributes."},
        {"orde", true, "order is not found or is not a string in attachment attributes."},
        {"size", true, "size is not found or is not a number in attachment attributes."},
    };
    for (const auto& check : kChecks) {
        if (check.number ? !isNumber(record, check.key) : !isString(record, check.key)) {
            error = check.error;
            return nullptr;
        }
    }
    // From here on each key read is known to exist with the right kind. The const operator[] used
    // below needs that, because it has no defined result for an absent key.
    auto attachment = std::make_unique<Attachment>();
    attachment->uuid = record["uuid"].get<std::string>();
    attachment->itemUuid = record["item_uuid"].get<std::string>();
    attachment->name = record["name"].get<std::string>();
    attachment->size = wholeNumber<int64_t>(record["size"]);
    attachment->mime = record["mime"].get<std::string>();
    attachment->updatedAt = wholeNumber<int64_t>(record["updated_at"]);
    // No creation time is read from the record, so it starts equal to the update time.
    attachment->createdAt = attachment->updatedAt;
    attachment->deleted = 0;
    attachment->orde = wholeNumber<int32_t>(record["orde"]);
    attachment->internal = -1;
    return attachment;
}

json Parser::attachmentToJSON(const Attachment& attachment)
{
    // The pairs become one JSON object with the seven keys the parser above checks. createdAt,
    // deleted and internal are left out, so parsing the result sets them afresh.
    return {{"uuid", attachment.uuid},           {"item_uuid", attachment.itemUuid}, {"name", attachment.name},
            {"mime", attachment.mime},           {"size", attachment.size},          {"orde", attachment.orde},
            {"updated_at", attachment.updatedAt}};
}

std::unique_ptr<Folder> Parser::parseFolderJSON(const json& record)
{
    objectOf(record);
    if (!isString(record, "title") || !isString(record, "uuid") || !isString(record, "icon"))
        return nullptr;
    // The timestamp comes from the clock at parse time, not from the record.
    return std::make_unique<Folder>(record["uuid"].get<std::string>(), record["title"].get<std::string>(),
                                    std::string(), record["icon"].get<std::string>(), currentTimeSeconds(), false);
}

// A missing key or one of another type leaves its field alone, and a uuid in the record is
// ignored. Applying the same record twice returns true at most the first time.
bool Parser::parseFolderJSONForUpdate(const json& record, Folder& folder)
{
    objectOf(record);
    bool changed = false;
    if (isString(record, "title") && record["title"].get<std::string>() != folder.title) {
        folder.title = record["title"].get<std::string>();
        changed = true;
    }
    if (isString(record, "icon") && record["icon"].get<std::string>() != folder.icon) {
        folder.icon = record["icon"].get<std::string>();
        changed = true;
    }
    // The timestamp moves only with a real change, so an identical record leaves the folder
    // exactly as it was.
    if (changed)
        folder.updatedAt = currentTimeSeconds();
    return changed;
}

} // namespace Kelvra
