/*
 * Holds the application's settings in members backed by an INI file, kelvra.conf, in the data
 * folder. The constructor opens the file and load() fills the members, with a default where a key
 * is absent. After that most setters go through store(), which ignores an unchanged value, updates
 * the member, writes the file at once and then emits the change signal. A failed write is reported
 * through storeFailed. The proxy type and address setters also send the change over bridge_, and a
 * primary vault state of None resets many settings. The key texts in load() and the setters must
 * agree.
 */
#include "shell/prefs/Preferences.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/FilePath.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

// Decides the theme load() falls back to when none is stored: true gives appTheme 1, the value the
// dark theme depends on.
bool platformDefaultsToUniversalStyle() { return true; }

namespace {

// Qt returns an empty string when the system has no such location, so the paths built on this can
// be empty too.
QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

// The folder of a file URL or path, as a URL text ending in "/".
QString containingFolder(const QString& path)
{
    return QUrl(path, QUrl::TolerantMode).adjusted(QUrl::RemoveFilename).toString();
}

// Gives the backup folder the form the rest of the run uses: "d:/Backups" becomes "D:/Backups/".
// Either kind of separator at the end counts, so none is doubled.
QString withBackupRules(QString path)
{
    // An empty path has no first character to change, and adding "/" would turn it into the
    // file-system root.
    if (path.isEmpty())
        return path;
    path[0] = path[0].toUpper();
    if (!path.endsWith('/') && !path.endsWith('\\'))
        path += '/';
    return path;
}

// Each vault has its own key below this group, with the vault's id as the last part.
constexpr const char* kKeyfileGroup = "General/vaultKeyfilePaths";
// Prefix of a QSettings array, shared by the reading and the writing method.
constexpr const char* kHiddenCategories = "General/hiddenCategories";

} // namespace

// Opens the settings file of the given folder and loads it. Signals emitted from here reach
// nobody, as nothing can be connected before the constructor ends; callers read the resulting
// state, such as the error type, afterwards.
Preferences::Preferences(const QString& dataFolder, QObject* parent) : QObject(parent), rootDataLocation_(dataFolder)
{
    // This copy always has forward slashes, while rootDataLocation_ keeps the separators it was
    // given.
    portableDataLocation_ = QDir::fromNativeSeparators(dataFolder);
    const QString file = QDir::toNativeSeparators(QDir(rootDataLocation_).filePath("kelvra.conf"));
    store_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
    // Checked before load(), which may itself write to the file. A read-only store is not fatal:
    // loading goes on, and the error type tells the screens about it.
    if (!store_->isWritable())
        setErrorType(3);
    load();
}

Preferences::~Preferences() = default;

