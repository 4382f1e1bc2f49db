/*
 * Holds the user's preferences as typed fields, one per setting, and exposes them to QML and C++
 * as Qt properties. Reading goes straight to the field; a change comes in through a setter slot,
 * and the private templates tie together the field, its settings key and its change signal.
 * Listeners learn of the new value from that signal, and of a failed write from storeFailed.
 * Effects outside the settings go through objects supplied from outside: the command bridge, the
 * autorun hook and the location hooks. They start out null or empty, so they have to be supplied
 * before an operation that depends on them.
 */
#pragma once

#include "shell/enums/KelvraEnum.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

// A forward declaration is enough, since this class keeps only a pointer to it. Code that calls
// its methods has to include the full definition.
class CommandProcessorUI;
// Declared but not included, which keeps the QSettings header out of the files that include this
// one. The price is that code which creates or destroys store_ needs the full type.
class QSettings;

// The application preferences in "kelvra.conf" of the current data folder:
// every key is read once at construction, with its default; afterwards the
// members are the truth and each change is written and flushed at once.
class Preferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool autorunAtSystemStartup READ autorunAtSystemStartup WRITE setAutorunAtSystemStartup NOTIFY
                   autorunAtSystemStartupChanged)
    Q_PROPERTY(bool showInSystemTray READ showInSystemTray WRITE setShowInSystemTray NOTIFY showInSystemTrayChanged)
    Q_PROPERTY(
        bool searchDefaultToAll READ searchDefaultToAll WRITE setSearchDefaultToAll NOTIFY searchDefaultToAllChanged)
    Q_PROPERTY(bool openLastSelectedGroup READ openLastSelectedGroup WRITE setOpenLastSelectedGroup NOTIFY
                   openLastSelectedGroupChanged)
    Q_PROPERTY(bool hideDockIconOnClose READ hideDockIconOnClose WRITE setHideDockIconOnClose NOTIFY
                   hideDockIconOnCloseChanged)
    Q_PROPERTY(bool hideOnCopyClipboard READ hideOnCopyClipboard WRITE setHideOnCopyClipboard NOTIFY
                   hideOnCopyClipboardChanged)
    Q_PROPERTY(int hideOnCopyClipboardAction READ hideOnCopyClipboardAction WRITE setHideOnCopyClipboardAction NOTIFY
                   hideOnCopyClipboardActionChanged)
    Q_PROPERTY(bool showMenuBar READ showMenuBar WRITE setShowMenuBar NOTIFY showMenuBarChanged)
    Q_PROPERTY(
        bool showCountInSidebar READ showCountInSidebar WRITE setShowCountInSidebar NOTIFY showCountInSidebarChanged)
    Q_PROPERTY(bool showSubtitle READ showSubtitle WRITE setShowSubtitle NOTIFY showSubtitleChanged)
    Q_PROPERTY(
        bool enableGrayTrayIcon READ enableGrayTrayIcon WRITE setEnableGrayTrayIcon NOTIFY enableGrayTrayIconChanged)
    Q_PROPERTY(bool playSoundAtLogin READ playSoundAtLogin WRITE setPlaySoundAtLogin NOTIFY playSoundAtLoginChanged)
    Q_PROPERTY(bool useDarkTheme READ useDarkTheme WRITE setUseDarkTheme NOTIFY useDarkThemeChanged)
    Q_PROPERTY(bool enableDarkTheme READ enableDarkTheme WRITE setEnableDarkTheme NOTIFY enableDarkThemeChanged)
    Q_PROPERTY(QString globalShortcutHelperText READ globalShortcutHelperText WRITE setGlobalShortcutHelperText NOTIFY
                   globalShortcutHelperTextChanged)
    Q_PROPERTY(int globalShortcutHelperKey READ globalShortcutHelperKey WRITE setGlobalShortcutHelperKey NOTIFY
                   globalShortcutHelperKeyChanged)
    Q_PROPERTY(
        QVariantList hiddenCategories READ hiddenCategories WRITE setHiddenCategories NOTIFY hiddenCategoriesChanged)
    Q_PROPERTY(int appTheme READ appTheme WRITE setAppTheme NOTIFY appThemeChanged)
    Q_PROPERTY(QStringList oneDriveMigratedVaults READ oneDriveMigratedVaults WRITE setOneDriveMigratedVaults NOTIFY
                   oneDriveMigratedVaultsChanged)
    Q_PROPERTY(bool enableBrowserExtension READ enableBrowserExtension WRITE setEnableBrowserExtension NOTIFY
                   enableBrowserExtensionChanged)
    Q_PROPERTY(bool enableBetaUpdates READ enableBetaUpdates WRITE setEnableBetaUpdates NOTIFY enableBetaUpdatesChanged)
    Q_PROPERTY(int proxyType READ proxyType WRITE setProxyType NOTIFY proxyTypeChanged)
    Q_PROPERTY(
        QString proxyServerAddress READ proxyServerAddress WRITE setProxyServerAddress NOTIFY proxyServerAddressChanged)
    Q_PROPERTY(
        bool isProxyHasCredentials READ isProxyHasCredentials WRITE setProxyCredentials NOTIFY proxyCredentialsChanged)
    Q_PROPERTY(bool enableAutomaticBackup READ enableAutomaticBackup WRITE setEnableAutomaticBackup NOTIFY
                   enableAutomaticBackupChanged)
    Q_PROPERTY(QString backupFolderPath READ backupFolderPath WRITE setBackupFolderPath NOTIFY backupFolderPathChanged)
    Q_PROPERTY(int searchOptions READ searchOptions WRITE setSearchOptions NOTIFY searchOptionsChanged)
    Q_PROPERTY(int sortType READ sortType WRITE setCurrentSortType NOTIFY sortTypeChanged)
    Q_PROPERTY(int helperSortType READ helperSortType WRITE setHelperSortType NOTIFY helperSortTypeChanged)
    Q_PROPERTY(bool quickSetupShown READ quickSetupShown WRITE setQuickSetupShown NOTIFY quickSetupShownChanged)
    Q_PROPERTY(bool viewCategories READ viewCategories WRITE setViewCategories NOTIFY viewCategoriesChanged)
    Q_PROPERTY(bool viewTags READ viewTags WRITE setViewTags NOTIFY viewTagsChanged)
    Q_PROPERTY(bool showOld READ showOld WRITE setShowOld NOTIFY showOldChanged)
    Q_PROPERTY(bool viewPasswordAudit READ viewPasswordAudit WRITE setViewPasswordAudit NOTIFY viewPasswordAuditChanged)
    Q_PROPERTY(
        bool viewAuditDashboard READ viewAuditDashboard WRITE setViewAuditDashboard NOTIFY viewAuditDashboardChanged)
    Q_PROPERTY(bool viewOthers READ viewOthers WRITE setViewOthers NOTIFY viewOthersChanged)
    Q_PROPERTY(bool sidebarAuditCollapsed READ sidebarAuditCollapsed WRITE setSidebarAuditCollapsed NOTIFY
                   sidebarAuditCollapsedChanged)
    Q_PROPERTY(bool sidebarCategoriesCollapsed READ sidebarCategoriesCollapsed WRITE setSidebarCategoriesCollapsed
                   NOTIFY sidebarCategoriesCollapsedChanged)
    Q_PROPERTY(bool sidebarTagsCollapsed READ sidebarTagsCollapsed WRITE setSidebarTagsCollapsed NOTIFY
                   sidebarTagsCollapsedChanged)
    Q_PROPERTY(bool sidebarMoreCollapsed READ sidebarMoreCollapsed WRITE setSidebarMoreCollapsed NOTIFY
                   sidebarMoreCollapsedChanged)
    Q_PROPERTY(QString rootDataLocation READ rootDataLocation WRITE setRootDataLocation NOTIFY rootDataLocationChanged)
    Q_PROPERTY(
        QString alwaysSaveToVault READ alwaysSaveToVault WRITE setAlwaysSaveToVault NOTIFY alwaysSaveToVaultChanged)
    Q_PROPERTY(bool shareRiskAccepted READ shareRiskAccepted WRITE setShareRiskAccepted NOTIFY shareRiskAcceptedChanged)
    Q_PROPERTY(QString lastOpenPath READ lastOpenPath WRITE setLastOpenPath NOTIFY lastOpenPathChanged)
    Q_PROPERTY(QString lastSavePath READ lastSavePath WRITE setLastSavePath NOTIFY lastSavePathChanged)
    Q_PROPERTY(QString lastUsedVault READ lastUsedVault WRITE setLastUsedVault NOTIFY lastUsedVaultChanged)
    Q_PROPERTY(
        QString lastAttachmentPath READ lastAttachmentPath WRITE setLastAttachmentPath NOTIFY lastAttachmentPathChanged)
    Q_PROPERTY(QString selectedLanguage READ selectedLanguage WRITE setSelectedLanguage NOTIFY selectedLanguageChanged)
    Q_PROPERTY(QString lastSelectedLanguage READ lastSelectedLanguage WRITE setLastSelectedLanguage NOTIFY
                   lastSelectedLanguageChanged)
    Q_PROPERTY(
        bool updateCheckEnabled READ updateCheckEnabled WRITE setUpdateCheckEnabled NOTIFY updateCheckEnabledChanged)
    Q_PROPERTY(bool isDetailHelperSticky READ isDetailHelperSticky WRITE setIsDetailHelperSticky NOTIFY
                   isDetailHelperStickyChanged)
    Q_PROPERTY(bool isHelperSticky READ isHelperSticky WRITE setIsHelperSticky NOTIFY isHelperStickyChanged)
    Q_PROPERTY(int autoHideDelay READ autoHideDelay WRITE setAutoHideDelay NOTIFY autoHideDelayChanged)
    Q_PROPERTY(
        bool showInternetDialog READ showInternetDialog WRITE setShowInternetDialog NOTIFY showInternetDialogChanged)
    Q_PROPERTY(
        QString encryptedPassword READ encryptedPassword WRITE setEncryptedPassword NOTIFY encryptedPasswordChanged)
    Q_PROPERTY(bool helloWindowInitialized READ helloWindowInitialized WRITE setHelloWindowInitialized NOTIFY
                   helloWindowInitializedChanged)
    Q_PROPERTY(bool biometricOldDisabled READ biometricOldDisabled WRITE setBiometricOldDisabled NOTIFY
                   biometricOldDisabledChanged)
    Q_PROPERTY(QString lastBreachedDomains READ lastBreachedDomains WRITE setLastBreachedDomains NOTIFY
                   lastBreachedDomainsChanged)
    Q_PROPERTY(
        QString safariShortcutKey READ safariShortcutKey WRITE setSafariShortcutKey NOTIFY safariShortcutKeyChanged)
    Q_PROPERTY(int errorType READ errorType WRITE setErrorType NOTIFY errorTypeChanged)
    Q_PROPERTY(bool isHelperActive READ isHelperActive WRITE setIsHelperActive NOTIFY isHelperActiveChanged)
