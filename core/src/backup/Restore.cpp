/*
 * Unpacks a backup into "restore/" below a temporary folder and describes it as JSON; separately,
 * it unzips a block of bytes that should hold one file. A backup is first brought into the restore
 * folder, from an archive or as a bare sync file. A filled backup.info is then checked name by
 * name, while an empty one leads to the sync file, which is rebuilt into a vault folder. Both ways
 * answer in the same shape. On success the restore folder stays on disk, since the reply carries
 * its path.
 */
#include "backup/Restore.h"

#include "utils/FileUtils.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "utils/Uuid.h"
#include "utils/ZipArchive.h"
#include "vault/VaultManager.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace Kelvra {

namespace {

constexpr const char* kTag = "BackupRestore";
constexpr const char* kSyncName = "vault.kelvradbsync";
constexpr const char* kInfoName = "backup.info";
constexpr const char* kFolderSyncName = "Kelvra/vault.kelvradbsync";

namespace fs = std::filesystem;

nlohmann::json failure(int code) { return {{"error_code", code}, {"success", false}}; }

// An empty folder stays empty, as adding "/" would turn it into the root: "tmp" gives "tmp/",
// "tmp/" and "" come back unchanged.
std::string withSeparator(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// Lists one level only, by bare name. A folder that cannot be opened gives an empty list, and an
// error while stepping ends the list early without throwing.
std::vector<std::string> entriesOf(const std::string& folder, bool directories)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // A link to a directory does not count as a directory, so it appears in the list made with
        // directories == false.
        const bool isDirectory = it->is_directory(error) && !it->is_symlink(error);
        if (isDirectory == directories)
            names.push_back(it->path().filename().string());
    }
    return names;
}

// Every vault of the description and every folder unpacked must be named by a
// vault uuid: the restore later takes these names as vault folders.
bool namesAreVaultUuids(const nlohmann::json& info, const std::string& restoreFolder)
{
    if (!info.is_array())
        return false;
    for (const auto& vault : info) {
        if (!vault.is_object())
            return false;
        const auto uuid = vault.find("vault_uuid");
        if (uuid == vault.end() || !uuid->is_string() || !VaultManager::isValidVaultUuid(*uuid, true))
            return false;
    }
    // The folders on disk are checked as well as the description, because an archive can hold
    // folders its backup.info does not mention.
    for (const auto& name : entriesOf(restoreFolder, true))
        if (!VaultManager::isValidVaultUuid(name, true)) {
            KLOG(LogDebug, kTag) << "refusing the archive folder" << name;
            return false;
        }
    return true;
}

// Null, {} and [] count as no description. Another value, such as 0 or a text, is not empty here
// and is refused later by namesAreVaultUuids for not being an array.
bool isEmptyValue(const nlohmann::json& value)
{
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
}

// The older one-vault form: the sync file split into meta and database, and
// the files lying directly in R copied into the folder of the vault's uuid.
nlohmann::json readSyncFile(const std::string& restoreFolder)
{
    const std::string syncPath = restoreFolder + kSyncName;
    if (!Utility::isFile(syncPath))
        return failure(Restore::NoUsableInfo);
    if (!Utility::splitHeaderFile(syncPath, restoreFolder + "vault.kelvradb", restoreFolder + "vault.json"))
        return failure(Restore::NoUsableInfo);
    const nlohmann::json meta = FileUtils::readJSONFromFilePath(restoreFolder + "vault.json");
    if (!meta.is_object())
        return failure(Restore::NoUsableInfo);
    // A sync file whose meta has no textual vault_uuid is restored as "primary".
    std::string uuid = "primary";
    const auto named = meta.find("vault_uuid");
    if (named != meta.end() && named->is_string())
        uuid = named->get<std::string>();
    // The uuid comes out of the backup and becomes part of a path just below, so it has to be
    // checked before the folder is made.
    if (!VaultManager::isValidVaultUuid(uuid, true)) {
        KLOG(LogDebug, kTag) << "refusing the vault uuid of the sync file";
        return failure(Restore::NoUsableInfo);
    }
    const std::string vaultFolder = restoreFolder + uuid + "/";
    if (!Utility::createDirAtPath(vaultFolder, false))
        return failure(Restore::NoUsableInfo);
    // Runs after the split, so that vault.kelvradb and vault.json are copied along with the sync
    // file. The new vault folder is a directory and therefore not in this list.
    for (const auto& name : entriesOf(restoreFolder, false))
        if (!Utility::copyFile(restoreFolder + name, vaultFolder + name, false))
            return failure(Restore::NoUsableInfo);
    // The single meta is wrapped in an array to match the form of backup.info, which lists one
    // object per vault.
    return {{"backup_info", nlohmann::json::array({meta})}, {"backup_temp_path", restoreFolder}, {"success", true}};
}

} // namespace

