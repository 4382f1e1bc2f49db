#pragma once

#include "legacy/Keychain.h"
#include "utils/SecureString.h"

namespace Kelvra {

// The plain kind: an unencrypted SQLite file whose card records are the
// tab-separated form, encrypted one by one under the master password. The
// password proof is an unsalted SHA-256 of one encrypted block (a weak check
// the format fixes).
class Keychain4 : public Keychain {
public:
    // Null on any failure (unreadable, unknown signature or version, wrong password).
    static std::unique_ptr<Keychain4> open(const std::string& path, const SecureString& password);

    std::unique_ptr<LegacyCard> getCard(const std::string& uuid) override;
    std::vector<std::unique_ptr<LegacyFolder>> getChildFolders(const std::string& parentUuid) override;
    std::vector<std::string> getFolderCardUuids(const std::string& folderUuid) override;

private:
    Keychain4() { logTag_ = "Keychain4"; }
    bool checkPassword(const SecureString& password, const SecureMemory::ByteArray& hash);
    void upgradeFolderIcons();
    std::string folderTable();

    std::unique_ptr<SecureMemory::ByteArray> check_;
    std::unique_ptr<SecureMemory::ByteArray> iv_;
    std::unique_ptr<SecureMemory::ByteArray> salt_;
};

} // namespace Kelvra
