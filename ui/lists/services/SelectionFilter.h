#pragma once

#include <QJsonObject>
#include <QString>

// Adds the item-list filter keys of one sidebar selection (a SidebarSelectionType,
// the entry's uuid or audit group key, and the vault of a category or tag) to
// a list request's data object. The main list and the sidebar counts share it.
void addSelectionFilter(QJsonObject& data, int type, const QString& uuid, const QString& vaultUuid);
