/*
 * Keeps the settings in memory and mirrors them to the primary vault through the bridge's JSON
 * commands. The number of a Setting finds its row in kEntries, its slot in values_ and its Qt
 * property, so these orders must agree. A load fetches the keys in one command, falls back to
 * defaults and announces what differs from before. Most setters run through change(), which undoes
 * a refused store; the biometric switch and the two proxy fields have paths of their own.
 */
#include "unlock/prefs/SecurePreferences.h"

#include "shell/bridge/CommandProcessorUI.h"

#include "utils/NetworkConfig.h"

#include <QJsonArray>
#include <QMetaMethod>
#include <QMetaProperty>

namespace {

enum class Kind { Bool, Int, Text };
// Whether listeners hear of a new value before or after the core is asked to keep it.
enum class Order { SignalFirst, StoreFirst };

// What the shared code needs to load, store and announce a setting without a case of its own.
struct Entry {
    const char* key;
    Kind kind;
    // Its type must fit the kind, because it is the value in effect until a load finds a stored
    // one.
    QVariant fallback;
    // Read only by change(). The biometric and proxy setters do not go through it and store before
    // they announce, whatever their rows say.
    Order order;
};

using S = SecurePreferences;

// One row per setting, in the order of SecurePreferences::Setting.
const Entry kEntries[S::SettingCount] = {
    {"SP_AUTO_LOCK_INACTIVITY_DESKTOP", Kind::Bool, true, Order::SignalFirst},
    {"SP_IN_ACTIVITY_INTERVAL", Kind::Int, 1, Order::SignalFirst},
    {"SP_AUTO_LOCK_INTERVAL", Kind::Int, 1, Order::SignalFirst},
    {"SP_AUTO_CLEAR_CLIPBOARD", Kind::Bool, true, Order::SignalFirst},
    {"SP_CLEAR_CLIPBOARD_INTERVAL", Kind::Int, 30, Order::SignalFirst},
    {"SP_SHOW_LAST_USED_KEYFILE_PATH", Kind::Bool, false, Order::SignalFirst},
    {"SP_UNLOCK_ON_SECURE_DESKTOP", Kind::Bool, false, Order::SignalFirst},
    {"SP_AUTO_LOCK_MAIN_WINDOW_CLOSED", Kind::Bool, true, Order::SignalFirst},
    {"SP_AUTO_LOCK_SYSTEM_SLEEP", Kind::Bool, true, Order::SignalFirst},
    {"SP_AUTO_LOCK_SCREENSAVER", Kind::Bool, true, Order::SignalFirst},
    {"SP_AUTO_LOCK_FAST_USER_SWITCH", Kind::Bool, true, Order::SignalFirst},
    {"SP_AUTO_LOCK_SYSTEM_GETS_LOCKED", Kind::Bool, true, Order::SignalFirst},
    {"SP_HIDE_SENSITIVE", Kind::Bool, true, Order::SignalFirst},
    {"SP_QUICK_PIN_ENABLED", Kind::Bool, false, Order::StoreFirst},
    {"SP_TOUCH_ID_ENABLED", Kind::Bool, false, Order::StoreFirst},
    {"SP_APPLE_WATCH_UNLOCK", Kind::Bool, false, Order::StoreFirst},
    {"SP_ASK_MASTER_PASSWORD_INDEX", Kind::Int, 1, Order::SignalFirst},
    {"SP_BROWSER_KEY_COPY_TOTP_ON_AUTOFILL", Kind::Bool, true, Order::StoreFirst},
    {"SP_BROWSER_KEY_AUTO_SUBMIT_AFTER_AUTOFILL", Kind::Bool, true, Order::StoreFirst},
    {"SP_BROWSER_KEY_NO_PROMPT_SINGLE_AUTOFILL", Kind::Bool, false, Order::StoreFirst},
    {"SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL", Kind::Bool, false, Order::StoreFirst},
    {"SP_BROWSER_KEY_AUTOSAVE_NEW_LOGIN", Kind::Bool, true, Order::StoreFirst},
    {"SP_BROWSER_KEY_AUTOSAVE_EXCLUTION_LIST", Kind::Text, QString(), Order::StoreFirst},
    {"SP_BROWSER_KEY_ALLOW_ONLY_VERIFIED_BROWSER", Kind::Bool, true, Order::StoreFirst},
    {"SP_BROWSER_KEY_ASK_FOR_AUTHORIZATION_ALWAYS", Kind::Bool, false, Order::StoreFirst},
    {"SP_USE_FAV_URL_ICONS_NEW", Kind::Bool, false, Order::StoreFirst},
    {"SP_Network_proxyUsername", Kind::Text, QString(), Order::StoreFirst},
    {"SP_Network_proxyPassword", Kind::Text, QString(), Order::StoreFirst},
    {"SP_EXTENSION_LOGGING", Kind::Bool, false, Order::StoreFirst},
};

// The order in which a load applies the stored values; the biometric switch comes last.
const S::Setting kLoadOrder[] = {
    S::AutoClearClipboard,
    S::AutolockOnInactivity,
    S::AutolockInterval,
    S::InactivityInterval,
    S::ClearClipboardInterval,
    S::HideSensitive,
    S::ShowLastUsedKeyfilePath,
    S::UnlockOnSecureDesktop,
    S::AutoLockSystemSleep,
    S::AutoLockScreensaver,
    S::AutoLockFastUserSwitch,
    S::AutoLockMainWindowClosed,
    S::AutoLockSystemGetsLocked,
    S::QuickPinEnable,
    S::AskMasterPasswordIndex,
    S::CopyTotpOnAutofill,
    S::AutoSubmitAfterAutofill,
    S::NoPromptSingleAutofill,
    S::MatchHostnameOnAutofill,
    S::AutosaveNewLogins,
    S::AutosaveExclusionList,
    S::AllowOnlyVerifiedBrowsers,
    S::AskForAuthorizationAlways,
    S::UseFavIcon,
    S::ProxyUsername,
    S::ProxyPassword,
    S::ExtensionLoggingEnabled,
    S::UnlockWithAppleWatch,
    S::BiometricEnable,
};

// The counterpart of the parsing in load(). Switches are written as "1" or "0" because load()
// reads them back as numbers.
QString storedText(const QVariant& value, Kind kind)
{
    if (kind == Kind::Bool)
        return value.toBool() ? "1" : "0";
    if (kind == Kind::Int)
        return QString::number(value.toInt());
    return value.toString();
}

bool isInterval(S::Setting s) { return s == S::InactivityInterval || s == S::AutolockInterval; }

// Common envelope for reading and storing; the vault is fixed to the primary one.
QJsonObject settingsCommand(const char* action, const QJsonObject& data)
{
    return {{"type", "settings"}, {"action", action}, {"vault_uuid", "primary"}, {"data", data}};
}

} // namespace

