/*
 * Runs a Python script as the other side of a share and sets up real vaults on disk for the tests
 * to search. The passphrase reaches the script as a shell argument and the card text through
 * standard input, while its output comes back through a temporary file. VaultsFixture works on the
 * process-wide VaultManager and resets it both when made and when destroyed, so two fixtures must
 * not be alive at once.
 */
#pragma once
// Vaults and an independent share peer (data/share/share_peer.py) for the share tests.

#include "../support/NumberedUuid.h"
#include "records/Item.h"
#include "utils/Config.h"
#include "utils/SecureString.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace ShareTest {

inline std::unique_ptr<Kelvra::SecureString> secure(const std::string& text)
{
    return Kelvra::makeSecureString(text.c_str());
}

using TestSupport::uuidN;

// Passphrase and target are put in single quotes, so an empty one still counts as an argument, but
// neither may contain a single quote. The interpreter and data paths are unquoted and must be free
// of blanks. An environment variable that is set but empty counts as unset.
inline std::string peerCommand(const std::string& command, const std::string& passphrase, const std::string& target)
{
    const char* base = std::getenv("KELVRA_TEST_DATA");
    const char* python = std::getenv("KELVRA_PYTHON");
    return std::string(python && *python ? python : "/usr/bin/python3") + " " + (base && *base ? base : "data") +
           "/share/share_peer.py " + command + " '" + passphrase + "' '" + target + "'";
}

// Runs the peer, feeding `input`; its output without the final line feed, or "<failed>".
inline std::string runPeer(const std::string& command, const std::string& passphrase, const std::string& target,
                           const std::string& input = "")
{
    char outName[] = "/tmp/kelvra-share-peer-XXXXXX";
    const int fd = mkstemp(outName);
    if (fd < 0)
        return "<failed>";
    close(fd);
    const std::string full = peerCommand(command, passphrase, target) + " > " + outName + " 2>/dev/null";
    // popen gives one direction only, and it is used for the input; that is why the command sends
    // its output to a file.
    FILE* pipe = popen(full.c_str(), "w");
    if (!pipe)
        return "<failed>";
    fwrite(input.data(), 1, input.size(), pipe);
    // Waits for the script to end, so the output file is complete before it is read.
    const int rc = pclose(pipe);
    std::ifstream in(outName, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    std::remove(outName);
    std::string text = out.str();
    // Drops one line feed for "make-old-link", whose output is used as a link; the output of
    // "make-card" stays exact.
    if (!text.empty() && text.back() == '\n' && command.find("link") != std::string::npos)
        text.pop_back();
    return rc == 0 ? text : "<failed>";
}

// A data root with an open primary vault and one open secondary vault.
class VaultsFixture {
public:
    VaultsFixture()
    {
        std::string templ = "/tmp/kelvra-share-XXXXXX";
        char* made = mkdtemp(templ.data());
        // The closing slash matters, as tests append file names directly to root().
        root_ = std::string(made ? made : "/nonexistent") + "/";
        auto& manager = Kelvra::VaultManager::instance();
        // Clears what an earlier test may have left in the shared manager before the new root is
        // loaded.
        manager.reset();
        manager.loadPrimaryVault(root_);
        primary = manager.createPrimaryVault("Main", *secure("pw"), "", nullptr, 2);
        manager.openOrCreateSecureSettings();
        secondary = manager.createNewVault("Second", uuidN(0x5ec), "vault/v3", *secure("pw2"), "", nullptr, 2);
    }
    ~VaultsFixture()
    {
        Kelvra::VaultManager::instance().closeSecureSettings();
        Kelvra::VaultManager::instance().reset();
        Kelvra::Config::getInstance().setRootPath("");
        // With an error code, remove_all reports a failed removal there instead of throwing out of
        // the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // A copy would reset the shared manager and remove the same folder when destroyed, while the
    // original was still in use.
    VaultsFixture(const VaultsFixture&) = delete;
    VaultsFixture& operator=(const VaultsFixture&) = delete;

    const std::string& root() const { return root_; }

    static std::unique_ptr<Kelvra::Item> item(const std::string& uuid, const std::string& vaultUuid,
                                              const std::string& title, int64_t updatedAt = 1000)
    {
        return std::make_unique<Kelvra::Item>(uuid, vaultUuid, updatedAt, updatedAt, updatedAt, title, "",
                                              Kelvra::makeSecureString("a note"), Kelvra::Icon(), 0, 0, 0, 1, "login",
                                              "login.default", 0, 0, 0);
    }

    std::shared_ptr<Kelvra::Vault> primary;
    std::shared_ptr<Kelvra::Vault> secondary;

private:
    std::string root_;
};

} // namespace ShareTest