// Assigns the members directly instead of calling their setters, so reading the file neither
// writes it back, nor emits change signals, nor runs the autorun hook or a proxy command. The few
// adjustments after the reading part are the exception.
void Preferences::load()
{
    // The default is worked out from the data folder at each start and is not written to the file,
    // so it follows the folder when that moves: "D:/Data" gives "D:/Data/Backups/".
    backupFolderPath_ = QDir::fromNativeSeparators(QDir(rootDataLocation_).filePath("Backups") + QDir::separator());
    const QString backupDefault = backupFolderPath_;
    autorunAtSystemStartup_ = store_->value("General/autorunAtSystemStartup6", false).toBool();
    showInSystemTray_ = store_->value("General/showInSystemTray", true).toBool();
    searchDefaultToAll_ = store_->value("General/searchDefaultToAll", true).toBool();
    openLastSelectedGroup_ = store_->value("General/openLastSelectedGroup", true).toBool();
    hideDockIconOnClose_ = store_->value("General/hideDockIconOnClose", true).toBool();
    hideOnCopyClipboard_ = store_->value("General/hideOnCopyClipboard", false).toBool();
    hideOnCopyClipboardAction_ = store_->value("General/hideOnCopyClipboardAction", 0).toInt();
    showMenuBar_ = store_->value("General/showMenuBar", true).toBool();
    showCountInSidebar_ = store_->value("General/showCountInSidebar", false).toBool();
    showSubtitle_ = store_->value("General/showSubtitle", true).toBool();
    // The setter writes exactly this key. Changing the spelling in one place alone would lose the
    // stored choice.
    enableGrayTrayIcon_ = store_->value("Genaral/enableGrayTrayIcon", false).toBool();
    playSoundAtLogin_ = store_->value("General/playSoundAtLogin", true).toBool();
    useDarkTheme_ = store_->value("General/useDarkTheme", false).toBool();
    // Has to be read before the key is removed further down; the member then keeps the value for
    // this run.
    enableDarkTheme_ = store_->value("General/enableDarkTheme", false).toBool();
    globalShortcutHelperText_ = store_->value("General/globalShortcutHelperText", QString()).toString();
    globalShortcutHelperKey_ = store_->value("General/globalShortcutHelperKey", 0).toInt();
    // Opens and closes a QSettings array of its own, so the plain keys that follow are again
    // looked up from the top of the file.
    loadHiddenCategories();
    appTheme_ = store_->value("General/appTheme", 0).toInt();
    // Without a stored theme this gives 1 when the platform defaults to the universal style and 0
    // otherwise.
    appTheme_ = store_->value("General/appTheme", platformDefaultsToUniversalStyle() ? 1 : 0).toInt();
    oneDriveMigratedVaults_ = store_->value("General/migratedVaults", QStringList()).toStringList();
    enableBrowserExtension_ = store_->value("Browser/enableBrowserExtension", true).toBool();
    enableBetaUpdates_ = store_->value("Network/enableForBetaUpdates", false).toBool();
    proxyType_ = store_->value("Network/proxyType", 1).toInt();
    proxyServerAddress_ = store_->value("Network/proxyServerAddress", QString()).toString();
    isProxyHasCredentials_ = store_->value("Network/proxyhasCredentials", false).toBool();
    enableAutomaticBackup_ = store_->value("Backup/enableAutomaticBackup", true).toBool();
    // The fallback applies only while the key is absent; a stored empty text is taken as it is.
    backupFolderPath_ = store_->value("Backup/changedBackupPath", backupDefault).toString();
    searchOptions_ = store_->value("MAINLIST_SEARCH_OPTIONS", 1).toInt();
    sortType_ = store_->value("MAIN_LIST_SORTTYPE", 0).toInt();
    helperSortType_ = store_->value("HELPER_LIST_SORTTYPE", 5).toInt();
    quickSetupShown_ = store_->value("QUICKSETUP_SHOWN", false).toBool();
    viewCategories_ = store_->value("VIEW_CATEGORIES", true).toBool();
    viewTags_ = store_->value("VIEW_TAGS", true).toBool();
    showOld_ = store_->value("VIEW_OLD", true).toBool();
    viewPasswordAudit_ = store_->value("VIEW_PASSWORD_AUDIT", true).toBool();
    viewAuditDashboard_ = store_->value("VIEW_AUDIT_DASHBOARD", true).toBool();
    viewOthers_ = store_->value("VIEW_OTHERS", true).toBool();
    sidebarAuditCollapsed_ = store_->value("SIDEBAR_AUDIT_COLLAPSED", false).toBool();
    sidebarCategoriesCollapsed_ = store_->value("SIDEBAR_CATEGORIES_COLLAPSED", false).toBool();
    sidebarTagsCollapsed_ = store_->value("SIDEBAR_TAGS_COLLAPSED", false).toBool();
    sidebarMoreCollapsed_ = store_->value("SIDEBAR_VARIOUS_COLLAPSED", false).toBool();
    alwaysSaveToVault_ = store_->value("ALWAYS_SAVE_TO_VAULT", QStringLiteral("primary")).toString();
    shareRiskAccepted_ = store_->value("SHARE_RISK_ACCEPTED", false).toBool();
    lastOpenPath_ = store_->value("DIALOG_LAST_OPEN_LOCATION", documentsFolder()).toString();
    lastSavePath_ = store_->value("DIALOG_LAST_SAVE_LOCATION", documentsFolder()).toString();
    lastUsedVault_ = store_->value("LAST_USED_VAULT", QStringLiteral("all")).toString();
    lastAttachmentPath_ = store_->value("LASTEST_ADDED_ATTACHMENT_PATH", "file://" + documentsFolder()).toString();
    selectedLanguage_ = store_->value("SELECTED_LANGUAGE", QString()).toString();
    lastSelectedLanguage_ = store_->value("LAST_SELECTED_LANGUAGE", QString()).toString();
    updateCheckEnabled_ = store_->value("ADVANCED_UPDATE_CHECK_ENABLED", true).toBool();
    isDetailHelperSticky_ = store_->value("MAKE_HELPER_STICKY_DETAIL", false).toBool();
    isHelperSticky_ = store_->value("MAKE_HELPER_STICKY", false).toBool();
    autoHideDelay_ = store_->value("AUTO_HIDE_DELAY", 2).toInt();
    showInternetDialog_ = store_->value("SHOW_INTERNET_DIALOG", true).toBool();
    lastBreachedDomains_ = store_->value("LAST_BREACHED_DOMAINS", QString()).toString();
    betaEnabledOnce_ = store_->value("General/betaEnabledOnce", false).toBool();

    // The dark theme needs the modern style.
    if (useDarkTheme_)
        useDarkTheme_ = appTheme_ == 1;
    // The key is dropped once its value has been read, so the next start finds it absent unless
    // setEnableDarkTheme() writes it again.
    if (store_->contains("General/enableDarkTheme")) {
        store_->remove("General/enableDarkTheme");
        store_->sync();
    }
    // Only the member gets the capital letter and the final slash; the text in the file stays as
    // the user's choice was stored.
    backupFolderPath_ = withBackupRules(backupFolderPath_);
    // A first start, or an emptied key, stores "default", so the language is never empty after
    // loading.
    if (selectedLanguage_.isEmpty())
        setSelectedLanguage("default");
    // Records the language this run started with. A later setSelectedLanguage() leaves it alone,
    // so the two can differ until the next start.
    setLastSelectedLanguage(selectedLanguage_);
    // Automatic backup stays off at each start until it is switched on again.
    enableAutomaticBackup_ = false;
}