// Starts on the defaults without asking the bridge; the vault is read at the first refresh() or
// matching notification. The vector gets its full size here, so that a Setting can index it
// directly.
SecurePreferences::SecurePreferences(CommandProcessorUI* bridge, QObject* parent)
    : QObject(parent), bridge_(bridge), values_(SettingCount)
{
    resetToDefaults();
}

SecurePreferences::~SecurePreferences() = default;

// SettingCount is not a valid argument: it lies one past the last row.
QString SecurePreferences::keyOf(Setting setting) { return kEntries[setting].key; }

// For example 0 becomes 1 and 20000 becomes 9999.
int SecurePreferences::clampInterval(int minutes) { return std::clamp(minutes, kMinInterval, kMaxInterval); }

// A stored delay beyond the screen's range would overflow the timer's milliseconds
// and the clipboard would never be cleared; a negative one clears soonest.
int SecurePreferences::clampClipboardSeconds(int seconds)
{
    // Zero is let through as the "do not clear" value; otherwise -5 becomes 1 and 5000 becomes
    // 999.
    return seconds == 0 ? 0 : std::clamp(seconds, kMinClipboardSeconds, kMaxClipboardSeconds);
}

// Changes memory only: no signal and no store. load() relies on this, as it announces the
// differences itself afterwards.
void SecurePreferences::resetToDefaults()
{
    for (int s = 0; s < SettingCount; ++s)
        values_[s] = kEntries[s].fallback;
}

void SecurePreferences::refresh() { load(); }

void SecurePreferences::handleNotification(const QString& name, const QString& type, const QJsonObject&,
                                           const QString& vaultUUID)
{
    // For an opened master the vault's id is not looked at; a restore counts only for the primary
    // vault.
    const bool opened = type == "master" && name == "opened";
    const bool restored = type == "vault" && name == "vault_restored" && vaultUUID == "primary";
    if (!opened && !restored)
        return;
    load();
    emit reloadedAfterEvent();
}

