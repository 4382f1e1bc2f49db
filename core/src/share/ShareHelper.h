#pragma once

#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace Kelvra {

class Vault;

// Share cards, share links and QR share links: generating them, reading
// them and importing their items into a vault. The formats come with the
// sharing code; until then every operation reports that it could not be done
// (an empty value, or false).
class ShareHelper {
public:
    static ShareHelper& instance();
    virtual ~ShareHelper() = default;

    virtual nlohmann::json generateShareCard(const nlohmann::json& options, const std::string& passphrase);
    virtual nlohmann::json generateQRShareCard(const nlohmann::json& options, const std::string& passphrase);
    virtual nlohmann::json getShareFromFile(const std::string& filePath, const SecureString& passphrase);
    virtual nlohmann::json getShareFromLink(const std::string& link, const SecureString& passphrase);
    virtual bool importShareFromFile(const std::string& filePath, const nlohmann::json& options,
                                     std::shared_ptr<Vault> vault, const SecureString& passphrase);
    virtual bool importShareFromShareLink(const std::string& link, const nlohmann::json& options,
                                          std::shared_ptr<Vault> vault, const SecureString& passphrase);
    virtual bool importShareFromLink(const std::string& link, const nlohmann::json& options,
                                     std::shared_ptr<Vault> vault, const SecureString& passphrase);

protected:
    ShareHelper() = default;
};

} // namespace Kelvra
