#pragma once

#include <cstdint>

struct sqlite3;

namespace Kelvra::db {

// What a connection has seen of its database's changes: rows its own
// statements changed, and the data version that moves when another connection
// commits to the file. Equal stamps mean the data read in between still holds,
// whichever statement or path wrote (a rolled-back write moves it too).
struct ChangeStamp {
    int64_t ownChanges = -1;
    int64_t dataVersion = -1;

    bool operator==(const ChangeStamp& other) const
    {
        return ownChanges == other.ownChanges && dataVersion == other.dataVersion;
    }
    bool operator!=(const ChangeStamp& other) const { return !(*this == other); }
};

// A stamp that equals no other when the data version cannot be read.
ChangeStamp changeStampOf(sqlite3* connection);

} // namespace Kelvra::db
