#include "shell/bridge/ItemsListBuilder.h"

#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CoreEntry.h"

#include <QHash>
#include <QJsonDocument>

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Up to the first NUL, as the records' texts are read.
QString text(const std::string& value) { return QString::fromUtf8(value.c_str()); }

// Texts and icons that many rows of one list share (the vault, the category, the
// default icons) are made once and shared between the rows: a large list holds
// every row in memory.
class SharedValues {
public:
    QString text(const std::string& value)
    {
        auto [it, added] = texts_.try_emplace(value);
        if (added)
            it->second = ::text(value);
        return it->second;
    }

    QVariantMap icon(const std::string& iconJson)
    {
        auto [it, added] = icons_.try_emplace(iconJson);
        if (added)
            it->second = sharedParts(QJsonDocument::fromJson(QByteArray(iconJson.c_str())).object());
        return it->second;
    }

private:
    // The rows of a list of sites each hold an icon of their own, which differ
    // in their "fav" alone: the keys are literals and the image maps shared.
    QVariantMap sharedParts(const QJsonObject& parsed)
    {
        QVariantMap parts;
        for (auto part = parsed.constBegin(); part != parsed.constEnd(); ++part) {
            const QJsonValue value = part.value();
            parts.insert(iconKey(part.key()), value.isObject() ? image(value.toObject()) : value.toVariant());
        }
        return parts;
    }

    // Shared by their texts; an image of other members is not shared.
    QVariant image(const QJsonObject& parsed)
    {
        QString key;
        for (auto part = parsed.constBegin(); part != parsed.constEnd(); ++part) {
            if (!part.value().isString())
                return sharedParts(parsed);
            key += part.key() + QLatin1Char('\0') + part.value().toString() + QLatin1Char('\0');
        }
        auto it = images_.find(key);
        if (it == images_.end())
            it = images_.insert(key, sharedParts(parsed));
        return *it;
    }

    static QString iconKey(const QString& key)
    {
        static const QString known[] = {QStringLiteral("fav"), QStringLiteral("image"), QStringLiteral("type"),
                                        QStringLiteral("uuid"), QStringLiteral("file")};
        for (const QString& literal : known)
            if (literal == key)
                return literal;
        return key;
    }

    std::unordered_map<std::string, QString> texts_;
    std::unordered_map<std::string, QVariantMap> icons_;
    QHash<QString, QVariantMap> images_;
};

ItemRow listedRow(const Kelvra::NativeListRow& row, SharedValues& shared)
{
    ItemRowFields f;
    f.uuid = text(row.uuid);
    f.vaultUuid = shared.text(row.vault_uuid);
    f.title = text(row.title);
    f.category = shared.text(row.category);
    f.subtitle = text(row.subtitle);
    f.favUrl = shared.text(row.fav_url);
    f.icon = shared.icon(row.icon);
    f.url = text(row.url);
    f.totp = shared.text(row.totp);
    f.initial = shared.text(row.initial);
    f.strength = static_cast<int>(row.strength);
    f.attCount = static_cast<int>(row.att_count);
    f.favorite = static_cast<int>(row.favorite);
    f.metaUpdatedAt = static_cast<int>(row.meta_updated_at);
    f.fieldUpdatedAt = static_cast<int>(row.field_updated_at);
    f.createdAt = static_cast<int>(row.created_at);
    f.lastUsed = static_cast<uint>(row.last_used);
    f.usageCount = static_cast<int>(row.usage_count);
    f.wearable = static_cast<int>(row.wearable);
    f.trashed = static_cast<int>(row.trashed);
    f.archived = static_cast<int>(row.archived);
    f.expiringIn = static_cast<int>(row.expiring_in);
    return ItemRow::listed(std::move(f));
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
    Kelvra::NativeListResult result = nativeList(core, action, data, vaultUuid);
    ItemsList list;
    SharedValues shared;
    // From the last record to the first, each let go once its row is made and
    // the records' storage halved as it empties, so that the two are not held
    // in full at once.
    std::vector<Kelvra::NativeListRow>& records = result.rows;
    list.itemsList.resize(static_cast<int>(records.size()));
    while (!records.empty()) {
        list.itemsList[static_cast<int>(records.size()) - 1] = listedRow(records.back(), shared);
        records.pop_back();
        if (records.size() < records.capacity() / 2)
            records.shrink_to_fit();
    }
    list.itemCounts = itemCounts(result.summary);
    list.failed = result.error;
    return list;
}

ItemsList buildItemCounts(Shell::CoreEntry& core, const QString& action, const QJsonObject& data,
                          const QString& vaultUuid)
{
    QJsonObject countsOnly = data;
    countsOnly.insert(QStringLiteral("counts_only"), true);
    const Kelvra::NativeListResult result = nativeList(core, action, countsOnly, vaultUuid);
    ItemsList list;
    list.itemCounts = itemCounts(result.summary);
    list.failed = result.error;
    return list;
}
