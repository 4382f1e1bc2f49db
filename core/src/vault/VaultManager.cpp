/*
 * Keeps the registry of the process: one primary vault and a list of secondary vaults whose keys
 * are stored in the primary. Unlocking the primary therefore comes first; it then opens the
 * secondaries with those stored keys. The passphrase of the secure settings database also lies in
 * the primary, so that database can be opened or created only while the primary is ready.
 * Creating, restoring and deleting a vault keep three places in step: its folder, its credentials
 * in the primary and its entry in the list.
 */
#include "vault/VaultManager.h"

#include "notify/ServiceHooks.h"
#include "records/IconManager.h"
#include "settings/SecureSettings.h"
#include "settings/SettingsKey.h"
#include "utils/Clock.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "utils/NetworkConfig.h"
#include "utils/Utility.h"
#include "vault/LoginCacheManager.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"
#include "vault/VaultSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <mutex>

namespace Kelvra {

namespace {

constexpr const char* kTag = "VaultManger:";
constexpr const char* kFileBaseName = "vault";
// Preference of the primary vault that holds the passphrase of the secure settings database. An
// absent or empty value makes openOrCreateSecureSettings create a new database.
constexpr const char* kSecureSettingsKey = "secure_settings";
// The key SQLCipher derives from that passphrase for the present settings file (SettingsKey).
constexpr const char* kSecureSettingsRawKey = "secure_settings_raw_key";
// Stands in the secure settings: 0 or absent lets fixMissingCustomIconsForOtherVaults run, and it
// writes 1 when it is done.
constexpr const char* kIconFixKey = "custom-icon-fix-other-vaults";
constexpr const char* kDefaultIcon = "vault/v3";

// Capitals are refused, so a vault uuid has one spelling, both as a folder name and as the key of
// its stored credentials.
bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// A vault object never lets an exception out of the registry: whatever its
// files hold is reported through the object (metaError, OpenResult).
std::shared_ptr<Vault> makeVault(const std::string& folder, const std::string& uuid)
{
    // A vault with a metaError is still returned and can be registered. Null comes only from an
    // exception, so callers test for null and learn the rest from the result of opening.
    try {
        auto vault = std::make_shared<Vault>(folder, kFileBaseName, uuid);
        if (!vault->metaError().empty()) {
            KLOG(LogDebug, kTag) << "vault" << uuid << vault->metaError();
        }
        return vault;
    } catch (const std::exception& e) {
        KLOG(LogDebug, kTag) << "vault" << uuid << "cannot be loaded:" << e.what();
        return nullptr;
    }
}

// The file name is appended directly, so the folder must end in a slash, as vaultFolder delivers
// it.
bool hasDatabase(const std::string& folder) { return Utility::isFile(folder + kFileBaseName + ".kelvradb"); }

} // namespace

// Guards the two lists for the lookups (getVault, getPrimaryVault, getSecondaryVaults,
// getOpenVaults), which take only this lock. It is never held while another lock is taken, so a
// thread holding a vault's lock (publishing an item event, a sync writing items) can look vaults
// up while another thread holds the registry's lock and waits for that vault. Changes of the
// lists hold both. The registry is one per process, and so is this lock.
namespace {
// A local static is built on first use, and C++ makes that safe between threads, so the lock
// exists however early a lookup runs.
std::mutex& listMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

VaultManager& VaultManager::instance()
{
    static VaultManager manager;
    return manager;
}

// Accepts 36 characters with dashes at 8, 13, 18 and 23 and lower-case hex elsewhere:
// "0a1b2c3d-0000-4000-8000-00000000000f" passes, the same text with a capital A does not. As the
// uuid becomes a folder name, this also keeps out slashes and dots. The primary's special name is
// tested first and passes only if the caller allows it.
bool VaultManager::isValidVaultUuid(const std::string& uuid, bool allowPrimary)
{
    if (uuid == Vault::kPrimaryUuid)
        return allowPrimary;
    if (uuid.size() != 36)
        return false;
    for (size_t i = 0; i < uuid.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? uuid[i] != '-' : !isLowerHex(uuid[i]))
            return false;
    }
    return true;
}

std::string VaultManager::vaultFolder(const std::string& uuid) const
{
    return Utility::appendPathComponent(Config::getInstance().getVaultsPath(), uuid) + "/";
}

// Reads the list without the list lock. That holds because its callers own mutex_, which a change
// of the lists needs as well.
bool VaultManager::isRegistered(const std::string& uuid) const
{
    if (uuid == Vault::kPrimaryUuid)
        return primaryVault_ != nullptr;
    return std::any_of(secondaryVaults_.begin(), secondaryVaults_.end(),
                       [&](const VaultPtr& v) { return v->getUUID() == uuid; });
}

// Loads the vault without opening it and replaces the whole registry: the secondaries are dropped,
// and the primary becomes null when its folder holds no database. An empty root path keeps the
// present one, and "/data" is set as "/data/".
bool VaultManager::loadPrimaryVault(const std::string& rootPath)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!rootPath.empty())
        Config::getInstance().setRootPath(rootPath.back() == '/' ? rootPath : rootPath + "/");
    const std::string folder = vaultFolder(Vault::kPrimaryUuid);
    VaultPtr primary = hasDatabase(folder) ? makeVault(folder, Vault::kPrimaryUuid) : nullptr;
    // The old vaults are swapped into locals that outlive the list lock, so a vault whose last
    // reference ends here is destroyed after that lock is released. After the swap droppedPrimary
    // holds the former vault, while `primary` still points to the new one for the return value.
    std::vector<VaultPtr> dropped;
    VaultPtr droppedPrimary = primary;
    {
        std::lock_guard<std::mutex> list(listMutex());
        dropped.swap(secondaryVaults_);
        primaryVault_.swap(droppedPrimary);
    }
    return primary != nullptr;
}

