#include "shell/bridge/ItemsListBuilder.h"

#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CoreEntry.h"

#include <QJsonDocument>

#include <map>

namespace {

// Up to the first NUL, as the records' texts are read.
QString text(const std::string& value) { return QString::fromUtf8(value.c_str()); }

QVariantMap iconMap(const std::string& iconJson)
{
    return QJsonDocument::fromJson(QByteArray(iconJson.c_str())).object().toVariantMap();
}

QVariantMap rowMap(const Kelvra::NativeListRow& row)
{
    return {
        {"uuid", text(row.uuid)},
        {"vault_uuid", text(row.vault_uuid)},
        {"title", text(row.title)},
        {"category", text(row.category)},
        {"subtitle", text(row.subtitle)},
        {"fav_url", text(row.fav_url)},
        {"icon", iconMap(row.icon)},
        {"url", text(row.url)},
        {"totp", text(row.totp)},
        {"initial", text(row.initial)},
        {"strength", static_cast<int>(row.strength)},
        {"att_count", static_cast<int>(row.att_count)},
        {"favorite", static_cast<int>(row.favorite)},
        {"meta_updated_at", static_cast<int>(row.meta_updated_at)},
        {"field_updated_at", static_cast<int>(row.field_updated_at)},
        {"created_at", static_cast<int>(row.created_at)},
        {"last_used", static_cast<uint>(row.last_used)},
        {"usage_count", static_cast<int>(row.usage_count)},
        {"wearable", static_cast<int>(row.wearable)},
        {"trashed", static_cast<int>(row.trashed)},
        {"archived", static_cast<int>(row.archived)},
        {"expiring_in", static_cast<int>(row.expiring_in)},
    };
}

QVariantMap countMap(const std::map<std::string, int32_t>& counts)
{
    QVariantMap map;
    for (const auto& [key, count] : counts)
        map.insert(text(key), static_cast<int>(count));
    return map;
}

QVariantMap itemCounts(const Kelvra::NativeListSummary& s)
{
    return {
        {"allitems", s.allitems},
        {"favorites", s.favorites},
        {"trash", s.trash},
        {"archived", s.archived},
        {"totp", s.totp},
        {"attachment_items", s.attachment_items},
        {"weak", s.weak},
        {"identical", s.identical},
        {"uncategorize_count", s.uncategorize_count},
        {"excluded", s.excluded},
        {"wearable", s.wearable},
        {"pwned", s.pwned},
        {"expired", s.expired},
        {"breached", s.breached},
        {"twoFA", s.twoFA},
        {"categories", countMap(s.categories)},
        {"folders", countMap(s.folders)},
        {"expiring", countMap(s.expiring)},
        {"olderthan", countMap(s.olderthan)},
    };
}

Kelvra::NativeListResult nativeList(Shell::CoreEntry& core, const QString& action, const QJsonObject& data,
                                    const QString& vaultUuid)
{
    try {
        return core.processNativeList(action.toStdString(), Shell::requestText(data), vaultUuid.toStdString());
    } catch (...) {
        // The core answers its own failures with an empty result; anything that
        // still escapes must not end a pool thread.
        Kelvra::NativeListResult failed;
        failed.error = true;
        return failed;
    }
}

} // namespace

ItemsList buildItemsList(Shell::CoreEntry& core, const QString& action, const QJsonObject& data,
                         const QString& vaultUuid)
{
    const Kelvra::NativeListResult result = nativeList(core, action, data, vaultUuid);
    ItemsList list;
    list.itemsList.reserve(static_cast<int>(result.rows.size()));
    for (const Kelvra::NativeListRow& row : result.rows)
        list.itemsList.append(rowMap(row));
    list.itemCounts = itemCounts(result.summary);
    list.failed = result.error;
    return list;
}
