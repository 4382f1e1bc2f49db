#include "cmd/VaultProcessor.h"

#include "cmd/CommandTexts.h"
#include "codec/ErrorResult.h"
#include "notify/ServiceHooks.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <filesystem>

namespace Kelvra {

namespace {

namespace fs = std::filesystem;

constexpr const char* kInvalidPath = "Invalid data path";

// The folder as the file system sees it: symbolic links, "." and ".." resolved
// as far as the path exists, no trailing separator.
fs::path resolved(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    if (ec)
        p = fs::absolute(fs::path(path), ec).lexically_normal();
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return fs::path(text);
}

// True when `inner` is `outer` itself or lies below it, compared by path
// components after resolving both ("/data" and "/data2" are unrelated,
// "/data/" and "/data" are the same folder).
bool isSameOrInside(const std::string& outer, const std::string& inner)
{
    const fs::path o = resolved(outer);
    const fs::path i = resolved(inner);
    auto oi = o.begin();
    auto ii = i.begin();
    for (; oi != o.end(); ++oi, ++ii)
        if (ii == i.end() || *oi != *ii)
            return false;
    return true;
}

// Data-root paths end with "/": the vault folders are appended to them.
std::string asFolder(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

nlohmann::json primaryInfoOrEmpty()
{
    auto primary = VaultManager::instance().getPrimaryVault();
    return primary ? primary->getInfo() : nlohmann::json::object();
}

} // namespace

nlohmann::json VaultProcessor::changeRootPath(const std::string& newPath)
{
    if (newPath.empty())
        return makeErrorResult(kInvalidPath, ErrorCode::kFailed);
    // Nothing is closed before the folder exists: one that cannot be made leaves the old vaults open.
    std::error_code ec;
    if (!Utility::createDirAtPath(newPath, false) || !fs::is_directory(fs::path(newPath), ec))
        return makeErrorResult("Cannot create data folder " + newPath, ErrorCode::kFailed);
    auto& manager = VaultManager::instance();
    if (!manager.closeSecureSettings())
        return makeErrorResult("Failed to close old vaults", ErrorCode::kFailed);
    // Sync managers of the old folder must not go on with vaults that are dropped now.
    callHook(serviceHooks().stopSyncManagers, "stopSyncManagers");
    manager.loadPrimaryVault(asFolder(newPath));
    setState(StateLockedClosed);
    return {{"primary_vault", primaryInfoOrEmpty()}, {"success", true}};
}

nlohmann::json VaultProcessor::updateRootPath(const std::string& oldPath, const std::string& newPath)
{
    if (oldPath.empty() || newPath.empty())
        return makeErrorResult(kInvalidPath, ErrorCode::kFailed);
    auto& manager = VaultManager::instance();
    auto primary = manager.getPrimaryVault();
    if (!primary)
        return makeErrorResult(CommandText::kPrimaryNotFound, ErrorCode::kFailed);

    std::unique_ptr<SecureMemory::ByteArray> keyFile;
    std::unique_ptr<SecureString> password;
    {
        auto lock = primary->lock();
        keyFile = primary->getVaultInfoKeyfile(Vault::kPrimaryUuid);
        password = primary->getVaultInfoPassword(Vault::kPrimaryUuid);
    }
    if (primary->haveKeyfile() == 1 && (!keyFile || keyFile->empty()))
        return makeErrorResult("KeyFileData not found", ErrorCode::kFailed);
    if (!password)
        return makeErrorResult("MasterPassword not found.", ErrorCode::kFailed);

    // The old folder is deleted once copied: a destination that is the old
    // folder itself, or inside it, would go with it.
    if (isSameOrInside(oldPath, newPath))
        return makeErrorResult("Cannot create recursive location", ErrorCode::kRecursiveLocation);
    if (!Utility::copyDirectory(oldPath, newPath, false))
        return makeErrorResult("Cannot copy vaults from " + oldPath + " to " + newPath, ErrorCode::kFailed);

    callHook(serviceHooks().stopSyncManagers, "stopSyncManagers");
    if (!manager.removeAllVaults())
        return makeErrorResult("Failed to remove existing vaults at " + oldPath, ErrorCode::kFailed);
    // The old root itself goes, so the permitted area is its parent.
    const fs::path old = resolved(oldPath);
    if (!Utility::deleteDirAtPath(old.string(), old.parent_path().string())) {
        KLOG(LogDebug, "VaultProcessor") << "old data folder not fully removed:" << oldPath;
    }

    manager.loadPrimaryVault(asFolder(newPath));
    nlohmann::json reply = openAllVaults(*password, keyFile && !keyFile->empty() ? keyFile.get() : nullptr);
    reply["newPath"] = newPath;
    manager.openOrCreateSecureSettings();
    callHook(serviceHooks().initSyncManagers, "initSyncManagers");
    return reply;
}

} // namespace Kelvra
