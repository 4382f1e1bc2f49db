/*
 * Builds a zip archive from one or more open vaults. Both entry points create a staging folder and
 * an archive inside it, let addVaultToBackupArchive copy and add each vault, and collect the info
 * objects it returns in an array. finishArchive then writes that array as the last entry, closes
 * the archive and copies it to the target. Trouble while staging a vault throws, whereas trouble
 * in finishArchive is logged and gives false.
 */
#include "backup/Backup.h"

#include "db/Statement.h"
#include "records/AttachmentManager.h"
#include "utils/FileUtils.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "utils/Uuid.h"
#include "utils/ZipArchive.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Kelvra {

namespace {

constexpr const char* kTag = "Backup";
constexpr const char* kInfoName = "backup.info";
constexpr const char* kArchiveName = "tempBackup.kelvrabackup";

std::string withSeparator(const std::string& folder)
{
    // "/tmp" becomes "/tmp/", while an empty folder stays empty, since adding a separator would
    // turn it into the root.
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// Uuids of the attachments kept in files of their own, of items not deleted.
std::vector<std::string> externalAttachmentUuids(Vault& vault)
{
    std::vector<std::string> uuids;
    // Both deleted flags are checked, because an attachment row can still be marked as present
    // while its item is deleted.
    db::Statement s(vault.connection(), "select attachment.uuid from attachment inner join item on "
                                        "attachment.item_uuid = item.uuid where attachment.deleted=0 and "
                                        "attachment.internal=0 and item.deleted=0");
    if (!s)
        return uuids;
    while (s.step() == db::Statement::Step::Row)
        uuids.push_back(s.text(0));
    return uuids;
}

// A private folder per backup keeps concurrent backups apart; it is removed
// with everything in it when the backup ends, whatever the outcome.
class StagingFolder {
public:
    explicit StagingFolder(const std::string& tempFolder)
        : root_(withSeparator(tempFolder)), path_(root_ + "backup-" + newUuidString() + "/")
    {
        Utility::createDirAtPath(root_, false);
        // Only this result is checked, not the one for the root. When the constructor throws, the
        // destructor does not run.
        if (!Utility::createDirAtPath(path_, false))
            throw std::runtime_error("Failed to open output file " + path_ + ": cannot create the folder");
    }
    ~StagingFolder() { Utility::deleteDirAtPath(path_, root_); }
    // A copy would remove the same folder a second time, perhaps while the other object still uses
    // it.
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    // Must stay declared before path_, whose initializer reads it; members are initialized in
    // declaration order.
    std::string root_;
    std::string path_;
};

// Writes the info file, adds it, closes the archive and copies it to the target.
bool finishArchive(ZipArchive& archive, const nlohmann::json& info, const StagingFolder& staging,
                   const std::string& targetPath)
{
    const std::string infoPath = staging.path() + kInfoName;
    if (!writeJSONToFilePath(infoPath, info)) {
        KLOG(LogDebug, kTag) << "Couldn't write json to file path: " << infoPath;
        return false;
    }
    archive.addFile(kInfoName, infoPath);
    // Closing has to come before the copy, because a zip's directory is written at its end and the
    // file is incomplete until then.
    if (!archive.close()) {
        KLOG(LogDebug, kTag) << "the archive could not be written";
        return false;
    }
    const std::string archivePath = staging.path() + kArchiveName;
    if (!Utility::copyFile(archivePath, targetPath, false)) {
        KLOG(LogDebug, kTag) << "the archive could not be copied to" << targetPath;
        return false;
    }
    return Utility::deleteFileAtPath(archivePath);
}

} // namespace

nlohmann::json addVaultToBackupArchive(ZipArchive& archive, Vault& vault, const std::string& stagingFolder)
{
    // Starts as null and becomes an object with the first key set below.
    nlohmann::json info;
    const std::string uuid = vault.getUUID();
    // The archive's folder names come from here; a restore refuses any other form.
    if (!VaultManager::isValidVaultUuid(uuid, true))
        throw std::runtime_error("Missing vault files: not a vault uuid: " + uuid);
    const std::string folder = withSeparator(stagingFolder) + uuid + "/";
    std::vector<std::string> attachments;
    {
        // Held over the copies and the counts, so that the info describes the same state as the
        // staged files. It is released before the archive is filled, which reads the staged copies
        // and not the vault's own files.
        auto lock = vault.lock();
        const std::string database = vault.getDatabasePath();
        const std::string meta = vault.getMetaFilePath();
        if (!Utility::isFile(database) || !Utility::isFile(meta))
            throw std::runtime_error("Missing vault files: " + database + " OR " + meta);
        // The order matters: the folder must exist before either copy, and the first failure stops
        // the rest.
        if (!Utility::createDirAtPath(folder, false) || !vault.copyDatabaseTo(folder + "vault.kelvradb") ||
            !Utility::copyFile(meta, folder + "vault.json", false))
            throw std::runtime_error("Missing vault files: cannot copy " + database + " OR " + meta);
        for (const auto& attachment : externalAttachmentUuids(vault)) {
            // Rows come from the vault's own database, yet they name files.
            if (!VaultManager::isValidVaultUuid(attachment, false))
                continue;
            const std::string name = attachment + ".kelvraattach";
            const std::string source = vault.folderPath() + name;
            // Only names that were really copied are kept, so the loop over them below does not
            // ask the archive for a file that was never staged.
            if (Utility::isFile(source) && Utility::copyFile(source, folder + name, false))
                attachments.push_back(name);
        }
        // Either manager may be null, in which case its count is written as 0.
        ItemManager* items = vault.itemManager();
        AttachmentManager* files = vault.attachmentManager();
        info["vault_uuid"] = uuid;
        info["vault_items_count"] = items ? items->getActiveItemsCount() : 0;
        info["vault_att_count"] = files ? files->getAttachmentCount() : 0;
        info["vault_name"] = vault.vaultName();
        info["last_modified_time"] = static_cast<uint64_t>(vault.meta().last_modified_time);
        info["vault_icon"] = vault.vaultIcon();
        // Any answer other than 1 is written as 0, so the field holds just these two values.
        info["have_keyfile"] = vault.haveKeyfile() == 1 ? 1 : 0;
    }
    // Entry names start with the uuid, which keeps vaults apart in one archive although their
    // files are named alike.
    archive.addFile(uuid + "/vault.kelvradb", folder + "vault.kelvradb");
    archive.addFile(uuid + "/vault.json", folder + "vault.json");
    for (const auto& name : attachments)
        archive.addFile(uuid + "/" + name, folder + name);
    return info;
}

bool Backup::makeBackupOfVault(const std::shared_ptr<Vault>& vault, const std::string& targetPath,
                               const std::string& tempFolder)
{
    if (!vault || !vault->isOpen())
        return false;
    // Declared before the archive so that it is destroyed after it: the archive object is gone
    // before its folder is removed, also when an exception leaves this method.
    StagingFolder staging(tempFolder);
    ZipArchive archive(staging.path() + kArchiveName, ZipArchive::Mode::Write);
    // An array even for a single vault, so the info file has the same shape as in a backup of
    // several.
    nlohmann::json info = nlohmann::json::array();
    info.push_back(addVaultToBackupArchive(archive, *vault, staging.path()));
    return finishArchive(archive, info, staging, targetPath);
}

bool Backup::makeBackupOfVaults(const std::string& targetPath, const std::string& tempFolder,
                                const std::shared_ptr<Vault>& primary,
                                const std::vector<std::shared_ptr<Vault>>& secondaries)
{
    // A closed primary vault ends the backup before anything is created, while a closed or null
    // secondary is merely passed over below.
    if (!primary || !primary->isOpen()) {
        KLOG(LogDebug, kTag) << "Primary vault not opened, so returning";
        return false;
    }
    StagingFolder staging(tempFolder);
    ZipArchive archive(staging.path() + kArchiveName, ZipArchive::Mode::Write);
    nlohmann::json info = nlohmann::json::array();
    info.push_back(addVaultToBackupArchive(archive, *primary, staging.path()));
    // An exception from any of these vaults abandons the whole backup; the target is not written,
    // as that happens only in finishArchive.
    for (const auto& vault : secondaries)
        if (vault && vault->isOpen())
            info.push_back(addVaultToBackupArchive(archive, *vault, staging.path()));
    return finishArchive(archive, info, staging, targetPath);
}

} // namespace Kelvra