// Clears the list first, so that loading again replaces the entries instead of appending them. A
// missing array has size 0 and leaves the list empty.
void Preferences::loadHiddenCategories()
{
    hiddenCategories_.clear();
    const int size = store_->beginReadArray(kHiddenCategories);
    for (int i = 0; i < size; ++i) {
        store_->setArrayIndex(i);
        hiddenCategories_.append(store_->value("categoryId").toString());
    }
    // Without this, every later key would be looked up inside the array.
    store_->endArray();
}

// The common path of the setters. T is deduced from the member, the value and the signal together,
// so the signal has to take its parameter by value and with the member's exact type, or the call
// does not compile.
template <typename T>
void Preferences::store(T& member, const T& value, const char* key, void (Preferences::*signal)(T))
{
    if (member == value)
        return;
    // The member changes before the signal goes out, so a slot that sets the same value again
    // stops at the check above instead of looping.
    member = value;
    store_->setValue(key, QVariant::fromValue(member));
    flush(key);
    emit(this->*signal)(member);
}

// Like store(), but the signal goes out before the file is written, so slots run without waiting
// for the disk. They must not expect the new value in the file yet.
template <typename T>
void Preferences::storeCollapse(T& member, const T& value, const char* key, void (Preferences::*signal)(T))
{
    if (member == value)
        return;
    member = value;
    emit(this->*signal)(member);
    store_->setValue(key, QVariant::fromValue(member));
    flush(key);
}

// For state that lasts only for this run: same check and signal as store(), but nothing reaches
// the file, so the next start begins afresh.
template <typename T>
void Preferences::remember(T& member, const T& value, void (Preferences::*signal)(T))
{
    if (member == value)
        return;
    member = value;
    emit(this->*signal)(member);
}

// A file that cannot be written (a full disk, a folder in its place) keeps the
// change for this run only; the screens say so.
void Preferences::flush(const QString& key)
{
    // QSettings would otherwise write at a later turn of the event loop; writing now lets status()
    // be checked straight after the change.
    store_->sync();
    if (store_->status() != QSettings::NoError)
        emit storeFailed(key);
}

