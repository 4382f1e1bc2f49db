#include "sync/MergeDigest.h"

#include <sqlcipher/sqlite3.h>

namespace Kelvra {

namespace {

void digestFunction(sqlite3_context* context, int count, sqlite3_value** values)
{
    MergeDigest digest;
    for (int i = 0; i < count; ++i) {
        switch (sqlite3_value_type(values[i])) {
        case SQLITE_INTEGER:
            digest.addInteger(sqlite3_value_int64(values[i]));
            break;
        default: {
            // Texts, blobs and NULL alike: the merge reads a NULL text or blob as empty and writes
            // it so. Integer columns come wrapped in ifnull(…,0) for the same reason.
            const void* bytes = sqlite3_value_blob(values[i]);
            digest.addBytes(bytes, static_cast<size_t>(sqlite3_value_bytes(values[i])));
            break;
        }
        }
    }
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(digest.value()));
}

} // namespace

bool installMergeDigest(sqlite3* database)
{
    return database && sqlite3_create_function(database, kMergeDigestFunction, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                               nullptr, &digestFunction, nullptr, nullptr) == SQLITE_OK;
}

// FNV-1a over a tag and the bytes of each value.
void MergeDigest::mix(unsigned char byte)
{
    hash_ ^= byte;
    hash_ *= 1099511628211ull;
}

void MergeDigest::addInteger(int64_t value)
{
    mix('i');
    const uint64_t bits = static_cast<uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8)
        mix(static_cast<unsigned char>(bits >> shift));
}

void MergeDigest::addBytes(const void* data, size_t length)
{
    mix('b');
    addInteger(static_cast<int64_t>(length));
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i)
        mix(bytes[i]);
}

} // namespace Kelvra