public:
    // `dataFolder` (the current data folder) holds kelvra.conf.
    Preferences(const QString& dataFolder, QObject* parent = nullptr);
    // Defined out of line because destroying store_ deletes a QSettings, which is an incomplete
    // type here. Defaulting it in the header would make the files that include only this header
    // fail to compile where they need the destructor.
    ~Preferences() override;

    // The core's network settings follow the proxy preferences through this bridge.
    void setCommandBridge(const CommandProcessorUI* bridge) { bridge_ = bridge; }
    // Writes or removes the start-with-the-session entry, and raises the settings window.
    void setAutorunHook(std::function<void(bool)> hook) { autorunHook_ = std::move(hook); }

    // The getters from here to betaEnabledOnce are inline and touch no file, so bindings may call
    // them as often as they like. Lists and strings come back by value: editing the returned copy
    // does not change the preference, only passing it to the setter does.
    bool autorunAtSystemStartup() const { return autorunAtSystemStartup_; }
    bool showInSystemTray() const { return showInSystemTray_; }
    bool searchDefaultToAll() const { return searchDefaultToAll_; }
    bool openLastSelectedGroup() const { return openLastSelectedGroup_; }
    bool hideDockIconOnClose() const { return hideDockIconOnClose_; }
    bool hideOnCopyClipboard() const { return hideOnCopyClipboard_; }
    // An int and not an enum, as are the other choice preferences such as appTheme, proxyType and
    // sortType. The type therefore does not limit the range, and callers must be ready for a
    // number they do not know.
    int hideOnCopyClipboardAction() const { return hideOnCopyClipboardAction_; }
    bool showMenuBar() const { return showMenuBar_; }
    bool showCountInSidebar() const { return showCountInSidebar_; }
    bool showSubtitle() const { return showSubtitle_; }
    bool enableGrayTrayIcon() const { return enableGrayTrayIcon_; }
    bool playSoundAtLogin() const { return playSoundAtLogin_; }
    bool useDarkTheme() const { return useDarkTheme_; }
    bool enableDarkTheme() const { return enableDarkTheme_; }
    QString globalShortcutHelperText() const { return globalShortcutHelperText_; }
    int globalShortcutHelperKey() const { return globalShortcutHelperKey_; }
    // Returned by value and implicitly shared by Qt, so the copy is cheap until somebody modifies
    // it. To hide one more category, take this list, append to it and hand the whole list to
    // setHiddenCategories.
    QVariantList hiddenCategories() const { return hiddenCategories_; }
    int appTheme() const { return appTheme_; }
    QStringList oneDriveMigratedVaults() const { return oneDriveMigratedVaults_; }
    bool enableBrowserExtension() const { return enableBrowserExtension_; }
    bool enableBetaUpdates() const { return enableBetaUpdates_; }
    int proxyType() const { return proxyType_; }
    QString proxyServerAddress() const { return proxyServerAddress_; }
    // The names around this property do not follow the usual pattern: its setter is
    // setProxyCredentials and its signal proxyCredentialsChanged. Searching for the getter's name
    // alone misses both.
    bool isProxyHasCredentials() const { return isProxyHasCredentials_; }
    bool enableAutomaticBackup() const { return enableAutomaticBackup_; }
    QString backupFolderPath() const { return backupFolderPath_; }
    int searchOptions() const { return searchOptions_; }
    // Written by setCurrentSortType, not by a setter of the same name; the signal is
    // sortTypeChanged. The helper's order is a separate value with its own setter and signal.
    int sortType() const { return sortType_; }
    int helperSortType() const { return helperSortType_; }
    bool quickSetupShown() const { return quickSetupShown_; }
    bool viewCategories() const { return viewCategories_; }
    bool viewTags() const { return viewTags_; }
    bool showOld() const { return showOld_; }
    bool viewPasswordAudit() const { return viewPasswordAudit_; }
    bool viewAuditDashboard() const { return viewAuditDashboard_; }
    bool viewOthers() const { return viewOthers_; }
    bool sidebarAuditCollapsed() const { return sidebarAuditCollapsed_; }
    bool sidebarCategoriesCollapsed() const { return sidebarCategoriesCollapsed_; }
    bool sidebarTagsCollapsed() const { return sidebarTagsCollapsed_; }
    bool sidebarMoreCollapsed() const { return sidebarMoreCollapsed_; }
    // Not the same value as portableDataLocation(): the two have separate fields and separate
    // signals, rootDataLocationChanged and portablePathChanged.
    QString rootDataLocation() const { return rootDataLocation_; }
    QString alwaysSaveToVault() const { return alwaysSaveToVault_; }
    bool shareRiskAccepted() const { return shareRiskAccepted_; }
    QString lastOpenPath() const { return lastOpenPath_; }
    QString lastSavePath() const { return lastSavePath_; }
    QString lastUsedVault() const { return lastUsedVault_; }
    QString lastAttachmentPath() const { return lastAttachmentPath_; }
    QString selectedLanguage() const { return selectedLanguage_; }
    QString lastSelectedLanguage() const { return lastSelectedLanguage_; }
    bool updateCheckEnabled() const { return updateCheckEnabled_; }
    bool isDetailHelperSticky() const { return isDetailHelperSticky_; }
    bool isHelperSticky() const { return isHelperSticky_; }
    int autoHideDelay() const { return autoHideDelay_; }
    bool showInternetDialog() const { return showInternetDialog_; }
    QString encryptedPassword() const { return encryptedPassword_; }
    bool helloWindowInitialized() const { return helloWindowInitialized_; }
    bool biometricOldDisabled() const { return biometricOldDisabled_; }
    QString lastBreachedDomains() const { return lastBreachedDomains_; }
    // No field stands behind this property, so a read does not reflect what was passed to
    // setSafariShortcutKey.
    QString safariShortcutKey() const { return QString(); }
    int errorType() const { return errorType_; }
    bool isHelperActive() const { return isHelperActive_; }
    // Has a slot and a signal but no Q_PROPERTY, and is not invokable, so QML can neither bind to
    // it nor read it. The value is for C++ callers.
    bool betaEnabledOnce() const { return betaEnabledOnce_; }

    // The file's value of a key, for the keys without a property.
    QVariant value(const QString& key, const QVariant& fallback = QVariant()) const;
    // The key is plain text and the value a QVariant, so the compiler checks neither the spelling
    // nor the type. A preference that has a property should go through its own setter, which is
    // the one tied to the field and its signal.
    void setValue(const QString& key, const QVariant& value);

    // Looked up by vault id, so it cannot be a property. It has no change signal either: a QML
    // binding on this call is not evaluated again after setKeyfilePath or clearKeyfilePaths, and a
    // view has to ask again.
    Q_INVOKABLE QString getKeyfilePath(const QString& vaultUUID) const;
    Q_INVOKABLE void setKeyfilePath(const QString& vaultUUID, const QString& keyfilePath);
    // Takes no vault id, unlike the getter and setter, so it cannot be limited to one vault.
    Q_INVOKABLE void clearKeyfilePaths();
    // Names the single id to drop, whereas setOneDriveMigratedVaults takes the complete new list.
    // Callers that need to drop one vault do not have to read, edit and write back the list
    // themselves.
    Q_INVOKABLE void removeOneDriveMigratedVaultId(const QString& vaultUUID);
    Q_INVOKABLE void reloadUseDarkTheme();
    // Constant answers, here and in isUnlockAppleWatchSupported, so that QML can ask on any
    // platform without a condition of its own. Neither depends on a stored key, and so neither
    // needs a signal.
    Q_INVOKABLE bool isUnlockAppleWatchAvailable() const { return false; }
    Q_INVOKABLE bool isUnlockAppleWatchSupported() const { return false; }

    // What the data-location operations need of the components above the shell.
    struct LocationHooks {
        // The portable data-location chooser; empty when cancelled.
        std::function<QString()> choosePortableFolder;
        // Receives a path and answers yes or no. As with the other hooks, calling it while it is
        // empty throws std::bad_function_call, so a caller has to test it first or rely on it
        // having been set.
        std::function<bool(const QString&)> isFixedLocalDrive;
        // The "primary_vault" status object of a core reply.
        std::function<void(const QJsonObject&)> updatePrimaryVault;
        // After the core took another portable data folder: the primary vault
        // becomes active and the program locks as at its start.
        std::function<void()> portableFolderChanged;
        // Opens a web address in the default browser; other schemes are refused.
        std::function<bool(const QString&)> openExternalUrl;
    };
    // Replaces the whole set, not single hooks: passing a struct with only openExternalUrl filled
    // leaves the other four empty, even if they were set before. Objects that the hooks capture by
    // reference or pointer must live as long as the hooks may be called.
    void setLocationHooks(LocationHooks hooks) { locationHooks_ = std::move(hooks); }
    // The portable data folder in use (the folder given at construction, forward slashes).
    QString portableDataLocation() const;

    // The data root moves to the folder "Kelvra" inside `newDataLocation`; empty
    // on success or when nothing changes, else the message to show.
    Q_INVOKABLE QString changeRootLocation(const QString& newDataLocation);
    // Returns nothing, unlike changeRootLocation with its message, so a QML caller cannot tell
    // from the call itself whether the location changed.
    Q_INVOKABLE void chooseAnotherLocationInPortable();
    // Also without a result or a parameter: the caller neither names the default location nor gets
    // a message back.
    Q_INVOKABLE void revertCurrentDbPathToDefaultLocation();
    // Language code to the language's own name.
    Q_INVOKABLE QVariantMap getAllLanguages() const;
    // False when the page did not open (no web browser, or nothing to open it with).
    Q_INVOKABLE bool openInstallBrowserExtensionUrl() const;

    // Splits "host:port" at its last colon; a missing or unreadable port gives `defaultPort`.
    static std::pair<QString, int> parseHostPort(const QString& text, int defaultPort);

