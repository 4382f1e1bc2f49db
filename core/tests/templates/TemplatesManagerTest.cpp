/*
 * Exercises the storage of custom templates and categories against a fresh in-memory database for
 * each test. The fixture loads the built-in catalogue, opens the connection, creates the versions
 * table and then lets the manager create its own tables, so that built-in uuids and repair flags
 * are both available. Tests write through the manager and read back either through it or with
 * plain SQL, which also shows rows marked as deleted. The two repair tasks record their completion
 * in the versions table and do nothing on later runs.
 */
#include "TemplateTestSupport.h"

#include "db/Connection.h"
#include "db/Statement.h"
#include "records/Category.h"
#include "records/Template.h"
#include "records/TemplatesManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace Kelvra;

namespace {

class TemplatesManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TemplateTest::loadShippedCatalogue();
        // An in-memory SQLite database lives only as long as its connection, so no rows carry over
        // from one test to the next.
        connection = db::openConnection(":memory:");
        ASSERT_TRUE(connection);
        // The versions table belongs to the item store; the same declaration as there.
        ASSERT_TRUE(db::exec(connection.get(), "CREATE TABLE versions(ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                               "verison_key TEXT UNIQUE NOT NULL,verison_value INTEGER,"
                                               "UNIQUE(verison_key) ON CONFLICT REPLACE);"));
        manager = std::make_unique<TemplatesManager>(connection.get());
        ASSERT_TRUE(manager->createTables());
    }

    std::string column(const std::string& sql)
    {
        db::Statement s(connection.get(), sql);
        return s.step() == db::Statement::Step::Row ? s.text(0) : std::string("<none>");
    }

    // Builds a live template with the default icon and a fixed update time, which lets a test tell
    // a kept time from a new one. Each entry of orders adds a text field: {5, 2} gives uid 0
    // "Field 5" with order 5 and uid 1 "Field 2" with order 2.
    static Template custom(const std::string& uuid, const std::string& title, const std::string& category,
                           std::vector<int32_t> orders = {})
    {
        Template t(uuid, title, Icon(), category, 1700000000, false);
        int32_t uid = 0;
        for (int32_t order : orders)
            t.fields.emplace_back(uid++, "Field " + std::to_string(order), "text", 0, false, 1700000000, order);
        return t;
    }

    // The manager works on the raw pointer of this connection. Members are destroyed in reverse
    // order, so the connection has to stay declared before the manager to outlive it.
    db::ConnectionPtr connection;
    std::unique_ptr<TemplatesManager> manager;
};

