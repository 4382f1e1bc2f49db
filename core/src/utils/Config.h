#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Kelvra {

// The core's start-up configuration: the folders of the data root, the asset and temp folders,
// the device and application identity, platform flags, and the data paths below the root.
// Filled once by the "master"/"config" command, updated in part by "update_config"; afterwards
// only the vault registry changes the root path. Every reader takes a copy under a lock.
class Config {
public:
    // Loads one built-in catalogue from a file; true when it was read and loaded.
    using CatalogueLoader = std::function<bool(const std::string& path)>;

    // The owners of settings that the configuration hands on (the audit reference data, the
    // update check); process-wide, installed once at start-up. A listener not installed is skipped.
    struct Listeners {
        // Every init, before its checks: the "auditdata_path" entry.
        std::function<void(const std::string& auditDataPath)> auditDataPath;
        // An init that passed its checks: the "update_and_analytics_config" object.
        std::function<void(const nlohmann::json& updateConfig)> configured;
        // Every update: its dictionary and the primary vault's number of items.
        std::function<void(const nlohmann::json& dictionary, int itemCount)> updated;
    };
    static void setListeners(Listeners listeners);

    static Config& getInstance();

    // A dictionary that is not an object, or a key of the wrong JSON type, throws the JSON
    // library's type error (the command layer answers it).
    bool init(const nlohmann::json& dictionary);
    bool update(const nlohmann::json& dictionary, int itemCount);

    // The catalogue readers of the records code, installed at start-up.
    void setCatalogueLoaders(CatalogueLoader legacyIcons, CatalogueLoader templates);
    // The legacy icon map, then (only when it loaded) the template catalogue; true when both loaded.
    bool loadCatalogues(const std::string& templateFile, const std::string& legacyIconFile);
    // Unpacks an asset archive into `destination` and deletes it once every entry is out; an
    // archive that fails to extract is kept for the next start. Missing or empty archives are
    // skipped. False when nothing was unpacked.
    bool extractZipToDirectory(const std::string& archivePath, const std::string& destination);

    // Derived paths; the folders are created on the way (failures are not reported).
    std::string getVaultsPath();
    std::string getSyncRootPath();
    // Empty for a text that is not a lower-case UUID: it becomes a folder name.
    std::string getSyncPathForVault(const std::string& vaultUuid);
    std::string getSecureSettingsPath();
    std::string getItemIconsPath() const;

    // Removes the vaults and their sync copies and empties the temp folder; refused while the
    // core is not configured.
    bool removeLocalData();

    void setRootPath(const std::string& rootPath);

    std::string getRootPath() const;
    std::string getAssetPath() const;
    std::string getTempPath() const;
    std::string getDeviceName() const;
    std::string getAppVersion() const;
    std::string getOsName() const;
    std::string getLoginTemplatePath() const;
    bool isConfigured() const;
    bool isMobile() const;
    bool isDesktopOrChromebook() const;
    std::int32_t getDeviceScaleFactor() const;

    Config() = default;
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

private:
    mutable std::mutex mutex_;
    std::string rootPath_;
    std::string assetPath_;
    std::string tempPath_;
    std::string deviceName_;
    std::string appVersion_;
    std::string osName_;
    std::string loginTemplatePath_;
    bool configured_ = false;
    bool mobile_ = false;
    bool chromebook_ = false;
    std::int32_t deviceScaleFactor_ = -1;

    std::mutex loaderMutex_;
    CatalogueLoader legacyIconLoader_;
    CatalogueLoader templateLoader_;
};

} // namespace Kelvra
