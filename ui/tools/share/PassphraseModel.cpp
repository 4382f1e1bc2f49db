/*
 * Lists saved sharing keys and sends changes to them as "sharing" commands over the bridge.
 * retrievePreviousPasswords is what fills the rows; adding or removing a key reports success but
 * leaves the rows alone, so a caller has to retrieve again to see the change.
 */
#include "tools/share/PassphraseModel.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QJsonArray>

#include <algorithm>

namespace {

QJsonObject sharingCommand(const char* action, const QJsonObject& data = {})
{
    return {{"type", "sharing"}, {"action", action}, {"data", data}};
}

// Null marks a role this model does not serve, such as Qt::DisplayRole; data then returns an
// invalid QVariant.
const char* roleKey(int role)
{
    switch (role) {
    case PassphraseModel::TitleRole:
        return "title";
    case PassphraseModel::PasswordRole:
        return "password";
    case PassphraseModel::UuidRole:
        return "uuid";
    default:
        return nullptr;
    }
}

} // namespace

PassphraseModel::PassphraseModel(CommandProcessorUI* bridge, QObject* parent)
    : QAbstractListModel(parent), bridge_(bridge)
{
}

int PassphraseModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.size(); }

QVariant PassphraseModel::data(const QModelIndex& index, int role) const
{
    const char* key = roleKey(role);
    if (!key || !index.isValid() || index.row() >= rows_.size())
        return {};
    return rows_.at(index.row()).toMap().value(key);
}

QHash<int, QByteArray> PassphraseModel::roleNames() const
{
    return {{TitleRole, "title"}, {PasswordRole, "password"}, {UuidRole, "uuid"}};
}

QVariant PassphraseModel::get(int index) const
{
    // Callers may pass -1, the initial indx: an index outside the rows gives an empty map.
    if (index < 0 || index >= rows_.size())
        return QVariantMap();
    return rows_.at(index);
}

void PassphraseModel::retrievePreviousPasswords()
{
    QVariantList rows;
    for (const QJsonValue& value : bridge_->sendCommand(sharingCommand("get_shared_pwd")).value("list").toArray()) {
        const QJsonObject entry = value.toObject();
        // The core calls the key "value"; it is stored as "password", the name that roleKey and
        // roleNames use.
        rows.append(QVariantMap{{"uuid", entry.value("uuid").toString()},
                                {"title", entry.value("title").toString()},
                                {"password", entry.value("value").toString()}});
    }
    std::sort(rows.begin(), rows.end(), [](const QVariant& a, const QVariant& b) {
        // Upper-casing both sides makes the order ignore case: "bank" comes before "Home", which a
        // plain comparison would reverse.
        return a.toMap().value("title").toString().toUpper() < b.toMap().value("title").toString().toUpper();
    });
    // The new list is complete and sorted before the reset starts, so views do not see a
    // half-filled one.
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

bool PassphraseModel::addNewPassphrase(const QString& passphrase, const QString& title)
{
    return bridge_->sendCommand(sharingCommand("add_shared_pwd", {{"title", title}, {"value", passphrase}}))
        .value("success")
        .toBool();
}

bool PassphraseModel::removePassphrase(const QString& UUID)
{
    // The command takes a list of ids, so the single id is wrapped in an array. A reply without
    // "success" reads as false.
    return bridge_->sendCommand(sharingCommand("delete_shared_pwd", {{"list", QJsonArray{UUID}}}))
        .value("success")
        .toBool();
}

void PassphraseModel::setIndx(int indx)
{
    if (indx == indx_)
        return;
    indx_ = indx;
    emit indxChanged(indx);
}
