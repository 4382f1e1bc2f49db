/*
 * Checks random bytes, bounded numbers and in-place shuffling. Random output has no fixed expected
 * value, so the tests assert lengths, ranges and preserved content, plus statistical limits wide
 * enough that chance failures are negligible. The last test calls the generators from several
 * threads at once.
 */
#include "utils/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Kelvra;

TEST(RandomBytes, LengthsAndFreshness)
{
    auto none = randomBytes(0);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->length, 0);

    // A negative length gives a failed array with length -1, not a null pointer.
    auto negative = randomBytes(-4);
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->length, -1);

    auto a = randomBytes(44);
    auto b = randomBytes(44);
    ASSERT_EQ(a->length, 44);
    ASSERT_EQ(b->length, 44);
    EXPECT_FALSE(a->locked);
    EXPECT_EQ(a->data[44], 0);
    EXPECT_TRUE(SecureMemory::registeredBlock(a->data).registered);
    // Two independent draws of 44 bytes agree with probability 2^-352.
    EXPECT_NE(std::memcmp(a->data, b->data, 44), 0);
    EXPECT_NE(a->toHex(), std::string(88, '0'));
}

TEST(RandomUniform, SmallBoundsNeedNoDraw)
{
    // No number lies below 0, so this bound is defined to give 0; below 1 there is just 0.
    EXPECT_EQ(randomUniform(0), 0u);
    EXPECT_EQ(randomUniform(1), 0u);
}

TEST(RandomUniform, StaysBelowTheBound)
{
    // 2^31 + 1 rejects almost half of all draws; 2^32 - 1 rejects one value.
    for (std::uint32_t bound : {2u, 3u, 10u, 62u, 1000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bound);
        for (int i = 0; i < 2000; ++i)
            ASSERT_LT(randomUniform(bound), bound);
    }
    // Among about 2.1 billion values, 200 draws should hardly ever repeat, so ten or more repeats
    // point to lost randomness.
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(randomUniform(0x80000001u));
    EXPECT_GT(seen.size(), 190u) << "large bound gives repeated values";
}

TEST(RandomUniform, EveryValueIsDrawnAboutEquallyOften)
{
    constexpr std::uint32_t kBound = 7;
    constexpr int kDraws = 70000;
    std::vector<int> counts(kBound, 0);
    for (int i = 0; i < kDraws; ++i)
        ++counts[randomUniform(kBound)];
    // Expected 10000 each with a standard deviation near 92: 800 is far outside chance.
    for (std::uint32_t v = 0; v < kBound; ++v)
        EXPECT_NEAR(counts[v], kDraws / static_cast<int>(kBound), 800) << "value " << v;
}

TEST(RandomUInt32, Varies)
{
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 100; ++i)
        seen.insert(randomUInt32());
    EXPECT_GT(seen.size(), 95u);
}

TEST(ShuffleSecureString, PermutesBytesInPlace)
{
    SecureString empty;
    shuffleSecureString(empty);
    EXPECT_TRUE(empty.empty());

    SecureString one("x");
    shuffleSecureString(one);
    EXPECT_EQ(std::string(one.c_str()), "x");

    // Each byte value occurs once and in ascending order, so sorting any true permutation restores
    // the original.
    SecureString all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    const SecureString original = all;
    std::set<std::string> outcomes;
    std::vector<int> movedFromFirst(256, 0);
    for (int round = 0; round < 20; ++round) {
        SecureString s = original;
        shuffleSecureString(s);
        SecureString sorted = s;
        // Compared as unsigned, because where char is signed 0x80 would sort before 0x00.
        std::sort(sorted.begin(), sorted.end(),
                  [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
        ASSERT_EQ(sorted, original) << "bytes lost or duplicated";
        // The size is passed because the text contains a NUL byte.
        outcomes.emplace(s.data(), s.size());
        // Counts which byte ends up in front. Byte 0 started there, so entry 0 tells how often it
        // stayed; 20 / 256 is expected, far below 5.
        ++movedFromFirst[static_cast<unsigned char>(s[0])];
    }
    EXPECT_EQ(outcomes.size(), 20u);
    EXPECT_LT(movedFromFirst[0], 5) << "the first byte rarely moves";

    // Two bytes: both orders must occur (an off-by-one in the bound never swaps).
    std::set<std::string> pairs;
    // A fair shuffle misses one of the two orders in 64 rounds with probability 2^-63.
    for (int i = 0; i < 64; ++i) {
        SecureString ab("ab");
        shuffleSecureString(ab);
        pairs.insert(ab.c_str());
    }
    EXPECT_EQ(pairs, (std::set<std::string>{"ab", "ba"}));
}

TEST(Random, ConcurrentCallersGetValidResults)
{
    std::vector<std::thread> threads;
    // Each thread writes to its own element, so no lock is needed; the counts are read after the
    // joins.
    std::vector<int> bad(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &bad] {
            for (int i = 0; i < 3000; ++i) {
                if (randomUniform(52) >= 52)
                    ++bad[t];
                if (randomBytes(16)->length != 16)
                    ++bad[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(bad[t], 0);
}