// The result speaks for the primary vault alone; a secondary that stays closed does not change it.
// The primary's lock is released before openSecondaryVaults, which takes it again for itself.
int VaultManager::unlockPrimaryVault(const SecureString& password, const SecureMemory::ByteArray* keyFileData)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!primaryVault_)
        return OpenResult::NoDatabase;
    int result;
    {
        auto guard = primaryVault_->lock();
        result = primaryVault_->unlock(password, keyFileData, -1);
    }
    if (result == OpenResult::Ready)
        openSecondaryVaults();
    return result;
}

int VaultManager::unlockPrimaryVaultWithKey(const SecureMemory::ByteArray& rawKey)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!primaryVault_)
        return OpenResult::NoDatabase;
    int result;
    {
        auto guard = primaryVault_->lock();
        result = primaryVault_->open(rawKey);
    }
    if (result == OpenResult::Ready)
        openSecondaryVaults();
    return result;
}

// Can be called repeatedly: vaults that are ready are skipped and the others are tried again. The
// primary's lock is held throughout, because the keys are read from its database for each vault in
// turn.
void VaultManager::openSecondaryVaults()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!primaryVault_)
        return;
    auto primaryGuard = primaryVault_->lock();
    if (!primaryVault_->isReady())
        return;
    // The list is built from the stored credentials only while it is empty. A uuid without a
    // database file on this device is passed over.
    if (secondaryVaults_.empty()) {
        for (const auto& uuid : primaryVault_->getVaultInfoUuids()) {
            // The list arrives with the database (sync, backups): only real
            // vault uuids become folder names.
            if (!isValidVaultUuid(uuid, false)) {
                // The sync entry is an expected guest among the credentials, so it is skipped
                // without a log line.
                if (uuid != Vault::kSyncUuid) {
                    KLOG(LogDebug, kTag) << "stored credentials under a name that is no vault uuid are skipped";
                }
                continue;
            }
            const std::string folder = vaultFolder(uuid);
            if (!hasDatabase(folder))
                continue;
            if (auto vault = makeVault(folder, uuid)) {
                std::lock_guard<std::mutex> list(listMutex());
                secondaryVaults_.push_back(std::move(vault));
            }
        }
    }
    for (const auto& vault : secondaryVaults_) {
        auto guard = vault->lock();
        if (vault->isReady())
            continue;
        // The stored raw key is tried first; only if it does not open the vault are the stored
        // password and key file used. A vault left closed stays registered, so a later call can
        // try again.
        auto key = primaryVault_->getVaultInfoKey(vault->getUUID());
        if (!key) {
            KLOG(LogDebug, kTag) << "Master password for Secondary vault not found.";
            continue;
        }
        if (vault->open(*key) == OpenResult::Ready)
            continue;
        auto keyFile = primaryVault_->getVaultInfoKeyfile(vault->getUUID());
        auto password = primaryVault_->getVaultInfoPassword(vault->getUUID());
        if (password)
            vault->unlock(*password, keyFile.get(), -1);
    }
}

