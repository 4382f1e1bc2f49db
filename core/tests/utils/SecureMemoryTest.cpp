/*
 * Checks that secure memory is zeroed when handed out, recorded while in use and wiped before it
 * returns to the heap. The fixture swaps the allocator's release function for ReleaseSpy, which
 * copies one watched block just before freeing it. A test fills a block, watches it, lets it be
 * released and then examines the copy. The spy's state is static and has no lock, so the threaded
 * test first puts plain release back.
 */
#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace Kelvra;

namespace {

// Looks at a block's bytes at the moment it goes back to the heap, so the
// wipe is seen without touching freed memory.
struct ReleaseSpy {
    // Static, because the release hook is a plain function pointer that carries no context.
    static const void* watched;
    static std::size_t size;
    static std::vector<unsigned char> seen;
    static void release(void* p)
    {
        if (p == watched) {
            const auto* bytes = static_cast<const unsigned char*>(p);
            // Reads the size given to watch(), which therefore must not exceed the block.
            seen.assign(bytes, bytes + size);
        }
        std::free(p);
    }
};
const void* ReleaseSpy::watched = nullptr;
std::size_t ReleaseSpy::size = 0;
std::vector<unsigned char> ReleaseSpy::seen;

class SecureMemoryTest : public ::testing::Test {
protected:
    // setHeapRelease returns the function it replaces; TearDown puts that one back.
    void SetUp() override { previous_ = SecureMemory::setHeapRelease(&ReleaseSpy::release); }
    void TearDown() override
    {
        SecureMemory::setHeapRelease(previous_);
        ReleaseSpy::watched = nullptr;
        ReleaseSpy::seen.clear();
    }
    static void watch(const void* p, std::size_t size)
    {
        ReleaseSpy::watched = p;
        ReleaseSpy::size = size;
        // With the old copy gone, an empty `seen` after the release means the block never came
        // through the hook.
        ReleaseSpy::seen.clear();
    }
    static bool allZero(const std::vector<unsigned char>& bytes)
    {
        // An empty copy passes as zero too, so the tests also check its size.
        for (unsigned char b : bytes)
            if (b != 0)
                return false;
        return true;
    }

private:
    SecureMemory::HeapRelease previous_ = nullptr;
};

} // namespace

TEST_F(SecureMemoryTest, SizeZeroAndNullAreHarmless)
{
    EXPECT_EQ(SecureMemory::secureAlloc(0, false), nullptr);
    EXPECT_EQ(SecureMemory::secureAlloc(0, true), nullptr);
    SecureMemory::secureFree(nullptr);
    EXPECT_EQ(secureZero(nullptr, 8), nullptr);
}

TEST_F(SecureMemoryTest, BlocksAreZeroedRegisteredAndWipedOnRelease)
{
    // A wipe in whole steps of 4096 bytes would leave the last 77 untouched.
    const std::size_t size = 4096 + 77;
    auto* p = static_cast<unsigned char*>(SecureMemory::secureAlloc(size, false));
    ASSERT_NE(p, nullptr);
    for (std::size_t i = 0; i < size; ++i)
        ASSERT_EQ(p[i], 0) << "byte " << i;
    const auto record = SecureMemory::registeredBlock(p);
    EXPECT_TRUE(record.registered);
    EXPECT_EQ(record.size, size);
    EXPECT_FALSE(record.locked);

    std::memset(p, 0xA5, size);
    watch(p, size);
    SecureMemory::secureFree(p);
    ASSERT_EQ(ReleaseSpy::seen.size(), size);
    EXPECT_TRUE(allZero(ReleaseSpy::seen));
    EXPECT_FALSE(SecureMemory::registeredBlock(p).registered);
}

TEST_F(SecureMemoryTest, UnknownBlockIsReleasedWithoutWipe)
{
    // Plain malloc leaves no record, so secureFree cannot know the size: it must release the block
    // and leave the 0x5A bytes alone.
    auto* p = static_cast<unsigned char*>(std::malloc(32));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5A, 32);
    watch(p, 32);
    SecureMemory::secureFree(p);
    ASSERT_EQ(ReleaseSpy::seen.size(), 32u);
    EXPECT_EQ(ReleaseSpy::seen, std::vector<unsigned char>(32, 0x5A));
}

TEST_F(SecureMemoryTest, SecureZeroReturnsEndOfRange)
{
    unsigned char buffer[16];
    std::memset(buffer, 0xFF, sizeof buffer);
    // Clears bytes 2 to 11 and returns the address of byte 12; the 0xFF neighbours 1 and 12 show
    // that it stays in range.
    EXPECT_EQ(secureZero(buffer + 2, 10), buffer + 12);
    EXPECT_EQ(buffer[1], 0xFF);
    for (int i = 2; i < 12; ++i)
        EXPECT_EQ(buffer[i], 0);
    EXPECT_EQ(buffer[12], 0xFF);
}

