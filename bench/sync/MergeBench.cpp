// The merge of two copies of one 10,000-item vault in which 1,000 items changed on each side:
// their rows and every field (two of them passwords, re-encrypted on the way) travel.
#include "records/Item.h"
#include "records/ItemField.h"
#include "settings/SecureSettings.h"
#include "sync/Synchronizer.h"
#include "utils/Utility.h"
#include "utils/Uuid.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"

#include "db/Statement.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

constexpr int kItems = 10000;
// change() takes items 0 to 999 on the local side and 1,000 to 1,999 on the cloud side, so kItems
// must be at least twice this number. The two ranges then never share an item, and the remaining
// 8,000 stay unchanged on both sides.
constexpr int kChangedPerSide = 1000;

std::unique_ptr<SecureString> secure(const std::string& text) { return makeSecureString(text.c_str()); }

class ScratchDir {
public:
    ScratchDir()
    {
        // mkdtemp writes the unique name over the six X characters, so it needs a writable buffer
        // of its own and not a constant.
        std::string templ = (std::filesystem::temp_directory_path() / "kelvra-bench-XXXXXX").string();
        path_ = std::string(mkdtemp(templ.data())) + "/";
    }
    ~ScratchDir()
    {
        // The error_code overload reports a failed removal through ec and does not throw, since an
        // exception leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string sub(const std::string& name) const
    {
        const std::string folder = path_ + name + "/";
        std::filesystem::create_directories(folder);
        return folder;
    }
    const std::string& path() const { return path_; }

private:
    // Ends in a slash, as do the results of sub(), because callers append file names directly.
    std::string path_;
};

// Everything but the uuid follows from n. The products are computed in int: n * 104729 fits up to
// n = 20,505, so raising kItems past that needs a wider type. With n % 500, the 10,000 items
// spread over 500 sites, 20 on each.
std::unique_ptr<Item> makeItem(int n)
{
    const std::string uuid = newUuidString();
    auto item = std::make_unique<Item>(uuid, "primary", 1700000000, 1700000000, 1700000000, "Site " + std::to_string(n),
                                       "", secure("note " + std::to_string(n)), Icon(), 0, 0, 0, 1, "login",
                                       "login.default", 0, 0, 0);
    const struct {
        const char* type;
        std::string value;
    } fields[] = {
        {"username", "user" + std::to_string(n)},
        {"password", "Pw-" + std::to_string(n * 7919) + "-horse"},
        {"url", "https://site" + std::to_string(n % 500) + ".example.com/login"},
        {"password", "second " + std::to_string(n * 104729)},
        {"text", "account " + std::to_string(n)},
    };
    int uid = 1;
    for (const auto& f : fields) {
        auto field = std::make_unique<ItemField>(uuid, uid, f.type, f.type, secure(f.value), 0, 0, 1, 1700000000,
                                                 1700000000, uid, 0, 0, 0);
        field->changed = true;
        // The item takes ownership here and field is null afterwards, so changed has to be set
        // before this line.
        item->fields.push_back(std::move(field));
        ++uid;
    }
    return item;
}

// The base vault, made once: the file both copies start from.
struct Base {
    // Members are initialised in the order they are declared: dir must stay ahead of folder, whose
    // initialiser calls dir.sub().
    ScratchDir dir;
    std::string folder = dir.sub("base");
    std::unique_ptr<SecureMemory::ByteArray> key;
    Base()
    {
        SecureSettings::instance().open(dir.path() + "kelvrasettings.db", *secure(std::string(64, 'b')));
        Vault vault(folder, "vault", "primary");
        // Two derivation iterations keep the creation cheap. The returned key is kept, so copyOf()
        // opens each copy with it and no password.
        key = vault.create("base", "vault/v2", *secure("bench password"), "", nullptr, 2, "aes-256-cbc", "pbkdf2");
        std::vector<std::unique_ptr<Item>> items;
        for (int i = 0; i < kItems; ++i)
            items.push_back(makeItem(i));
        vault.addItems(std::move(items));
        // copyOf() copies the files from disk, so the vault is closed before anyone can reach them
        // through base().
        vault.close();
    }
};

Base& base()
{
    // Built on the first call, which comes from copyOf() while the timer is paused, so filling
    // 10,000 items is not measured.
    static Base b;
    return b;
}

// Copies the database and its json file under the new name and opens the result with the base key.
// Gives nullptr if the copy does not open as Ready, which the caller must check.
std::shared_ptr<Vault> copyOf(const std::string& folder, const std::string& name, const std::string& uuid)
{
    Utility::copyFile(base().folder + "vault.kelvradb", folder + name + ".kelvradb", false);
    Utility::copyFile(base().folder + "vault.json", folder + name + ".json", false);
    auto vault = std::make_shared<Vault>(folder, name, uuid);
    if (vault->open(*base().key) != OpenResult::Ready)
        return nullptr;
    return vault;
}

// Items [first, first + count) in time order changed at `time`: their rows and all their fields.
void change(Vault& vault, int first, int count, int64_t time)
{
    // Both updates evaluate the same subquery. It orders by ID, which neither of them writes, so
    // the second one meets the same items as the first. Only the titles and times change, and no
    // field value is encrypted again here.
    const std::string t = std::to_string(time);
    const std::string range =
        "(select uuid from item order by ID limit " + std::to_string(count) + " offset " + std::to_string(first) + ")";
    db::exec(vault.connection(), "update item set title=title||' changed',meta_updated_at=" + t +
                                     ",field_updated_at=" + t + " where uuid in " + range);
    db::exec(vault.connection(), "update itemfield set updated_at=" + t + " where item_uuid in " + range);
}

void BM_MergeTwoVaultsOf10000ItemsWith1000ChangedOnEachSide(benchmark::State& state)
{
    // Declared ahead of the vaults, so the folder is removed only after they are gone.
    ScratchDir work;
    const std::string localFolder = work.sub("local");
    const std::string cloudFolder = work.sub("cloud");
    for (auto _ : state) {
        state.PauseTiming();
        // A merge alters its vaults, so each round starts from new copies of the base, made off
        // the clock.
        auto local = copyOf(localFolder, "vault", "primary");
        auto cloud = copyOf(cloudFolder, "cloud", Vault::kSyncUuid);
        if (!local || !cloud) {
            state.SkipWithError("the copies do not open");
            return;
        }
        // Both times are later than the 1700000000 the items were made with, so each changed row
        // is newer than its counterpart on the other side.
        change(*local, 0, kChangedPerSide, 1700001000);
        change(*cloud, kChangedPerSide, kChangedPerSide, 1700002000);
        state.ResumeTiming();

        Synchronizer synchronizer(local, cloud, localFolder);
        const std::string record = synchronizer.startSync();
        benchmark::DoNotOptimize(record);

        state.PauseTiming();
        // The outcome is read with the timer paused, so only building the synchronizer and
        // startSync() fall into this measured stretch.
        if (synchronizer.failed())
            state.SkipWithError(synchronizer.failure().c_str());
        // Closed before the next round copies files to these same paths.
        local->close();
        cloud->close();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_MergeTwoVaultsOf10000ItemsWith1000ChangedOnEachSide)->Unit(benchmark::kMillisecond)->Iterations(3);