// Reads the store directly and not the members, so it returns what was stored, without the
// adjustments load() makes to some values.
QVariant Preferences::value(const QString& key, const QVariant& fallback) const { return store_->value(key, fallback); }

// Meant for keys without a member. Writing a key that has one leaves that member unchanged until
// the next load, and no change signal is emitted.
void Preferences::setValue(const QString& key, const QVariant& value)
{
    store_->setValue(key, value);
    flush(key);
}

void Preferences::setAutorunAtSystemStartup(bool value)
{
    store(autorunAtSystemStartup_, value, "General/autorunAtSystemStartup6",
          &Preferences::autorunAtSystemStartupChanged);
    // Runs on every call, even when store() found the value unchanged, so the hook must cope with
    // being given the same value repeatedly. Without a hook only the setting is stored.
    if (autorunHook_)
        autorunHook_(value);
}

// Does not compare with the current list: each call rewrites the array and emits the signal.
void Preferences::setHiddenCategories(const QVariantList& value)
{
    hiddenCategories_ = value;
    writeHiddenCategories();
    emit hiddenCategoriesChanged(hiddenCategories_);
}

void Preferences::writeHiddenCategories()
{
    // Removing the old array first matters when the list shrinks: going from three entries to one
    // would otherwise leave the second and third behind in the file.
    store_->remove(kHiddenCategories);
    // Passing the size up front records it even for an empty list, where the loop writes nothing.
    store_->beginWriteArray(kHiddenCategories, hiddenCategories_.size());
    for (int i = 0; i < hiddenCategories_.size(); ++i) {
        store_->setArrayIndex(i);
        // The id is stored as text, which is also how loadHiddenCategories() reads it back.
        store_->setValue("categoryId", hiddenCategories_.at(i).toString());
    }
    store_->endArray();
}

void Preferences::setOneDriveMigratedVaults(const QStringList& value)
{
    store(oneDriveMigratedVaults_, value, "General/migratedVaults", &Preferences::oneDriveMigratedVaultsChanged);
}

void Preferences::removeOneDriveMigratedVaultId(const QString& vaultUUID)
{
    if (!oneDriveMigratedVaults_.contains(vaultUUID))
        return;
    // Works on a copy because store() compares the new list with the member; editing the member in
    // place would make both equal, and nothing would be written or signalled.
    QStringList rest = oneDriveMigratedVaults_;
    rest.removeAll(vaultUUID);
    setOneDriveMigratedVaults(rest);
}

// Splits at the last colon: "myproxy:3128" gives "myproxy" and 3128. With no colon the whole text
// is the host and the port is the default.
std::pair<QString, int> Preferences::parseHostPort(const QString& text, int defaultPort)
{
    // Cutting the UTF-8 bytes at a colon cannot split a character, since bytes of multi-byte
    // characters never equal an ASCII one.
    const QByteArray utf8 = text.toUtf8();
    const int colon = utf8.lastIndexOf(':');
    if (colon < 0)
        return {text, defaultPort};
    bool ok = false;
    const int port = utf8.mid(colon + 1).toInt(&ok, 10);
    const QString host = QString::fromUtf8(utf8.left(colon));
    // A port that is empty, not a number or out of range falls back to the default but keeps the
    // host: "myproxy:99999" with default 8080 gives "myproxy" and 8080. Port 0 is accepted.
    return {host, ok && port >= 0 && port <= 65535 ? port : defaultPort};
}

// Without a bridge nothing is sent, yet the callers still store the setting. Each command carries
// just the fields that changed, either the type or the host with its port.
void Preferences::sendProxyUpdate(const QJsonObject& proxyInfo)
{
    if (bridge_)
        bridge_->sendCommand({{"type", "config"},
                              {"action", "update_config"},
                              {"data", QJsonObject{{"net_config", QJsonObject{{"proxy_info_object", proxyInfo}}}}}});
}

