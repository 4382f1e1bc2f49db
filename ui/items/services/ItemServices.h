#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class CommandProcessorUI;
class NotificationManagerUI;
class Preferences;
class PrimaryVault;
class SecurePreferences;

// What the item page and the item editor use of the rest of the program. The
// application fills it from its components; tests fill it with their own.
struct ItemServices {
    CommandProcessorUI* bridge = nullptr;
    // Core events; none are followed without it.
    NotificationManagerUI* events = nullptr;
    // Items load only while it is ready; without it the vault counts as ready.
    PrimaryVault* primaryVault = nullptr;
    // The site-icon setting; off without it.
    SecurePreferences* securePreferences = nullptr;
    // Where re-encoded pictures go; ends with "/".
    QString tempFolder;
    // The browser-extension setting; off without it.
    Preferences* preferences = nullptr;
    // Hands an item's address to the browser extension, which opens and fills it.
    std::function<void(const QVariantMap& itemMeta)> openForAutofill;
    // The vault the user selected in the vault list; the item's own vault without it.
    std::function<QString()> activeVaultUuid;
    // Puts a copied value on the clipboard through the program's clipboard
    // manager, which clears it again; the plain platform copy without it.
    std::function<void(const QString& text)> copyText;
};
