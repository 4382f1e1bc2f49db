/*
 * Asks the alert service for updates and advisories and publishes the outcome as notifications.
 * checkForUpdate() lets one request run at a time; startRequest() sends it on a background task,
 * and the reply returns through a registered callback to onNetworkResponseRecevied() and
 * handleReply(). flightMutex_ guards whether a check runs and whether a user waits for it, while
 * mutex_ guards configuration, hooks, clock, starter and the pending task. Code holding mutex_
 * must not call configuration(), alertHooks() or now(), since they lock it again.
 */
#include "updatechecker/UpdateChecker.h"

#include "audit/AuditTower.h"
#include "notify/NotificationManager.h"
#include "utils/CallbackRegistry.h"
#include "utils/Clock.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Url.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <thread>

#ifndef KELVRA_ALERT_ENDPOINT
#define KELVRA_ALERT_ENDPOINT "https://api.kelvra.io/kelvra/alert/"
#endif

namespace Kelvra {

namespace {

constexpr const char* kTag = "UpdateChecker";
constexpr const char* kPrimary = "primary";
constexpr const char* kOffline = "Please check your internet connection.";
constexpr const char* kSomethingWrong = "Something went wrong\u2026 please try again.";
// filterUpdateReply() sets each of these keys, with null for a missing one, so readers of a
// filtered reply can rely on their presence but not on their type.
constexpr const char* kFilteredKeys[] = {"error",        "tag",          "update",   "version",
                                         "release_note", "download_url", "checksum", "version_code"};

void publish(const std::string& name, const nlohmann::json& data)
{
    NotificationManager::instance().notify(name, "alert", compactJson(data), kPrimary);
}

// Statuses 1 to 99 count as transport failures, as HTTP statuses start at 100. So 7 gives the
// connection text, while 503 and the internal -1 give the general one.
std::string errorReply(int32_t status)
{
    const bool transport = status >= 1 && status <= 99;
    return compactJson(
        {{"error", true}, {"error_code", status}, {"error_description", transport ? kOffline : kSomethingWrong}});
}

// A present, non-null value must be a bool; anything else throws and ends the handling.
bool flag(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && !it->is_null() && it->get<bool>();
}

// null, {} and [] all mean that there is no advisory.
bool isEmptyAdvisory(const nlohmann::json& advisory)
{
    return advisory.is_null() || ((advisory.is_object() || advisory.is_array()) && advisory.empty());
}

std::string threadIdText()
{
    std::ostringstream out;
    out << std::this_thread::get_id();
    return out.str();
}

} // namespace

UpdateChecker& UpdateChecker::getInstance()
{
    // Never destroyed: a pool task may still post its reply while the process exits.
    static UpdateChecker* checker = new UpdateChecker();
    return *checker;
}

// Both arguments are ignored, and the check counts as automatic.
void UpdateChecker::checkForUpdate(int, int) { checkForUpdate(false); }

void UpdateChecker::checkForUpdate(bool manual)
{
    // The switch stops automatic checks only; a user's own request passes.
    if (!manual && autoCheckDisabled.load() != 0)
        return;
    KLOG(LogDebug, kTag) << "checkForUpdate" << threadIdText() << "running:" << running_.load();
    CheckStarter starter;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied under the lock and called after its release, so a starter may use the setters
        // without blocking on mutex_. An installed starter replaces everything below, including
        // the running_ bookkeeping.
        starter = starter_;
    }
    if (starter) {
        starter(manual);
        return;
    }
    if (configuration().appPackageId.empty()) {
        // The service cannot answer for no program; this also keeps unconfigured cores offline.
        KLOG(LogDebug, kTag) << "no package identifier: no check";
        // A user who asked still gets an answer instead of a check that never ends.
        if (manual)
            publish("alert_update_manual", nlohmann::json::parse(errorReply(-1)));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(flightMutex_);
        // The flag and manualWanted_ change under one lock. A user's request therefore either
        // marks the running check before its reply handler reads the mark, or finds running_ false
        // and starts a check of its own. Without the lock the mark could be set just after it was
        // read, and the user would get no answer.
        if (running_.exchange(true)) {
            // One request answers both: the user still gets a result.
            if (manual)
                manualWanted_ = true;
            return;
        }
        manual_ = manual;
        manualWanted_ = false;
    }
    startRequest();
}

void UpdateChecker::startRequest()
{
    // Has to run before the lock is taken, because requestText() reads configuration(), which
    // locks mutex_ itself.
    const std::string request = requestText();
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string key = CallbackRegistry::instance().registerCallback(
        this, [this](const std::string& reply) { onNetworkResponseRecevied(reply); });
    callbackKeys_.push_back(key);
    // The task gets copies of the request and the key and does not capture this object; the reply
    // finds its way back through the key alone.
    pendingCheck_ = std::async(std::launch::async, [request, key] {
        CallbackRegistry::instance().postResult(key, doCheckForUpdate(request));
    });
}

