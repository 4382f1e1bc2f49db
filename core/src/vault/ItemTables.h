#pragma once

// Table and column names of the item store; every statement is built from these.
namespace Kelvra {
namespace ItemTables {

constexpr const char* TABLE_ITEM = "item";
constexpr const char* TABLE_ITEMFIELD = "itemfield";
constexpr const char* TABLE_VERSIONS = "versions";
constexpr const char* TABLE_FOLDER_ITEMS = "folder_items";
constexpr const char* TABLE_ATTACHMENT = "attachment";

constexpr const char* COL_ID = "ID";
constexpr const char* COL_UUID = "uuid";
constexpr const char* COL_CREATED_AT = "created_at";
constexpr const char* COL_META_UPDATED_AT = "meta_updated_at";
constexpr const char* COL_FIELD_UPDATED_AT = "field_updated_at";
constexpr const char* COL_TITLE = "title";
constexpr const char* COL_SUBTITLE = "subtitle";
constexpr const char* COL_NOTE = "note";
constexpr const char* COL_ICON = "icon";
constexpr const char* COL_FAVORITE = "favorite";
constexpr const char* COL_TRASHED = "trashed";
constexpr const char* COL_ARCHIVED = "archived";
constexpr const char* COL_DELETED = "deleted";
constexpr const char* COL_AUTO_SUBMIT = "auto_submit";
constexpr const char* COL_FORM_DATA = "form_data";
constexpr const char* COL_CATEGORY = "category";
constexpr const char* COL_TEMPLATE = "template";
constexpr const char* COL_WEARABLE = "wearable";
constexpr const char* COL_USAGE_COUNT = "usage_count";
constexpr const char* COL_LAST_USED = "last_used";
constexpr const char* COL_KEY = "key";
constexpr const char* COL_EXTRA = "extra";
constexpr const char* COL_UPDATED_AT = "updated_at";

constexpr const char* COL_ITEM_UUID = "item_uuid";
constexpr const char* COL_ITEM_FIELD_UID = "item_field_uid";
constexpr const char* COL_LABEL = "label";
constexpr const char* COL_VALUE = "value";
constexpr const char* COL_SENSITIVE = "sensitive";
constexpr const char* COL_HISTORICAL = "historical";
constexpr const char* COL_TYPE = "type";
constexpr const char* COL_FORM_ID = "form_id";
constexpr const char* COL_VALUE_UPDATED_AT = "value_updated_at";
constexpr const char* COL_ORDER = "orde";
constexpr const char* COL_HISTORY = "history";
constexpr const char* COL_INITIAL = "initial";
constexpr const char* COL_HASH = "hash";
constexpr const char* COL_STRENGTH = "strength";
constexpr const char* COL_ALGO_VERSION = "algo_version";
constexpr const char* COL_EXPIRY = "expiry";
constexpr const char* COL_EXCLUDED = "excluded";
constexpr const char* COL_PWNED_CHECK_TIME = "pwned_check_time";

// The misspelt names are the stored format and stay as they are.
constexpr const char* COL_VERSION_KEY = "verison_key";
constexpr const char* COL_VERSION_VALUE = "verison_value";

constexpr const char* COL_FOLDER_UUID = "folder_uuid";

constexpr const char* VERSION_HISTORY = "itemfield-history";
constexpr const char* VERSION_EXTRA = "itemfield_extra_version";
// The items the counts count: not deleted and with a title.
constexpr const char* INDEX_ITEM_COUNTS = "item_counts";
constexpr const char* COUNTED_ITEM = "deleted=0 AND title IS NOT NULL";
// The fields whose first value of every item the lists show.
constexpr const char* INDEX_FIRST_VALUES = "itemfield_first_values";
constexpr const char* FIRST_VALUE_FIELD = "deleted=0 AND value!='' AND type IN ('url','totp')";
// Present once the swap repair has run since the last import or merge.
constexpr const char* VERSION_SWAP_CHECKED = "itemfield_swap_checked";

} // namespace ItemTables
} // namespace Kelvra
