#pragma once

#include "utils/SecureString.h"
#include "utils/StreamSeal.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace Kelvra {

struct ItemSearchRequest;

// The texts that the word search (modes 0 and 1) looks at, read from the item,
// field and attachment tables once and kept folded (SearchFolding.h), so that
// each keystroke is a byte search in memory rather than a pass over the tables
// that converts and compares every row again. It holds what those passes read:
// titles, notes, field labels, the values of fields not of a password type,
// attachment names; never a password. One-time-code seeds and the values of
// fields shown hidden stay sealed (StreamSeal.h) but while a search looks at
// them. Its memory is wiped when it goes. It
// answers for the tables as they were read: the owner reads it again once the
// connection has changed anything.
class ItemSearchIndex {
public:
    using UuidList = std::vector<std::string>;

    // Null when the item table cannot be read.
    static std::unique_ptr<ItemSearchIndex> read(sqlite3* connection);

    // The uuids that ItemManager::searchItems gives for modes 0 and 1, sorted,
    // each once.
    UuidList find(const ItemSearchRequest& request);

private:
    // One item not deleted. Its texts are consecutive: the title, then the
    // note and fields always searched, then the fields with uids 4000 to 4999,
    // then its attachment names; its sealed values likewise, those always
    // searched before those of uids 4000 to 4999.
    struct Entry {
        std::string uuid;
        int64_t trashed = 0;
        int64_t archived = 0;
        // False when the column holds no integer: no state value matches it.
        bool stateKnown = true;
        size_t title = 0;
        size_t reserved = 0;
        size_t names = 0;
        size_t end = 0;
        size_t sealed = 0;
        size_t sealedReserved = 0;
        size_t sealedEnd = 0;
    };
    // The last results of one kind of request, which a later text of the same
    // kind can only narrow when its words hold the earlier ones (a keystroke
    // more): it is then looked for among them alone.
    struct Recent {
        std::vector<SecureString> words;
        SecureString whole;
        int32_t mode = 0;
        int32_t trashed = 0;
        int32_t archived = 0;
        bool reservedFields = true;
        UuidList itemUuids;
        std::vector<uint32_t> found;
    };

    ItemSearchIndex() = default;
    std::vector<uint32_t> candidates(const UuidList& uuids) const;
    Recent* recentFor(const ItemSearchRequest& request);

    SecureString arena_;
    std::vector<size_t> textEnds_;
    StreamSeal seal_;
    SecureString sealed_;
    std::vector<size_t> sealedEnds_;
    std::vector<Entry> entries_;
    std::vector<Recent> recent_;
};

} // namespace Kelvra
