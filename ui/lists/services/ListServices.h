#pragma once

class Clock;
class CommandProcessorUI;
class NotificationManagerUI;
class Preferences;
class PrimaryVault;
class SecurePreferences;

// What the list, sidebar and vault models use of the rest of the program. The
// program hands in its own components; tests hand in a scripted bridge, their
// own preferences and a manual clock. Nothing here is owned.
struct ListServices {
    CommandProcessorUI* bridge = nullptr;
    NotificationManagerUI* events = nullptr;
    Preferences* preferences = nullptr;
    SecurePreferences* securePreferences = nullptr;
    PrimaryVault* primaryVault = nullptr;
    Clock* clock = nullptr;
};