void UpdateChecker::onKelvraAppUnlocked()
{
    // 0 means that no check has succeeded yet, so one is started at once. A negative span, such as
    // a last check at 1000 with the clock now at 900, means the clock was set back and also leads
    // to a check. A span equal to the interval still waits.
    const int64_t last = lastCheckTime_.load();
    if (last != 0) {
        const int64_t elapsed = now() - last;
        if (elapsed >= 0 && elapsed <= kUnlockCheckInterval)
            return;
    }
    checkForUpdate(false);
}

std::string UpdateChecker::queryText() const
{
    const UpdateConfiguration c = configuration();
    // No base address is set, so the text holds only the query part; doCheckForUpdate() appends it
    // to the endpoint.
    Url url;
    url.addQuery("package", c.appPackageId);
    url.addQuery("os", c.osNameVersion);
    url.addQuery("version", c.appVersion);
    url.addQuery("version_code", c.appVersionCode);
    url.addQuery("language", c.systemLanguage);
    url.addQuery("after", AuditTower::getInstance().getLastUpdateTimeText());
    return url.str();
}

std::string UpdateChecker::requestText() const
{
    nlohmann::json request = {{"url_queries", queryText()}};
    const UpdateConfiguration c = configuration();
    // Empty values are left out of the request, which makes doCheckForUpdate() fall back to the
    // built-in endpoint and send no Authorization header.
    if (!c.authToken.empty())
        request["auth_token"] = c.authToken;
    if (!c.serverUrl.empty())
        request["base_url"] = c.serverUrl;
    return compactJson(request);
}

std::string UpdateChecker::doCheckForUpdate(const std::string& requestText)
{
    const nlohmann::json request = nlohmann::json::parse(requestText, nullptr, false);
    // A request that is no object, a missing key and a value that is no string all give the
    // fallback.
    const auto text = [&request](const char* key, const std::string& fallback) {
        const auto it = request.is_object() ? request.find(key) : request.end();
        return it != request.end() && it->is_string() ? it->get<std::string>() : fallback;
    };
    const std::string url = text("base_url", KELVRA_ALERT_ENDPOINT) + text("url_queries", "");
    HttpRequest http;
    http.setUrl(url);
    const std::string token = text("auth_token", "");
    if (!token.empty())
        http.setHeaders({{"Authorization", "Token " + token}});
    KLOG(LogDebug, kTag) << "doCheckForUpdate" << url;
    const auto response = HttpClient::performGet(http);
    // A failure is turned into the same JSON form as a service error, so handleReply() has a
    // single path for both.
    if (response->isError())
        return errorReply(response->getStatusCode());
    KLOG(LogDebug, kTag) << "reply" << response->getBody();
    return response->getBody();
}

nlohmann::json UpdateChecker::filterUpdateReply(const nlohmann::json& reply)
{
    nlohmann::json filtered = nlohmann::json::object();
    const auto take = [&](const char* key) {
        const auto it = reply.find(key);
        filtered[key] = it == reply.end() ? nlohmann::json(nullptr) : *it;
    };
    // Unlike the keys below, "advisory" is copied only when present and is not filled with null.
    if (reply.contains("advisory"))
        take("advisory");
    for (const char* key : kFilteredKeys)
        take(key);
    return filtered;
}

void UpdateChecker::onNetworkResponseRecevied(const std::string& reply)
{
    bool manual = false;
    bool manualWanted = false;
    {
        // The state is taken and reset in one step, and the reply is handled after the lock is
        // released. A new check may thus start while this reply is still being worked on.
        std::lock_guard<std::mutex> lock(flightMutex_);
        running_.exchange(false);
        manual = manual_;
        manualWanted = manualWanted_;
        manualWanted_ = false;
    }
    handleReply(reply, manual, manualWanted);
}

