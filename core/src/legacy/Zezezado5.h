#pragma once

#include "legacy/Keychain.h"
#include "utils/SecureString.h"

namespace Kelvra {

// The encrypted kind: an SQLCipher file (version-3 defaults, 24000
// iterations) keyed with the master password, whose card records are the
// card JSON, encrypted once more under the card-key text kept in the file's
// own Identity row (so that layer adds obscurity, not secrecy).
class Zezezado5 : public Keychain {
public:
    static constexpr std::int32_t kVersion = 5;

    // Null on any failure (wrong password, not a database, unknown signature or version).
    static std::unique_ptr<Zezezado5> open(const std::string& path, const SecureString& password);
    // Creates (or opens, without emptying) a file for the export; null when it
    // cannot be keyed and probed.
    static std::unique_ptr<Zezezado5> create(const std::string& path, const SecureString& password);

    std::unique_ptr<LegacyCard> getCard(const std::string& uuid) override;
    std::vector<std::string> getFavoriteUuids() override;
    std::vector<std::unique_ptr<LegacyFolder>> getChildFolders(const std::string& parentUuid) override;
    std::vector<std::string> getFolderCardUuids(const std::string& folderUuid) override;
    std::vector<std::unique_ptr<LegacyAttachment>> getAttachments() override;
    std::vector<std::unique_ptr<PasswordHistoryRecord>> getPasswordHistory() override;

    // Writers of the export; each value is bound by position.
    void addCard(const LegacyCard* card);
    void addAttachment(const LegacyAttachment& attachment);
    bool addFolder(const LegacyFolder& folder);
    bool addCardToFolder(const std::string& cardUuid, const std::string& folderUuid, std::int64_t time);
    bool addPasswordHistory(const PasswordHistoryRecord& record);
    bool addFavorites(const std::vector<std::string>& cardUuids);
    bool addPoolEntry(std::int32_t number, const SecureString& text);

private:
    Zezezado5() { logTag_ = "Zezezado5"; }
    static std::unique_ptr<Zezezado5> keyAndProbe(const std::string& path, const SecureString& password, bool create);
    void makeCipher(const SecureString& cardKey, const std::uint8_t* info);
    void createTables();
};

} // namespace Kelvra
