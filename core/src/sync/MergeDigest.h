#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace Kelvra {

// A 64-bit digest of row content for the merge. The SQL function of this name digests its
// arguments, so both copies of a row give the same number when their content is the same; the
// larger number decides between two different rows written in the same second, the same way on
// every device.
constexpr const char* kMergeDigestFunction = "kelvra_merge_digest";

bool installMergeDigest(sqlite3* database);

class MergeDigest {
public:
    void addInteger(int64_t value);
    void addBytes(const void* data, size_t length);
    uint64_t value() const { return hash_; }

private:
    void mix(unsigned char byte);
    uint64_t hash_ = 14695981039346656037ull;
};

} // namespace Kelvra