// The vault is registered only once create has returned a raw key, so a failure leaves the present
// primary in place. Its lock is held until the return, which keeps other threads that find it in
// the registry waiting until then.
VaultManager::VaultPtr VaultManager::createPrimaryVault(const std::string& name, const SecureString& password,
                                                        const std::string& keyFilePath,
                                                        const SecureMemory::ByteArray* keyFileData, int iterations)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const std::string folder = vaultFolder(Vault::kPrimaryUuid);
    Utility::createDirAtPath(folder, false);
    auto vault = makeVault(folder, Vault::kPrimaryUuid);
    if (!vault)
        return nullptr;
    auto guard = vault->lock();
    auto rawKey =
        vault->create(name, "vault/v2", password, keyFilePath, keyFileData, iterations, "aes-256-cbc", "pbkdf2");
    if (!rawKey)
        return nullptr;
    std::lock_guard<std::mutex> list(listMutex());
    primaryVault_ = vault;
    return vault;
}

// Needs a ready primary, since the new credentials are stored there. The order is database,
// credentials, list: a lookup cannot find the vault before its key is kept, and a failed create
// leaves neither credentials nor an entry behind.
VaultManager::VaultPtr VaultManager::createNewVault(const std::string& name, const std::string& uuid,
                                                    const std::string& icon, const SecureString& password,
                                                    const std::string& keyFilePath,
                                                    const SecureMemory::ByteArray* keyFileData, int iterations)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!primaryVault_ || !primaryVault_->isReady())
        return nullptr;
    if (!isValidVaultUuid(uuid, false) || isRegistered(uuid)) {
        KLOG(LogDebug, kTag) << "a new vault needs a new vault uuid";
        return nullptr;
    }
    const std::string folder = vaultFolder(uuid);
    Utility::createDirAtPath(folder, false);
    auto vault = makeVault(folder, uuid);
    if (!vault)
        return nullptr;
    // The key is carried out of the block so that the new vault's lock is released before the
    // primary's is taken. openSecondaryVaults locks the primary first and a secondary second;
    // holding both here would reverse that order.
    std::unique_ptr<SecureMemory::ByteArray> rawKey;
    {
        auto guard = vault->lock();
        rawKey = vault->create(name, icon, password, keyFilePath, keyFileData, iterations, "aes-256-cbc", "pbkdf2");
    }
    if (!rawKey)
        return nullptr;
    {
        auto guard = primaryVault_->lock();
        primaryVault_->addVaultInfo(uuid, password, *rawKey, keyFileData);
    }
    {
        std::lock_guard<std::mutex> list(listMutex());
        secondaryVaults_.push_back(vault);
    }
    return vault;
}

