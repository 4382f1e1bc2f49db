#include "cmd/CommandProcessor.h"

#include "cmd/ShareProcessor.h"
#include "codec/ErrorResult.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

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

// The plain passphrase of a share being made, in secure memory; the request's
// own copy is zeroed once it has been taken.
std::unique_ptr<SecureString> takePlainKey(nlohmann::json& data)
{
    if (!data.is_object())
        return makeSecureString(nullptr);
    const auto it = data.find("share_data_key");
    if (it == data.end() || it->is_null())
        return makeSecureString(nullptr);
    std::string& text = it->get_ref<std::string&>(); // throws for a key that is no text, as any other read

    auto secret = makeSecureString(text.c_str());
    secureZero(text.data(), text.size());
    return secret;
}

} // namespace

// Share cards and links are read and written under the share passphrase,
// which arrives in protected form; neither it nor the request is logged.
std::string CommandProcessor::processShare(const std::string& request, const std::string& vaultUuid)
{
    if (jsonNestsDeeperThan(request))
        return refusalOfDeepRequest();
    try {
        nlohmann::json command = nlohmann::json::parse(request);
        const std::string type = textOr(command, "type");
        const std::string action = textOr(command, "action");
        KLOG(LogDebug, "CommandProcessor::processShare") << action << " and vaultUUID " << vaultUuid;
        // Moved out, not copied: the only copy of a plain passphrase is zeroed below.
        nlohmann::json data =
            command.is_object() && command.contains("data") ? std::move(command["data"]) : nlohmann::json();
        const nlohmann::json options =
            data.is_object() ? data.value("share_data_options", nlohmann::json()) : nlohmann::json();
        const bool generate = action == "share_generate" || action == "share_generate_qr";
        // The making actions get the passphrase as typed; the others in protected form.
        const std::string key = generate ? std::string() : textOr(data, "share_data_key");
        if (type != "share")
            return compactJson(makeErrorResult("Wrong COMMAND_TYPE sent", ErrorCode::kFailed));
        auto& share = ShareProcessor::instance();
        nlohmann::json reply;
        if (generate)
            reply =
                withSuccess(share.processShareGenerate(options, *takePlainKey(data), action == "share_generate_qr"));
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
