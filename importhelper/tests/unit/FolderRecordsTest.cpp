/*
 * Checks that clearParentCycles breaks rings of folders in place by emptying one parent link per
 * ring, and leaves other links alone.
 */
#include "utils/FolderRecords.h"

#include <gtest/gtest.h>

using namespace ImportHelper;
using nlohmann::json;

namespace {

json folder(const char* uuid, const char* parent) { return {{"uuid", uuid}, {"parent_uuid", parent}, {"title", uuid}}; }

std::string parents(const json& records)
{
    std::string text;
    for (const json& record : records)
        text += record["uuid"].get<std::string>() + "<" + record["parent_uuid"].get<std::string>() + " ";
    return text;
}

// In the ring a<c, c<b, b<a only b loses its parent, the link leading back to the first folder.
// Folder d, which hangs on the ring, and a parent that does not exist stay unchanged.
TEST(FolderRecords, EveryRingIsCutOnceAndTreesStayAsTheyAre)
{
    const struct {
        json records;
        const char* expected;
    } cases[] = {
        {json::array({folder("a", ""), folder("b", "a"), folder("c", "b")}), "a< b<a c<b "},
        {json::array({folder("a", "a")}), "a< "},
        {json::array({folder("a", "b"), folder("b", "a")}), "a<b b< "},
        {json::array({folder("a", "c"), folder("b", "a"), folder("c", "b"), folder("d", "c")}), "a<c b< c<b d<c "},
        {json::array({folder("a", "missing"), folder("b", "a")}), "a<missing b<a "},
    };
    // Taken by value because the call changes the records and the table is const.
    for (auto c : cases) {
        clearParentCycles(c.records);
        EXPECT_EQ(parents(c.records), c.expected);
    }
}

} // namespace
