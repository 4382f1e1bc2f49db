/*
 * Sorts rows through precomputed keys. sortItemRows makes one RowKey per row, sorts a list of
 * indexes by comparing those keys and then rebuilds the row list in that order. rowKey and before
 * switch over the same sort types and must agree: a field that before reads for a type has to be
 * filled by rowKey for that type.
 */
#include "shell/util/ItemRowSort.h"

#include "shell/util/UIUtils.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// sortItemRows uses the first and last names as the bounds of valid values, so a type added at
// either end needs that check changed too.
enum SortType { Alphabetically, Url, CreatedTime, ModifiedTime, LastUsed, UsageCount, Initial, PasswordStrength };

// A text with its collation key; an empty text compares by code units.
struct CollatedText {
    QString text;
    std::optional<QCollatorSortKey> key;

    int compare(const CollatedText& other) const
    {
        // If either text is empty there is no key to compare, and the plain comparison puts the
        // empty one first.
        if (!key || !other.key)
            return text.compare(other.text);
        return key->compare(*other.key);
    }
};

// Fields that a sort type does not use keep their defaults, so reading one by mistake makes all
// rows look equal.
struct RowKey {
    bool lacksHost = false;
    qint64 number = 0;
    CollatedText primary;
    CollatedText secondary;
};

CollatedText collated(const QCollator& collator, const QString& text)
{
    // Composed and decomposed spellings get the same key: "e" followed by a combining acute accent
    // becomes the single character "é".
    const QString normal = text.normalized(QString::NormalizationForm_C);
    if (normal.isEmpty())
        return {normal, std::nullopt};
    return {normal, collator.sortKey(normal)};
}

RowKey rowKey(const QCollator& collator, const ItemRow& row, int sortType)
{
    RowKey key;
    const QString title = row->title;
    switch (sortType) {
    case Alphabetically:
        key.primary = collated(collator, title);
        key.secondary = collated(collator, row->subtitle);
        break;
    case Url: {
        // The port is part of the key, so "example.com" and "example.com:8443" are different hosts
        // here.
        const QString host = hostFromUrlText(row->url, true);
        key.lacksHost = host.isEmpty();
        key.primary = collated(collator, host);
        key.secondary = collated(collator, title);
        break;
    }
    case CreatedTime:
        key.number = row->createdAt;
        break;
    case ModifiedTime:
        // The value passes through an unsigned 32-bit type before it is widened, so -1 becomes
        // 4294967295 and sorts as the newest.
        key.number = static_cast<uint>(row->fieldUpdatedAt);
        break;
    case LastUsed:
        key.number = row->lastUsed;
        key.secondary = collated(collator, title);
        break;
    case UsageCount:
        key.number = row->usageCount;
        key.secondary = collated(collator, title);
        break;
    case Initial:
        key.primary = collated(collator, row->initial);
        break;
    case PasswordStrength:
        key.number = row->strength;
        key.secondary = collated(collator, title);
        break;
    }
    return key;
}

// Whether row a comes before row b.
bool before(const RowKey& a, const RowKey& b, int sortType)
{
    switch (sortType) {
    case Alphabetically: {
        const int byTitle = a.primary.compare(b.primary);
        return byTitle != 0 ? byTitle < 0 : a.secondary.compare(b.secondary) < 0;
    }
    case Url: {
        // Rows without a host go after those with one. Two such rows compare as equal in both
        // directions, as std::sort requires of a consistent order.
        if (a.lacksHost || b.lacksHost)
            return !a.lacksHost && b.lacksHost;
        const int byHost = a.primary.compare(b.primary);
        return byHost != 0 ? byHost < 0 : a.secondary.compare(b.secondary) < 0;
    }
    case CreatedTime:
    case ModifiedTime:
        // The larger number comes first, so the newest row leads.
        return a.number > b.number;
    case LastUsed:
    case UsageCount:
        return a.number != b.number ? a.number > b.number : a.secondary.compare(b.secondary) < 0;
    case Initial:
        return a.primary.compare(b.primary) < 0;
    case PasswordStrength:
        // This is the one numeric order that ascends: the lowest strength leads, and titles break
        // ties.
        return a.number != b.number ? a.number < b.number : a.secondary.compare(b.secondary) < 0;
    }
    return false;
}

} // namespace

void sortItemRows(ItemRows& rows, int sortType)
{
    if (sortType < Alphabetically || sortType > PasswordStrength)
        return;
    QCollator collator;
    // keys[i] belongs to rows[i]. The rows must not move until the order is complete, which is why
    // indexes are sorted instead.
    std::vector<RowKey> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const ItemRow& row : qAsConst(rows))
        keys.push_back(rowKey(collator, row, sortType));
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Titles "b", "a", "c" give the order 1, 0, 2. std::sort does not preserve the sequence of
    // equal rows, so ties without a secondary key may come out either way.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return before(keys[a], keys[b], sortType); });
    ItemRows sorted;
    sorted.reserve(rows.size());
    for (int index : order)
        sorted.append(rows.at(index));
    rows.swap(sorted);
}