public slots:
    // The setters from here to setBetaEnabledOnce each take one argument, the complete new value.
    // As slots they can be called from QML, serve as the WRITE side of a property, or be connected
    // directly to a signal that carries the same type.
    void setAutorunAtSystemStartup(bool value);
    void setShowInSystemTray(bool value);
    void setSearchDefaultToAll(bool value);
    void setOpenLastSelectedGroup(bool value);
    void setHideDockIconOnClose(bool value);
    void setHideOnCopyClipboard(bool value);
    void setHideOnCopyClipboardAction(int value);
    void setShowMenuBar(bool value);
    void setShowCountInSidebar(bool value);
    void setShowSubtitle(bool value);
    void setEnableGrayTrayIcon(bool value);
    void setPlaySoundAtLogin(bool value);
    // useDarkTheme, enableDarkTheme and appTheme are three separate fields with three separate
    // signals. A view that depends on more than one of them has to listen to each.
    void setUseDarkTheme(bool value);
    void setEnableDarkTheme(bool value);
    // The shortcut's text and its key code are set by two calls with two signals. A listener to
    // the first signal can still read the old value of the other half, so it should not treat the
    // pair as consistent until both have arrived.
    void setGlobalShortcutHelperText(const QString& value);
    void setGlobalShortcutHelperKey(int value);
    // Expects the full list of hidden categories; an empty list therefore means that none is
    // hidden, not that nothing changes.
    void setHiddenCategories(const QVariantList& value);
    void setAppTheme(int value);
    void setOneDriveMigratedVaults(const QStringList& value);
    void setEnableBrowserExtension(bool value);
    void setEnableBetaUpdates(bool value);
    void setProxyType(int value);
    void setProxyServerAddress(const QString& value);
    // Takes only a flag. The user name and password are not part of this interface and have no
    // field in this class.
    void setProxyCredentials(bool value);
    void setEnableAutomaticBackup(bool value);
    void setBackupFolderPath(const QString& value);
    void setSearchOptions(int value);
    void setCurrentSortType(int value);
    void setHelperSortType(int value);
    void setQuickSetupShown(bool value);
    void setViewCategories(bool value);
    void setViewTags(bool value);
    void setShowOld(bool value);
    void setViewPasswordAudit(bool value);
    void setViewAuditDashboard(bool value);
    void setViewOthers(bool value);
    void setSidebarAuditCollapsed(bool value);
    void setSidebarCategoriesCollapsed(bool value);
    void setSidebarTagsCollapsed(bool value);
    void setSidebarMoreCollapsed(bool value);
    void setRootDataLocation(const QString& value);
    void setAlwaysSaveToVault(const QString& value);
    void setShareRiskAccepted(bool value);
    void setLastOpenPath(const QString& value);
    void setLastSavePath(const QString& value);
    void setLastUsedVault(const QString& uuid);
    void setLastAttachmentPath(const QString& path);
    void setSelectedLanguage(const QString& value);
    void setLastSelectedLanguage(const QString& value);
    void setUpdateCheckEnabled(bool value);
    void setIsDetailHelperSticky(bool isSticky);
    void setIsHelperSticky(bool isSticky);
    void setAutoHideDelay(int delay);
    void setShowInternetDialog(bool show);
    void setEncryptedPassword(const QString& value);
    void setHelloWindowInitialized(bool value);
    void setBiometricOldDisabled(bool value);
    void setLastBreachedDomains(const QString& value);
    void setSafariShortcutKey(const QString& value);
    void setErrorType(int value);
    void setIsHelperActive(bool value);
    void setBetaEnabledOnce(bool value);
    // A reaction to an outside state, not a setter: it has no property, field or change signal of
    // its own. It is a slot so that it can be connected to whatever reports the primary vault's
    // state.
    void handlePrimaryVaultStateChanged(KelvraEnum::VaultState state);

