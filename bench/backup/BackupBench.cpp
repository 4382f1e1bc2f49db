// Backup of a vault whose database holds about 50 MB.
#include "backup/Backup.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Uuid.h"
#include "vault/Vault.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

// Builds one large vault in a temporary folder, then times whole backups of it. The vault is made
// on first use, before the timed loop, and kept until the program exits. Throughput is reckoned
// from the size of the database file, not of the backup written.
constexpr int kItems = 5000;
constexpr size_t kNoteBytes = 10 * 1024; // 5000 notes of 10 KiB: about 50 MB

std::unique_ptr<SecureString> secure(const std::string& text) { return makeSecureString(text.c_str()); }

struct BigVault {
    std::string root;
    std::shared_ptr<Vault> vault;

    BigVault()
    {
        // mkdtemp replaces the X characters in place, so the template has to be a writable string.
        std::string templ = (std::filesystem::temp_directory_path() / "kelvra-bench-backup-XXXXXX").string();
        root = std::string(mkdtemp(templ.data())) + "/";
        SecureSettings::instance().open(root + "kelvrasettings.db", *secure(std::string(64, 'b')));
        std::filesystem::create_directories(root + "vault/");
        vault = std::make_shared<Vault>(root + "vault/", "vault", "primary");
        vault->create("Bench", "vault/v2", *secure("pw"), "", nullptr, 2, "aes-256-cbc", "pbkdf2");
        std::string note(kNoteBytes, 'n');
        std::vector<std::unique_ptr<Item>> items;
        for (int i = 0; i < kItems; ++i) {
            // Changes one byte and keeps the earlier changes: note 2 starts with "abc" and goes on
            // with n. The index stays below 5000, so it never wraps within the 10,240 bytes.
            note[i % kNoteBytes] = static_cast<char>('a' + i % 26);
            items.push_back(std::make_unique<Item>(newUuidString(), "primary", 1, 1, 1, "Item " + std::to_string(i), "",
                                                   secure(note), Icon(), 0, 0, 0, 1, "note", "note.default", 0, 0, 0));
        }
        vault->addItems(std::move(items));
    }
    ~BigVault()
    {
        // The vault goes first, then the settings database, and the folder last, when both have
        // been let go.
        vault.reset();
        SecureSettings::instance().close();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

void BM_BackupOf50MBVault(benchmark::State& state)
{
    // Static, so another call of this function reuses the vault instead of building it again.
    static BigVault big;
    const auto size = std::filesystem::file_size(big.vault->getDatabasePath());
    for (auto _ : state) {
        const bool ok = Backup::makeBackupOfVault(big.vault, big.root + "b.kelvrabackup", big.root + "temp/");
        if (!ok)
            state.SkipWithError("backup failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["database_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_BackupOf50MBVault)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
