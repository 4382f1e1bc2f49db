#pragma once

#include <QJsonObject>
#include <QString>

class CommandProcessorUI;

// The "config" command that puts a test's core on a data root ending with "/".
// Without a catalogue folder the catalogue files it names lie below the root
// and need not exist; with one, they are the program's own files in it.
QJsonObject coreConfigData(const QString& root, const QString& catalogues = QString());

// Sends that command through the bridge and returns the core's reply.
QJsonObject configureCore(const CommandProcessorUI& bridge, const QString& root, const QString& catalogues = QString());

// Creates the primary vault, named "Main", with this master password on a configured core.
QJsonObject createPrimaryVault(const CommandProcessorUI& bridge, const char* password);

// Opens the primary vault with this master password.
QJsonObject unlockPrimaryVault(const CommandProcessorUI& bridge, const char* password);