// The core's proxy settings change before the key is written.
void Preferences::setProxyType(int value)
{
    // An unchanged value must stop here, or the command would be sent again for nothing.
    if (value == proxyType_)
        return;
    proxyType_ = value;
    sendProxyUpdate({{"proxy_type", value}});
    store_->setValue("Network/proxyType", value);
    flush("Network/proxyType");
    emit proxyTypeChanged(value);
}

void Preferences::setProxyServerAddress(const QString& value)
{
    if (value == proxyServerAddress_)
        return;
    proxyServerAddress_ = value;
    // The file keeps the text as typed, while the command gets host and port apart. An address
    // without a usable port is sent with 8080.
    const auto hostPort = parseHostPort(value, 8080);
    sendProxyUpdate({{"proxy_hostname", hostPort.first}, {"proxy_port", hostPort.second}});
    store_->setValue("Network/proxyServerAddress", value);
    flush("Network/proxyServerAddress");
    emit proxyServerAddressChanged(value);
}

void Preferences::setBackupFolderPath(const QString& value)
{
    store(backupFolderPath_, normalizedFilePath(value), "Backup/changedBackupPath",
          &Preferences::backupFolderPathChanged);
}

void Preferences::setLastOpenPath(const QString& value)
{
    // Takes the chosen file and remembers its folder, so picking another file in the same folder
    // changes nothing and writes nothing.
    store(lastOpenPath_, containingFolder(value), "DIALOG_LAST_OPEN_LOCATION", &Preferences::lastOpenPathChanged);
}

void Preferences::setLastSavePath(const QString& value)
{
    store(lastSavePath_, containingFolder(value), "DIALOG_LAST_SAVE_LOCATION", &Preferences::lastSavePathChanged);
}

// Passes the key on as a signal and keeps nothing; listeners are told on each call, even with the
// same text.
void Preferences::setSafariShortcutKey(const QString& value) { emit safariShortcutKeyChanged(value); }

// Keyfile paths have no member and are read from the store each time. A vault without an entry
// gives an empty string, just like one whose stored path is empty.
QString Preferences::getKeyfilePath(const QString& vaultUUID) const
{
    return store_->value(QString(kKeyfileGroup) + "/" + vaultUUID).toString();
}

// Writes without comparing and emits no change signal. A failed write is reported with the group
// name, not with the key of the vault.
void Preferences::setKeyfilePath(const QString& vaultUUID, const QString& keyfilePath)
{
    store_->setValue(QString(kKeyfileGroup) + "/" + vaultUUID, keyfilePath);
    flush(kKeyfileGroup);
}

void Preferences::clearKeyfilePaths()
{
    // Opening the group limits the removal to the keyfile entries. It has to be closed again, or
    // later keys would be read and written inside it.
    store_->beginGroup(kKeyfileGroup);
    store_->remove("");
    store_->endGroup();
    flush(kKeyfileGroup);
}

// Applies the theme rule again, for example after appTheme_ has changed. It starts from the stored
// value, because load() may have switched the member off while the file still says true. When
// false is stored, nothing happens.
void Preferences::reloadUseDarkTheme()
{
    if (store_->value("General/useDarkTheme", false).toBool())
        setUseDarkTheme(appTheme_ == 1);
}

// Any other state leaves the settings alone.
void Preferences::handlePrimaryVaultStateChanged(KelvraEnum::VaultState state)
{
    if (state == KelvraEnum::VaultState_None)
        resetToDefaults();
}

