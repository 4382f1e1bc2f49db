#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

// How a column is read and bound by the merge: NULL text reads as "", NULL integer as 0, and a
// blob becomes a buffer only when it holds at least one byte (a zero-length blob when written).
enum class MergeColumnKind { Text, Integer, Blob, Secret };

struct MergeColumn {
    const char* name;
    MergeColumnKind kind;
};

// One value of a row as read for copying. Blobs and secret texts live in secure memory.
struct MergeCell {
    int64_t number = 0;
    std::string text;
    std::unique_ptr<SecureMemory::ByteArray> blob;
    std::unique_ptr<SecureString> secret;
};

using MergeRow = std::vector<MergeCell>;

// A table as the merge walks it: its key columns, the column whose newer value wins, and the
// columns copied with a row (in the order of the statements).
struct MergeTableLayout {
    const char* table;
    std::vector<MergeColumn> keys;
    const char* timeColumn;
    std::vector<MergeColumn> columns;
    // Debug messages of the statements.
    const char* firstKeySelectMessage;
    const char* secondKeySelectMessage;
    const char* rowSelectMessage;
    const char* writePrepareMessage;
    const char* writeExecuteMessage;
};

// One entry of a key list: the key parts as text (an integer part in decimal), the time, and the
// further selected values a table needs for its decision.
struct MergeKey {
    std::vector<std::string> parts;
    uint64_t time = 0;
    std::vector<int64_t> extra;
    bool matched = false;
};

} // namespace Kelvra
