#pragma once

#include "shell/prefs/Preferences.h"

#include <functional>

class CommandProcessorUI;
class LoginAuthManager;
class PrimaryVault;

// What the data-location operations of the preferences do beyond the file:
// another portable data folder makes "primary" the active vault, locks with the
// master password only and lets the next unlock count as the first of the run;
// the extension download page opens only as a web address.
struct LocationHookServices {
    std::function<QString()> choosePortableFolder;
    std::function<bool(const QString&)> isFixedLocalDrive;
    std::function<void(const QString&)> activateVault;
    std::function<bool(const QString&)> openExternalUrl;
    PrimaryVault* primaryVault = nullptr;
    LoginAuthManager* manager = nullptr;
    CommandProcessorUI* bridge = nullptr;
};

Preferences::LocationHooks makeLocationHooks(const LocationHookServices& services);
