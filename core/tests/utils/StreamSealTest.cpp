/*
 * Checks that a seal hides bytes in place without changing their length, and that applying it
 * again restores them.
 */
#include "utils/StreamSeal.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kelvra;

TEST(StreamSeal, SealsInPlaceAndOpensWithTheSameCall)
{
    const std::string plain = "JBSWY3DPEHPK3PXP and some more text past one block";
    StreamSeal seal;
    ASSERT_TRUE(seal.ok());
    std::string bytes = plain;
    ASSERT_TRUE(seal.apply(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes.size(), plain.size());
    EXPECT_EQ(bytes.find("JBSWY"), std::string::npos);
    std::string other = plain;
    ASSERT_TRUE(StreamSeal().apply(other.data(), other.size()));
    EXPECT_NE(other, bytes); // a key of its own
    // Restoring works only because each call starts the key stream afresh instead of continuing
    // it.
    ASSERT_TRUE(seal.apply(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, plain);
    EXPECT_TRUE(seal.apply(nullptr, 0));
}