// The two outputs have to be read together. Null with Failed means the restore was refused or the
// vault could not be loaded. A vault with another result than Ready means that the files were
// copied but did not open with these credentials; it is then not registered.
VaultManager::VaultPtr VaultManager::restoreVaultFromDir(const std::string& sourceFolder, int& result,
                                                         const std::string& uuid, const SecureString& password,
                                                         const SecureMemory::ByteArray* keyFileData)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    result = OpenResult::Failed;
    // A restore never lands on a vault that is in use.
    if (!isValidVaultUuid(uuid, true) || isRegistered(uuid)) {
        KLOG(LogDebug, kTag) << "restore refused: no vault uuid, or the vault is registered";
        return nullptr;
    }
    const std::string folder = vaultFolder(uuid);
    Utility::createDirAtPath(folder, false);
    Utility::copyDirectory(sourceFolder, folder, true);
    KLOG(LogDebug, kTag) << "Kelvra::VaultManager::restoreVaultFromDir" << sourceFolder << folder;
    auto vault = makeVault(folder, uuid);
    if (!vault)
        return nullptr;
    {
        auto guard = vault->lock();
        result = vault->unlock(password, keyFileData, -1);
    }
    if (result != OpenResult::Ready)
        return vault;
    // A registered uuid was refused above, so with a primary loaded this can only be a secondary.
    // Its raw key is read from the vault's own stored credentials and copied into the primary,
    // where openSecondaryVaults looks for it.
    if (primaryVault_) {
        std::unique_ptr<SecureMemory::ByteArray> key;
        {
            auto guard = vault->lock();
            key = vault->getVaultInfoKey(uuid);
        }
        if (key) {
            auto guard = primaryVault_->lock();
            primaryVault_->addVaultInfo(uuid, password, *key, keyFileData);
        }
        std::lock_guard<std::mutex> list(listMutex());
        secondaryVaults_.push_back(vault);
    } else {
        {
            std::lock_guard<std::mutex> list(listMutex());
            primaryVault_ = vault;
        }
        // Comes after the registration, because the settings are opened through primaryVault_ and
        // the passphrase stored in it.
        openOrCreateSecureSettings();
    }
    return vault;
}

// Refuses the primary vault. The connection is closed before the folder goes, and the credentials
// and the list entry are removed only after that. The local pointer keeps the object alive until
// the end, even when the list held the last other reference.
bool VaultManager::deleteVault(const std::string& uuid)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (uuid == Vault::kPrimaryUuid)
        return false;
    VaultPtr vault = getVault(uuid);
    if (!vault)
        return false;
    {
        auto guard = vault->lock();
        vault->close();
    }
    // A folder that cannot be removed keeps its vault registered (closed)
    // and its credentials, so that nothing is left half deleted.
    if (!Utility::deleteDirAtPath(vault->folderPath())) {
        KLOG(LogDebug, kTag) << "the folder of the vault cannot be removed" << vault->folderPath();
        return false;
    }
    if (primaryVault_) {
        auto guard = primaryVault_->lock();
        primaryVault_->removeVaultInfo(uuid);
    }
    for (auto it = secondaryVaults_.rbegin(); it != secondaryVaults_.rend(); ++it) {
        if ((*it)->getUUID() == uuid) {
            std::lock_guard<std::mutex> list(listMutex());
            // A reverse iterator refers to the element before its base. For a match at index 1,
            // it.base() stands at 2 and std::next(it).base() at 1, the element to erase. The break
            // is needed, since erasing invalidates the iterator.
            secondaryVaults_.erase(std::next(it).base());
            break;
        }
    }
    return true;
}

