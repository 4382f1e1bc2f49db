/*
 * Prepares the shared core for the item save tests and records what the commands trigger. Two
 * global environments run before the first test: one configures the core, the other loads the
 * catalogue and replaces the sync hook with one that notes the vault uuid. Events and syncs pile
 * up in shared lists, and reading a list empties it. SetUp clears both vaults first and drains the
 * lists afterwards, so a test sees only what it caused itself.
 */
#include "ItemSaveFixture.h"

#include "notify/ServiceHooks.h"
#include "records/Folder.h"
#include "records/TemplateCatalog.h"
#include "utils/Config.h"

#include <cstdlib>
#include <filesystem>

namespace ItemSave {

namespace {

// Guards syncList, which the hook fills and syncs() empties.
std::mutex syncMutex;
std::vector<std::string> syncList;

// The shipped catalogue and login templates: the catalogue's own texts are what the replies carry.
class CatalogueEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // CTest names the tests' data folder (core/tests/data); a direct run finds it from this file.
        const char* data = std::getenv("KELVRA_TEST_DATA");
        // Both ways lead to core/tests: the parent of core/tests/data, or two levels up from
        // core/tests/itemsave/ItemSaveFixture.cpp. Two more levels up is the project root, which
        // holds resources.
        const auto tests = data ? std::filesystem::path(data).parent_path()
                                : std::filesystem::absolute(__FILE__).parent_path().parent_path();
        const auto resources = tests.parent_path().parent_path() / "resources";
        ASSERT_TRUE(Kelvra::TemplateCatalog::instance().load((resources / "templates_en.json").string()));
        std::filesystem::copy_file(resources / "logintemplates.json",
                                   Kelvra::Config::getInstance().getLoginTemplatePath(),
                                   std::filesystem::copy_options::overwrite_existing);
        Kelvra::serviceHooks().scheduleVaultSync = [](const std::string& vaultUuid) {
            std::lock_guard<std::mutex> lock(syncMutex);
            syncList.push_back(vaultUuid);
        };
    }
};

// googletest sets environments up in the order they are added, and it owns them. The core has to
// come first, because the catalogue copies its file to a path taken from the configuration.
const auto* const kCore = ::testing::AddGlobalTestEnvironment(new ProcTest::ProcessorEnvironment());
const auto* const kCatalogue = ::testing::AddGlobalTestEnvironment(new CatalogueEnvironment());

} // namespace

AuditTest::EventRecorder& ItemSaveTest::events()
{
    // The static initialiser runs once, so the recorder is subscribed a single time however often
    // events() is called. The static shared pointer keeps it alive until the program ends.
    static auto* recorder = [] {
        auto shared = std::make_shared<AuditTest::EventRecorder>(std::vector<std::string>{"item", "folder"});
        Kelvra::NotificationManager::instance().addSubscriber(shared);
        static std::shared_ptr<AuditTest::EventRecorder> keep = shared;
        return shared.get();
    }();
    return *recorder;
}

// Hands over the list and leaves an empty one, so each call reports the syncs asked for since the
// previous call.
std::vector<std::string> ItemSaveTest::syncs()
{
    std::lock_guard<std::mutex> lock(syncMutex);
    return std::exchange(syncList, {});
}

void ItemSaveTest::SetUp()
{
    for (const char* uuid : {"primary", kSecond}) {
        auto v = vault(uuid);
        ASSERT_TRUE(v && v->isReady());
        auto lock = v->lock();
        ASSERT_TRUE(Kelvra::db::exec(v->connection(), "DELETE FROM item; DELETE FROM itemfield; DELETE FROM folder; "
                                                      "DELETE FROM folder_items; DELETE FROM template;"));
    }
    events().take();
    syncs();
}

std::vector<std::string> ItemSaveTest::tagPathsOf(const std::string& itemUuid, const std::string& vaultUuid)
{
    auto v = vault(vaultUuid);
    auto lock = v->lock();
    std::vector<std::string> paths;
    for (const auto& chain : v->folderManager()->getFoldersOfItemWithParents(itemUuid)) {
        std::string path;
        for (const auto& folder : chain)
            path += (path.empty() ? "" : "/") + folder.value("title", std::string());
        paths.push_back(path);
    }
    // Sorted, so expected paths are written alphabetically, as in "Home" before "Work/Projects".
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Takes the vault's lock itself and returns an item the caller owns, or null when the vault has no
// such item.
std::unique_ptr<Kelvra::Item> ItemSaveTest::stored(const std::string& itemUuid, const std::string& vaultUuid)
{
    auto v = vault(vaultUuid);
    auto lock = v->lock();
    return v->itemManager()->getItem(itemUuid);
}

// Takes the events out of the recorder, so a second call right after it returns nothing.
std::vector<std::string> ItemSaveTest::eventNames()
{
    std::vector<std::string> names;
    for (const auto& e : events().take())
        names.push_back(e.name + "/" + e.type);
    return names;
}

} // namespace ItemSave
