#pragma once

#include "db/Connection.h"
#include "legacy/LegacyAttachment.h"
#include "legacy/LegacyCard.h"
#include "legacy/LegacyCipher.h"
#include "vault/PasswordHistoryRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

// A folder row of a former-generation file.
struct LegacyFolder {
    std::string uuid;
    std::string title;
    std::string icon; // the folder icon number as text, such as "1008"
    std::string parentUuid;
    std::int32_t updatedAt = 0;
    std::int32_t deleted = 0;
};

// A reader of a former-generation database file ("tarnova.db",
// "sync_default.tarnova"). Each kind derives from it; the conversion and the
// verification use it without knowing the kind. One thread at a time.
class Keychain {
public:
    static constexpr const char* kSignature = "TarnovaDb";
    static constexpr std::int32_t kInfoLength = 48;

    virtual ~Keychain();
    Keychain(const Keychain&) = delete;
    Keychain& operator=(const Keychain&) = delete;

    virtual std::vector<std::string> getCardUuids();
    virtual std::unique_ptr<LegacyCard> getCard(const std::string& uuid) = 0;
    virtual std::vector<std::string> getFavoriteUuids();
    virtual std::vector<std::unique_ptr<LegacyFolder>> getChildFolders(const std::string& parentUuid) = 0;
    virtual std::vector<std::string> getFolderCardUuids(const std::string& folderUuid) = 0;
    virtual std::vector<std::unique_ptr<LegacyAttachment>> getAttachments();
    virtual std::vector<std::unique_ptr<PasswordHistoryRecord>> getPasswordHistory();
    virtual std::int64_t getLastUpdateTime();
    virtual std::int32_t getVersion() const { return version_; }
    // 1 sound, -1 damaged, 0 not run (also for a reader that was created, not opened).
    virtual int checkIntegrity();
    // SQLite's result code of closing.
    virtual int close();

    const std::string& lastError() const { return lastError_; }
    bool isOpened() const { return opened_; }

protected:
    Keychain() = default;
    // The folders of a parent from the given table; an empty parent lists the top level.
    std::vector<std::unique_ptr<LegacyFolder>> readChildFolders(const char* tag, const std::string& table,
                                                                const std::string& parentUuid);
    std::vector<std::string> readUuids(const char* tag, const std::string& sql, const std::string* parameter,
                                       bool skipEmpty, const char* prepareError);

    db::ConnectionPtr connection_;
    std::string lastError_;
    bool opened_ = false;
    std::int32_t version_ = 0;
    std::int32_t errorCode_ = 0;
    std::unique_ptr<LegacyCipher> cipher_;
    const char* logTag_ = "Keychain";
};

} // namespace Kelvra
