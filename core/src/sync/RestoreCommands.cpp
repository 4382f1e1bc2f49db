// The commands of type "restore": a vault and its attachments from a cloud account, and the
// previous generation's sync file.
#include "sync/CloudCommands.h"

#include "sync/CloudCommandProcessor.h"
#include "sync/RestoreWorker.h"
#include "sync/RestoreWorker5.h"
#include "sync/SyncRun.h"
#include "sync/SyncUtils.h"
#include "utils/JsonText.h"
#include "utils/Utility.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace Kelvra {

namespace {

using Json = nlohmann::json;
using Processor = CloudCommandProcessor;
constexpr int kAccountInUse = -984;

// The remote of a restore command, or the reply that stops it.
std::shared_ptr<RemoteAdaptor> restoreRemote(const Json& data, std::string& restorePath, Json& reply)
{
    // Each refusal fills in reply and returns null, and the handlers test only the pointer.
    const auto cloudId = data.find("cloud_id");
    if (cloudId == data.end() || !cloudId->is_number()) {
        reply = {{"success", false}, {"error", "Remote id not found in data."}};
        return nullptr;
    }
    const auto path = data.find("restore_path");
    if (path == data.end() || !path->is_string()) {
        reply = {{"success", false}, {"error", "restore_path not found in data."}};
        return nullptr;
    }
    restorePath = path->get<std::string>();
    // Comes before the worker adds its sync/ folder below this path.
    Utility::createDirAtPath(restorePath, false);
    const int type = cloudId->get<int>();
    const Json account = data.value("userinfo", Json::object());
    // An account already used by another vault stops the restore, and the reply names that vault
    // so the caller can point to it.
    const std::string other = findVaultWithSameAccount(account, type);
    if (!other.empty()) {
        reply = {{"error_code", kAccountInUse}, {"vault_uuid", other}, {"success", false}};
        return nullptr;
    }
    // If createRemote() gives null, the handler returns this empty object instead of a null reply.
    reply = Json::object();
    return SyncUtils::createRemote(type, compactJson(account));
}

} // namespace

void installRestoreCommands(CloudCommandProcessor& processor)
{
    processor.setHandler("restore", "check_vault", [](Processor& p, const Json& data) {
        std::string restorePath;
        Json reply;
        auto remote = restoreRemote(data, restorePath, reply);
        if (!remote)
            return reply;
        auto worker = RestoreWorker::create(std::move(remote), restorePath);
        // The processor gets the worker before it starts, so that fetch_attachments can reach the
        // same one later. The success reply says only that the restore was started; its outcome,
        // even an unusable folder, arrives as an event.
        p.setRestoreWorker(worker);
        worker->start();
        return Json{{"success", true}};
    });
    processor.setHandler("restore", "fetch_attachments", [](Processor& p, const Json& data) {
        auto worker = p.restoreWorker();
        // Attachments need the worker handed over by check_vault; without one the reply is an
        // empty object.
        if (!worker)
            return Json::object();
        // at() throws when a field is missing and get() when its type does not fit, so such a
        // command ends in an exception rather than a reply from here.
        worker->downloadAttachmentsForUUIDsOnPath(data.at("attachments").get<std::vector<std::string>>(),
                                                  data.at("path").get<std::string>());
        return Json{{"success", true}};
    });
    processor.setHandler("restore", "fetch_vault_5", [](Processor& p, const Json& data) {
        std::string restorePath;
        Json reply;
        auto remote = restoreRemote(data, restorePath, reply);
        if (!remote)
            return reply;
        // Shares restoreRemote() and its refusals with check_vault, but hands its worker over
        // through a setter of its own.
        auto worker = RestoreWorker5::create(std::move(remote), restorePath);
        p.setRestoreWorker5(worker);
        worker->start();
        return Json{{"success", true}};
    });
    processor.setUnlistedHandler("restore", [](Processor&, const Json&) { return Json::object(); });
}

void installCloudCommands()
{
    static std::once_flag once;
    // Later or concurrent calls wait for the first and install nothing. If an installer throws,
    // the flag stays unset and the next call runs them all again.
    std::call_once(once, [] {
        CloudCommandProcessor& processor = CloudCommandProcessor::getInstance();
        installSyncCommands(processor);
        installAccountCommands(processor);
        installRestoreCommands(processor);
        setDefaultSyncRunSteps();
    });
}

} // namespace Kelvra
