#pragma once

#include <QJsonObject>
#include <QString>

class CommandProcessorUI;

// One-command functions that reach the core through the application's bridge,
// or through `bridge` where one is given.
bool addRecentItem(const QString& itemUuid, const QString& vaultUuid, CommandProcessorUI* bridge = nullptr);
void markAdvisoryShown(const QString& tag, CommandProcessorUI* bridge = nullptr);
QJsonObject createItem(const QString& itemUuid, const QString& vaultUuid, CommandProcessorUI* bridge = nullptr);
QJsonObject fetchItem(const QString& itemUuid, const QString& vaultUuid, CommandProcessorUI* bridge = nullptr);
QJsonObject fetchFolderNames(const QString& itemUuid, const QString& vaultUuid, CommandProcessorUI* bridge = nullptr);
// Searches the tags of every open vault.
QJsonObject fetchMatchingTags(const QString& searchText, const QString& parentPath,
                              CommandProcessorUI* bridge = nullptr);