TEST_F(TemplatesManagerTest, CategoryWritesRefuseEmptyBuiltInAndUnknownUuids)
{
    EXPECT_FALSE(manager->addOrUpdateCategory(Category("", "Empty", "1", 0), false));
    EXPECT_EQ(manager->lastError(), "Error: UUID of category can not be empty.");

    // A built-in uid is refused without touching the error text.
    EXPECT_FALSE(manager->addOrUpdateCategory(Category("misc", "Mine", "1", 0), false));
    // The text is still the one left by the empty uuid above, so after this refusal a caller can't
    // rely on lastError() for the reason.
    EXPECT_EQ(manager->lastError(), "Error: UUID of category can not be empty.");
    EXPECT_EQ(column("select count(*) from category"), "0");

    // An edit of a category that was never stored changes nothing and is no success.
    EXPECT_FALSE(manager->addOrUpdateCategory(Category("c-none", "Ghost", "1", 0), true));
    EXPECT_EQ(manager->lastError(), "Category uuid does not exist in database.");
    EXPECT_EQ(column("select count(*) from category"), "0");

    ASSERT_TRUE(manager->addOrUpdateCategory(Category("c-1", "Hobby", "7", 0), false));
    ASSERT_TRUE(manager->addOrUpdateCategory(Category("c-1", "Hobbies", "8", 0), true));
    // Saving a new category under an existing uuid rewrites that row rather than adding one.
    ASSERT_TRUE(manager->addOrUpdateCategory(Category("c-1", "Pastimes", "9", 0), false));
    EXPECT_EQ(column("select count(*) from category"), "1");
    auto stored = manager->getCategory("c-1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title, "Pastimes");
    EXPECT_EQ(stored->icon, "9");
    // The zero passed in comes back unchanged: saving a category stores the time of the record and
    // does not stamp the current one.
    EXPECT_EQ(stored->updatedAt, 0);
}

TEST_F(TemplatesManagerTest, CategoryNameCheck)
{
    ASSERT_TRUE(manager->addOrUpdateCategory(Category("c-1", "Hobby", "1", 0), false));
    ASSERT_TRUE(manager->addOrUpdateCategory(Category("c-2", "Gone", "1", 0), false));
    ASSERT_TRUE(manager->deleteCategory("c-2"));
    // The second value is the uuid of the category being saved, empty for a new one. It exempts
    // only that category's own row from the comparison, so "Hobby" is free for c-1 but taken for
    // c-3.
    const struct {
        const char* title;
        const char* ownUuid;
        bool exists;
    } cases[] = {
        {"Hobby", "", true},     // a new category with a live custom title
        {"Hobby", "c-1", false}, // saved again under its own title
        {"Hobby", "c-3", true},  // another category taking that title
        {"hobby", "", false},    // case counts
        {"Login", "", true},     // a built-in title
        {"Login", "c-1", true},  // built-in titles count whatever the uuid
        {"Gone", "", false},     // the title of a deleted category is free
        {"Fresh", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager->checkIfCategoryNameAlreadyExists(c.title, c.ownUuid), c.exists)
            << c.title << " / " << c.ownUuid;
}

TEST_F(TemplatesManagerTest, DeletingMarksRowsAndReportsUnknownUuids)
{
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(custom("t-1", "Bike", "c-1")));
    // An unknown uuid and an empty one are told apart by their messages, though both return false.
    EXPECT_FALSE(manager->deleteTemplate("t-none"));
    EXPECT_EQ(manager->lastError(), "Template uuid does not exist in database.");
    EXPECT_FALSE(manager->deleteCategory("c-none"));
    EXPECT_EQ(manager->lastError(), "Category uuid does not exist in database.");
    EXPECT_FALSE(manager->deleteTemplate(""));
    EXPECT_EQ(manager->lastError(), "Error: UUID of template can not be empty.");

    EXPECT_TRUE(manager->deleteTemplate("t-1"));
    EXPECT_TRUE(manager->deleteTemplate("t-1")); // already deleted: rewritten, still a success
    EXPECT_EQ(manager->getTemplate("t-1"), nullptr);
    // The row stays with its content.
    EXPECT_EQ(column("select title||':'||deleted from template where uuid='t-1'"), "Bike:1");
}

TEST_F(TemplatesManagerTest, DeletingACategoryMovesItsTemplates)
{
    ASSERT_TRUE(manager->addOrUpdateCategory(Category("c-1", "Hobby", "1", 0), false));
    ASSERT_TRUE(manager->addOrUpdateCategory(Category("c-2", "Sport", "1", 0), false));
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(custom("t-1", "Bike", "c-1")));
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(custom("t-2", "Boat", "c-1")));

    // A category that no row carries moves nothing, even templates that name it.
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(custom("t-9", "Kite", "c-none")));
    // Template t-9 names c-none, yet stays where it is: a failed delete of the category must not
    // leave its templates moved.
    EXPECT_FALSE(manager->deleteCategoryMovingTemplates("c-none", "c-2"));
    EXPECT_EQ(manager->getTemplate("t-9")->categoryUuid, "c-none");

    ASSERT_TRUE(manager->deleteCategoryMovingTemplates("c-1", "c-2"));
    EXPECT_TRUE(manager->getTemplatesOfCategory("c-1").empty());
    const auto moved = manager->getTemplatesOfCategory("c-2");
    ASSERT_EQ(moved.size(), 2u);
    // The reads sort by title, so "Bike" comes ahead of "Boat" whatever order the rows were moved
    // in.
    EXPECT_EQ(moved[0]->title, "Bike");
    EXPECT_EQ(moved[0]->updatedAt, 1700000000); // moving keeps the update time
    EXPECT_EQ(manager->getCategory("c-1"), nullptr);
    ASSERT_EQ(manager->getCategories().size(), 1u);

    const auto uuids = manager->getAllCategoryUUIDs();
    // Ten built-in uuids come first, at index 0 to 9 from login to misc, and live custom
    // categories follow. Only c-2 is left of those: c-1 is deleted, and c-none exists merely as a
    // name inside a template. That makes eleven.
    ASSERT_EQ(uuids.size(), 11u);
    EXPECT_EQ(uuids.front(), "login");
    EXPECT_EQ(uuids[9], "misc");
    EXPECT_EQ(uuids.back(), "c-2");
}