// Uses the setters so that each changed value is written and announced, while unchanged ones
// mostly cost nothing. The flags and numbers repeat the fallbacks in load(), so a default has to
// be changed in both places. Proxy, language, app theme and the sidebar's collapsed sections are
// not touched.
void Preferences::resetToDefaults()
{
    // This also runs the autorun hook with false, even when the setting was off already.
    setAutorunAtSystemStartup(false);
    setShowInSystemTray(true);
    setSearchDefaultToAll(true);
    setOpenLastSelectedGroup(true);
    setHideDockIconOnClose(true);
    setHideOnCopyClipboard(false);
    setHideOnCopyClipboardAction(0);
    setShowMenuBar(true);
    setShowCountInSidebar(false);
    setShowSubtitle(true);
    setEnableGrayTrayIcon(false);
    setPlaySoundAtLogin(true);
    setGlobalShortcutHelperText(QString());
    setGlobalShortcutHelperKey(0);
    setEnableAutomaticBackup(true);
    setEnableBrowserExtension(true);
    setLastOpenPath(documentsFolder());
    setLastSavePath(documentsFolder());
    setOneDriveMigratedVaults({});
    setViewCategories(true);
    setViewTags(true);
    setViewOthers(true);
    setViewPasswordAudit(true);
    setViewAuditDashboard(true);
    setHiddenCategories({});
    setSearchOptions(1);
    setCurrentSortType(0);
    setHelperSortType(5);
    setAlwaysSaveToVault("primary");
    setShareRiskAccepted(false);
    // Forgets the keyfile path of every vault, not just the primary one.
    clearKeyfilePaths();
    setIsHelperSticky(false);
    setShowInternetDialog(true);
    setShowOld(true);
    setUseDarkTheme(false);
    setEncryptedPassword(QString());
}

void Preferences::setShowInSystemTray(bool value)
{
    store(showInSystemTray_, value, "General/showInSystemTray", &Preferences::showInSystemTrayChanged);
}

void Preferences::setSearchDefaultToAll(bool value)
{
    store(searchDefaultToAll_, value, "General/searchDefaultToAll", &Preferences::searchDefaultToAllChanged);
}

void Preferences::setOpenLastSelectedGroup(bool value)
{
    store(openLastSelectedGroup_, value, "General/openLastSelectedGroup", &Preferences::openLastSelectedGroupChanged);
}

void Preferences::setHideDockIconOnClose(bool value)
{
    store(hideDockIconOnClose_, value, "General/hideDockIconOnClose", &Preferences::hideDockIconOnCloseChanged);
}

void Preferences::setHideOnCopyClipboard(bool value)
{
    store(hideOnCopyClipboard_, value, "General/hideOnCopyClipboard", &Preferences::hideOnCopyClipboardChanged);
}

void Preferences::setHideOnCopyClipboardAction(int value)
{
    store(hideOnCopyClipboardAction_, value, "General/hideOnCopyClipboardAction",
          &Preferences::hideOnCopyClipboardActionChanged);
}

void Preferences::setShowMenuBar(bool value)
{
    store(showMenuBar_, value, "General/showMenuBar", &Preferences::showMenuBarChanged);
}

void Preferences::setShowCountInSidebar(bool value)
{
    store(showCountInSidebar_, value, "General/showCountInSidebar", &Preferences::showCountInSidebarChanged);
}

void Preferences::setShowSubtitle(bool value)
{
    store(showSubtitle_, value, "General/showSubtitle", &Preferences::showSubtitleChanged);
}

void Preferences::setEnableGrayTrayIcon(bool value)
{
    store(enableGrayTrayIcon_, value, "Genaral/enableGrayTrayIcon", &Preferences::enableGrayTrayIconChanged);
}

void Preferences::setPlaySoundAtLogin(bool value)
{
    store(playSoundAtLogin_, value, "General/playSoundAtLogin", &Preferences::playSoundAtLoginChanged);
}

// Takes the value as given; the rule that the dark theme needs appTheme 1 is applied by load() and
// reloadUseDarkTheme().
void Preferences::setUseDarkTheme(bool value)
{
    store(useDarkTheme_, value, "General/useDarkTheme", &Preferences::useDarkThemeChanged);
}

void Preferences::setEnableDarkTheme(bool value)
{
    store(enableDarkTheme_, value, "General/enableDarkTheme", &Preferences::enableDarkThemeChanged);
}

void Preferences::setGlobalShortcutHelperText(const QString& value)
{
    store(globalShortcutHelperText_, value, "General/globalShortcutHelperText",
          &Preferences::globalShortcutHelperTextChanged);
}

void Preferences::setGlobalShortcutHelperKey(int value)
{
    store(globalShortcutHelperKey_, value, "General/globalShortcutHelperKey",
          &Preferences::globalShortcutHelperKeyChanged);
}

