/*
 * Takes the start-up dictionary, keeps its paths and device facts, and passes the other sections
 * on to the network settings, the installed listeners and the catalogue loaders. init has to
 * succeed before isConfigured turns true; update later applies partial changes without touching
 * the stored paths. The folder getters derive their paths from the root path. Separate mutexes
 * guard the fields, the listeners and the loaders, and callbacks run on copies with none of these
 * locks held.
 */
#include "utils/Config.h"

#include "utils/Log.h"
#include "utils/NetworkConfig.h"
#include "utils/Utility.h"
#include "utils/ZipArchive.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace Kelvra {
namespace {

constexpr const char* kTag = "Config";
constexpr const char* kUpdateKeysMissing =
    "all keys related check for update  not found in config dict++++++++++++++++++++";

// Guards a text that becomes a folder name: 36 characters, dashes at positions 8, 13, 18 and 23
// and lower-case hex digits elsewhere, so neither a slash nor ".." gets through.
bool isLowerCaseUuid(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::mutex g_listenerMutex;
Config::Listeners g_listeners;

// Hands out a copy, so a listener runs without the lock and may itself call setListeners.
Config::Listeners listeners()
{
    std::lock_guard<std::mutex> lock(g_listenerMutex);
    return g_listeners;
}

} // namespace

void Config::setListeners(Listeners installed)
{
    std::lock_guard<std::mutex> lock(g_listenerMutex);
    g_listeners = std::move(installed);
}

Config& Config::getInstance()
{
    static Config config;
    return config;
}

// Stores the fields first and validates them afterwards, so a refused dictionary still leaves its
// values behind while configured_ stays false. A value of the wrong JSON type makes d.value throw,
// which leaves this method with the lock released and configured_ still false.
bool Config::init(const nlohmann::json& d)
{
    std::string templatePath, legacyIconPath;
    nlohmann::json netConfig, updateConfig;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        configured_ = false; // set again only when this dictionary passes every check
        rootPath_ = d.value("root_path", "");
        assetPath_ = d.value("asset_path", "");
        tempPath_ = d.value("temp_path", "");
        deviceName_ = d.value("device_name", "Unkown Device");
        appVersion_ = d.value("app_version", "6.0.0");
        osName_ = d.value("os_name", "Unknown OS");
        mobile_ = d.value("mobile", 0) != 0;
        loginTemplatePath_ = d.value("logintemplate_path", "");
        chromebook_ = d.value("isRunningOnChromebook", false);
        deviceScaleFactor_ = d.value("deviceScaleFactor", static_cast<std::int32_t>(-1));
    }
    // Called before the checks below, so the listener gets the audit path even when init then
    // returns false.
    const Listeners owners = listeners();
    if (owners.auditDataPath)
        owners.auditDataPath(d.value("auditdata_path", ""));
    else
        KLOG(LogDebug, kTag) << "No owner of the audit data path installed";
    templatePath = d.value("template_path", "");
    legacyIconPath = d.value("legacyicon_path", "");
    netConfig = d.value("net_config", nlohmann::json());
    updateConfig = d.value("update_and_analytics_config", nlohmann::json());

    // The getters lock mutex_, which is not recursive, so they may be called only after the block
    // above has released it.
    const std::string rootPath = getRootPath(), assetPath = getAssetPath(), tempPath = getTempPath();
    // The first failing row is logged and ends init. The device name has a non-empty default and
    // so fails only when given as an empty text; a missing section is null and fails is_object,
    // while an empty object passes.
    const struct {
        bool ok;
        const char* message;
    } checks[] = {
        {!templatePath.empty(), "templatesFilePath not found in config dict++++++++++++++++++++"},
        {!getLoginTemplatePath().empty(), "loginTemplatesFilePathJSON not found in config dict++++++++++++++++++++"},
        {!legacyIconPath.empty(), "legacyIconsFilePathJSON not found in config dict++++++++++++++++++++"},
        {!rootPath.empty(), "COMMAND_DATA_ROOTPATH not found in config dict++++++++++++++++++++"},
        {!assetPath.empty(), "COMMAND_DATA_ASSET_PATH not found in config dict++++++++++++++++++++"},
        {!tempPath.empty(), "COMMAND_DATA_TEMP_PATH not found in config dict++++++++++++++++++++"},
        {!getDeviceName().empty(), "COMMAND_CURRENT_DEVICE_NAME not found in config dict++++++++++++++++++++"},
        {netConfig.is_object(), kUpdateKeysMissing},
        {updateConfig.is_object(), kUpdateKeysMissing},
    };
    for (const auto& check : checks) {
        if (!check.ok) {
            KLOG(LogDebug, kTag) << check.message;
            return false;
        }
    }

