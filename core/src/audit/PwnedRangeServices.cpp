// The two range-service clients of the pwned-password checker.
#include "audit/AuditConfig.h"
#include "audit/PwnedPasswordsChecker.h"
#include "audit/PwnedRangeReply.h"
#include "utils/AppExiting.h"
#include "utils/Clock.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <thread>

namespace Kelvra {

namespace {

constexpr int64_t kRequestTimeoutMs = 10000;
constexpr int kMaxRetries = 3;
constexpr size_t kPrefixLength = 5;
constexpr const char* kTag = "PwnedPasswordsChecker";

// An error body may hold invalid UTF-8, on which dump throws by default; the replace handler
// substitutes such bytes instead.
std::string compact(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Text that does not parse, or is not a JSON object, gives an empty object, so the erase below has
// an object to work on.
nlohmann::json detailsFrom(const std::string& text)
{
    nlohmann::json details = nlohmann::json::parse(text, nullptr, false);
    if (!details.is_object())
        details = nlohmann::json::object();
    // Hashes and protected passwords never travel back out with the result.
    details.erase("hash");
    return details;
}

// HTTP status codes start at 100, so 1 to 99 is taken as the client's own failure; 0 does not
// count as one and is not retried.
bool isTransportFailure(int32_t status) { return status > 0 && status <= 99; }

} // namespace

std::string PwnedPasswordsChecker::doCheckPwnedPasswordWithHIBP(std::shared_ptr<SecureString> hash,
                                                                const std::string& details)
{
    return rangeCheck(kFirstRangeService, hash, details);
}

std::string PwnedPasswordsChecker::doCheckPwnedPasswordWithVOLPRAX(std::shared_ptr<SecureString> hash,
                                                                   const std::string& details)
{
    return rangeCheck(kSecondRangeService, hash, details);
}

// Sends the range request and returns JSON text with error, details and either the error fields or
// the verdict. It blocks its thread for the whole exchange, including the pauses between retries.
std::string PwnedPasswordsChecker::rangeCheck(PwnedCheckerType type, const std::shared_ptr<SecureString>& hash,
                                              const std::string& detailsText)
{
    const char* function = type == kSecondRangeService
                               ? "Kelvra::PwnedPasswordsChecker::doCheckPwnedPasswordWithVOLPRAX"
                               : "Kelvra::PwnedPasswordsChecker::doCheckPwnedPasswordWithHIBP";
    KLOG(LogDebug, kTag) << function << "time:" << monotonicMilliseconds();

    nlohmann::json result = {{"error", false}, {"details", detailsFrom(detailsText)}};
    // The hash must be longer than the prefix so that a suffix remains to compare; a 40-character
    // hash splits into 5 and 35.
    if (!hash || hash->size() <= kPrefixLength) {
        result["error"] = true;
        result["error_code"] = -1;
        result["error_message"] = "There is no password hash to check.";
        return compact(result);
    }

    // Only these five characters leave the machine.
    const std::string prefix(hash->data(), kPrefixLength);
    SecureString suffix(hash->begin() + kPrefixLength, hash->end());
    HttpRequest request;
    request.setTimeout(kRequestTimeoutMs);
    if (type == kSecondRangeService) {
        request.setUrl(AuditConfig::secondRangeServiceBase() + "/api/password?prefix=" + prefix);
        request.setHeaders({{"Accept", "application/json"}, {"Key", AuditConfig::secondRangeServiceKey()}});
    } else {
        // readFirstRangeReply upper-cases only the answer's side, so the suffix must be upper case
        // already. The second service's suffix keeps its case, since that reader compares exactly.
        for (char& c : suffix)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        request.setUrl(AuditConfig::firstRangeServiceBase() + "/range/" + prefix);
    }

    // At most four requests go out, this one and three retries; a single check is retried too if a
    // batch happens to be running.
    std::unique_ptr<HttpResponse> response = HttpClient::performGet(request);
    // Transport failures are retried, but only while a batch check runs.
    for (int retry = 0; retry < kMaxRetries && running_.load() && isTransportFailure(response->getStatusCode());
         ++retry) {
        // Checked before each pause, so quitting is noticed between attempts.
        if (isAppExiting())
            return "{}";
        std::this_thread::sleep_for(std::chrono::seconds(1));
        response = HttpClient::performGet(request);
    }

    if (response->isError()) {
        result["error"] = true;
        result["error_code"] = response->getStatusCode();
        result["error_message"] = response->getBody();
    } else {
        const std::string body = response->getBody();
        const nlohmann::json verdict =
            type == kSecondRangeService ? readSecondRangeReply(body, suffix) : readFirstRangeReply(body, suffix);
        // An unreadable answer overwrites the false set above with error true, but adds no
        // error_code or error_message.
        result.update(verdict);
    }
    KLOG(LogDebug, kTag) << function << "time:" << monotonicMilliseconds();
    return compact(result);
}

} // namespace Kelvra
