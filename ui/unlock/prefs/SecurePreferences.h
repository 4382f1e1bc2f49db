/*
 * Exposes the settings as Qt properties over one vector of values. The getters read that vector
 * and do not contact the vault, so before the first load they give the defaults. Most setters
 * share one path that compares, announces and stores. A load emits the same change signals, so a
 * listener connected once follows both the user's changes and the vault's. The enum, the property
 * list and the implementation's table run in parallel, and a new setting has to take the same
 * position in all three.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class CommandProcessorUI;

// The security and browser-extension settings kept in the primary vault's
// secure settings (keys "SP_…", every value a text). Loaded after each unlock
// and restore of the primary vault; each setter stores one key.
class SecurePreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool autolockOnInactivity READ autolockOnInactivity WRITE setAutolockOnInactivity NOTIFY
                   autolockOnInactivityChanged)
    Q_PROPERTY(
        int inactivityInterval READ inactivityInterval WRITE setInactivityInterval NOTIFY inactivityIntervalChanged)
    Q_PROPERTY(int autolockInterval READ autolockInterval WRITE setAutolockInterval NOTIFY autolockIntervalChanged)
    Q_PROPERTY(
        bool autoClearClipboard READ autoClearClipboard WRITE setAutoClearClipboard NOTIFY autoClearClipboardChanged)
    Q_PROPERTY(int clearClipboardInterval READ clearClipboardInterval WRITE setClearClipboardInterval NOTIFY
                   clearClipboardIntervalChanged)
    Q_PROPERTY(bool showLastUsedKeyfilePath READ showLastUsedKeyfilePath WRITE setShowLastUsedKeyfilePath NOTIFY
                   showLastUsedKeyfilePathChanged)
    Q_PROPERTY(bool unlockOnSecureDesktop READ unlockOnSecureDesktop WRITE setUnlockOnSecureDesktop NOTIFY
                   unlockOnSecureDesktopChanged)
    Q_PROPERTY(bool autoLockMainWindowClosed READ autoLockMainWindowClosed WRITE setAutoLockMainWindowClosed NOTIFY
                   autoLockMainWindowClosedChanged)
    Q_PROPERTY(bool autoLockSystemSleep READ autoLockSystemSleep WRITE setAutoLockSystemSleep NOTIFY
                   autoLockSystemSleepChanged)
    Q_PROPERTY(bool autoLockScreensaver READ autoLockScreensaver WRITE setAutoLockScreensaver NOTIFY
                   autoLockScreensaverChanged)
    Q_PROPERTY(bool autoLockFastUserSwitch READ autoLockFastUserSwitch WRITE setAutoLockFastUserSwitch NOTIFY
                   autoLockFastUserSwitchChanged)
    Q_PROPERTY(bool autoLockSystemGetsLocked READ autoLockSystemGetsLocked WRITE setAutoLockSystemGetsLocked NOTIFY
                   autoLockSystemLockedChanged)
    Q_PROPERTY(bool hideSensitive READ hideSensitive WRITE setHideSensitive NOTIFY hideSensitiveChanged)
    Q_PROPERTY(bool quickPinEnable READ quickPinEnable WRITE setQuickPinEnable NOTIFY quickPinEnableChanged)
    Q_PROPERTY(bool biometricEnable READ biometricEnable WRITE setBiometricEnable NOTIFY biometricEnableChanged)
    Q_PROPERTY(bool unlockWithAppleWatch READ unlockWithAppleWatch WRITE setUnlockWithAppleWatch NOTIFY
                   unlockWithAppleWatchChanged)
    Q_PROPERTY(int askMasterPasswordIndex READ askMasterPasswordIndex WRITE setAskMasterPasswordIndex NOTIFY
                   askMasterPasswordIndexChanged)
    Q_PROPERTY(
        bool copyTotpOnAutofill READ copyTotpOnAutofill WRITE setCopyTotpOnAutofill NOTIFY copyTotpOnAutofillChanged)
    Q_PROPERTY(bool autoSubmitAfterAutofill READ autoSubmitAfterAutofill WRITE setAutoSubmitAfterAutofill NOTIFY
                   autoSubmitAfterAutofillChanged)
    Q_PROPERTY(bool noPromptSingleAutofill READ noPromptSingleAutofill WRITE setNoPromptSingleAutofill NOTIFY
                   noPromptSingleAutofillChanged)
    Q_PROPERTY(bool matchHostnameOnAutofill READ matchHostnameOnAutofill WRITE setMatchHostnameOnAutofill NOTIFY
                   matchHostnameOnAutofillChanged)
    Q_PROPERTY(bool autosaveNewLogins READ autosaveNewLogins WRITE setAutosaveNewLogins NOTIFY autosaveNewLoginsChanged)
    Q_PROPERTY(QString autosaveExclusionList READ autosaveExclusionList WRITE setAutosaveExclusionList NOTIFY
                   autosaveExclusionListChanged)
    Q_PROPERTY(bool allowOnlyVerifiedBrowsers READ allowOnlyVerifiedBrowsers WRITE setAllowOnlyVerifiedBrowsers NOTIFY
                   allowOnlyVerifiedBrowsersChanged)
    Q_PROPERTY(bool askForAuthorizationAlways READ askForAuthorizationAlways WRITE setAskForAuthorizationAlways NOTIFY
                   askForAuthorizationAlwaysChanged)
    Q_PROPERTY(bool useFavIcon READ useFavIcon WRITE setUseFavIcon NOTIFY useFavIconChanged)
    Q_PROPERTY(QString proxyUsername READ proxyUsername WRITE setProxyUsername NOTIFY proxyUsernameChanged)
    // The screens may set the proxy password but never read it back: it reads as
    // empty, and hasProxyPassword tells whether one is kept.
    Q_PROPERTY(QString proxyPassword READ proxyPasswordForScreens WRITE setProxyPassword NOTIFY proxyPasswordChanged)
    Q_PROPERTY(bool extensionLoggingEnabled READ extensionLoggingEnabled WRITE setExtensionLoggingEnabled NOTIFY
                   extensionLoggingEnabledChanged)
    // Not a stored setting: after every property that is one.
    Q_PROPERTY(bool hasProxyPassword READ hasProxyPassword NOTIFY proxyPasswordChanged)
public:
    // The settings in the order of the property list.
    enum Setting {
        // Numbering starts at 0 and is used as an index, so no value may be given a number of its
        // own. A new setting also has to join the load order, or its stored value is not picked
        // up.
        AutolockOnInactivity,
        // This interval and the next are clamped to the minute bounds below, both when set and
        // when loaded.
        InactivityInterval,
        AutolockInterval,
        AutoClearClipboard,
        // Seconds, unlike the two intervals above. A load keeps 0 and brings other values into the
        // clipboard bounds below.
        ClearClipboardInterval,
        ShowLastUsedKeyfilePath,
        UnlockOnSecureDesktop,
        AutoLockMainWindowClosed,
        AutoLockSystemSleep,
        AutoLockScreensaver,
        AutoLockFastUserSwitch,
        // Its notify signal is autoLockSystemLockedChanged, which does not follow the naming of
        // the others.
        AutoLockSystemGetsLocked,
        HideSensitive,
        QuickPinEnable,
        // Does not go through change(): it has its own setters and a second signal for being
        // switched off.
        BiometricEnable,
        UnlockWithAppleWatch,
        AskMasterPasswordIndex,
        CopyTotpOnAutofill,
        AutoSubmitAfterAutofill,
        NoPromptSingleAutofill,
        MatchHostnameOnAutofill,
        AutosaveNewLogins,
        // One text with the domains separated by commas; the two domain slots below edit it as a
        // list.
        AutosaveExclusionList,
        AllowOnlyVerifiedBrowsers,
        AskForAuthorizationAlways,
        UseFavIcon,
        ProxyUsername,
        // Kept like the other texts in memory and in the vault, but its signal and its property's
        // read function do not hand it out.
        ProxyPassword,
        ExtensionLoggingEnabled,
        // Must stay last: it is the number of settings, now 29, and sizes both the value vector
        // and the table.
        SettingCount
    };
    // The auto-lock intervals, in minutes, are kept within these bounds.
    static constexpr int kMinInterval = 1;
    // In milliseconds this is 599,940,000, which still fits a 32-bit int.
    static constexpr int kMaxInterval = 9999;
    // The clipboard's clearing delay, in seconds; 0 keeps the clipboard as it is.
    static constexpr int kMinClipboardSeconds = 1;
    // In milliseconds this is 999,000, well inside the int that the clipboard timer is given.
    static constexpr int kMaxClipboardSeconds = 999;

    // The bridge is kept as a plain pointer and not deleted here, so it must outlive this object.
    // It is used without a null check from the first load or store on.
    SecurePreferences(CommandProcessorUI* bridge, QObject* parent = nullptr);
    ~SecurePreferences() override;

    // Run when site icons are switched off, before the key is stored: deletes the
    // downloaded icons and drops the icon requests not yet started.
    void setSiteIconsCleaner(std::function<void()> cleaner) { clearSiteIcons_ = std::move(cleaner); }
    // The name under which the vault keeps the setting, and the text that storeFailed carries.
    static QString keyOf(Setting setting);

    // Like the getters below, answers from memory. During a change that is announced first, it
    // already gives the new value, which goes back if the core refuses it.
    bool autolockOnInactivity() const { return boolAt(AutolockOnInactivity); }
    int inactivityInterval() const { return intAt(InactivityInterval); }
    int autolockInterval() const { return intAt(AutolockInterval); }
    // ClipboardManager asks this at each copy or reported change, so switching it on or off counts
    // from the next one.
    bool autoClearClipboard() const { return boolAt(AutoClearClipboard); }
    // With 0, ClipboardManager starts no countdown.
    int clearClipboardInterval() const { return intAt(ClearClipboardInterval); }
    bool showLastUsedKeyfilePath() const { return boolAt(ShowLastUsedKeyfilePath); }
    bool unlockOnSecureDesktop() const { return boolAt(UnlockOnSecureDesktop); }
    bool autoLockMainWindowClosed() const { return boolAt(AutoLockMainWindowClosed); }
    bool autoLockSystemSleep() const { return boolAt(AutoLockSystemSleep); }
    bool autoLockScreensaver() const { return boolAt(AutoLockScreensaver); }
    bool autoLockFastUserSwitch() const { return boolAt(AutoLockFastUserSwitch); }
    bool autoLockSystemGetsLocked() const { return boolAt(AutoLockSystemGetsLocked); }
    bool hideSensitive() const { return boolAt(HideSensitive); }
    bool quickPinEnable() const { return boolAt(QuickPinEnable); }
    bool biometricEnable() const { return boolAt(BiometricEnable); }
    bool unlockWithAppleWatch() const { return boolAt(UnlockWithAppleWatch); }
    int askMasterPasswordIndex() const { return intAt(AskMasterPasswordIndex); }
    bool copyTotpOnAutofill() const { return boolAt(CopyTotpOnAutofill); }
    bool autoSubmitAfterAutofill() const { return boolAt(AutoSubmitAfterAutofill); }
    bool noPromptSingleAutofill() const { return boolAt(NoPromptSingleAutofill); }
    bool matchHostnameOnAutofill() const { return boolAt(MatchHostnameOnAutofill); }
    bool autosaveNewLogins() const { return boolAt(AutosaveNewLogins); }
    // The raw comma-separated text; it may contain empty entries.
    QString autosaveExclusionList() const { return textAt(AutosaveExclusionList); }
    bool allowOnlyVerifiedBrowsers() const { return boolAt(AllowOnlyVerifiedBrowsers); }
    bool askForAuthorizationAlways() const { return boolAt(AskForAuthorizationAlways); }
    bool useFavIcon() const { return boolAt(UseFavIcon); }
    QString proxyUsername() const { return textAt(ProxyUsername); }
    // The real password, for callers in C++. The Qt property of the same name reads through
    // proxyPasswordForScreens() instead.
    QString proxyPassword() const { return textAt(ProxyPassword); }
    // The read function behind the proxyPassword property. A binding therefore gets an empty text
    // even right after it has set a password.
    QString proxyPasswordForScreens() const { return QString(); }
    // Gives the screens a yes or no without the password; it shares the password's notify signal,
    // so bindings update with it.
    bool hasProxyPassword() const { return !proxyPassword().isEmpty(); }
    bool extensionLoggingEnabled() const { return boolAt(ExtensionLoggingEnabled); }

    Q_INVOKABLE void test() {}

public slots:
    // Loads again on request. Unlike a load started by a notification, it does not end with
    // reloadedAfterEvent.
    void refresh();
    // Meant to be connected to the core's notifications: it reacts to two of them and ignores the
    // rest, and it does not use the data.
    void handleNotification(const QString& name, const QString& type, const QJsonObject& data,
                            const QString& vaultUUID);
    // Like the other one-line setters, does nothing for an equal value. A refused store brings the
    // old value back, with a second change signal and storeFailed.
    void setAutolockOnInactivity(bool value) { change(AutolockOnInactivity, value); }
    // Clamped before the comparison: asking for 0 while 1 is in effect gives 1 again, so nothing
    // is stored or announced.
    void setInactivityInterval(int value) { change(InactivityInterval, clampInterval(value)); }
    void setAutolockInterval(int value) { change(AutolockInterval, clampInterval(value)); }
    void setAutoClearClipboard(bool value) { change(AutoClearClipboard, value); }
    void setClearClipboardInterval(int value) { change(ClearClipboardInterval, value); }
    void setShowLastUsedKeyfilePath(bool value) { change(ShowLastUsedKeyfilePath, value); }
    void setUnlockOnSecureDesktop(bool value) { change(UnlockOnSecureDesktop, value); }
    void setAutoLockMainWindowClosed(bool value) { change(AutoLockMainWindowClosed, value); }
    void setAutoLockSystemSleep(bool value) { change(AutoLockSystemSleep, value); }
    void setAutoLockScreensaver(bool value) { change(AutoLockScreensaver, value); }
    void setAutoLockFastUserSwitch(bool value) { change(AutoLockFastUserSwitch, value); }
    void setAutoLockSystemGetsLocked(bool value) { change(AutoLockSystemGetsLocked, value); }
    void setHideSensitive(bool value) { change(HideSensitive, value); }
    // Here the change signal comes after the core's answer, whereas the auto-lock and clipboard
    // setters above announce first.
    void setQuickPinEnable(bool value) { change(QuickPinEnable, value); }
    // Skips an equal value and otherwise hands over to saveBiometricEnable().
    void setBiometricEnable(bool value);
    void setUnlockWithAppleWatch(bool value) { change(UnlockWithAppleWatch, value); }
    void setAskMasterPasswordIndex(int value) { change(AskMasterPasswordIndex, value); }
    void setCopyTotpOnAutofill(bool value) { change(CopyTotpOnAutofill, value); }
    void setAutoSubmitAfterAutofill(bool value) { change(AutoSubmitAfterAutofill, value); }
    void setNoPromptSingleAutofill(bool value) { change(NoPromptSingleAutofill, value); }
    void setMatchHostnameOnAutofill(bool value) { change(MatchHostnameOnAutofill, value); }
    void setAutosaveNewLogins(bool value) { change(AutosaveNewLogins, value); }
    // Replaces the whole text. To add or remove one domain, use the slots below, which build the
    // new text and end here.
    void setAutosaveExclusionList(const QString& value) { change(AutosaveExclusionList, value); }
    void setAllowOnlyVerifiedBrowsers(bool value) { change(AllowOnlyVerifiedBrowsers, value); }
    // Switching it on also deletes the paired browsers, provided the core kept the setting;
    // switching it off leaves them alone.
    void setAskForAuthorizationAlways(bool value);
    // Switching it off runs the cleaner, if one is set, before the new value is announced.
    void setUseFavIcon(bool value);
    // With isRequestToSave false, the name goes into memory and the network settings but not into
    // the vault, so the next load replaces it with what is stored there.
    void setProxyUsername(const QString& proxyUsername, bool isRequestToSave = true);
    // Follows the same path as the user name, including the unsaved variant. An equal password
    // returns early, without a signal.
    void setProxyPassword(const QString& proxyPassword, bool isRequestToSave = true);
    void setExtensionLoggingEnabled(bool value) { change(ExtensionLoggingEnabled, value); }
    // Stores without comparing first, so it also writes and announces a value that is already in
    // effect.
    void saveBiometricEnable(bool biometricEnable);
    // Appends the text as given, after a comma, without looking for an entry that is already
    // there. A comma inside it would split into two entries on removal.
    void addDomaintoAutoSaveExclusionList(const QString& urlString);
    void removeDomainAutoSaveExclusionList(const QString& domainString);
    void openSystemPreferencesForMac() {}

signals:
    // The change signals come from setters, from loads that find a different value and from
    // refused stores, so a listener can hear two in a row and should take the latest value.
    void autolockOnInactivityChanged(bool value);
    void inactivityIntervalChanged(int value);
    void autoClearClipboardChanged(bool value);
    void clearClipboardIntervalChanged(int value);
    void hideSensitiveChanged(bool value);
    void showLastUsedKeyfilePathChanged(bool value);
    void unlockOnSecureDesktopChanged(bool value);
    void autoLockSystemSleepChanged(bool value);
    void autoLockScreensaverChanged(bool value);
    void autoLockFastUserSwitchChanged(bool value);
    void autoLockMainWindowClosedChanged(bool value);
    // The notify signal of autoLockSystemGetsLocked.
    void autoLockSystemLockedChanged(bool value);
    void quickPinEnableChanged(bool value);
    void askMasterPasswordIndexChanged(int value);
    void copyTotpOnAutofillChanged(bool value);
    void autoSubmitAfterAutofillChanged(bool value);
    void noPromptSingleAutofillChanged(bool value);
    void matchHostnameOnAutofillChanged(bool value);
    void autosaveNewLoginsChanged(bool value);
    void autosaveExclusionListChanged(QString value);
    void allowOnlyVerifiedBrowsersChanged(bool value);
    void askForAuthorizationAlwaysChanged(bool value);
    void useFavIconChanged(bool value);
    void proxyUsernameChanged(QString value);
    // Carries no value on purpose of the code's rule that the password is not handed to listeners;
    // it also serves hasProxyPassword.
    void proxyPasswordChanged();
    void biometricEnableChanged(bool value);
    // Biometric unlock was switched off by a save or by the stored settings.
    void biometricSwitchedOff();
    void errorEnablingBiometric(QString error);
    // The core refused to keep a changed setting; its old value is back.
    void storeFailed(QString key);
    // Marks the end of a load, after the change signals, so a listener can then read the biometric
    // switch and the other settings in their loaded state.
    void biometricValueLoaded();
    void extensionLoggingEnabledChanged(bool value);
    void autolockIntervalChanged(int value);
    void unlockWithAppleWatchChanged(bool value);
    // A load started by an unlock or a restore of the primary vault has ended.
    void reloadedAfterEvent();

private:
    // Applied by the two interval setters and by load(), so out-of-range minutes do not reach the
    // getters.
    static int clampInterval(int minutes);
    static int clampClipboardSeconds(int seconds);
    // This and the next two read the slot unchecked and convert it. The caller must ask with the
    // type the setting has: a wrong accessor compiles and silently converts.
    bool boolAt(Setting s) const { return values_[s].toBool(); }
    int intAt(Setting s) const { return values_[s].toInt(); }
    QString textAt(Setting s) const { return values_[s].toString(); }
    void resetToDefaults();
    // Resets, reads the vault and announces differences; used by refresh() and
    // handleNotification().
    void load();
    // The shared path of the setters: compares, then announces and stores in the order the
    // setting's table row asks for, and undoes a refusal.
    void change(Setting setting, const QVariant& value);
    // Sends what values_ holds now, so the new value must be put there first. True when the core
    // kept it.
    bool store(Setting setting);
    // False means that the old value is back and storeFailed was sent. The caller then leaves the
    // network settings alone and still sends the change signal.
    bool keepProxySetting(Setting setting, const QString& value, bool isRequestToSave);
    // Finds the notify signal through the setting's position in the property list, which is why a
    // property out of order would send another setting's signal.
    void announce(Setting setting);

    CommandProcessorUI* bridge_;
    // One slot per Setting, each holding the type of its default. The size is fixed by the
    // constructor, as the accessors do not check the index.
    std::vector<QVariant> values_;
    // Empty until setSiteIconsCleaner() is called; setUseFavIcon() tests for that before running
    // it.
    std::function<void()> clearSiteIcons_;
};