TEST_F(SecureMemoryTest, ByteArrayHasSpareZeroByteAndRecordsLock)
{
    struct Case {
        std::int32_t length;
        bool lock;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{44, false}, Case{99, true}}) {
        SCOPED_TRACE(c.length);
        SecureMemory::ByteArray bytes(c.length, c.lock);
        ASSERT_NE(bytes.data, nullptr);
        EXPECT_EQ(bytes.length, c.length);
        EXPECT_EQ(bytes.locked, c.lock);
        // The byte behind the last one is the spare: length 44 takes a block of 45, and length 0
        // still has a block of 1.
        EXPECT_EQ(bytes.data[c.length], 0);
        const auto record = SecureMemory::registeredBlock(bytes.data);
        EXPECT_TRUE(record.registered);
        EXPECT_EQ(record.size, static_cast<std::size_t>(c.length) + 1);
        EXPECT_EQ(record.locked, c.lock);
    }
    SecureMemory::ByteArray none;
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.length, 0);
    EXPECT_TRUE(none.empty());
}

TEST_F(SecureMemoryTest, ByteArrayToHex)
{
    SecureMemory::ByteArray bytes(3, false);
    bytes.data[0] = 0x00;
    bytes.data[1] = 0x9f;
    bytes.data[2] = 0xA0;
    EXPECT_EQ(bytes.toHex(), "009fa0");
    // A negative length leaves data null, and toHex must cope with that.
    SecureMemory::ByteArray failed(-1, false);
    EXPECT_EQ(failed.data, nullptr);
    EXPECT_EQ(failed.toHex(), "");
}

TEST_F(SecureMemoryTest, DestroyedByteArrayWipesItsBlock)
{
    {
        SecureMemory::ByteArray bytes(20, false);
        // Fills the spare byte too, 20 + 1, so the wipe has to reach it.
        std::memset(bytes.data, 0x77, 21);
        watch(bytes.data, 21);
    }
    EXPECT_EQ(ReleaseSpy::seen.size(), 21u);
    EXPECT_TRUE(allZero(ReleaseSpy::seen));
}

TEST_F(SecureMemoryTest, StringGrowthWipesTheOldBuffer)
{
    SecureString s;
    // Moves the text out of the string object's internal buffer, so that data() lies in a
    // registered block.
    s.reserve(40);
    s.assign(40, 'k');
    const char* old = s.data();
    const auto record = SecureMemory::registeredBlock(old);
    ASSERT_TRUE(record.registered);
    EXPECT_EQ(record.size, s.capacity() + 1 + 1); // the string's NUL plus the allocator's spare byte
    EXPECT_FALSE(record.locked);

    watch(old, record.size);
    s.append(200, 'm');
    // From here on `old` is only compared as an address; its bytes are read from the spy's copy.
    ASSERT_NE(s.data(), old);
    ASSERT_EQ(ReleaseSpy::seen.size(), record.size);
    EXPECT_TRUE(allZero(ReleaseSpy::seen));
    EXPECT_EQ(std::string(s.data(), s.size()), std::string(40, 'k') + std::string(200, 'm'));
}

TEST_F(SecureMemoryTest, WideAllocatorCountsUnitsNotBytes)
{
    SecureWString w;
    w.reserve(100);
    const auto record = SecureMemory::registeredBlock(w.data());
    ASSERT_TRUE(record.registered);
    // With a capacity of exactly 100 this is 101 units of two bytes plus the spare byte, 203.
    EXPECT_EQ(record.size, (w.capacity() + 1) * sizeof(char16_t) + 1);
}

TEST_F(SecureMemoryTest, ConcurrentAllocationsStayZeroedAndDistinct)
{
    SecureMemory::setHeapRelease(nullptr); // plain release while threads run
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    // One slot per thread, read only after the joins, so the counters need no lock.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kRounds; ++i) {
                // Sizes run from 1 to 300 and differ between threads: round 1 of thread 0 asks for
                // 38 bytes.
                const std::size_t size = 1 + static_cast<std::size_t>((i * 37 + t) % 300);
                auto* p = static_cast<unsigned char*>(SecureMemory::secureAlloc(size, false));
                if (!p) {
                    ++failures[t];
                    continue;
                }
                for (std::size_t k = 0; k < size; ++k)
                    if (p[k] != 0)
                        ++failures[t];
                // Leaves the block dirty, so that memory reused in a later round shows whether it
                // was zeroed again.
                std::memset(p, 0xEE, size);
                // A record mixed up with that of another thread's block would show a different
                // size.
                if (SecureMemory::registeredBlock(p).size != size)
                    ++failures[t];
                SecureMemory::secureFree(p);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}
