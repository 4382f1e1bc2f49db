#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace Kelvra {

// Overwrites [buffer, buffer + length) with zeros in a way the optimiser keeps.
// Returns one past the last byte zeroed; a null buffer gives null.
void* secureZero(void* buffer, std::size_t length);

namespace SecureMemory {

// A zero-filled block, registered so that secureFree wipes it; pinned in RAM
// when `lock` is set and the system allows it. Null for size 0 or no memory.
void* secureAlloc(std::size_t size, bool lock);
// Wipes and releases a registered block; an unknown pointer is released unwiped.
void secureFree(void* pointer);

struct BlockRecord {
    bool registered = false;
    std::size_t size = 0;
    bool locked = false;
};
// What the registry holds for `pointer` (for diagnostics and tests).
BlockRecord registeredBlock(const void* pointer);

// The heap release behind secureFree (std::free by default). Tests swap it to
// see a block's bytes as it goes back; it runs under the registry mutex and
// must not call the service. Returns the previous release.
using HeapRelease = void (*)(void*);
HeapRelease setHeapRelease(HeapRelease release);

struct FreeDeleter {
    void operator()(void* pointer) const { secureFree(pointer); }
};
// A raw secure block owned by one scope.
template <typename T>
using UniqueBlock = std::unique_ptr<T[], FreeDeleter>;

// Secret bytes with one spare zero byte after `length`.
// length -1: the operation that produced the buffer failed; 0: empty result.
struct ByteArray {
    std::uint8_t* data = nullptr;
    std::int32_t length = 0;
    bool locked = false;

    ByteArray() = default; // no data, length 0
    ByteArray(std::int32_t length, bool lock);
    ~ByteArray();
    ByteArray(const ByteArray&) = delete;
    ByteArray& operator=(const ByteArray&) = delete;

    bool empty() const { return data == nullptr || length <= 0; }
    std::string toHex() const;
};

// A new buffer holding a copy of `length` bytes; length -1 when it could not be allocated.
std::unique_ptr<ByteArray> copyBytes(const void* data, std::int32_t length, bool lock);

} // namespace SecureMemory

// Standard allocator whose blocks come from the secure service: zeroed when
// handed out, wiped when released. One spare byte, never pinned.
template <typename T>
class secure_allocator {
public:
    using value_type = T;

    secure_allocator() noexcept = default;
    template <typename U>
    secure_allocator(const secure_allocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > (std::numeric_limits<std::size_t>::max() - 1) / sizeof(T))
            throw std::bad_array_new_length();
        void* p = SecureMemory::secureAlloc(n * sizeof(T) + 1, false);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { SecureMemory::secureFree(p); }

    template <typename U>
    bool operator==(const secure_allocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const secure_allocator<U>&) const noexcept
    {
        return false;
    }
};

} // namespace Kelvra
