/*
 * Reads, extends and clears the generator's password history by sending one JSON command per call
 * over the bridge and checking the reply. The methods share only the bridge pointer, so they can
 * be called in any order.
 */
#include "tools/history/PasswordHistoryModel.h"

#include "unlock/secret/SecureText.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/util/UIUtils.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <vector>

namespace {

QJsonObject generatorCommand(const char* action, const QJsonObject& data = {})
{
    return {{"action", action}, {"type", "generator"}, {"data", data}};
}

// A reply without a boolean "success" counts as a refusal, because toBool() falls back to false.
bool succeeded(const QJsonObject& reply) { return reply.value("success").toBool(); }

// An entry without a time yields 0 and therefore sorts as the oldest.
qint32 updatedAt(const QJsonObject& entry) { return static_cast<qint32>(entry.value("updated_at").toDouble()); }

} // namespace

PasswordHistoryModel::PasswordHistoryModel(CommandProcessorUI* bridge, QObject* parent)
    : QObject(parent), bridge_(bridge)
{
}

QVariantList PasswordHistoryModel::getHistory() const
{
    const QJsonObject reply = bridge_->sendCommand(generatorCommand("get_history"));
    if (!succeeded(reply))
        return {};
    std::vector<QJsonObject> entries;
    for (const QJsonValue& value : reply.value("history").toArray())
        entries.push_back(value.toObject());
    // Stable, so entries saved within the same second keep the order in which the core listed
    // them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QJsonObject& a, const QJsonObject& b) { return updatedAt(a) > updatedAt(b); });
    QVariantList rows;
    for (const QJsonObject& entry : entries) {
        rows.append(QVariantMap{{"password", entry.value("value").toString()},
                                {"domain", entry.value("domain").toString()},
                                {"uuid", entry.value("uuid").toString()},
                                {"updateTime", timeAgoText(static_cast<quint32>(updatedAt(entry)))}});
    }
    return rows;
}

bool PasswordHistoryModel::addHistory(SecureText* password, const QString& domain) const
{
    if (!password)
        return false;
    // Times are whole seconds: 1700000000999 ms is stored as 1700000000. timeAgoText() receives
    // the same unit when the history is read.
    const QJsonObject data{{"domain", domain},
                           {"updated_at", static_cast<double>(QDateTime::currentMSecsSinceEpoch() / 1000)},
                           {"uuid", generateUuid(*bridge_)},
                           {"value", password->data()}};
    return succeeded(bridge_->sendCommand(generatorCommand("add_history", data)));
}

bool PasswordHistoryModel::clearHistory() const
{
    return succeeded(bridge_->sendCommand(generatorCommand("delete_history")));
}
