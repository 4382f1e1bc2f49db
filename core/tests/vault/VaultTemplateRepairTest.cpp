/*
 * Builds a template with a deleted category and badly numbered fields, runs two repair hooks on
 * the vault, and checks the repaired template and the markers left in the versions table.
 */
#include "VaultTestSupport.h"

#include "cmd/TemplateServices.h"
#include "notify/ServiceHooks.h"
#include "records/Category.h"
#include "records/Template.h"
#include "records/TemplatesManager.h"
#include "vault/Vault.h"

#include <gtest/gtest.h>

using namespace Kelvra;

namespace {

class VaultTemplateRepair : public VaultTest::VaultFixture {};

TEST_F(VaultTemplateRepair, AfterUnlockHooksRepairTheVaultsTemplatesOnce)
{
    // Comes first because the serviceHooks() calls below run what is installed here.
    installTemplateRepairHooks();
    TemplatesManager* templates = vault->templatesManager();
    ASSERT_NE(templates, nullptr);
    ASSERT_TRUE(templates->addOrUpdateCategory(Category("c-1", "Hobby", "1", 0), false));
    Template record("t-1", "Bike", Icon(), "c-1", 1700000000, false);
    record.fields.emplace_back(0, "Frame", "text", 0, false, 1700000000, 4);
    record.fields.emplace_back(1, "Lock", "pin", 0, true, 1700000000, 2);
    ASSERT_TRUE(templates->addOrUpdateCustomTemplate(record));
    // Raw SQL flags the category and leaves the template pointing at "c-1", which makes it an
    // orphan.
    ASSERT_TRUE(exec("update category set deleted=1 where uuid='c-1'"));

    serviceHooks().fixOrphanedTemplatesAfterCatDeleted(*vault);
    serviceHooks().fixWrongOrderedTemplates(*vault);

    const auto repaired = templates->getTemplate("t-1");
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->categoryUuid, "misc");
    // The fields were given 4 and 2 and must read back numbered from 1 without gaps.
    EXPECT_EQ(repaired->fields[0].order, 1);
    EXPECT_EQ(repaired->fields[1].order, 2);
    // Sorting in the subquery keeps the joined text in a fixed order.
    EXPECT_EQ(one("select group_concat(verison_key||'='||verison_value) from (select * from versions where "
                  "verison_key like 'fix-%templates' order by verison_key)"),
              "fix-orphaned-templates=1,fix-wrong-ordered-templates=1");
}

} // namespace