nlohmann::json Restore::getBackupInfoFromFilePath(const std::string& backupPath, const std::string& tempFolder)
{
    const std::string temp = withSeparator(tempFolder);
    const std::string restoreFolder = temp + "restore/";
    // Leftovers of an earlier restore must go first: namesAreVaultUuids and readSyncFile look at
    // whatever lies in this folder.
    Utility::deleteDirAtPath(restoreFolder, temp);
    Utility::createDirAtPath(temp, false);
    Utility::createDirAtPath(restoreFolder, false);

    try {
        ZipArchive archive(backupPath, ZipArchive::Mode::Read);
        const bool current = archive.hasEntry(kSyncName) || archive.hasEntry(kInfoName);
        const bool inFolder = archive.hasEntry(kFolderSyncName);
        if (!current && !inFolder) {
            archive.close();
            return failure(UnknownLayout);
        }
        // When the "Kelvra/" entry exists it wins, even if the root holds known entries too. Later
        // steps look for the files directly in the restore folder, not in a subfolder.
        const bool unpacked =
            inFolder ? archive.extractFolder("Kelvra", restoreFolder) : archive.extractAll(restoreFolder);
        archive.close();
        // Joins the path of an archive that could not be opened: the handler below decides whether
        // the file may still be a bare sync file.
        if (!unpacked)
            throw std::runtime_error("the archive could not be unpacked");
    } catch (const std::exception& error) {
        KLOG(LogDebug, kTag) << error.what();
        // Only the file name's ending decides here. The copy gets the fixed name readSyncFile
        // looks for, whatever the backup was called.
        if (!Utility::endsWith(backupPath, ".kelvradbsync"))
            return failure(NotAnArchive);
        if (!Utility::copyFile(backupPath, restoreFolder + kSyncName, false))
            return failure(NoUsableInfo);
    }

    const nlohmann::json info = FileUtils::readJSONFromFilePath(restoreFolder + kInfoName);
    if (isEmptyValue(info))
        return readSyncFile(restoreFolder);
    if (!namesAreVaultUuids(info, restoreFolder))
        return failure(NoUsableInfo);
    return {{"backup_info", info}, {"backup_temp_path", restoreFolder}, {"success", true}};
}

std::unique_ptr<SecureMemory::ByteArray> Restore::unzip(const unsigned char* bytes, size_t length,
                                                        const std::string& tempFolder)
{
    const std::string temp = withSeparator(tempFolder);
    Utility::createDirAtPath(temp, false);
    // Attachment content: a folder of this unpacking alone, removed afterwards.
    const std::string folder = temp + "unzip-" + newUuidString() + "/";
    // Nothing has been written yet, so this early return has nothing to clean up.
    if (!Utility::createDirAtPath(folder, false))
        return nullptr;
    std::unique_ptr<SecureMemory::ByteArray> content;
    try {
        // The zip lies beside "content/" and not in it, otherwise it would be counted among the
        // unpacked files.
        const std::string zipPath = folder + newUuidString() + ".zip";
        if (!writeDataToFilePath(zipPath, bytes, static_cast<int64_t>(length)))
            throw std::runtime_error("cannot store the archive");
        const std::string output = folder + "content/";
        Utility::createDirAtPath(output, false);
        {
            // The block destroys the archive object before its output is listed and the folder is
            // deleted.
            ZipArchive archive(zipPath, ZipArchive::Mode::Read);
            if (!archive.extractAll(output))
                throw std::runtime_error("the archive could not be unpacked");
        }
        const auto files = entriesOf(output, false);
        // Exactly one entry that is no directory, and no directories beside it. Two files, or one
        // file and a folder, leave the content null.
        if (files.size() == 1 && entriesOf(output, true).empty())
            content = Utility::readDataFromfilePath(output + files.front());
    } catch (const std::exception& error) {
        KLOG(LogDebug, "Restore::unzip") << "exception: " << error.what();
    }
    // Reached after success and after a caught exception alike. The content has been read into
    // memory by then, so the files are no longer needed.
    Utility::deleteDirAtPath(folder, temp);
    return content;
}

} // namespace Kelvra