void UpdateChecker::handleReply(const std::string& replyText, bool manual, bool manualWanted)
{
    const bool answerUser = manual || manualWanted;
    // Set once the user has a result, so that an exception later in the handling does not send a
    // second, contradicting one.
    bool answered = false;
    const auto answer = [&answered](const nlohmann::json& data) {
        publish("alert_update_manual", data);
        answered = true;
    };
    try {
        nlohmann::json reply = nlohmann::json::parse(replyText);
        // Only an object is a reply: anything else must not count as a check or an audit update.
        if (!reply.is_object())
            throw nlohmann::json::type_error::create(302, "the reply is not an object", nullptr);
        // An error reply leaves lastCheckTime_ alone, so the next unlock is not held back by a
        // failed check.
        if (flag(reply, "error")) {
            if (answerUser)
                answer(reply);
            else
                KLOG(LogDebug, kTag) << "automatic check failed";
            return;
        }
        lastCheckTime_.store(now());
        // AuditTower receives the full reply, before the filter drops the keys it does not know.
        // The breach alert below follows only if this update succeeded.
        const bool ok = AuditTower::getInstance().update(reply);
        const nlohmann::json original = reply;
        reply = filterUpdateReply(original);
        const UpdateAlertHooks hooks = alertHooks();
        if (ok)
            publishBreachAlert(hooks);
        if (answerUser)
            answer(reply);
        // A check started by the user ends with its one answer. An automatic check that a user
        // joined goes on, so it can publish the alerts below as well.
        if (manual)
            return;

        nlohmann::json advisory = reply.value("advisory", nlohmann::json::object());
        if (!isEmptyAdvisory(advisory)) {
            const auto tagValue = original.find("tag");
            const std::string tag =
                tagValue == original.end() || tagValue->is_null() ? std::string() : tagValue->get<std::string>();
            // The tag stands beside the advisory in the reply and is copied into it, so that the
            // notification carries it along.
            advisory["tag"] = tag;
            // Without a hook the advisory counts as not yet shown and is published; the version
            // test below works the same way.
            if (!(hooks.isAdvisoryShown && hooks.isAdvisoryShown(tag)))
                publish("alert_advisory", advisory);
        }
        if (flag(reply, "update")) {
            // The filter guarantees the key, but a null version makes get throw, so no update
            // alert goes out without a version text.
            const std::string version = reply.at("version").get<std::string>();
            if (!(hooks.isVersionSkipped && hooks.isVersionSkipped(version)))
                publish("alert_update", reply);
        }
    } catch (const std::exception& error) {
        KLOG(LogDebug, kTag) << "reply not handled:" << error.what();
        // A user who asked gets an answer even for a reply that cannot be read.
        if (answerUser && !answered)
            answer(nlohmann::json::parse(errorReply(-1)));
    }
}

void UpdateChecker::publishBreachAlert(const UpdateAlertHooks& hooks)
{
    // Each hook is optional. Without a count hook the count is 0 and nothing is published; missing
    // domain or item hooks only leave their lists empty.
    const int count = hooks.breachedItemCount ? hooks.breachedItemCount() : 0;
    if (count <= 0)
        return;
    const std::set<std::string> domains = hooks.breachedDomains ? hooks.breachedDomains() : std::set<std::string>();
    publish("alert_breach_item", {{"breachCount", count},
                                  {"breachDomains", domains},
                                  {"p", 52},
                                  {"items", hooks.breachedItems ? hooks.breachedItems() : nlohmann::json::array()}});
}

void UpdateChecker::setConfiguration(const UpdateConfiguration& configuration)
{
    std::lock_guard<std::mutex> lock(mutex_);
    configuration_ = configuration;
}

UpdateConfiguration UpdateChecker::configuration() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return configuration_;
}

// Tells whether the value changed, so that setting the same value again starts no check. The lock
// ends with this call, which lets the callers go on to checkForUpdate(), where mutex_ is taken
// again.
bool UpdateChecker::replace(std::string UpdateConfiguration::*member, const std::string& value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (configuration_.*member == value)
        return false;
    configuration_.*member = value;
    return true;
}

void UpdateChecker::setAppPackageId(const std::string& id)
{
    // An empty id is ignored and does not clear the stored one. setConfiguration(), by contrast,
    // takes empty values and starts no check.
    if (!id.empty() && replace(&UpdateConfiguration::appPackageId, id))
        checkForUpdate(false);
}

void UpdateChecker::setAuthToken(const std::string& token)
{
    if (!token.empty() && replace(&UpdateConfiguration::authToken, token))
        checkForUpdate(false);
}

void UpdateChecker::setAlertHooks(UpdateAlertHooks hooks)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hooks_ = std::move(hooks);
}

// Returns a copy, so the hooks run without mutex_ held and may call back into this object.
UpdateAlertHooks UpdateChecker::alertHooks() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hooks_;
}

void UpdateChecker::setClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(clock);
}

int64_t UpdateChecker::now() const
{
    Clock clock;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        clock = clock_;
    }
    // An injected clock has to count seconds like the default one, because its values are compared
    // with kUnlockCheckInterval.
    return clock ? clock() : currentTimeSeconds();
}

void UpdateChecker::setCheckStarter(CheckStarter starter)
{
    std::lock_guard<std::mutex> lock(mutex_);
    starter_ = std::move(starter);
}

void UpdateChecker::waitForPendingCheck()
{
    std::shared_future<void> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!pendingCheck_.valid())
            return;
        // The future is moved out under the lock, but the wait comes after it: handling a reply
        // needs mutex_ in now() and alertHooks(). A second call finds no valid future and returns
        // at once, even if the first is still waiting.
        pending = pendingCheck_.share();
        pendingCheck_ = std::future<void>();
    }
    pending.wait();
}

} // namespace Kelvra
