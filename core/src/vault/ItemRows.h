#pragma once

#include <memory>
#include <string>

namespace Kelvra {

class ItemMeta;

namespace db {
class Statement;
}

// Column lists of the item reads and the conversion of a row into a record.
// Reads select columns by name, so rows of a migrated table (columns appended
// in another order) read the same.
namespace ItemRows {

// uuid, created_at, meta_updated_at, field_updated_at, title, subtitle, icon,
// favorite, trashed, archived, deleted, auto_submit, category, template,
// wearable, usage_count, last_used
const std::string& metaColumns();
constexpr int kMetaColumnCount = 17;
std::unique_ptr<ItemMeta> metaFromRow(const db::Statement& row, int first, const std::string& vaultUuid);

// item_uuid, item_field_uid, label, value, deleted, sensitive, historical,
// type, form_id, updated_at, value_updated_at, orde, wearable, history,
// strength, expiry, excluded, extra
const std::string& fieldColumns();
enum FieldColumn {
    F_ITEM_UUID,
    F_UID,
    F_LABEL,
    F_VALUE,
    F_DELETED,
    F_SENSITIVE,
    F_HISTORICAL,
    F_TYPE,
    F_FORM_ID,
    F_UPDATED_AT,
    F_VALUE_UPDATED_AT,
    F_ORDER,
    F_WEARABLE,
    F_HISTORY,
    F_STRENGTH,
    F_EXPIRY,
    F_EXCLUDED,
    F_EXTRA,
};

} // namespace ItemRows
} // namespace Kelvra