// Replaces the values in memory with the vault's. It writes nothing back itself, even when a
// stored number had to be clamped.
void SecurePreferences::load()
{
    // Taken before the reset, since the announcements and the biometric check below compare with
    // what was in effect until now.
    const std::vector<QVariant> before = values_;
    resetToDefaults();
    QJsonArray keys;
    for (const Entry& entry : kEntries)
        keys.append(entry.key);
    const QJsonObject reply = bridge_->sendCommand(settingsCommand("get_security_settings", {{"key", keys}}));
    const bool read = reply.value("success").toBool();
    // After a failed read this is an empty object, so the lookups below find nothing: switches and
    // numbers keep their defaults and texts become empty.
    const QJsonObject stored = read ? reply.value("value").toObject() : QJsonObject();

    // Signals go out inside this loop, so a listener that reads a setting further down kLoadOrder
    // gets its default at that moment.
    for (const Setting s : kLoadOrder) {
        const Entry& entry = kEntries[s];
        const QJsonValue value = stored.value(entry.key);
        // A missing key or a value that is not a string gives an empty text, which leaves a switch
        // or number at its default.
        const QString text = value.isString() ? value.toString() : QString();
        if (entry.kind == Kind::Text) {
            values_[s] = text;
        } else if (!text.isEmpty()) {
            // Base-10 text; what does not parse counts as 0.
            const int number = text.toInt();
            // So "1" is on and "0" is off, while "abc" counts as 0: off for a switch, and raised
            // to 1 below for an auto-lock interval.
            values_[s] = entry.kind == Kind::Bool ? QVariant(number != 0) : QVariant(number);
        }
        if (isInterval(s))
            values_[s] = clampInterval(values_[s].toInt());
        else if (s == ClearClipboardInterval)
            values_[s] = clampClipboardSeconds(values_[s].toInt());
        // Compared with the value before the load, so that a listener also hears a
        // change back to the default.
        if (values_[s] != before[s])
            announce(s);
    }
    // Only a stored "off" takes the biometric key away; a read that failed
    // falls back to the defaults without touching it.
    if (read && before[BiometricEnable].toBool() && !biometricEnable())
        emit biometricSwitchedOff();
    // Sent at the end of each load, also after a failed read or when the switch did not change.
    emit biometricValueLoaded();
}

void SecurePreferences::announce(Setting setting)
{
    // The password's signal carries no text.
    if (setting == ProxyPassword) {
        emit proxyPasswordChanged();
        return;
    }
    // propertyOffset() skips the properties inherited from QObject, so adding the setting's number
    // lands on its own property: InactivityInterval is 1 and finds the second Q_PROPERTY of the
    // class.
    const QMetaProperty property = metaObject()->property(staticMetaObject.propertyOffset() + setting);
    const QMetaMethod signal = property.notifySignal();
    const QVariant& value = values_[setting];
    switch (kEntries[setting].kind) {
    case Kind::Bool:
        // The argument's type has to match the notify signal's parameter, so a setting's kind and
        // its signal must be changed together. The direct call means that listeners have run
        // before announce() returns.
        signal.invoke(this, Qt::DirectConnection, Q_ARG(bool, value.toBool()));
        break;
    case Kind::Int:
        signal.invoke(this, Qt::DirectConnection, Q_ARG(int, value.toInt()));
        break;
    case Kind::Text:
        signal.invoke(this, Qt::DirectConnection, Q_ARG(QString, value.toString()));
        break;
    }
}

bool SecurePreferences::store(Setting setting)
{
    const Entry& entry = kEntries[setting];
    const QJsonObject data{{"key", entry.key}, {"value", storedText(values_[setting], entry.kind)}};
    // A reply without "success" counts as a refusal, because a missing value converts to false.
    return bridge_->sendCommand(settingsCommand("set_string_for_key", data)).value("success").toBool();
}

