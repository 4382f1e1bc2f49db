#pragma once

#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace Kelvra {

class Vault;

// Share cards, share links and QR share links: generating them, reading
// them and importing their items into a vault. Stateless; every operation
// runs on the calling thread. Virtual so that the command layer can be
// tested with another helper.
class ShareHelper {
public:
    static ShareHelper& instance();
    virtual ~ShareHelper() = default;

    virtual nlohmann::json generateShareCard(const nlohmann::json& options, const SecureString& passphrase);
    virtual nlohmann::json generateQRShareCard(const nlohmann::json& options, const SecureString& passphrase);
    // The previews of "share_file" and "share_link".
    virtual nlohmann::json getShareFromFile(const std::string& filePath, const SecureString& passphrase);
    virtual nlohmann::json getShareFromLink(const std::string& link, const SecureString& passphrase);
    virtual bool importShareFromFile(const std::string& filePath, const nlohmann::json& options,
                                     std::shared_ptr<Vault> vault, const SecureString& passphrase);
    virtual bool importShareFromShareLink(const std::string& link, const nlohmann::json& options,
                                          std::shared_ptr<Vault> vault, const SecureString& passphrase);
    // The import of a QR link; any other link is refused without decryption.
    virtual bool importShareFromLink(const std::string& link, const nlohmann::json& options,
                                     std::shared_ptr<Vault> vault, const SecureString& passphrase);

    // The preview of one shared item object.
    static nlohmann::json sharedItemSummary(const nlohmann::json& object);

protected:
    ShareHelper() = default;

private:
    // The first open vault holding an item of that uuid: a deleted row counts
    // only with `includeDeleted` (and then sets `deleted`).
    static std::shared_ptr<Vault> vaultHoldingItem(const std::string& uuid, bool includeDeleted, bool* deleted);
    // Null when the object is no attachment the import would read.
    static std::optional<bool> attachmentExists(Vault& vault, const nlohmann::json& attachment);
    static nlohmann::json getOldShareFromLink(const std::string& link);
};

} // namespace Kelvra
