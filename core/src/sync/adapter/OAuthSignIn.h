#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace Kelvra {

// The browser sign-ins that are waiting for their redirect. Each sign-in address carries a
// fresh random state value (and a PKCE challenge); the redirect is accepted only with a state
// that this process handed out for the same service and has not seen come back yet, so a
// redirect that another program made up, or one replayed, exchanges no code.
namespace OAuthSignIn {

struct Pending {
    std::string state;
    std::string codeVerifier;  // sent with the code exchange
    std::string codeChallenge; // base64url SHA-256 of the verifier, sent with the sign-in address
};

// A new pending sign-in of the service (its remote type); empty texts when the random
// generator fails.
Pending begin(int remoteType);
// The verifier of the pending sign-in with this state, which is used up; none when the state is
// unknown, expired or belongs to another service.
std::optional<std::string> take(int remoteType, const std::string& state);

// The code of a redirect to a pending sign-in of the service, with that sign-in's verifier
// (used up); none when the address does not parse, carries no code or an unknown state, or
// reports the service's error, which then goes into `failure` ("error", "error_string").
struct Accepted {
    std::string code;
    std::string codeVerifier;
};
std::optional<Accepted> acceptRedirect(int remoteType, const std::string& address, nlohmann::json& failure);

} // namespace OAuthSignIn
} // namespace Kelvra
