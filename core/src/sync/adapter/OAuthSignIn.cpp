/*
 * Keeps the PKCE verifier of a browser sign-in in memory from the moment its address is built
 * until the redirect comes back. begin files the verifier in one process-wide table under a random
 * state. acceptRedirect reads the redirect's query and calls take, which hands the verifier out
 * once and erases it. Both table users hold the same mutex and prune old entries first. Nothing is
 * written to disk, so a restart ends the sign-ins that are still waiting.
 */
#include "sync/adapter/OAuthSignIn.h"

#include "utils/Base64.h"
#include "utils/Clock.h"
#include "utils/Crypto.h"
#include "utils/Random.h"
#include "utils/Url.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <mutex>

namespace Kelvra {
namespace OAuthSignIn {

namespace {

constexpr std::int64_t kLifetimeSeconds = 30 * 60;
constexpr std::size_t kMostPending = 16;
constexpr std::int32_t kRandomLength = 32;

struct Entry {
    int remoteType;
    std::string verifier;
    std::int64_t created;
};

struct Table {
    std::mutex mutex;
    std::map<std::string, Entry> pending;
};

Table& table()
{
    static Table instance;
    return instance;
}

// Base64url without padding, which can stand in an address unescaped. The 32 random bytes give 44
// Base64 characters, the last of them '=', so 43 remain: the shortest verifier that PKCE allows.
std::string base64Url(const unsigned char* bytes, std::size_t length)
{
    std::string text = base64Encode(bytes, length);
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

std::string randomText()
{
    const auto bytes = randomBytes(kRandomLength);
    if (!bytes || bytes->length != kRandomLength)
        return {};
    return base64Url(bytes->data, static_cast<std::size_t>(bytes->length));
}

// Entries older than 1800 seconds go first, then the oldest ones until at most 15 are left, so the
// insert in begin ends at 16 or fewer. The caller must hold the table's mutex.
void dropStale(std::map<std::string, Entry>& pending, std::int64_t now)
{
    for (auto it = pending.begin(); it != pending.end();)
        it = now - it->second.created > kLifetimeSeconds ? pending.erase(it) : std::next(it);
    while (pending.size() >= kMostPending) {
        const auto oldest = std::min_element(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
            return a.second.created < b.second.created;
        });
        pending.erase(oldest);
    }
}

} // namespace

Pending begin(int remoteType)
{
    Pending made;
    made.state = randomText();
    made.codeVerifier = randomText();
    if (made.state.empty() || made.codeVerifier.empty())
        return {};
    // The S256 challenge is the hash of the verifier's text as it will be sent, not of the random
    // bytes behind it.
    const auto digest =
        Crypto::sha256(made.codeVerifier.data(), static_cast<std::int32_t>(made.codeVerifier.size()), false);
    if (!digest || digest->empty())
        return {};
    made.codeChallenge = base64Url(digest->data, static_cast<std::size_t>(digest->length));
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const std::int64_t now = currentTimeSeconds();
    dropStale(t.pending, now);
    t.pending[made.state] = Entry{remoteType, made.codeVerifier, now};
    return made;
}

std::optional<std::string> take(int remoteType, const std::string& state)
{
    if (state.empty())
        return std::nullopt;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    dropStale(t.pending, currentTimeSeconds());
    const auto found = t.pending.find(state);
    // A state that belongs to another service is refused without being erased, so that service's
    // own redirect can still use it.
    if (found == t.pending.end() || found->second.remoteType != remoteType)
        return std::nullopt;
    std::string verifier = std::move(found->second.verifier);
    t.pending.erase(found);
    return verifier;
}

std::optional<Accepted> acceptRedirect(int remoteType, const std::string& address, nlohmann::json& failure)
{
    try {
        Url redirect(address);
        const std::string error = redirect.queryValue("error");
        if (!error.empty()) {
            failure["error"] = error;
            const std::string description = redirect.queryValue("error_description");
            if (!description.empty())
                failure["error_string"] = description;
            return std::nullopt;
        }
        const std::string code = redirect.queryValue("code");
        // Without a code take is not called, so the pending sign-in stays usable.
        const auto verifier = code.empty() ? std::nullopt : take(remoteType, redirect.queryValue("state"));
        if (!verifier)
            return std::nullopt;
        return Accepted{code, *verifier};
    } catch (const Url::parse_error&) {
        return std::nullopt;
    }
}

} // namespace OAuthSignIn
} // namespace Kelvra