// Does not touch useDarkTheme_. A caller that wants the dark theme to follow the new style calls
// reloadUseDarkTheme() afterwards.
void Preferences::setAppTheme(int value) { store(appTheme_, value, "General/appTheme", &Preferences::appThemeChanged); }

void Preferences::setEnableBrowserExtension(bool value)
{
    store(enableBrowserExtension_, value, "Browser/enableBrowserExtension",
          &Preferences::enableBrowserExtensionChanged);
}

void Preferences::setEnableBetaUpdates(bool value)
{
    store(enableBetaUpdates_, value, "Network/enableForBetaUpdates", &Preferences::enableBetaUpdatesChanged);
}

// Stores the flag alone; unlike the proxy type and address, it sends no command.
void Preferences::setProxyCredentials(bool value)
{
    store(isProxyHasCredentials_, value, "Network/proxyhasCredentials", &Preferences::proxyCredentialsChanged);
}

// load() leaves the member false whatever the file says, so switching the backup on after a start
// always passes the check in store() and is signalled.
void Preferences::setEnableAutomaticBackup(bool value)
{
    store(enableAutomaticBackup_, value, "Backup/enableAutomaticBackup", &Preferences::enableAutomaticBackupChanged);
}

void Preferences::setSearchOptions(int value)
{
    store(searchOptions_, value, "MAINLIST_SEARCH_OPTIONS", &Preferences::searchOptionsChanged);
}

void Preferences::setCurrentSortType(int value)
{
    store(sortType_, value, "MAIN_LIST_SORTTYPE", &Preferences::sortTypeChanged);
}

void Preferences::setHelperSortType(int value)
{
    store(helperSortType_, value, "HELPER_LIST_SORTTYPE", &Preferences::helperSortTypeChanged);
}

void Preferences::setQuickSetupShown(bool value)
{
    store(quickSetupShown_, value, "QUICKSETUP_SHOWN", &Preferences::quickSetupShownChanged);
}

void Preferences::setViewCategories(bool value)
{
    store(viewCategories_, value, "VIEW_CATEGORIES", &Preferences::viewCategoriesChanged);
}

void Preferences::setViewTags(bool value) { store(viewTags_, value, "VIEW_TAGS", &Preferences::viewTagsChanged); }

void Preferences::setShowOld(bool value) { store(showOld_, value, "VIEW_OLD", &Preferences::showOldChanged); }

void Preferences::setViewPasswordAudit(bool value)
{
    store(viewPasswordAudit_, value, "VIEW_PASSWORD_AUDIT", &Preferences::viewPasswordAuditChanged);
}

void Preferences::setViewAuditDashboard(bool value)
{
    store(viewAuditDashboard_, value, "VIEW_AUDIT_DASHBOARD", &Preferences::viewAuditDashboardChanged);
}

void Preferences::setViewOthers(bool value)
{
    store(viewOthers_, value, "VIEW_OTHERS", &Preferences::viewOthersChanged);
}

// The sidebar's collapse setters share storeCollapse(), so the view can react before the file is
// written.
void Preferences::setSidebarAuditCollapsed(bool value)
{
    storeCollapse(sidebarAuditCollapsed_, value, "SIDEBAR_AUDIT_COLLAPSED", &Preferences::sidebarAuditCollapsedChanged);
}

void Preferences::setSidebarCategoriesCollapsed(bool value)
{
    storeCollapse(sidebarCategoriesCollapsed_, value, "SIDEBAR_CATEGORIES_COLLAPSED",
                  &Preferences::sidebarCategoriesCollapsedChanged);
}

void Preferences::setSidebarTagsCollapsed(bool value)
{
    storeCollapse(sidebarTagsCollapsed_, value, "SIDEBAR_TAGS_COLLAPSED", &Preferences::sidebarTagsCollapsedChanged);
}

void Preferences::setSidebarMoreCollapsed(bool value)
{
    // The key says VARIOUS where the member says More; load() reads the same key.
    storeCollapse(sidebarMoreCollapsed_, value, "SIDEBAR_VARIOUS_COLLAPSED", &Preferences::sidebarMoreCollapsedChanged);
}

