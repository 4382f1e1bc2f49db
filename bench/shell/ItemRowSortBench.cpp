// Sorting item rows as the list models receive them, per sort type and list size;
// and the whole pool task's work: the core's records turned into rows, then sorted.
#include "shell/bridge/CoreEntry.h"
#include "shell/bridge/ItemsListBuilder.h"
#include "shell/util/ItemRowSort.h"

#include "BenchRows.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QUuid>
#include <QVariantMap>

#include <benchmark/benchmark.h>

namespace {

void sortRows(benchmark::State& state)
{
    // Built once outside the loop; only the copy and the sort below are timed.
    const ItemRows rows = BenchRows::make(static_cast<int>(state.range(1)), false);
    for (auto _ : state) {
        // Sorting works in place, so each iteration needs its own unsorted copy. Without it, the
        // second iteration would sort rows already in order.
        ItemRows copy = rows;
        sortItemRows(copy, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(copy);
    }
}

void buildAndSortRows(benchmark::State& state)
{
    for (auto _ : state) {
        // Unlike in sortRows, the rows are built inside the loop, so the time covers making them
        // as well as sorting them.
        ItemRows rows = BenchRows::make(static_cast<int>(state.range(1)), false);
        sortItemRows(rows, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(rows);
    }
}

// A core whose native list answers with prepared records; nothing else is asked.
class RecordsCore final : public Shell::CoreEntry {
public:
    explicit RecordsCore(int count)
    {
        // The fixed seed gives the same numbers in each run, so the sort keys drawn from them stay
        // comparable between runs. The uuids are random each time.
        QRandomGenerator random(7);
        for (int i = 0; i < count; ++i) {
            // One number feeds all the fields below. For n = 12345 the title is "Entry 2345 Ä",
            // the user 26, the host 345, the initial V, the usage count 25 and the strength 0.
            const quint32 n = random.generate();
            Kelvra::NativeListRow row;
            row.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
            row.vault_uuid = "primary";
            // At most 5,000 different titles exist, so lists of 20,000 rows and more hold many
            // equal ones. The Ä puts a character beyond ASCII into each title.
            row.title = QStringLiteral("Entry %1 Ä").arg(n % 5000).toStdString();
            row.subtitle = QStringLiteral("user%1@example.org").arg(n % 97).toStdString();
            row.url = QStringLiteral("https://host%1.example/login").arg(n % 800).toStdString();
            row.icon = R"({"type":"favicon","url":"https://host.example/favicon.ico"})";
            row.initial = std::string(1, static_cast<char>('A' + n % 26));
            row.created_at = n % 100000;
            row.field_updated_at = n % 70000;
            row.last_used = n % 50000u;
            row.usage_count = static_cast<int32_t>(n % 40);
            row.strength = static_cast<int32_t>(n % 5);
            result_.rows.push_back(row);
        }
        result_.summary.allitems = count;
    }
    // Returns a copy, so the prepared records stay whole for the next iteration; the cost of
    // copying them is part of the measured time.
    Kelvra::NativeListResult processNativeList(const std::string&, const std::string&, const std::string&) override
    {
        return result_;
    }
    std::string process(const std::string&) override { return {}; }
    std::string processWithSecret(const std::string&, const Kelvra::SecureString&) override { return {}; }
    std::unique_ptr<Kelvra::SecureString> processCloud(const Kelvra::SecureString&) override { return nullptr; }
    std::string processShare(const std::string&, const std::string&) override { return {}; }
    std::unique_ptr<Kelvra::SecureString> processSecure(const std::string&, const std::string&) override
    {
        return nullptr;
    }
    std::string encryptSecret(const Kelvra::SecureString&) override { return {}; }
    std::unique_ptr<Kelvra::SecureString> decryptSecret(const std::string&) override { return nullptr; }
    void setActiveVault(const std::string&) override {}
    void afterUnlock(bool) override {}

private:
    Kelvra::NativeListResult result_;
};

void buildFromRecordsAndSort(benchmark::State& state)
{
    // The records are prepared once, before timing starts; the second argument is their number.
    RecordsCore core(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        // Turns the core's records into rows anew each time, so the sort below always gets them in
        // the records' order. Taking the time of sort type 8 from that of another type leaves
        // roughly the share of the sort.
        ItemsList list = buildItemsList(core, "list_native", QJsonObject(), "primary");
        sortItemRows(list.itemsList, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(list);
    }
}

} // namespace

// Sort type 8 (none) is the build alone.
BENCHMARK(buildFromRecordsAndSort)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {20000, 50000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sortRows)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {20000, 50000}})->Unit(benchmark::kMillisecond);
BENCHMARK(buildAndSortRows)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {20000, 50000}})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Made first, so that Qt takes its own options out of the arguments before the benchmark
    // library reads the rest.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
