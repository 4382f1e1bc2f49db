#pragma once

#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Kelvra {

class ShareHelper;

// The share command's seven actions: each fetches the target vault where one
// is needed, turns the protected passphrase (memory-cipher hex) back into
// plain text just before use and hands it to the share helper; the plain copy
// lives in secure memory and is wiped as soon as the helper returns. Holds no
// state of its own and takes no lock.
class ShareProcessor {
public:
    static ShareProcessor& instance();
    // A processor working with another helper.
    explicit ShareProcessor(ShareHelper& helper);

    // The passphrase is taken as it arrives, already in secure memory.
    nlohmann::json processShareGenerate(const nlohmann::json& options, const SecureString& passphrase, bool qr);
    nlohmann::json processShareFile(const std::string& filePath, const std::string& protectedPassphrase);
    nlohmann::json processShareLink(const std::string& link, const std::string& protectedPassphrase);
    // False, without touching the passphrase, when the vault is unknown or not open.
    bool processShareImportFile(const std::string& filePath, const nlohmann::json& options,
                                const std::string& vaultUuid, const std::string& protectedPassphrase);
    bool processShareImportLink(const std::string& link, const nlohmann::json& options, const std::string& vaultUuid,
                                const std::string& protectedPassphrase);
    bool processShareImportQR(const std::string& link, const nlohmann::json& options, const std::string& vaultUuid,
                              const std::string& protectedPassphrase);

private:
    ShareHelper& helper_;
};

} // namespace Kelvra
