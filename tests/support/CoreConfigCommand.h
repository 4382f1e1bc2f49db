#pragma once

#include <QJsonObject>
#include <QString>

class CommandProcessorUI;

// The "config" command that puts a test's core on a data root ending with "/".
// The catalogue files it names need not exist.
QJsonObject coreConfigData(const QString& root);

// Sends that command through the bridge and returns the core's reply.
QJsonObject configureCore(const CommandProcessorUI& bridge, const QString& root);
