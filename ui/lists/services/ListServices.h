#pragma once

#include <QString>

#include <functional>

class Clock;
class QObject;
class CommandProcessorUI;
class NotificationManagerUI;
class Preferences;
class PrimaryVault;
class QObject;
class SecurePreferences;

// What the list, sidebar and vault models use of the rest of the program. The
// program hands in its own components; tests hand in a scripted bridge, their
// own preferences and a manual clock. Nothing here is owned.
// The safety backup before everything is erased, made by the tools' backup
// manager. `start` answers whether a request reached the core; its completion
// is the core's "notification_autobackup_all_vaults" event.
struct SafetyBackup {
    std::function<bool()> vaultsEmpty;
    std::function<bool()> start;
};

struct ListServices {
    CommandProcessorUI* bridge = nullptr;
    NotificationManagerUI* events = nullptr;
    Preferences* preferences = nullptr;
    SecurePreferences* securePreferences = nullptr;
    PrimaryVault* primaryVault = nullptr;
    Clock* clock = nullptr;
    SafetyBackup safetyBackup;
    // The folder of downloaded site icons, emptied when everything is erased.
    std::function<QString()> faviconFolder;
    // A new QR symbol model of a key file's UTF-8 text (the tools' QR model),
    // owned by the caller; null when the text does not fit a symbol.
    std::function<QObject*(const char* keyFileUtf8)> keyfileQrModel;
};
