#pragma once

#include <QByteArray>
#include <QHash>

// The role names both attachment lists serve.
QHash<int, QByteArray> attachmentRoleNames();
