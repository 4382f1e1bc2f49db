/*
 * Checks the life of a key file, from creation through replacement to removal, and which existing
 * files are refused on reading. Each case gets its own temporary folder, so nothing is left over
 * from another one. Unsafe concerns how the file can be reached or by whom, Failed concerns its
 * content.
 */
#include "HelloKeyStore.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kelvra::Bridge;
using Status = HelloKeyStore::Status;

TEST(HelloKeyStore, MakesKeepsAndRemovesAPrivateKey)
{
    TempFolder folder;
    // This folder does not exist yet: reading must report Missing, and create has to make the
    // folder itself.
    const HelloKeyStore store(folder.file("package"));
    SecureBuffer key;
    EXPECT_EQ(store.read(key), Status::Missing);

    SecureBuffer made;
    ASSERT_EQ(store.create(made), Status::Ok);
    ASSERT_EQ(made.size(), 64u);
    struct stat info {};
    ASSERT_EQ(stat(store.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(store.read(key), Status::Ok);
    EXPECT_EQ(std::string(key.chars(), key.size()), std::string(made.chars(), made.size()));

    SecureBuffer replaced;
    // Creating over an existing key succeeds and replaces it, so the earlier key is gone from the
    // store.
    ASSERT_EQ(store.create(replaced), Status::Ok);
    EXPECT_NE(std::string(replaced.chars(), replaced.size()), std::string(made.chars(), made.size()));

    EXPECT_EQ(store.remove(), Status::Ok);
    EXPECT_EQ(store.remove(), Status::Missing);
    EXPECT_EQ(store.read(key), Status::Missing);
}

TEST(HelloKeyStore, RefusesKeyFilesOthersCouldTouch)
{
    const std::string valid(64, 'a');
    const struct {
        std::string content;
        mode_t mode;
        bool link;
        Status status;
        const char* what;
    } cases[] = {
        {valid, 0600, false, Status::Ok, "private key"},
        {valid, 0400, false, Status::Ok, "read-only key"},
        {valid, 0640, false, Status::Unsafe, "group may read"},
        {valid, 0602, false, Status::Unsafe, "others may write"},
        {valid, 0600, true, Status::Unsafe, "reached through a link"},
        {valid + "\n", 0600, false, Status::Failed, "trailing newline"},
        {std::string(64, 'A'), 0600, false, Status::Failed, "upper-case digits"},
        {std::string(63, 'a'), 0600, false, Status::Failed, "too short"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const HelloKeyStore store(folder.path());
        // For the link case a valid file with mode 0600 lies under another name and the store's
        // path is a link to it, so the link alone can cause the refusal.
        const std::string target = c.link ? folder.file("elsewhere") : store.path();
        folder.write(c.link ? "elsewhere" : "hello.key", c.content);
        // Set explicitly, because the mode of a newly written file depends on the umask.
        chmod(target.c_str(), c.mode);
        if (c.link) {
            ASSERT_EQ(symlink(target.c_str(), store.path().c_str()), 0);
        }
        SecureBuffer key;
        EXPECT_EQ(store.read(key), c.status) << c.what;
        // A refused read must leave the buffer empty, so a caller cannot pick up part of a
        // rejected key.
        EXPECT_EQ(key.empty(), c.status != Status::Ok) << c.what;
    }
}
