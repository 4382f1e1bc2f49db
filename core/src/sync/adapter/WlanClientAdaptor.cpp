/*
 * Narrows the WebDAV adaptor to hosts that are reached over HTTPS and held to a pinned key.
 * Sign-in completes the request with a URL scheme and a pin before the base class handles it, and
 * labels the outcome as a WLAN client record. Later use goes through setAuthentication(), which
 * passes on only records that contain a pin.
 */
#include "sync/adapter/WlanClientAdaptor.h"

#include "sync/adapter/WifiUtils.h"
#include "utils/JsonText.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

constexpr const char* kPinKey = "wifisync_pin";

std::string textAt(const json& object, const char* key)
{
    const auto value = object.find(key);
    return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

json refusal(const char* reason, int code)
{
    return {{"error", reason}, {"error_code", code}, {"error_string", reason}, {"result", false}};
}

} // namespace

void WlanClientAdaptor::setAuthentication(const std::string& record)
{
    const json parsed = json::parse(record, nullptr, false);
    const json auth = parsed.is_object() ? parsed.value("auth_info", json::object()) : json::object();
    // The pin is read from "auth_info". Text that is no JSON object ends here too, as it yields an
    // empty auth object.
    if (!auth.is_object() || textAt(auth, kPinKey).empty()) {
        init({});
        return;
    }
    Kelvra::WebDAVAdaptor::setAuthentication(record);
}

std::string WlanClientAdaptor::getUserInformation(const std::string& requestText)
{
    json request = json::parse(requestText, nullptr, false);
    if (!request.is_object())
        request = json::object();
    std::string url = textAt(request, "url");
    if (url.find("://") == std::string::npos)
        url = "https://" + url;
    json record;
    if (url.rfind("https://", 0) != 0) {
        record = refusal("The host is reached only over HTTPS.", CURLE_UNSUPPORTED_PROTOCOL);
    } else {
        request["url"] = url;
        // A pin in the request is kept; only a missing one is replaced by the key shown now.
        if (textAt(request, kPinKey).empty())
            request[kPinKey] = Kelvra::WifiUtils::peerKeyPin(url);
        if (textAt(request, kPinKey).empty())
            record = refusal("The host showed no certificate.", CURLE_COULDNT_CONNECT);
        else
            record = json::parse(Kelvra::WebDAVAdaptor::getUserInformation(request.dump()), nullptr, false);
    }
    // Refusals and unreadable base replies are labelled below as well, so the caller receives an
    // object in each case.
    if (!record.is_object())
        record = json::object();
    record["cloud_id"] = Kelvra::RemoteWlanClient;
    record["cloud"] = "wlanclient";
    return Kelvra::compactJson(record);
}