signals:
    // A change that could not be written to the settings file.
    void storeFailed(QString key);
    // The change signals take their argument by value on purpose, strings and lists included. The
    // private templates deduce T from both the field and the signal, so declaring one with const
    // QString& would give two different types for T and the call would not compile.
    void autorunAtSystemStartupChanged(bool value);
    void showInSystemTrayChanged(bool value);
    void searchDefaultToAllChanged(bool value);
    void openLastSelectedGroupChanged(bool value);
    void hideDockIconOnCloseChanged(bool value);
    void hideOnCopyClipboardChanged(bool value);
    void hideOnCopyClipboardActionChanged(int value);
    void showMenuBarChanged(bool value);
    void showCountInSidebarChanged(bool value);
    void showSubtitleChanged(bool value);
    void enableGrayTrayIconChanged(bool value);
    void playSoundAtLoginChanged(bool value);
    void useDarkThemeChanged(bool value);
    void enableDarkThemeChanged(bool value);
    void globalShortcutHelperTextChanged(QString value);
    void globalShortcutHelperKeyChanged(int value);
    void hiddenCategoriesChanged(QVariantList value);
    void appThemeChanged(int value);
    void oneDriveMigratedVaultsChanged(QStringList value);
    void enableBrowserExtensionChanged(bool value);
    void enableBetaUpdatesChanged(bool value);
    void proxyTypeChanged(int value);
    void proxyServerAddressChanged(QString value);
    // The NOTIFY signal of isProxyHasCredentials. It carries the flag, not the credentials.
    void proxyCredentialsChanged(bool value);
    void enableAutomaticBackupChanged(bool value);
    void backupFolderPathChanged(QString value);
    void searchOptionsChanged(int value);
    void sortTypeChanged(int value);
    void helperSortTypeChanged(int value);
    void quickSetupShownChanged(bool value);
    void viewCategoriesChanged(bool value);
    void viewTagsChanged(bool value);
    void showOldChanged(bool value);
    void viewPasswordAuditChanged(bool value);
    void viewAuditDashboardChanged(bool value);
    void viewOthersChanged(bool value);
    void sidebarAuditCollapsedChanged(bool value);
    void sidebarCategoriesCollapsedChanged(bool value);
    void sidebarTagsCollapsedChanged(bool value);
    void sidebarMoreCollapsedChanged(bool value);
    void rootDataLocationChanged(QString value);
    void alwaysSaveToVaultChanged(QString value);
    void shareRiskAcceptedChanged(bool value);
    void lastOpenPathChanged(QString value);
    void lastSavePathChanged(QString value);
    void lastUsedVaultChanged(QString uuid);
    void lastAttachmentPathChanged(QString path);
    void selectedLanguageChanged(QString value);
    void lastSelectedLanguageChanged(QString value);
    void updateCheckEnabledChanged(bool value);
    void isDetailHelperStickyChanged(bool isSticky);
    void isHelperStickyChanged(bool isSticky);
    void autoHideDelayChanged(int delay);
    void showInternetDialogChanged(bool show);
    void encryptedPasswordChanged(QString value);
    void helloWindowInitializedChanged(bool value);
    void biometricOldDisabledChanged(bool value);
    void lastBreachedDomainsChanged(QString value);
    void safariShortcutKeyChanged(QString value);
    void errorTypeChanged(int value);
    void isHelperActiveChanged(bool value);
    // Not the NOTIFY signal of a property, so QML sees it only through an explicit handler or
    // connection.
    void betaEnabledOnceChanged(bool value);
    // Carries no value, unlike the change signals above. A C++ listener calls
    // portableDataLocation() to get the new path.
    void portablePathChanged();