// Goes on after a failed step and reports false at the end, so one folder that cannot be deleted
// does not keep the others.
bool VaultManager::removeAllVaults()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bool ok = true;
    auto remove = [&](const VaultPtr& vault) {
        {
            auto guard = vault->lock();
            vault->close();
        }
        // The deletion stands left of && so that it runs even when an earlier one has failed.
        ok = Utility::deleteDirAtPath(vault->folderPath()) && ok;
    };
    if (primaryVault_) {
        remove(primaryVault_);
        std::lock_guard<std::mutex> list(listMutex());
        primaryVault_.reset();
    }
    for (const auto& vault : secondaryVaults_)
        remove(vault);
    {
        std::lock_guard<std::mutex> list(listMutex());
        secondaryVaults_.clear();
    }
    // The settings database is closed before its file is deleted, so no connection goes on writing
    // to a removed file.
    SecureSettings::instance().close();
    ok = Utility::deleteFileAtPath(Config::getInstance().getSecureSettingsPath()) && ok;
    ok = Utility::deleteDirAtPath(Config::getInstance().getVaultsPath()) && ok;
    // With an empty argument the root path stays as it is. The primary is looked up again, and
    // with the vaults folder gone the registry ends up empty.
    loadPrimaryVault(std::string());
    return ok;
}

// Null for an unknown uuid. The pointer shares ownership, so the object stays valid after
// deleteVault, though closed by then; users should test its state under the vault's own lock.
VaultManager::VaultPtr VaultManager::getVault(const std::string& uuid) const
{
    std::lock_guard<std::mutex> list(listMutex());
    if (uuid == Vault::kPrimaryUuid)
        return primaryVault_;
    for (const auto& vault : secondaryVaults_)
        if (vault->getUUID() == uuid)
            return vault;
    return nullptr;
}

VaultManager::VaultPtr VaultManager::getPrimaryVault() const
{
    std::lock_guard<std::mutex> list(listMutex());
    return primaryVault_;
}

// Returns a copy, so a caller can walk it without a lock while the registry changes.
std::vector<VaultManager::VaultPtr> VaultManager::getSecondaryVaults() const
{
    std::lock_guard<std::mutex> list(listMutex());
    return secondaryVaults_;
}

// The primary comes first and is included once it is loaded, open or not; secondaries are included
// only while open. getOpenVaultsInfo therefore tests the primary on its own.
std::vector<VaultManager::VaultPtr> VaultManager::getOpenVaults() const
{
    std::lock_guard<std::mutex> list(listMutex());
    std::vector<VaultPtr> vaults;
    if (primaryVault_)
        vaults.push_back(primaryVault_);
    for (const auto& vault : secondaryVaults_)
        if (vault->isOpen())
            vaults.push_back(vault);
    return vaults;
}

std::vector<std::string> VaultManager::getOpenVaultUuids() const
{
    std::vector<std::string> uuids;
    for (const auto& vault : getOpenVaults())
        uuids.push_back(vault->getUUID());
    return uuids;
}

// Gives an empty array while the primary is closed, whatever the state of the secondaries.
nlohmann::json VaultManager::getOpenVaultsInfo() const
{
    nlohmann::json info = nlohmann::json::array();
    VaultPtr primary = getPrimaryVault();
    if (!primary || !primary->isOpen())
        return info;
    // Each vault's lock is taken with the registry's released: a reader never
    // holds both.
    for (const auto& vault : getOpenVaults()) {
        auto guard = vault->lock();
        info.push_back(vault->getMetaJson());
    }
    return info;
}

// Looks at secondary vaults only and returns the uuids it changed, so the caller knows which ones
// now carry the default icon.
std::vector<std::string> VaultManager::resetVaultsUsingIcon(const std::string& icon)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::string> changed;
    for (const auto& vault : secondaryVaults_) {
        auto guard = vault->lock();
        if (vault->vaultIcon() == icon) {
            vault->setVaultIcon(kDefaultIcon);
            changed.push_back(vault->getUUID());
        }
    }
    return changed;
}

// The caller must hold the primary's lock and have found it ready, as its settings are used
// without a test. The passphrase comes from SecureSettings::create and is kept in the primary;
// true means that both the database and its passphrase are in place.
bool VaultManager::createSecureSettings(const std::string& path)
{
    // A file that is there is kept aside, never simply lost.
    if (Utility::isFile(path) && !Utility::copyFile(path, path + ".bak", false)) {
        KLOG(LogDebug, kTag) << "the secure settings cannot be kept aside; they are not replaced" << path;
        return false;
    }
    auto password = SecureSettings::instance().create(path);
    if (!password)
        return false;
    VaultSettings* preferences = primaryVault_->vaultSettings();
    // The key kept for the old file opens nothing now; the next open derives the new one.
    preferences->setPreference(kSecureSettingsRawKey, SecureString(), Vault::kPrimaryUuid);
    return preferences->setPreference(kSecureSettingsKey, *password, Vault::kPrimaryUuid);
}

