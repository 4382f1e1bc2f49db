#pragma once

#include <string>

namespace Kelvra {
namespace AuditSql {

// Shared parts of the audit's statements; `i` is the item row, `f` the field row.
constexpr const char* kActiveItem = "i.deleted = 0 AND i.trashed = 0 AND i.archived = 0";
constexpr const char* kPasswordField = "f.type LIKE '%password' AND f.value != '' AND f.deleted = 0";
// Fields the browser-extension channel records (uids 4001 to 4998) are not audited.
constexpr const char* kAuditedUid = "f.item_field_uid NOT BETWEEN 4001 AND 4998";
constexpr const char* kFieldsOfItems = " FROM itemfield f JOIN item i ON i.uuid = f.item_uuid WHERE ";

inline std::string audited() { return std::string(kPasswordField) + " AND f.excluded = 0 AND " + kAuditedUid; }

// The conditions of the groups. The tally (SecurityInspectorTally.cpp) decides
// the same conditions field by field; its tests hold the two together.
inline std::string weak() { return audited() + " AND f.strength IN (0, 1)"; }
inline std::string pwned() { return audited() + " AND f.strength = -2"; }
inline std::string excluded() { return std::string(kPasswordField) + " AND f.excluded = 1 AND " + kAuditedUid; }
// Binds the current time.
inline std::string expired()
{
    return std::string(kPasswordField) + " AND f.excluded = 0 AND f.expiry > 0 AND f.value_updated_at + f.expiry <= ?";
}
// Bind the band's lower edge, then its upper one.
constexpr const char* kChangedBetween = "f.value_updated_at > ? AND f.value_updated_at <= ?";
constexpr const char* kExpiringBetween = "f.expiry != 0 AND f.value_updated_at + f.expiry BETWEEN ? AND ?";
inline std::string cardExpiry() { return std::string("f.type = 'ccExpiry' AND ") + kAuditedUid; }
constexpr const char* kTotp = "f.deleted = 0 AND f.type = 'totp' AND f.value != ''";
// An item with such a field has its second factor set up already.
constexpr const char* kSecondFactor = "(f.type = '.twoFA' AND f.deleted = 0) OR (f.type = 'totp' AND f.value != '')";
constexpr const char* kAuditedUrl = "f.deleted = 0 AND f.type = 'url' AND f.value != ''";

} // namespace AuditSql
} // namespace Kelvra