private:
    // One body serves fields of different types because the signal comes in as a member pointer. T
    // must come out the same from field, value and signal: proxyType_ with an int value and
    // proxyTypeChanged(int) gives T = int, while a bool value for the same field does not compile.
    // Only the source file that holds the template's body can use it.
    template <typename T>
    void store(T& member, const T& value, const char* key, void (Preferences::*signal)(T));
    // Has exactly the parameters of store, so the compiler does not notice if one is called in
    // place of the other. Check which of the two a setter uses before copying it.
    template <typename T>
    void storeCollapse(T& member, const T& value, const char* key, void (Preferences::*signal)(T));
    // Takes no key, unlike store, so it has no name under which to write the value. It suits state
    // that needs a field and a signal but no entry in the settings file.
    template <typename T>
    void remember(T& member, const T& value, void (Preferences::*signal)(T));
    void load();
    // The hidden categories have their own reading and writing methods instead of going through
    // store alone. The two must agree on the stored form, so a change to one needs the matching
    // change in the other.
    void loadHiddenCategories();
    void writeHiddenCategories();
    // Depends on bridge_, which stays null until setCommandBridge is called; proxy preferences can
    // be read or changed before that.
    void sendProxyUpdate(const QJsonObject& proxyInfo);
    // QSettings synchronises the file as a whole, so the key does not narrow what is written. It
    // identifies the change, as the parameter of storeFailed does.
    void flush(const QString& key);
    // The initialisers on the fields below run only when the object is constructed, so a later
    // reset has to assign the values itself. A changed default has to be carried over to both
    // places.
    void resetToDefaults();

    // Sole owner of the settings object. Declared first, it is constructed before the other fields
    // and destroyed after them.
    std::unique_ptr<QSettings> store_;
    // Not owned: the bridge has to outlive this object or be replaced by null before it goes. The
    // pointer is to const, so only const methods of the bridge can be called through it.
    const CommandProcessorUI* bridge_ = nullptr;
    // The hooks are empty until setLocationHooks is called, so the constructor cannot count on
    // them.
    LocationHooks locationHooks_;
    // Kept apart from rootDataLocation_, and changes to it are announced by portablePathChanged,
    // not by a property's signal.
    QString portableDataLocation_;
    std::function<void(bool)> autorunHook_;
    // The initialisers from here on are in force before the constructor's body runs, so a field
    // never holds an indeterminate value, even if it is read before the file is.
    bool autorunAtSystemStartup_ = false;
    bool showInSystemTray_ = true;
    bool searchDefaultToAll_ = true;
    bool openLastSelectedGroup_ = true;
    bool hideDockIconOnClose_ = true;
    bool hideOnCopyClipboard_ = false;
    int hideOnCopyClipboardAction_ = 0;
    bool showMenuBar_ = true;
    bool showCountInSidebar_ = false;
    bool showSubtitle_ = true;
    bool enableGrayTrayIcon_ = false;
    bool playSoundAtLogin_ = true;
    bool useDarkTheme_ = false;
    bool enableDarkTheme_ = false;
    QString globalShortcutHelperText_ = {};
    int globalShortcutHelperKey_ = 0;
    QVariantList hiddenCategories_ = {};
    int appTheme_ = 0;
    QStringList oneDriveMigratedVaults_ = {};
    bool enableBrowserExtension_ = true;
    bool enableBetaUpdates_ = false;
    // Starts at 1, not 0, so a zero here is a real choice and must not be taken to mean that
    // nothing was set.
    int proxyType_ = 1;
    QString proxyServerAddress_ = {};
    bool isProxyHasCredentials_ = false;
    bool enableAutomaticBackup_ = true;
    QString backupFolderPath_ = {};
    int searchOptions_ = 1;
    int sortType_ = 0;
    // The helper's order starts at 5 while sortType_ starts at 0, so the two lists begin with
    // different orders. Do not initialise one from the other.
    int helperSortType_ = 5;
    bool quickSetupShown_ = false;
    bool viewCategories_ = true;
    bool viewTags_ = true;
    bool showOld_ = true;
    bool viewPasswordAudit_ = true;
    bool viewAuditDashboard_ = true;
    bool viewOthers_ = true;
    // The collapsed flags run opposite to the view flags above: those start true, these start
    // false. The two are independent, so hiding a section does not by itself alter whether it is
    // collapsed.
    bool sidebarAuditCollapsed_ = false;
    bool sidebarCategoriesCollapsed_ = false;
    bool sidebarTagsCollapsed_ = false;
    bool sidebarMoreCollapsed_ = false;
    QString rootDataLocation_ = {};
    QString alwaysSaveToVault_ = {};
    bool shareRiskAccepted_ = false;
    QString lastOpenPath_ = {};
    QString lastSavePath_ = {};
    QString lastUsedVault_ = {};
    QString lastAttachmentPath_ = {};
    QString selectedLanguage_ = {};
    QString lastSelectedLanguage_ = {};
    bool updateCheckEnabled_ = true;
    bool isDetailHelperSticky_ = false;
    bool isHelperSticky_ = false;
    int autoHideDelay_ = 2;
    bool showInternetDialog_ = true;
    QString encryptedPassword_ = {};
    bool helloWindowInitialized_ = false;
    bool biometricOldDisabled_ = false;
    QString lastBreachedDomains_ = {};
    int errorType_ = 0;
    bool isHelperActive_ = false;
    // Separate from enableBetaUpdates_, though both start false: each has its own setter and
    // signal, so one can be true while the other is false.
    bool betaEnabledOnce_ = false;
};

// Where the platform's own theme default applies: this edition follows the
// Windows 10 branch on every platform.
bool platformDefaultsToUniversalStyle();