// Tries the kept key, then a freshly derived one, then the passphrase itself. Only WrongKey leads
// to the next attempt; Opened and Failed end the search, because a file that is locked or
// unreadable says nothing about the key. It has the same precondition as createSecureSettings.
SecureSettings::OpenStatus VaultManager::openSecureSettingsWith(const std::string& path, const SecureString& passphrase)
{
    auto& settings = SecureSettings::instance();
    VaultSettings* preferences = primaryVault_->vaultSettings();
    // The kept key opens the file without a key derivation of its own.
    const auto kept = preferences->getPreference(kSecureSettingsRawKey, Vault::kPrimaryUuid, "", true);
    if (const auto rawKey = kept ? SettingsKey::rawKeyFor(*kept, passphrase) : nullptr) {
        const auto status = settings.openDatabase(path, *rawKey);
        if (status != SecureSettings::OpenStatus::WrongKey)
            return status;
        KLOG(LogDebug, kTag) << "the kept settings key no longer fits the file; it is derived again";
    }
    // Derived here once, the key opens the file as the passphrase would and is kept for the next open.
    const auto derived = SettingsKey::derive(path, passphrase);
    const auto rawKey = derived ? SettingsKey::rawKeyFor(*derived, passphrase) : nullptr;
    if (rawKey) {
        const auto status = settings.openDatabase(path, *rawKey);
        // Failing to keep the key is only logged: the database is open, and the cost is one more
        // derivation next time.
        if (status == SecureSettings::OpenStatus::Opened &&
            !preferences->setPreference(kSecureSettingsRawKey, *derived, Vault::kPrimaryUuid)) {
            KLOG(LogDebug, kTag) << "the settings key could not be kept; the next open derives it again";
        }
        if (status != SecureSettings::OpenStatus::WrongKey)
            return status;
    }
    // Reached when no key could be derived or the derived one did not fit. A WrongKey from here is
    // final and makes openOrCreateSecureSettings replace the file, so it must not stand for any
    // other failure.
    return settings.openDatabase(path, passphrase);
}

bool VaultManager::openOrCreateSecureSettings()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!primaryVault_)
        return false;
    auto guard = primaryVault_->lock();
    if (!primaryVault_->isReady())
        return false;
    const std::string path = Config::getInstance().getSecureSettingsPath();
    auto stored = primaryVault_->vaultSettings()->getPreference(kSecureSettingsKey, Vault::kPrimaryUuid, "", true);
    bool ok = false;
    // No passphrase is taken as a first start, and only this branch calls the update hook; a
    // database replaced after a wrong key does not.
    if (!stored || stored->empty()) {
        ok = createSecureSettings(path);
        if (ok)
            callHook(serviceHooks().checkForUpdateOnFirstStart, "checkForUpdateOnFirstStart");
    } else {
        switch (openSecureSettingsWith(path, *stored)) {
        case SecureSettings::OpenStatus::Opened:
            ok = true;
            break;
        case SecureSettings::OpenStatus::WrongKey:
            KLOG(LogDebug, kTag) << "the kept password does not open the secure settings; a new database is made";
            ok = createSecureSettings(path);
            break;
        case SecureSettings::OpenStatus::Failed:
            // Locked, unreadable or no room: the file stays as it is for the next try.
            KLOG(LogDebug, kTag) << "the secure settings cannot be opened now" << path;
            return false;
        }
    }
    if (!ok)
        return false;
    // The proxy credentials are stored in the secure settings, so this is the earliest point at
    // which they can be handed to the network configuration.
    NetworkConfig::getInstance().setProxyCredentials(
        SecureSettings::instance().stringForKey("SP_Network_proxyUsername", Vault::kPrimaryUuid),
        SecureSettings::instance().stringForKey("SP_Network_proxyPassword", Vault::kPrimaryUuid));
    return true;
}