// A store the core refuses is undone, with a second announcement, so that no
// screen shows a setting as changed that was never kept.
void SecurePreferences::change(Setting setting, const QVariant& value)
{
    // An unchanged value costs neither a signal nor a command.
    if (values_[setting] == value)
        return;
    const QVariant previous = values_[setting];
    values_[setting] = value;
    bool stored = false;
    // With SignalFirst, listeners already read the new value while the vault still holds the old
    // one; with StoreFirst they hear of it once the core has answered.
    if (kEntries[setting].order == Order::SignalFirst) {
        announce(setting);
        stored = store(setting);
    } else {
        stored = store(setting);
        announce(setting);
    }
    if (!stored) {
        values_[setting] = previous;
        announce(setting);
        emit storeFailed(keyOf(setting));
    }
}

void SecurePreferences::setBiometricEnable(bool value)
{
    if (value != biometricEnable())
        saveBiometricEnable(value);
}

// Stores and announces even when the value is unchanged; setBiometricEnable() is the variant that
// compares first. Switching off sends biometricSwitchedOff after the ordinary change signal.
void SecurePreferences::saveBiometricEnable(bool biometricEnable)
{
    values_[BiometricEnable] = biometricEnable;
    store(BiometricEnable);
    emit biometricEnableChanged(biometricEnable);
    if (!biometricEnable)
        emit biometricSwitchedOff();
}

void SecurePreferences::setAskForAuthorizationAlways(bool value)
{
    if (value == askForAuthorizationAlways())
        return;
    // change() puts the old value back after a refusal, so asking the getter again below tells
    // whether the switch was kept before the pairings are deleted.
    change(AskForAuthorizationAlways, value);
    // Every browser pairs and is authorised again.
    if (value && askForAuthorizationAlways())
        bridge_->sendCommand({{"type", "settings"}, {"action", "delete_all_paired_browser"}, {"data", QJsonObject()}});
}

void SecurePreferences::setUseFavIcon(bool value)
{
    // Also keeps the cleaner from running again when the icons are already off.
    if (value == useFavIcon())
        return;
    if (!value && clearSiteIcons_)
        clearSiteIcons_();
    change(UseFavIcon, value);
}

// A refused store leaves the proxy as it was, in the vault and in the network
// settings, and is announced like the other settings' refusals.
bool SecurePreferences::keepProxySetting(Setting setting, const QString& value, bool isRequestToSave)
{
    const QVariant previous = values_[setting];
    values_[setting] = value;
    // Without a request to save, the value is accepted in memory and the vault is not asked.
    if (!isRequestToSave || store(setting))
        return true;
    values_[setting] = previous;
    emit storeFailed(keyOf(setting));
    return false;
}

void SecurePreferences::setProxyUsername(const QString& proxyUsername, bool isRequestToSave)
{
    // The parameter hides the getter of the same name, hence the explicit this.
    if (proxyUsername == this->proxyUsername())
        return;
    if (keepProxySetting(ProxyUsername, proxyUsername, isRequestToSave))
        Kelvra::NetworkConfig::getInstance().setProxyUsername(proxyUsername.toStdString());
    // Sent after a refusal too. It carries the getter's value, which is then the old name, so a
    // field showing the refused text can return to it.
    emit proxyUsernameChanged(this->proxyUsername());
}

void SecurePreferences::setProxyPassword(const QString& proxyPassword, bool isRequestToSave)
{
    if (proxyPassword == this->proxyPassword())
        return;
    if (keepProxySetting(ProxyPassword, proxyPassword, isRequestToSave))
        Kelvra::NetworkConfig::getInstance().setProxyPassword(proxyPassword.toStdString());
    // Listeners learn only that something happened; whether a password is kept they read from
    // hasProxyPassword.
    emit proxyPasswordChanged();
}

void SecurePreferences::addDomaintoAutoSaveExclusionList(const QString& urlString)
{
    setAutosaveExclusionList(autosaveExclusionList() + "," + urlString);
}

void SecurePreferences::removeDomainAutoSaveExclusionList(const QString& domainString)
{
    // Empty parts are kept so that joining restores the rest of the list as it was: ",a.com,b.com"
    // without "a.com" becomes ",b.com".
    QStringList parts = autosaveExclusionList().split(',', Qt::KeepEmptyParts);
    const int index = parts.indexOf(domainString);
    // The match is on the whole entry and case-sensitive. An unlisted domain stores nothing, and
    // of repeated entries only the first goes.
    if (index < 0)
        return;
    parts.removeAt(index);
    setAutosaveExclusionList(parts.join(','));
}
