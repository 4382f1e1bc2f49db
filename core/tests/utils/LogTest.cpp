/*
 * Checks how log lines are composed, filtered by level and delivered. KLOG gathers the streamed
 * parts into one line, which goes to the log file if one is open and otherwise to the callback.
 * Level, file and callback are global settings, so the fixture resets them around each test.
 */
#include "utils/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

// The callback is a plain function pointer without a context argument, so the lines it receives
// are kept in a global.
std::vector<std::string> g_lines;
void collect(const char* line) { g_lines.emplace_back(line); }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_lines.clear();
        // An empty path closes the log file; while one is open, the callback would receive
        // nothing.
        setLogFile("", false);
        setLogCallback(&collect);
        setLogLevel(LogVerbose);
    }
    void TearDown() override
    {
        setLogFile("", false);
        setLogCallback(nullptr);
        setLogLevel(LogVerbose);
    }
};

} // namespace

TEST_F(LogTest, LineLayoutPerLevel)
{
    struct Case {
        int level;
        const char* tag;
        const char* expected;
    };
    // A text part carries a space on both sides and a number carries none, which explains the
    // double space after the tag. An empty tag loses its brackets, and level -1 has no name.
    const Case cases[] = {
        {LogError, "Vault", "Error: [Vault]  open 3\n"}, {LogWarning, "", "Warning:  open 3\n"},
        {LogInfo, "Timer", "Info: [Timer]  open 3\n"},   {LogDebug, "CRYPTO:", "Debug: [CRYPTO:]  open 3\n"},
        {LogVerbose, "X", "Verbose: [X]  open 3\n"},     {-1, "X", "[X]  open 3\n"},
    };
    for (const Case& c : cases) {
        g_lines.clear();
        KLOG(c.level, c.tag) << "open" << 3;
        ASSERT_EQ(g_lines.size(), 1u);
        EXPECT_EQ(g_lines[0], c.expected);
    }
}

TEST_F(LogTest, PartsAreFormattedAsSpecified)
{
    const char* none = nullptr;
    KLOG(LogDebug, "T") << none << true << false << std::string("s") << -5;
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "Debug: [T]  (null) truefalse s -5\n");

    g_lines.clear();
    // Both byte types print as numbers, so 65 does not become 'A', while plain char prints as a
    // character.
    const unsigned char byte = 65;
    const signed char small = -3;
    KLOG(LogDebug, "T") << byte << small << 'c' << 2.5;
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "Debug: [T] 65-3c2.5\n");
}

TEST_F(LogTest, DisabledLevelIsNotComposed)
{
    setLogLevel(LogInfo);
    // Counts calls of part, to show that operands of a disabled level are not even evaluated.
    int evaluated = 0;
    auto part = [&] {
        ++evaluated;
        return "x";
    };
    KLOG(LogDebug, "T") << part();
    EXPECT_TRUE(g_lines.empty());
    EXPECT_EQ(evaluated, 0);
    KLOG(LogInfo, "T") << part();
    EXPECT_EQ(g_lines.size(), 1u);
    EXPECT_FALSE(isLogLevelEnabled(LogDebug));
    EXPECT_TRUE(isLogLevelEnabled(LogInfo));
}

TEST_F(LogTest, FileTakesPrecedenceOverCallbackAndAppends)
{
    const std::string path = ::testing::TempDir() + "kelvra_log_test.log";
    std::remove(path.c_str());
    ASSERT_TRUE(setLogFile(path, true));
    KLOG(LogError, "A") << "one";
    EXPECT_TRUE(g_lines.empty());
    // With false the existing content is kept, so "two" lands after "one"; true, as used for
    // "four", empties the file first.
    ASSERT_TRUE(setLogFile(path, false));
    KLOG(LogError, "A") << "two";
    // The file is still open for logging here, so each line must have reached it by the end of its
    // statement.
    EXPECT_EQ(readFile(path), "Error: [A]  one \nError: [A]  two \n");

    // False here means that no file is open, not that closing failed.
    EXPECT_FALSE(setLogFile("", false));
    KLOG(LogError, "A") << "three";
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(readFile(path), "Error: [A]  one \nError: [A]  two \n");

    ASSERT_TRUE(setLogFile(path, true));
    KLOG(LogError, "A") << "four";
    EXPECT_EQ(readFile(path), "Error: [A]  four \n");
    setLogFile("", false);
    std::remove(path.c_str());
}

TEST_F(LogTest, UnopenableFileFallsBackToCallback)
{
    EXPECT_FALSE(setLogFile("/nonexistent-dir/x/y.log", true));
    KLOG(LogError, "A") << "z";
    EXPECT_EQ(g_lines.size(), 1u);
}