TEST_F(TemplatesManagerTest, TemplatesRoundTripThroughTheTable)
{
    Template t = custom("t-1", "Locker", "c-1", {1, 2});
    t.fields[1].type = "password";
    t.fields[1].sensitive = true;
    t.fields[1].deleted = 1;
    // This member has no key in the stored JSON, so it must read back as an empty string.
    t.fields[1].formId = "not-stored";
    t.icon.type = Icon::Custom;
    t.icon.uuid = "0c6b0a4e-5f2e-4c1e-9a57-3a1b2c3d4e5f";
    // The sum is 2147483653, six above the largest signed 32-bit value of 2147483647, so a column
    // read through a 32-bit integer would not return it intact.
    t.updatedAt = (int64_t{1} << 31) + 5; // beyond 32 bits
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(t));

    auto read = manager->getTemplate("t-1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, "Locker");
    EXPECT_EQ(read->categoryUuid, "c-1");
    EXPECT_EQ(read->icon, t.icon);
    EXPECT_EQ(read->updatedAt, t.updatedAt);
    ASSERT_EQ(read->fields.size(), 2u);
    const TemplateField& f = read->fields[1];
    EXPECT_EQ(f.uid, 1);
    EXPECT_EQ(f.type, "password");
    EXPECT_TRUE(f.sensitive);
    EXPECT_EQ(f.deleted, 1);
    EXPECT_EQ(f.order, 2);
    EXPECT_EQ(f.formId, "");
    // Compares the exact stored text, since rows already written depend on these key names, "orde"
    // among them. The deleted flag is a number here, while sensitive is a boolean.
    EXPECT_EQ(column("select field_json from template where uuid='t-1'"),
              R"([{"deleted":0,"label":"Field 1","orde":1,"sensitive":false,"type":"text","uid":0,)"
              R"("updated_at":1700000000},{"deleted":1,"label":"Field 2","orde":2,"sensitive":true,)"
              R"("type":"password","uid":1,"updated_at":1700000000}])");

    // An update keeps one row; the template's own update time is stored, not now.
    t.title = "Big locker";
    t.fields.clear();
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(t));
    // An empty field list is stored as an empty array rather than as null or an empty text, so the
    // next read still finds valid JSON.
    EXPECT_EQ(column("select count(*)||':'||field_json from template"), "1:[]");
    read = manager->getTemplate("t-1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, "Big locker");
    EXPECT_TRUE(read->fields.empty());

    EXPECT_FALSE(manager->addOrUpdateCustomTemplate(custom("", "Nameless", "c-1")));
    EXPECT_EQ(manager->lastError(), "Error: UUID of template can not be empty.");
}

TEST_F(TemplatesManagerTest, StoredFieldListsOfTheWrongShapeThrowOnRead)
{
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(custom("t-1", "Locker", "c-1", {1})));
    const char* damaged[] = {
        "not json",
        R"([{"deleted":0,"label":"A","orde":1,"sensitive":false,"type":"text","uid":0}])", // no updated_at
        R"([{"deleted":0,"label":7,"orde":1,"sensitive":false,"type":"text","uid":0,"updated_at":1}])",
    };
    // The three texts go into the same row in turn, so a read that throws must also leave the
    // connection fit for the next update.
    for (const char* text : damaged) {
        // Plain SQL plants the text, because the manager would write a well-formed list of its
        // own.
        db::Statement s(connection.get(), "update template set field_json=? where uuid='t-1'");
        s.bind(1, std::string(text));
        ASSERT_TRUE(s.run());
        EXPECT_ANY_THROW(manager->getTemplate("t-1")) << text;
    }
    // Booleans and fractions read as whole numbers; an unreadable icon is the default icon.
    db::Statement s(connection.get(), "update template set icon='{',field_json=? where uuid='t-1'");
    s.bind(1, std::string(R"([{"deleted":true,"label":"A","orde":2.7,"sensitive":1,"type":"pin","uid":3,)"
                          R"("updated_at":9}])"));
    ASSERT_TRUE(s.run());
    auto read = manager->getTemplate("t-1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->icon, Icon());
    ASSERT_EQ(read->fields.size(), 1u);
    EXPECT_EQ(read->fields[0].deleted, 1);
    // The fraction is cut off, not rounded: 2.7 becomes 2, where rounding would give 3.
    EXPECT_EQ(read->fields[0].order, 2);
    EXPECT_TRUE(read->fields[0].sensitive);
}

TEST_F(TemplatesManagerTest, WrongOrderRepairRenumbersOnce)
{
    // The repair numbers fields by their place in the array and not by their old order. Orders 5,
    // 2, 9 become 1, 2, 3, so "Field 5" stays first, whereas sorting would have put "Field 2"
    // there.
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(custom("t-1", "Locker", "c-1", {5, 2, 9})));
    ASSERT_TRUE(manager->fixWrongOrderedTemplates());
    auto read = manager->getTemplate("t-1");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->fields.size(), 3u);
    EXPECT_EQ(read->fields[0].order, 1);
    EXPECT_EQ(read->fields[1].order, 2);
    EXPECT_EQ(read->fields[2].order, 3);
    EXPECT_EQ(read->fields[0].label, "Field 5"); // array order is kept
    EXPECT_EQ(read->updatedAt, 1700000000);
    EXPECT_EQ(manager->getVersionForKey("fix-wrong-ordered-templates"), 1);

    // The flag is set: a later run leaves a new disorder alone.
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(custom("t-2", "Shed", "c-1", {4, 3})));
    ASSERT_TRUE(manager->fixWrongOrderedTemplates());
    EXPECT_EQ(manager->getTemplate("t-2")->fields[0].order, 4);
}

