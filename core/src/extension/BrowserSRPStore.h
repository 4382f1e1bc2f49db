#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvra {

// The paired browsers (srpauth_new) and the browser programs the user refused
// (browser rows with a negative status), kept in the secure settings database.
// This is the part the security-settings commands use: listing and removal.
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
    bool removeUser(const std::string& username);
    bool removeAllUsers();
    std::vector<PairedBrowser> getPairedBrowsers();
    bool clearBrowser(const std::string& path);
    std::vector<FailedBrowser> getFailedBrowsers();

private:
    BrowserSRPStore() = default;
};

} // namespace Kelvra
