#include "sync/adapter/FolderAdaptor.h"

#include "utils/FileDescriptor.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Utility.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <fcntl.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace Kelvra {

namespace {

constexpr int kRootGone = -977;
constexpr int kNotFound = 404;
constexpr int kCopyFailed = 500;

nlohmann::json failure(int state, int code) { return {{"error_state", state}, {"error_code", code}}; }

// A remote path names a file below the root; one that climbs out of it names nothing.
bool staysBelowRoot(const std::string& remotePath) { return remotePath.find("..") == std::string::npos; }

// SHA-256 of the file's bytes in lower-case hex (the first 128 bits); empty when it cannot be read.
std::string contentDigest(const std::string& path)
{
    FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!in.isValid() || !ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return {};
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n)) != 1)
            return {};
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length < 16)
        return {};
    static const char* const kHex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < 16; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0xf];
    }
    return text;
}

// A file system may keep only whole seconds (or two), so two devices that write within one
// second leave the same time; the bytes tell their files apart. `bytes` is the file whose
// content the caller holds: the copy it made or the one it sent.
std::string revisionOf(int64_t modified, const std::string& bytes)
{
    return std::to_string(modified) + "-" + contentDigest(bytes);
}

// The folder and any missing parents.
void createWithParents(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        Utility::createDirAtPath(path.substr(0, slash), false);
    Utility::createDirAtPath(path, false);
}

} // namespace

void FolderAdaptor::setAuthentication(const std::string& record)
{
    nlohmann::json parsed = nlohmann::json::parse(record, nullptr, false);
    if (parsed.is_discarded()) {
        KLOG(LogDebug, "FolderAdaptor") << "JSON Crashed:"
                                        << "the sign-in record does not parse";
        return;
    }
    const auto folder = parsed.find("auth_result_url");
    if (folder == parsed.end() || !folder->is_string() || folder->get<std::string>().empty())
        return;
    const std::string root = folder->get<std::string>() + "/" + "Kelvra" + "/";
    createWithParents(root);
    std::lock_guard<std::mutex> lock(mutex_);
    rootPath_ = root;
}

std::string FolderAdaptor::rootPath() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return rootPath_;
}

// Empty while no root is set, so that nothing is read or written outside the chosen folder.
std::string FolderAdaptor::pathFor(const std::string& remotePath) const
{
    const std::string root = rootPath();
    if (root.empty() || !staysBelowRoot(remotePath))
        return {};
    return root + "/" + remotePath;
}

std::string FolderAdaptor::download(int, const std::string& remotePath, const std::string& localPath)
{
    if (rootPath().empty())
        return compactJson(failure(OperationDownload, kRootGone));
    const std::string source = pathFor(remotePath);
    if (source.empty() || !Utility::isFile(source))
        return compactJson(failure(OperationDownload, kNotFound));
    const int64_t modified = Utility::fileModificationTime(source);
    if (!Utility::copyFile(source, localPath, false))
        return compactJson(failure(OperationDownload, kCopyFailed));
    return compactJson(
        {{"error_state", OperationDownload}, {"revision", revisionOf(modified, localPath)}, {"modified", modified}});
}

std::string FolderAdaptor::upload(int, const std::string& remotePath, const std::string& localPath)
{
    const std::string root = rootPath();
    if (root.empty() || !Utility::pathExists(root))
        return compactJson(failure(OperationUpload, kRootGone));
    if (!Utility::isFile(localPath))
        return compactJson(failure(OperationUpload, kLocalFileMissing));
    if (!staysBelowRoot(remotePath))
        return compactJson(failure(OperationUpload, kNotFound));
    const std::string destination = root + remotePath;
    if (!Utility::copyFile(localPath, destination, false))
        return compactJson(failure(OperationUpload, kCopyFailed));
    // The bytes sent, not those in the folder now: another device may already have replaced them.
    return compactJson({{"error_state", OperationUpload},
                        {"revision", revisionOf(Utility::fileModificationTime(destination), localPath)}});
}

// Deletes the file, so that a removed attachment does not stay in the folder for ever; a file
// that is not there counts as removed.
std::string FolderAdaptor::remove(int, const std::string& remotePath)
{
    const std::string root = rootPath();
    if (root.empty() || !Utility::pathExists(root))
        return compactJson(failure(OperationRemove, kRootGone));
    const std::string path = pathFor(remotePath);
    if (path.empty() || Utility::pathExists(path))
        return compactJson(failure(OperationRemove, kNotFound));
    if (!Utility::deleteFileAtPath(path))
        return compactJson(failure(OperationRemove, kCopyFailed));
    return "{}";
}

std::string FolderAdaptor::createFolder(int, const std::string& remotePath)
{
    const std::string path = pathFor(remotePath);
    if (!path.empty())
        createWithParents(path);
    return "{}";
}

std::string FolderAdaptor::getFileMeta(int, const std::string& remotePath)
{
    const std::string root = rootPath();
    if (root.empty() || !Utility::pathExists(root))
        return compactJson(failure(OperationFileMeta, kRootGone));
    const std::string path = pathFor(remotePath);
    const int64_t modified = path.empty() || !Utility::isFile(path) ? -1 : Utility::fileModificationTime(path);
    if (modified < 0)
        return compactJson(failure(OperationFileMeta, kNotFound));
    return compactJson(
        {{"error_state", OperationFileMeta}, {"modified", modified}, {"revision", revisionOf(modified, path)}});
}

std::string FolderAdaptor::getFolderMeta(int, const std::string& remotePath)
{
    const std::string path = pathFor(remotePath);
    const int64_t modified = path.empty() ? -1 : Utility::fileModificationTime(path);
    if (modified < 0)
        return compactJson(failure(OperationFileMeta, kNotFound));
    return compactJson({{"error_state", OperationFileMeta}, {"modified", modified}});
}

bool FolderAdaptor::clearAllDataFromAdaptor()
{
    const std::string root = rootPath();
    if (root.empty())
        return false;
    return Utility::deleteFilesWithExtension(".kelvradbsync", root) &&
           Utility::deleteFilesWithExtension(".kelvraattach", root);
}

} // namespace Kelvra
