#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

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

// For a program test's child process, so that every file of the core is closed before the program
// opens the folder: configures the core on `data`, creates the primary vault with this password and
// adds one login under this uuid and title, empty or with these fields (values as protected text);
// then `more` adds what else the test wants, returning 0 or the step that failed.
// 0 when done, else the step that failed (3 to 5, or that of `more`).
int seedPrimaryVaultWithLogin(const QString& data, const char* password, const QString& uuid, const QString& title,
                              const QJsonArray& fields = QJsonArray(),
                              const std::function<int(const CommandProcessorUI&)>& more = {});