// Records the new location in the file that is open now. store_ is not reopened, so settings go on
// being written to the folder given to the constructor.
void Preferences::setRootDataLocation(const QString& value)
{
    store(rootDataLocation_, value, "ChangedLocationPath", &Preferences::rootDataLocationChanged);
}

void Preferences::setAlwaysSaveToVault(const QString& value)
{
    store(alwaysSaveToVault_, value, "ALWAYS_SAVE_TO_VAULT", &Preferences::alwaysSaveToVaultChanged);
}

void Preferences::setShareRiskAccepted(bool value)
{
    store(shareRiskAccepted_, value, "SHARE_RISK_ACCEPTED", &Preferences::shareRiskAcceptedChanged);
}

void Preferences::setLastUsedVault(const QString& uuid)
{
    store(lastUsedVault_, uuid, "LAST_USED_VAULT", &Preferences::lastUsedVaultChanged);
}

void Preferences::setLastAttachmentPath(const QString& path)
{
    // Stored exactly as passed in, without the cut to the containing folder that the open and save
    // paths get.
    store(lastAttachmentPath_, path, "LASTEST_ADDED_ATTACHMENT_PATH", &Preferences::lastAttachmentPathChanged);
}

// Changes the selected language only; lastSelectedLanguage_ catches up in load() at the next
// start, or through its own setter.
void Preferences::setSelectedLanguage(const QString& value)
{
    store(selectedLanguage_, value, "SELECTED_LANGUAGE", &Preferences::selectedLanguageChanged);
}

void Preferences::setLastSelectedLanguage(const QString& value)
{
    store(lastSelectedLanguage_, value, "LAST_SELECTED_LANGUAGE", &Preferences::lastSelectedLanguageChanged);
}

void Preferences::setUpdateCheckEnabled(bool value)
{
    store(updateCheckEnabled_, value, "ADVANCED_UPDATE_CHECK_ENABLED", &Preferences::updateCheckEnabledChanged);
}

void Preferences::setIsDetailHelperSticky(bool isSticky)
{
    store(isDetailHelperSticky_, isSticky, "MAKE_HELPER_STICKY_DETAIL", &Preferences::isDetailHelperStickyChanged);
}

void Preferences::setIsHelperSticky(bool isSticky)
{
    store(isHelperSticky_, isSticky, "MAKE_HELPER_STICKY", &Preferences::isHelperStickyChanged);
}

void Preferences::setAutoHideDelay(int delay)
{
    store(autoHideDelay_, delay, "AUTO_HIDE_DELAY", &Preferences::autoHideDelayChanged);
}

void Preferences::setShowInternetDialog(bool show)
{
    store(showInternetDialog_, show, "SHOW_INTERNET_DIALOG", &Preferences::showInternetDialogChanged);
}

void Preferences::setEncryptedPassword(const QString& value)
{
    store(encryptedPassword_, value, "ENCRYPTED_PASSWORD", &Preferences::encryptedPasswordChanged);
}

void Preferences::setHelloWindowInitialized(bool value)
{
    store(helloWindowInitialized_, value, "HELLO_WINDOW_INITIALIZED", &Preferences::helloWindowInitializedChanged);
}

void Preferences::setBiometricOldDisabled(bool value)
{
    store(biometricOldDisabled_, value, "BIOMETRIC_OLD_DISABLED_STORE", &Preferences::biometricOldDisabledChanged);
}

void Preferences::setLastBreachedDomains(const QString& value)
{
    store(lastBreachedDomains_, value, "LAST_BREACHED_DOMAINS", &Preferences::lastBreachedDomainsChanged);
}

// Kept in memory only, which suits a state that is set when the file itself cannot be written.
void Preferences::setErrorType(int value) { remember(errorType_, value, &Preferences::errorTypeChanged); }

// Describes the running session, so it is not stored either.
void Preferences::setIsHelperActive(bool value)
{
    remember(isHelperActive_, value, &Preferences::isHelperActiveChanged);
}

void Preferences::setBetaEnabledOnce(bool value)
{
    store(betaEnabledOnce_, value, "General/betaEnabledOnce", &Preferences::betaEnabledOnceChanged);
}