TEST_F(TemplatesManagerTest, WrongOrderRepairFailsOnADamagedTemplateWithoutThrowing)
{
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(custom("t-1", "Locker", "c-1", {2})));
    ASSERT_TRUE(db::exec(connection.get(), "update template set field_json='[{' where uuid='t-1'"));
    // Starting from true makes the later check meaningful: only the call itself can turn the value
    // to false.
    bool result = true;
    EXPECT_NO_THROW(result = manager->fixWrongOrderedTemplates());
    EXPECT_FALSE(result);
    // A key without a row reads as 0. The flag is written only after a successful repair,
    // otherwise one damaged template would end the task for good with its work undone.
    EXPECT_EQ(manager->getVersionForKey("fix-wrong-ordered-templates"), 0); // runs again next time
}

TEST_F(TemplatesManagerTest, OrphanRepairMovesTemplatesOfDeletedCategoriesOnce)
{
    ASSERT_TRUE(manager->addOrUpdateCategory(Category("c-1", "Hobby", "1", 0), false));
    ASSERT_TRUE(manager->addOrUpdateCategory(Category("c-2", "Sport", "1", 0), false));
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(custom("t-1", "Bike", "c-1")));
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(custom("t-2", "Ball", "c-2")));
    // A template that is itself deleted still has to move, so that its row doesn't keep pointing
    // at a deleted category.
    Template gone = custom("t-3", "Kite", "c-1");
    gone.deleted = true;
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(gone));
    ASSERT_TRUE(manager->deleteCategory("c-1")); // deleted without moving, as a merge may leave it

    ASSERT_TRUE(manager->fixOrphanedTemplatesAfterCatDeleted());
    // The inner select sorts the rows before they are joined, which gives the expected text a
    // fixed order. Template t-2 keeps c-2 because that category is still live at this point.
    EXPECT_EQ(column("select group_concat(uuid||'='||cateogry_uuid) from (select * from template order by uuid)"),
              "t-1=misc,t-2=c-2,t-3=misc");
    EXPECT_EQ(manager->getTemplate("t-1")->updatedAt, 1700000000);
    EXPECT_EQ(manager->getVersionForKey("fix-orphaned-templates"), 1);

    // This creates a new orphan after the flag was set. The second run reports success but leaves
    // t-2 in c-2, so the task can't be used as a regular clean-up after deletes.
    ASSERT_TRUE(manager->deleteCategory("c-2"));
    ASSERT_TRUE(manager->fixOrphanedTemplatesAfterCatDeleted());
    EXPECT_EQ(manager->getTemplate("t-2")->categoryUuid, "c-2");
}

TEST_F(TemplatesManagerTest, ReadsOrderCategoriesByTimeAndTemplatesByTitle)
{
    // "Zebra" is stored ahead of "Apple", so reading them in insertion order would fail the title
    // check below.
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(custom("t-1", "Zebra", "c-1")));
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(custom("t-2", "Apple", "c-1")));
    ASSERT_TRUE(manager->addOrUpdateCustomTemplate(custom("t-3", "Mango", "c-9")));
    const auto inCategory = manager->getTemplatesOfCategory("c-1");
    ASSERT_EQ(inCategory.size(), 2u);
    EXPECT_EQ(inCategory[0]->title, "Apple");
    EXPECT_EQ(inCategory[1]->categoryUuid, "c-1");
    EXPECT_EQ(manager->getCustomTemplates().size(), 3u);

    // Plain SQL allows chosen times and a row that is deleted from the start. The later time 20 is
    // inserted before 10, so insertion order would fail, and c-x with time 5 would come first if
    // deleted rows were not left out.
    ASSERT_TRUE(db::exec(connection.get(), "insert into category(uuid,title,icon,updated_at,deleted) values"
                                           "('c-b','B','2',20,0),('c-a','A','1',10,0),('c-x','X','3',5,1)"));
    const auto categories = manager->getCategories();
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0]->uuid, "c-a");
    EXPECT_EQ(categories[1]->title, "B");
}

TEST_F(TemplatesManagerTest, VersionFlags)
{
    EXPECT_EQ(manager->getVersionForKey("k"), 0);
    ASSERT_TRUE(manager->setVersionForKey("k", 3));
    // Setting a key again replaces its value. The key is unique in the table, so a second write
    // can't leave two rows to choose from.
    ASSERT_TRUE(manager->setVersionForKey("k", 4));
    EXPECT_EQ(manager->getVersionForKey("k"), 4);
}

} // namespace
