#include "cmd/CommandProcessor.h"

#include "cmd/ShareProcessor.h"
#include "codec/ErrorResult.h"
#include "utils/JsonText.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace Kelvra {

namespace {

std::string textOr(const nlohmann::json& data, const char* key)
{
    if (!data.is_object())
        return {};
    const auto it = data.find(key);
    return it == data.end() || it->is_null() ? std::string() : it->get<std::string>();
}

// A generator that made nothing (a missing or locked vault) answers an error,
// never a bare success.
nlohmann::json withSuccess(nlohmann::json share)
{
    if (!share.is_object())
        return makeErrorResult("The share could not be made.", ErrorCode::kException);
    share["success"] = true;
    return share;
}

} // namespace

// Share cards and links are read and written under the share passphrase,
// which arrives in protected form; neither it nor the request is logged.
std::string CommandProcessor::processShare(const std::string& request, const std::string& vaultUuid)
{
    if (jsonNestsDeeperThan(request))
        return refusalOfDeepRequest();
    try {
        const nlohmann::json command = nlohmann::json::parse(request);
        const std::string type = textOr(command, "type");
        const std::string action = textOr(command, "action");
        KLOG(LogDebug, "CommandProcessor::processShare") << action << " and vaultUUID " << vaultUuid;
        const nlohmann::json data = command.is_object() ? command.value("data", nlohmann::json()) : nlohmann::json();
        const nlohmann::json options =
            data.is_object() ? data.value("share_data_options", nlohmann::json()) : nlohmann::json();
        const std::string key = textOr(data, "share_data_key");
        if (type != "share")
            return compactJson(makeErrorResult("Wrong COMMAND_TYPE sent", ErrorCode::kFailed));
        auto& share = ShareProcessor::instance();
        nlohmann::json reply;
        if (action == "share_generate")
            reply = withSuccess(share.processShareGenerate(options, key, false));
        else if (action == "share_generate_qr")
            reply = withSuccess(share.processShareGenerate(options, key, true));
        else if (action == "share_file")
            reply = share.processShareFile(textOr(data, "share_data_file"), key);
        else if (action == "share_link")
            reply = share.processShareLink(textOr(data, "share_data_link"), key);
        else if (action == "share_import_file")
            reply = {
                {"success", share.processShareImportFile(textOr(data, "share_data_file"), options, vaultUuid, key)}};
        else if (action == "share_import_link")
            reply = {
                {"success", share.processShareImportLink(textOr(data, "share_data_link"), options, vaultUuid, key)}};
        else if (action == "share_import_qr")
            reply = {{"success", share.processShareImportQR(textOr(data, "share_data_link"), options, vaultUuid, key)}};
        else
            reply = makeErrorResult("Wrong COMMAND_ACTION sent", ErrorCode::kFailed);
        return compactJson(reply);
    } catch (const std::exception& error) {
        return compactJson(makeErrorResult(error.what(), ErrorCode::kException));
    }
}

} // namespace Kelvra
