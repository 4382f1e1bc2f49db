#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

class Vault;
class ZipArchive;

// Backup archives ("kelvrabackup"): per vault a folder named by its uuid with
// vault.kelvradb, vault.json and the attachment files, then "backup.info".
// Each vault is first copied into a private staging folder under its lock (the
// database page by page), so the archive is consistent although the vault goes
// on being used; the archive is built there and copied to the target.
class Backup {
public:
    // False when the vault is not open or the archive did not reach the target.
    // Throws std::runtime_error when the temporary archive cannot be made or a
    // vault file is missing.
    static bool makeBackupOfVault(const std::shared_ptr<Vault>& vault, const std::string& targetPath,
                                  const std::string& tempFolder);
    // The primary vault first, then every open secondary vault in list order.
    static bool makeBackupOfVaults(const std::string& targetPath, const std::string& tempFolder,
                                   const std::shared_ptr<Vault>& primary,
                                   const std::vector<std::shared_ptr<Vault>>& secondaries);
};

// Stages the vault's files below `stagingFolder` (ending with "/"), adds them to
// the archive and returns the vault's "backup.info" object. Throws
// std::runtime_error "Missing vault files: ..." when its database or meta file is missing.
nlohmann::json addVaultToBackupArchive(ZipArchive& archive, Vault& vault, const std::string& stagingFolder);

} // namespace Kelvra
