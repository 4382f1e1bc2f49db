/*
 * Runs the shared passphrase commands by name: entries go in with encrypted values, come back as a
 * list, leave by uuid and are decrypted again by the processor that encrypted them. Both tests use
 * the same processor instance, so the second finds its entry by title and does not rely on a
 * count.
 */
#include "ProcessorFixture.h"

#include "cmd/CommandProcessor.h"

using ProcTest::run;

TEST(SharedPasswords, DeletedPassphrasesLeaveTheListAndOthersStay)
{
    auto& core = Kelvra::CommandProcessor::instance();
    for (const char* phrase : {"first phrase", "second phrase"})
        ASSERT_TRUE(run("sharing", "add_shared_pwd",
                        {{"title", phrase}, {"value", core.encryptSecret(Kelvra::SecureString(phrase))}})["success"]
                        .get<bool>());
    const auto list = run("sharing", "get_shared_pwd")["list"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NE(list[0]["uuid"], list[1]["uuid"]);
    const std::string gone = list[0]["uuid"];
    const std::string kept = list[1]["uuid"];

    EXPECT_TRUE(run("sharing", "delete_shared_pwd", {{"list", {gone}}})["success"].get<bool>());
    const auto after = run("sharing", "get_shared_pwd", {}, ProcTest::kSecond)["list"];
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]["uuid"], kept);
    // Title and passphrase were the same text on adding, so this holds whichever entry the list
    // put first.
    const std::string title = after[0]["title"];
    EXPECT_EQ(std::string(core.decryptSecret(after[0]["value"].get<std::string>())->c_str()), title);
}

TEST(SharedPasswords, AnEmptyValueKeepsAnEmptyPassphrase)
{
    ASSERT_TRUE(run("sharing", "add_shared_pwd", {{"title", "Blank"}, {"value", ""}})["success"].get<bool>());
    bool found = false;
    const auto list = run("sharing", "get_shared_pwd")["list"];
    for (const auto& entry : list)
        if (entry["title"] == "Blank") {
            found = true;
            EXPECT_TRUE(Kelvra::CommandProcessor::instance().decryptSecret(entry["value"].get<std::string>())->empty());
        }
    EXPECT_TRUE(found);
}
