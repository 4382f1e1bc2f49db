#pragma once

#include "shell/bridge/CommandProcessorUI.h"

#include <QJsonObject>
#include <QString>

#include <functional>

class Preferences;
class PrimaryVault;
class SecurePreferences;

// What the password prompts use of the rest of the program. The prompts are
// created by the screens without arguments, so they read these once per call;
// the application fills them in at start-up, tests with fakes.
struct PromptServices {
    CommandProcessorUI* bridge = nullptr;
    Preferences* preferences = nullptr;
    SecurePreferences* securePreferences = nullptr;
    PrimaryVault* primaryVault = nullptr;
    // The sync engine's entry for a command with a secret beside it.
    std::function<QJsonObject(const QJsonObject& command, const CommandProcessorUI::Secret& secret)> cloudWithSecret;
    // Where the previous generation's database lies.
    std::function<QString()> previousDatabasePath;

    static PromptServices& current();
};