    Utility::createDirAtPath(tempPath, false);
    Utility::createDirAtPath(assetPath, false);
    // Set before configured_ turns true, so code that sees isConfigured() finds the deletion root
    // already handed over.
    Utility::setDeletionRoot(rootPath);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        configured_ = true;
    }
    // One after the other, and the catalogues only once both are out: the template file
    // may come from an archive.
    extractZipToDirectory(assetPath + "assets.zip", assetPath);
    // The result is ignored: after a successful run the archive is normally gone, and false is
    // then the usual answer. The name is appended directly, so asset_path must end in a slash.
    extractZipToDirectory(assetPath + "wifi.zip", assetPath);
    // A catalogue that fails to load is logged but does not make init fail.
    loadCatalogues(templatePath, legacyIconPath);

    // Network settings go in first, so whatever the listener starts already finds them.
    NetworkConfig::getInstance().setFromJson(netConfig);
    if (owners.configured)
        owners.configured(updateConfig);
    else
        KLOG(LogDebug, kTag) << "No owner of the update configuration installed";
    return true;
}

// Applies only what the dictionary contains: an absent or empty net_config keeps the current
// network settings, and without a template path the method returns true. With one, the template
// reader's answer is the result.
bool Config::update(const nlohmann::json& d, int itemCount)
{
    const nlohmann::json netConfig = d.value("net_config", nlohmann::json());
    if (!netConfig.is_null() && !netConfig.empty())
        NetworkConfig::getInstance().setFromJson(netConfig);

    if (const Listeners owners = listeners(); owners.updated)
        owners.updated(d, itemCount);
    else
        KLOG(LogDebug, kTag) << "No owner of the update settings installed";

    const std::string templatePath = d.value("template_path", "");
    if (templatePath.empty())
        return true;
    // The reader is copied out and called unlocked, so a slow load does not block
    // setCatalogueLoaders and a reader may call it.
    CatalogueLoader templates;
    {
        std::lock_guard<std::mutex> lock(loaderMutex_);
        templates = templateLoader_;
    }
    if (!templates) {
        KLOG(LogDebug, kTag) << "No template catalogue reader installed";
        return false;
    }
    return templates(templatePath);
}

void Config::setCatalogueLoaders(CatalogueLoader legacyIcons, CatalogueLoader templates)
{
    std::lock_guard<std::mutex> lock(loaderMutex_);
    legacyIconLoader_ = std::move(legacyIcons);
    templateLoader_ = std::move(templates);
}

// Needs both readers and runs them in order: a failed icon map means the templates are not tried,
// while a failed template file leaves the icon map loaded.
bool Config::loadCatalogues(const std::string& templateFile, const std::string& legacyIconFile)
{
    CatalogueLoader legacyIcons, templates;
    {
        std::lock_guard<std::mutex> lock(loaderMutex_);
        legacyIcons = legacyIconLoader_;
        templates = templateLoader_;
    }
    if (!legacyIcons || !templates) {
        KLOG(LogDebug, kTag) << "No catalogue readers installed";
        return false;
    }
    if (!legacyIcons(legacyIconFile)) {
        KLOG(LogDebug, kTag) << "Legacy icon map not loaded from" << legacyIconFile;
        return false;
    }
    if (!templates(templateFile)) {
        KLOG(LogDebug, kTag) << "Template catalogue not loaded from" << templateFile;
        return false;
    }
    return true;
}

// Unpacks an archive and then deletes it, so that the next start does not unpack it again. A
// missing or empty archive gives false without a log entry of its own, and exceptions are logged
// and become false too.
bool Config::extractZipToDirectory(const std::string& archivePath, const std::string& destination)
{
    constexpr const char* kZipTag = "Kelvra::Config::extractZipToDirectory";
    KLOG(LogDebug, kZipTag) << __LINE__ << archivePath << destination;
    if (!Utility::isFile(archivePath) || Utility::getFileSize(archivePath) == 0)
        return false;
    try {
        Utility::createDirAtPath(destination, false);
        // Declared outside the inner block, whose end destroys the archive object before the file
        // is deleted.
        bool extracted = false;
        {
            ZipArchive archive(archivePath, ZipArchive::Mode::Read);
            extracted = archive.extractAll(destination);
            archive.close();
        }
        // Keeping the archive lets the next init try again.
        if (!extracted) {
            KLOG(LogDebug, kZipTag) << "Extraction failed; the archive is kept:" << archivePath;
            return false;
        }
        // A failed deletion still counts as success; the archive is merely unpacked once more by
        // the next init.
        if (!Utility::deleteFileAtPath(archivePath)) {
            KLOG(LogDebug, kZipTag) << "Unpacked archive could not be deleted:" << archivePath;
        }
        return true;
    } catch (const std::exception& e) {
        KLOG(LogDebug, kZipTag) << e.what();
        return false;
    }
}