bool VaultManager::closeSecureSettings()
{
    SecureSettings::instance().close();
    return true;
}

// Bound to the same platforms as the cache updates in Vault's item writes. Closed vaults are left
// out, and `rebuild` is passed on unchanged.
void VaultManager::refreshCachesOfOpenVaults(bool rebuild)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!Config::getInstance().isDesktopOrChromebook())
        return;
    auto refresh = [rebuild](const VaultPtr& vault) {
        KLOG(LogDebug, kTag) << "cache refresh of" << vault->getUUID() << "at" << monotonicMilliseconds();
        vault->loginCache()->startBackgroundRefresh(rebuild);
        KLOG(LogDebug, kTag) << "cache refresh started at" << monotonicMilliseconds();
    };
    if (primaryVault_ && primaryVault_->isOpen())
        refresh(primaryVault_);
    for (const auto& vault : secondaryVaults_)
        if (vault->isOpen())
            refresh(vault);
}

// Runs while the flag is 0 and copies custom icons that a secondary vault lacks from the primary.
// An icon the primary does not have either is skipped.
void VaultManager::fixMissingCustomIconsForOtherVaults()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!primaryVault_ || SecureSettings::instance().intForKey(kIconFixKey, 0, Vault::kPrimaryUuid) != 0)
        return;
    for (const auto& vault : secondaryVaults_) {
        std::vector<std::string> missing;
        {
            auto guard = vault->lock();
            if (!vault->isReady())
                continue;
            missing = vault->iconManager()->getMissingCustomIconUuids();
        }
        KLOG(LogDebug, kTag) << "missing custom icons:" << static_cast<int64_t>(missing.size());
        for (const auto& iconUuid : missing) {
            // The icon data is carried between two locks: the primary's is released before the
            // secondary's is taken again. The secondary was unlocked meanwhile and may have been
            // closed, hence the second isReady test.
            std::unique_ptr<SecureMemory::ByteArray> data;
            {
                auto guard = primaryVault_->lock();
                if (IconManager* icons = primaryVault_->iconManager())
                    data = icons->getIconData(iconUuid);
            }
            if (!data)
                continue;
            auto guard = vault->lock();
            if (vault->isReady())
                vault->iconManager()->addOrUpdateIcon(iconUuid, data.get(), 0, currentTimeSeconds());
        }
        if (!missing.empty()) {
            auto guard = vault->lock();
            vault->markDirty(DirtyCustomIcons, false);
        }
    }
    SecureSettings::instance().setIntForKey(kIconFixKey, 1, Vault::kPrimaryUuid);
}

// Collects the uuids of all registered secondaries, open or not, and lets the primary do the
// marking in its own items.
void VaultManager::repairVaultPasswordItems()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!primaryVault_ || !primaryVault_->isOpen())
        return;
    std::vector<std::string> uuids;
    for (const auto& vault : secondaryVaults_)
        uuids.push_back(vault->getUUID());
    auto guard = primaryVault_->lock();
    primaryVault_->repairVaultPasswordItems(uuids);
}

// Empties the registry and closes the secure settings but deletes no files, unlike
// removeAllVaults. A vault still held elsewhere lives on until its last holder lets go; the others
// are destroyed when the locals go, after the list lock is released.
void VaultManager::reset()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<VaultPtr> dropped;
    VaultPtr droppedPrimary;
    {
        std::lock_guard<std::mutex> list(listMutex());
        dropped.swap(secondaryVaults_);
        droppedPrimary.swap(primaryVault_);
    }
    SecureSettings::instance().close();
}

} // namespace Kelvra
