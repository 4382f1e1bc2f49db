#pragma once

#include <functional>

class Clock;
class CommandProcessorUI;
class Preferences;
class PrimaryVault;
class SecurePreferences;

// What the authenticators use of the rest of the program; the application
// fills it with its components, tests with fakes.
struct AuthServices {
    CommandProcessorUI* bridge = nullptr;
    Preferences* preferences = nullptr;
    SecurePreferences* securePreferences = nullptr;
    PrimaryVault* primaryVault = nullptr;
    Clock* clock = nullptr;
    std::function<bool()> capsLockOn;
    std::function<void(bool success)> playLoginSound;
    // Windows Hello can be asked: the platform authenticator is there and supported.
    std::function<bool()> biometricAvailable;
};
