/*
 * Checks that locked secure blocks are pinned in RAM, wiped before release and unpinned at the
 * right moment. The kernel's own VmLck count serves as the measure, read before and after each
 * step. A probe first finds out what mlock really does here, since the expected numbers depend on
 * it. A replaced heap release function lets the test see a block's content at the moment it is
 * given back.
 */
#include "utils/SecureMemory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

// Locked memory of this process in kB, from /proc/self/status.
long lockedKb()
{
    // Skips the six characters of "VmLck:"; strtol then passes over blanks and stops at the unit.
    // Without such a line the result is -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmLck:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

enum class Pinning { Works, Refused, Ignored };

// What mlock does for this process right now (limit, capabilities, and
// sanitizer runtimes that turn mlock into a no-op returning success).
Pinning probePinning()
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // A mapping of its own keeps the probe's munlock away from pages that hold heap blocks.
    void* p = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return Pinning::Refused;
    const long before = lockedKb();
    Pinning result = Pinning::Refused;
    if (mlock(p, page) == 0) {
        // Success without a rise in the count means the call had no effect.
        result = lockedKb() > before ? Pinning::Works : Pinning::Ignored;
        munlock(p, page);
    }
    munmap(p, page);
    return result;
}

bool expectRefusal() { return std::getenv("KELVRA_EXPECT_PIN_REFUSED") != nullptr; }

std::vector<unsigned char> g_seen;
const void* g_watched = nullptr;
std::size_t g_size = 0;
// Copies the watched block before freeing it, because reading it after the free would be
// undefined.
void spyRelease(void* p)
{
    if (p == g_watched) {
        const auto* b = static_cast<const unsigned char*>(p);
        g_seen.assign(b, b + g_size);
    }
    std::free(p);
}

} // namespace

TEST(PinnedMemory, LockedBlockIsPinnedUntilFreedOrStillWorksWhenRefused)
{
    ASSERT_GE(lockedKb(), 0) << "no VmLck line";
    const Pinning pinning = probePinning();
    if (expectRefusal() && pinning == Pinning::Works)
        GTEST_SKIP() << "pinning is still allowed here (CAP_IPC_LOCK could not be dropped)";

    const std::size_t size = 256 * 1024;
    const long before = lockedKb();
    auto* p = static_cast<unsigned char*>(SecureMemory::secureAlloc(size, true));
    ASSERT_NE(p, nullptr);
    // The flag records the request, so it is expected even where mlock was refused.
    EXPECT_TRUE(SecureMemory::registeredBlock(p).locked);
    const long during = lockedKb();
    // Pinning covers whole pages, so the rise may exceed 256 kB but must not be smaller.
    if (pinning == Pinning::Works)
        EXPECT_GE(during - before, static_cast<long>(size / 1024));
    else
        EXPECT_EQ(during, before);

    for (std::size_t i = 0; i < size; i += 4096)
        ASSERT_EQ(p[i], 0);
    // A nonzero fill, so the zeros seen at release must come from the wipe.
    std::memset(p, 0xC3, size);
    auto previous = SecureMemory::setHeapRelease(&spyRelease);
    g_watched = p;
    g_size = size;
    SecureMemory::secureFree(p);
    SecureMemory::setHeapRelease(previous);
    ASSERT_EQ(g_seen.size(), size);
    EXPECT_EQ(g_seen, std::vector<unsigned char>(size, 0));
    EXPECT_EQ(lockedKb(), before);
}

TEST(PinnedMemory, SharedPageStaysPinnedUntilItsLastBlockGoes)
{
    if (probePinning() != Pinning::Works)
        GTEST_SKIP() << "mlock is refused or ignored here";
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto pageOf = [page](const void* p) { return reinterpret_cast<std::uintptr_t>(p) / page; };
    // Compares the pages of the first and last byte. With 4096-byte pages, 48 bytes at offset 4048
    // end at 4095 and fit; at 4060 they end at 4107 and do not.
    auto inOnePage = [&](const void* p, std::size_t n) {
        return pageOf(p) == pageOf(static_cast<const unsigned char*>(p) + n - 1);
    };

    const long before = lockedKb();
    // Find two small pinned blocks that share one page and no other.
    std::vector<void*> spare;
    void* first = nullptr;
    void* second = nullptr;
    for (int i = 0; i < 256 && !second; ++i) {
        void* p = SecureMemory::secureAlloc(48, true);
        ASSERT_NE(p, nullptr);
        if (inOnePage(p, 48)) {
            for (auto it = spare.begin(); it != spare.end(); ++it) {
                if (inOnePage(*it, 48) && pageOf(*it) == pageOf(p)) {
                    first = *it;
                    second = p;
                    // Removing the partner keeps the cleanup loop from freeing it. The break must
                    // follow, since erase invalidates the iterator.
                    spare.erase(it);
                    break;
                }
            }
        }
        if (!second)
            spare.push_back(p);
    }
    for (void* p : spare)
        SecureMemory::secureFree(p);
    ASSERT_NE(second, nullptr) << "no two blocks on one page";

    const long both = lockedKb();
    EXPECT_GT(both, before);
    // Page locks do not nest: one munlock undoes any number of mlocks. The count must therefore
    // hold until the second block goes.
    SecureMemory::secureFree(first);
    EXPECT_EQ(lockedKb(), both) << "freeing one block unpinned its neighbour";
    SecureMemory::secureFree(second);
    EXPECT_EQ(lockedKb(), before);
}
