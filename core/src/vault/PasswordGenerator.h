#pragma once

#include "utils/SecureMemory.h"
#include "vault/PasswordHistoryRecord.h"

#include <memory>
#include <vector>

struct sqlite3;

namespace Kelvra {

// The vault's history of generated passwords (table password_history), each
// sealed under the vault's record key with the entry's uuid as additional data.
class PasswordGenerator {
public:
    PasswordGenerator(sqlite3* connection, std::shared_ptr<SecureMemory::ByteArray> info);

    bool createTables();
    bool addPasswordHistory(const PasswordHistoryRecord& record);
    // Newest first; cleared entries are left out.
    std::vector<std::unique_ptr<PasswordHistoryRecord>> getPasswordHistory();
    bool clearPasswordHistory();

private:
    sqlite3* connection_;
    std::shared_ptr<SecureMemory::ByteArray> info_;
};

} // namespace Kelvra