// Creates the folder on demand. The root path is expected to end in a slash: "/data/" gives
// "/data/Vaults/", while an empty root would give the relative "Vaults/".
std::string Config::getVaultsPath()
{
    const std::string path = getRootPath() + "Vaults" + "/";
    Utility::createDirAtPath(path, false);
    return path;
}

std::string Config::getSyncRootPath()
{
    const std::string path = getRootPath() + ".sync" + "/";
    Utility::createDirAtPath(path, true);
    return path;
}

// Returns an empty text for a refused id, which callers must check before appending a file name.
// For a root of "/data/" the primary vault gets "/data/.sync/primary/".
std::string Config::getSyncPathForVault(const std::string& vaultUuid)
{
    // The primary vault's uuid is "primary"; every other vault's a lower-case UUID.
    if (vaultUuid != "primary" && !isLowerCaseUuid(vaultUuid)) {
        KLOG(LogDebug, kTag) << "Refusing a sync folder for a vault id that is not a lower-case UUID";
        return {};
    }
    const std::string path = getSyncRootPath() + vaultUuid + "/";
    Utility::createDirAtPath(path, false);
    return path;
}

// Creates only the folder; the returned path names the database file inside it, which may not
// exist yet.
std::string Config::getSecureSettingsPath()
{
    const std::string folder = getRootPath() + ".settings" + "/";
    Utility::createDirAtPath(folder, true);
    return folder + "kelvrasettings.db";
}

// Only composes the path; unlike the folder getters above it creates nothing.
std::string Config::getItemIconsPath() const { return getAssetPath() + "icons" + "/" + "item" + "/"; }

// Deletes the vaults, then the sync data, then the contents of the temp folder, and stops at the
// first failure, so false can mean that part of the data is already gone. The settings folder is
// not among the targets.
bool Config::removeLocalData()
{
    const std::string root = getRootPath();
    // With an empty root the paths below would become relative and point into the working
    // directory.
    if (!isConfigured() || root.empty()) {
        KLOG(LogDebug, kTag) << "Not configured: no local data is removed";
        return false;
    }
    if (!Utility::deleteDirAtPath(root + "Vaults" + "/", root))
        return false;
    if (!Utility::deleteDirAtPath(root + ".sync" + "/", root))
        return false;
    const std::string temp = getTempPath();
    return Utility::clearDirectory(temp, temp);
}

// The inner block ends before isConfigured(), which locks the same mutex and would otherwise
// deadlock. Before a successful init only the field changes, and the deletion root stays as it is.
void Config::setRootPath(const std::string& rootPath)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rootPath_ = rootPath;
    }
    if (isConfigured())
        Utility::setDeletionRoot(rootPath);
}

// Returns a copy made under the lock, as the other text getters do, so a later setRootPath cannot
// change a string the caller holds.
std::string Config::getRootPath() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return rootPath_;
}

std::string Config::getAssetPath() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return assetPath_;
}

std::string Config::getTempPath() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return tempPath_;
}

std::string Config::getDeviceName() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return deviceName_;
}

std::string Config::getAppVersion() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return appVersion_;
}

std::string Config::getOsName() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return osName_;
}

std::string Config::getLoginTemplatePath() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loginTemplatePath_;
}

// False again while a repeated init runs, and it stays false if that dictionary is refused.
bool Config::isConfigured() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return configured_;
}

bool Config::isMobile() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return mobile_;
}

// A Chromebook counts as a desktop even when the dictionary also sets the mobile flag.
bool Config::isDesktopOrChromebook() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !mobile_ || chromebook_;
}

// Yields -1 after an init whose dictionary gave no scale factor, so callers must test for it
// before scaling.
std::int32_t Config::getDeviceScaleFactor() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return deviceScaleFactor_;
}

} // namespace Kelvra
