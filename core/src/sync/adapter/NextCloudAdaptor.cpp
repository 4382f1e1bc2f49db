/*
 * Runs a Nextcloud login flow and turns its grant into an account record. pollForAuthDetails posts
 * to the server's start address, announces the login page and hands the poll request to
 * pollLoginEndpoint, which repeats it until credentials arrive, the attempts run out or the flag
 * is cleared. With credentials it builds auth_info, has detectAuthType try a WebDAV adaptor on it,
 * and only then completes and sends the record. loginPollActive is the state shared between the
 * polling thread and stopPolling; it is raised before the first request and cleared before an
 * outcome is notified.
 */
#include "sync/adapter/NextCloudAdaptor.h"

#include "notify/NotificationManager.h"
#include "utils/DomainOfUrl.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/SecureString.h"
#include "utils/Url.h"
#include "utils/Utility.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace Kelvra {

namespace {

using json = nlohmann::json;

constexpr const char* kTag = "NextCloudAdaptor";
constexpr int kStartFailed = -969;
constexpr int kNoAuthType = -970;
constexpr int kAccountStep = 3;
// Key of the pin inside auth_info; pollLoginEndpoint writes it and detectAuthType reads it back,
// passing it on to the adaptor as "pin".
constexpr const char* kPinKey = "wifisync_pin";

// Atomic because pollForAuthDetails blocks its thread, so a stop has to come from another one.
std::atomic<bool> loginPollActive{false};

// A discarded parse is not an object either, so callers can pass the result of a failed parse and
// get an empty text.
std::string textAt(const json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto value = object.find(key);
    return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

void notifySecureRecord(const char* name, const json& record, const std::string& vaultUuid)
{
    const std::string text = compactJson(record);
    NotificationManager::instance().notifySecure(name, "sync", SecureString(text.data(), text.size()), vaultUuid);
}

// Combines service, step and error into one number: for kStartFailed the last part is 3 * 1000 +
// 969 = 3969, added to RemoteNextCloud * 100000. The sign is dropped so that a negative code does
// not lower the sum.
void reportStartFailure(int code, const std::string& vaultUuid)
{
    loginPollActive = false;
    notifySecureRecord("nextcloud_auth",
                       {{"cloud", "Nextcloud"},
                        {"cloud_id", RemoteNextCloud},
                        {"error_code", code},
                        {"result", false},
                        {"sync_error_code_new", RemoteNextCloud * 100000 + kAccountStep * 1000 + std::abs(code)}},
                       vaultUuid);
}

// Scheme, "://", host and port of the server text, ending with "/"; empty when it is no URL. A
// text without a scheme is reached over https; a path after the host is not used.
std::string serverAddressOf(const std::string& server)
{
    const std::string trimmed = Utility::trim(server);
    if (trimmed.empty())
        return {};
    const bool hasScheme = trimmed.find("://") != std::string::npos;
    try {
        Url url(hasScheme ? trimmed : "https://" + trimmed);
        const std::string scheme = url.scheme();
        const std::string host = domainOfUrl(url.str(), true);
        if (host.empty() || (scheme != "http" && scheme != "https"))
            return {};
        return scheme + "://" + host + "/";
    } catch (const std::exception&) {
        return {};
    }
}

// With a pin the key stands in for the chain check, as on the account's WebDAV requests.
void secure(HttpRequest& request, bool verifyCertificate, const std::string& keyPin)
{
    if (!keyPin.empty())
        request.setCurlOptions({{CURLOPT_PINNEDPUBLICKEY, keyPin, CurlOption::Text}});
    request.setVerifySsl(keyPin.empty() && verifyCertificate);
}

struct Credentials {
    SecureString loginName, appPassword;
};

// A 200 answer hands over the credentials; one without both of them is no grant.
std::optional<Credentials> credentialsOf(const HttpResponse& response)
{
    if (response.getStatusCode() != 200)
        return std::nullopt;
    const json body = json::parse(response.getBody(), nullptr, false);
    const std::string login = textAt(body, "loginName");
    const std::string password = textAt(body, "appPassword");
    if (login.empty() || password.empty())
        return std::nullopt;
    return Credentials{SecureString(login.data(), login.size()), SecureString(password.data(), password.size())};
}

} // namespace

bool NextCloudAdaptor::isPolling() { return loginPollActive; }

// Takes effect at the next loop check: a request or pause already under way runs to its end, and a
// grant in that last answer is still delivered.
void NextCloudAdaptor::stopPolling() { loginPollActive.exchange(false); }

void NextCloudAdaptor::pollForAuthDetails(const std::string& server, bool bypassCertificateCheck,
                                          const std::string& keyPin, const std::string& vaultUuid, int attempts,
                                          int delayMs)
{
    // Raised before the start request, so a stop during that request already keeps the polling
    // loop from running.
    loginPollActive.exchange(true);
    const std::string address = serverAddressOf(server);
    if (address.empty()) {
        reportStartFailure(kStartFailed, vaultUuid);
        return;
    }
    HttpRequest start;
    start.setUrl(address + "index.php/login/v2");
    secure(start, !bypassCertificateCheck, keyPin);
    const std::unique_ptr<HttpResponse> answer = HttpClient::performPost(start);
    KLOG(LogDebug, kTag) << "login flow start status" << answer->getStatusCode();
    const json body = json::parse(answer->getBody(), nullptr, false);
    if (answer->getStatusCode() == 0 || answer->isError() || body.is_discarded()) {
        const int status = answer->getStatusCode();
        // A status of 100 or more is replaced by kStartFailed: a 200 whose body is not JSON
        // reports -969, while a status of 0 reports 0.
        reportStartFailure(status < 100 ? status : kStartFailed, vaultUuid);
        return;
    }
    // value() throws on JSON that is not an object, hence the check first; a missing "poll" gives
    // empty texts below.
    const json poll = body.is_object() ? body.value("poll", json::object()) : json::object();
    const std::string token = textAt(poll, "token");
    const std::string endpoint = textAt(poll, "endpoint");
    const std::string login = textAt(body, "login");

    HttpRequest request;
    request.setUrl(endpoint);
    request.setBody("token=" + urlEscape(token));
    request.setHeaders({{"Content-Type", "application/x-www-form-urlencoded"}});
    secure(request, !bypassCertificateCheck, keyPin);
    if (!login.empty() && !token.empty())
        NotificationManager::instance().notify("nextcloud_open_url", "utils", compactJson({{"url", login}}), vaultUuid);
    pollLoginEndpoint(request,
                      LoginPollContext{address, !bypassCertificateCheck, keyPin, attempts, delayMs, vaultUuid});
}

void NextCloudAdaptor::pollLoginEndpoint(const HttpRequest& request, LoginPollContext context)
{
    std::optional<Credentials> received;
    while (loginPollActive && context.attemptsLeft > 0) {
        const std::unique_ptr<HttpResponse> answer = HttpClient::performPost(request);
        received = credentialsOf(*answer);
        if (received) {
            loginPollActive.exchange(false);
            break;
        }
        // Counting down before the pause avoids a wait after the last try: 3 attempts without a
        // grant make 3 requests and 2 pauses.
        if (--context.attemptsLeft == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(context.delayMs));
    }
    loginPollActive.exchange(false);

    // The flag is down on each path by now, so `received` alone tells a grant from the rest.
    // triesLeft is 0 once the attempts are spent and above 0 when a stop cut them short.
    if (!received) {
        KLOG(LogDebug, kTag) << "login flow ended without a grant; attempts left" << context.attemptsLeft;
        NotificationManager::instance().notify("nextcloud_auth_done", "sync",
                                               compactJson({{"triesLeft", context.attemptsLeft}}), context.vaultUuid);
        return;
    }
    const std::string loginName(received->loginName.data(), received->loginName.size());
    json record;
    record["auth_info"] = {{"url", context.serverAddress + "remote.php/dav/files/" + loginName + "/"},
                           {"username", loginName},
                           {"password", std::string(received->appPassword.data(), received->appPassword.size())},
                           {"bypass_SSL_cert", !context.verifyCertificate}};
    if (!context.keyPin.empty())
        record["auth_info"][kPinKey] = context.keyPin;
    // Needs url, username, password and pin already in auth_info, since the detection reads them
    // from the record. Without a type the record still goes out under the same notification, but
    // with result false and an error.
    const std::optional<int> type = detectAuthType(compactJson(record));
    if (type) {
        record["result"] = true;
        record["auth_info"]["type"] = WebDAVAuthType::text(*type);
    } else {
        record["result"] = false;
        record["error"] = "Cannot determine Auth Type for NextCloud";
        record["error_string"] = "Cannot determine Auth Type for NextCloud";
        record["error_code"] = kNoAuthType;
    }
    record["user_info"] = {{"name", context.serverAddress},
                           {"email", loginName},
                           {"user_id", accountId(record["auth_info"]["url"].get<std::string>(), loginName)},
                           {"url", context.serverAddress}};
    record["cloud"] = "Nextcloud";
    record["cloud_id"] = RemoteNextCloud;
    KLOG(LogDebug, kTag) << "login flow granted; auth type found" << type.has_value();
    // Sent through notifySecure because the record contains the app password.
    notifySecureRecord("nextcloud_auth_rcvd", record, context.vaultUuid);
}

std::optional<int> NextCloudAdaptor::detectAuthType(const std::string& record)
{
    const json parsed = json::parse(record, nullptr, false);
    const json auth = parsed.is_object() ? parsed.value("auth_info", json::object()) : json::object();
    // A temporary adaptor does the detection, so no existing account object is touched. Its
    // settings are passed as texts, so the certificate flag becomes "1" or "0"; only a JSON true
    // counts as "1".
    WebDAVAdaptor adaptor;
    adaptor.init({{"url", textAt(auth, "url")},
                  {"username", textAt(auth, "username")},
                  {"password", textAt(auth, "password")},
                  {"bypass_SSL_cert", auth.value("bypass_SSL_cert", json()) == true ? "1" : "0"},
                  {"pin", textAt(auth, kPinKey)}});
    return adaptor.getHTTPAuthType();
}

} // namespace Kelvra
