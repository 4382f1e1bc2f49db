#pragma once

#include "utils/SecureString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

// The paired browsers (srpauth_new) and the browser programs the user refused
// (browser rows with a negative status), kept in the secure settings database.
// Every operation works through SecureSettings::withConnection, so it gives
// false or an empty list while that database is closed.
class BrowserSRPStore {
public:
    struct PairedBrowser {
        std::string username;
        std::string info; // JSON text
    };
    struct FailedBrowser {
        int32_t status = 0;
        std::string info; // JSON text
    };

    static BrowserSRPStore& instance();

    BrowserSRPStore(const BrowserSRPStore&) = delete;
    BrowserSRPStore& operator=(const BrowserSRPStore&) = delete;

    bool createTables();

    // Credentials of paired extensions, keyed by their SRP identity.
    bool hasUser(const std::string& username);
    // "" for an empty name, no row or a failure.
    std::string getSalt(const std::string& username);
    // Null for an empty name, no row or a failure.
    std::shared_ptr<SecureString> getVerifier(const std::string& username);
    bool addSRPAuth(const std::string& username, const std::string& salt, const std::shared_ptr<SecureString>& verifier,
                    const std::string& info);
    bool removeUser(const std::string& username);
    bool removeAllUsers();
    std::vector<PairedBrowser> getPairedBrowsers();
    bool clearBrowser(const std::string& path);
    std::vector<FailedBrowser> getFailedBrowsers();

    // The user's verdicts on browser programs: 1 allowed, -n refused n times,
    // 0 allowed once and refused since.
    bool addAllowBrowserResponse(const std::string& info, const std::string& path);
    bool addFailBrowser(const std::string& info, const std::string& path);
    // Info texts of the allowed browsers, in table order.
    std::vector<std::string> getAllowedBrowsers();
    // The negative status of the path; 0 when it has none.
    int32_t getFailtCountForBrowserPath(const std::string& path);

private:
    BrowserSRPStore() = default;
};

} // namespace Kelvra
