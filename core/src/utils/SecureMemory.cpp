/*
 * Hands out zeroed heap blocks and wipes them on release. One process-wide registry, guarded by
 * its mutex, records each block's size under its start address, and secureFree uses that size to
 * know how much to wipe. Blocks that asked for pinning go through mlock, and a count per page
 * decides when a page may be unlocked. ByteArray owns one such block and frees it in its
 * destructor.
 */
#include "utils/SecureMemory.h"

#include "utils/Hex.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace Kelvra {

void* secureZero(void* buffer, std::size_t length)
{
    if (!buffer)
        return nullptr;
    explicit_bzero(buffer, length);
    return static_cast<std::uint8_t*>(buffer) + length;
}

namespace SecureMemory {
namespace {

struct Record {
    std::size_t size;
    bool locked; // pinning was requested
    bool pinned; // mlock succeeded, so the pages are counted below
};

// mlock does not nest: unlocking one block would unpin every other block on
// the same pages. Pinned pages are therefore counted and unlocked only when
// the last pinned block on them goes.
struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, Record> blocks;
    std::unordered_map<std::uintptr_t, std::size_t> pinnedPages;
    HeapRelease release = &std::free;
};

// Never destroyed: blocks may be released by other objects' destructors at exit.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

std::uintptr_t pageSize()
{
    static const std::uintptr_t size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::uintptr_t firstPage(const void* p) { return reinterpret_cast<std::uintptr_t>(p) & ~(pageSize() - 1); }

std::uintptr_t endPage(const void* p, std::size_t size)
{
    // With 0x1000-byte pages, a block of 0x20 bytes at 0x1FF0 ends at 0x2010, which rounds up to
    // 0x3000, so the loops in pin and unpin visit pages 0x1000 and 0x2000.
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(p) + size;
    return (end + pageSize() - 1) & ~(pageSize() - 1);
}

// Called with the registry mutex held. A refusal (RLIMIT_MEMLOCK) is tolerated.
bool pin(Registry& r, void* p, std::size_t size)
{
    if (mlock(p, size) != 0)
        return false;
    for (std::uintptr_t page = firstPage(p); page < endPage(p, size); page += pageSize())
        ++r.pinnedPages[page];
    return true;
}

void unpin(Registry& r, const void* p, std::size_t size)
{
    for (std::uintptr_t page = firstPage(p); page < endPage(p, size); page += pageSize()) {
        auto it = r.pinnedPages.find(page);
        if (it == r.pinnedPages.end())
            continue;
        if (--it->second == 0) {
            r.pinnedPages.erase(it);
            munlock(reinterpret_cast<void*>(page), pageSize());
        }
    }
}

} // namespace

void* secureAlloc(std::size_t size, bool lock)
{
    if (size == 0)
        return nullptr;
    void* p = std::malloc(size);
    if (!p)
        return nullptr;
    std::memset(p, 0, size);
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    const bool pinned = lock && pin(r, p, size);
    r.blocks.emplace(p, Record{size, lock, pinned});
    return p;
}

void secureFree(void* pointer)
{
    if (!pointer)
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    auto it = r.blocks.find(pointer);
    if (it != r.blocks.end()) {
        // The wipe comes before unpin, so the secret is gone before its page may be swapped out.
        // The record is erased before the release because malloc may hand out the same address
        // again, and emplace does not replace an existing entry.
        secureZero(pointer, it->second.size);
        if (it->second.pinned)
            unpin(r, pointer, it->second.size);
        r.blocks.erase(it);
    }
    r.release(pointer);
}

HeapRelease setHeapRelease(HeapRelease release)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    HeapRelease previous = r.release;
    // Null restores std::free, so secureFree always has a function to call.
    r.release = release ? release : &std::free;
    return previous;
}

BlockRecord registeredBlock(const void* pointer)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.mutex);
    // Only a block's start address matches; a pointer into its middle reads as unregistered.
    auto it = r.blocks.find(pointer);
    if (it == r.blocks.end())
        return {};
    return {true, it->second.size, it->second.locked};
}

ByteArray::ByteArray(std::int32_t length, bool lock) : length(length), locked(lock)
{
    if (length < 0)
        return;
    // Widening before the + 1 keeps the largest length from overflowing. Length 0 still allocates
    // the spare byte, so data is then non-null.
    data = static_cast<std::uint8_t*>(secureAlloc(static_cast<std::size_t>(length) + 1, lock));
    if (!data)
        this->length = -1;
}

ByteArray::~ByteArray() { secureFree(data); }

std::string ByteArray::toHex() const { return bytesToHexString(data, data ? length : -1); }

std::unique_ptr<ByteArray> copyBytes(const void* data, std::int32_t length, bool lock)
{
    auto out = std::make_unique<ByteArray>(length, lock);
    // A null source with a positive length leaves the zeros from secureAlloc in place.
    if (out->data && length > 0 && data)
        std::memcpy(out->data, data, static_cast<size_t>(length));
    return out;
}

} // namespace SecureMemory
} // namespace Kelvra
