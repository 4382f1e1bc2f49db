/*
 * Downloads one fixed remote file into a restore folder in two asynchronous steps and announces
 * the outcome as a notification. start asks for the file's metadata, handleFileMetaData goes on to
 * the download only if that reply holds no error, and handleFileDownload reports how it ended. The
 * remote calls run inside runAsync tasks, and each task's reply text is what the next handler
 * receives.
 */
#include "sync/RestoreWorker5.h"

#include "notify/NotificationManager.h"
#include "sync/adapter/RemoteAdaptor.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

void publish(const char* name, const std::string& data)
{
    NotificationManager::instance().notify(name, "cloud", data, "primary");
}

// Parsing with exceptions off turns malformed text into a discarded value, which is no object, so
// broken replies count as failures just like those with error_code.
bool failed(const std::string& text)
{
    const nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    return !reply.is_object() || reply.contains("error_code");
}

} // namespace

std::shared_ptr<RestoreWorker5> RestoreWorker5::create(std::shared_ptr<RemoteAdaptor> remote,
                                                       const std::string& restorePath)
{
    return std::shared_ptr<RestoreWorker5>(new RestoreWorker5(std::move(remote), restorePath));
}

RestoreWorker5::RestoreWorker5(std::shared_ptr<RemoteAdaptor> remote, const std::string& restorePath)
    : AsyncWorker(nullptr, std::move(remote)), restorePath_(restorePath)
{
}

void RestoreWorker5::start()
{
    std::shared_ptr<RemoteAdaptor> remote = adaptor();
    runAsync(
        [remote]() -> std::string {
            return remote ? remote->getFileMeta(remote->getRemoteType(), kRemoteFile) : taskFailureReply("no remote");
        },
        bound<RestoreWorker5>(&RestoreWorker5::handleFileMetaData));
}

void RestoreWorker5::handleFileMetaData(const std::string& meta)
{
    if (failed(meta)) {
        publish("restore_db5_download_fail", meta);
        return;
    }
    std::shared_ptr<RemoteAdaptor> remote = adaptor();
    // The path is joined without a separator, so restorePath_ has to end in one: "/tmp/r/" gives
    // "/tmp/r/sync_default.tarnova".
    const std::string local = restorePath_ + "sync_default.tarnova";
    runAsync(
        [remote, local]() -> std::string {
            return remote ? remote->download(remote->getRemoteType(), kRemoteFile, local)
                          : taskFailureReply("no remote");
        },
        bound<RestoreWorker5>(&RestoreWorker5::handleFileDownload));
}

void RestoreWorker5::handleFileDownload(const std::string& result)
{
    const nlohmann::json reply = nlohmann::json::parse(result, nullptr, false);
    // Text that does not parse is not forwarded; listeners get an empty object in its place.
    if (!reply.is_object()) {
        publish("restore_db5_download_fail", "{}");
        return;
    }
    if (reply.contains("error_code")) {
        publish("restore_db5_download_fail", result);
        return;
    }
    publish("restore_db5_downloaded", "{}");
}

} // namespace Kelvra
