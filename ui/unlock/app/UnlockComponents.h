#pragma once

#include <QString>

#include <functional>

class AutoLocker;
class ClipboardManager;
class LoginAuthManager;
class PrimaryVault;
class SecurePreferences;

// The unlock and locking components of the running program. install() is
// called once before Application::initialise(); the accessors are null until
// the application has created them.
namespace UnlockComponents {
void install();
// The QML types of module Kelvra 1.0 that these components own (install() registers them too).
void registerQmlTypes();
SecurePreferences* securePreferences();
PrimaryVault* primaryVault();
AutoLocker* autoLocker();
LoginAuthManager* loginAuthManager();
ClipboardManager* clipboardManager();
// How "primary" becomes the active vault after another data folder was chosen;
// the vault list installs its own.
void setVaultActivator(std::function<void(const QString&)> activate);
} // namespace UnlockComponents
