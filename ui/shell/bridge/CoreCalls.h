#pragma once

#include "utils/SecureString.h"

#include <QJsonObject>
#include <QString>

#include <string>

namespace Shell {

class CoreEntry;

// Synchronous calls of the core entries on the caller's thread. Nothing the core
// throws passes these: an exception becomes the core's error reply (-990).
QJsonObject callProcess(CoreEntry& core, const QJsonObject& command);
QJsonObject callProcessWithSecret(CoreEntry& core, const std::string& request, const Kelvra::SecureString& secret);
QJsonObject callCloud(CoreEntry& core, const QJsonObject& command);
QJsonObject callShare(CoreEntry& core, const QJsonObject& command, const QString& vaultUuid);

} // namespace Shell
