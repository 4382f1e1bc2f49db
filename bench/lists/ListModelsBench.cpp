// The item list models with 50,000 rows: handing them over and sorting them
// per sort type; and the sidebar's count request and reply for 200 tags.
#include "lists/items/ItemListModel.h"
#include "lists/items/ItemListSortProxyModel.h"
#include "lists/sidebar/SidebarModel.h"
#include "lists/vaults/VaultModel.h"

#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/CoreEntry.h"
#include "shell/prefs/Preferences.h"

#include "BenchRows.h"

#include <QApplication>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// Hands 50,000 rows to the list model at once, sorted in the view by the sort
// type of the first argument.
void loadAndSort(benchmark::State& state)
{
    // The rows are built once, before the timed loop, so building them does not count. The first
    // argument is the sort type, the second the number of rows.
    const ItemRows rows = BenchRows::make(static_cast<int>(state.range(1)), true);
    const int sortType = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Model, selection and proxy are made afresh in each iteration, so the hand-over starts
        // from an empty list. Their creation and destruction count in the time.
        ItemListModel model(nullptr, nullptr);
        QItemSelectionModel selection;
        ItemListSortProxyModel proxy(&selection, nullptr);
        proxy.setSourceModel(&model);
        // With the dynamic sort on, the proxy orders the rows itself when its source changes, so
        // no sort call has to follow setItems.
        proxy.setDynamicSortFilter(true);
        // The proxy's constructor takes the selection and the selection needs the proxy as its
        // model, so the selection is made without one and linked here.
        selection.setModel(&proxy);
        // Chosen first, so that the new rows are sorted once, as the main list sorts them.
        proxy.handleCurrentSortType(sortType);
        model.setItems(rows, true);
        // The sort proxy may put off its row mapping until it is asked for an index. Reading the
        // first title forces that work into the timed part.
        benchmark::DoNotOptimize(proxy.index(0, 0).data(ItemListModel::TitleRole));
    }
}

// A core that answers the sidebar's lists and counts for a number of tags.
class TagsCore final : public Shell::CoreEntry {
public:
    // Both replies are turned into text here, once, so that a timed reload is not charged for
    // making them.
    explicit TagsCore(int tags)
    {
        QJsonArray folders;
        QJsonObject counts;
        for (int i = 0; i < tags; ++i) {
            // The number is padded with zeros to 12 digits, so i = 7 ends in 000000000007. This
            // keeps the shape of a UUID and makes each tag's id unique.
            const QString uuid = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QChar('0'));
            // Titles count down while the ids count up: with 200 tags the first is "Tag 200" and
            // the last "Tag 1", so the list does not arrive in the order of its titles.
            folders.append(QJsonObject{{"uuid", uuid},
                                       {"title", QStringLiteral("Tag %1").arg(tags - i)},
                                       {"icon", "1008"},
                                       {"vault_uuid", "primary"},
                                       {"children", QJsonArray()}});
            // Keyed by the same id as the tag in the list. The counts run from 0 to 16 and start
            // over, so tags 0, 17, 34 and so on have none.
            counts.insert(uuid, i % 17);
        }
        folders_ = dump({{"success", true}, {"folders", folders}});
        // Here "folders" is an object from id to count, while in the list reply the same key holds
        // an array of tags.
        counts_ = dump({{"success", true},
                        {"allitems", 5000},
                        {"folders", counts},
                        {"categories", QJsonObject()},
                        {"audit", QJsonObject{{"weak", 3}}}});
    }
    // Only the action decides the answer; type, data and vault are not looked at. The prepared
    // strings do not change after the constructor, so calls from several threads can read them
    // without a lock.
    std::string process(const std::string& request) override
    {
        // Text that is not a JSON object gives an empty object here, hence an empty action and the
        // failure reply at the end.
        const QJsonObject command = QJsonDocument::fromJson(QByteArray::fromStdString(request)).object();
        const QString action = command.value("action").toString();
        if (action == "list")
            return folders_;
        if (action == "all_count")
            return counts_;
        // The one vault has the same id that each tag carries as its vault_uuid.
        if (action == "get_all_vaults")
            return dump({{"success", true}, {"vaults", QJsonArray{QJsonObject{{"vault_uuid", "primary"}}}}});
        return R"({"success":false})";
    }
    std::string processWithSecret(const std::string& request, const Kelvra::SecureString&) override
    {
        return process(request);
    }
    std::unique_ptr<Kelvra::SecureString> processCloud(const Kelvra::SecureString&) override
    {
        return Kelvra::makeSecureString("{}");
    }
    Kelvra::NativeListResult processNativeList(const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    std::string processShare(const std::string&, const std::string&) override { return "{}"; }
    std::unique_ptr<Kelvra::SecureString> processSecure(const std::string&, const std::string&) override
    {
        return nullptr;
    }
    std::string encryptSecret(const Kelvra::SecureString&) override { return {}; }
    std::unique_ptr<Kelvra::SecureString> decryptSecret(const std::string&) override { return nullptr; }
    void setActiveVault(const std::string&) override {}
    void afterUnlock(bool) override {}

private:
    static std::string dump(const QJsonObject& object)
    {
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    }
    std::string folders_;
    std::string counts_;
};

// One full sidebar reload for 200 tags: the tag list fetched off the GUI
// thread, the count request built from it and its reply applied.
void sidebarCounts(benchmark::State& state)
{
    // Locals are destroyed in reverse order, so the folder, declared first, is removed only after
    // the preferences that were given its path.
    QTemporaryDir folder;
    CommandProcessorUI bridge(std::make_shared<TagsCore>(static_cast<int>(state.range(0))));
    Preferences preferences(folder.path());
    preferences.setShowCountInSidebar(true);
    preferences.setViewCategories(false);
    PrimaryVault primary(&preferences);
    // The services hold plain pointers to the locals above, so those must outlive the vault model
    // and each sidebar made from them.
    ListServices services;
    services.bridge = &bridge;
    services.preferences = &preferences;
    services.primaryVault = &primary;
    services.clock = &Clock::system();
    VaultModel vaults(services);
    vaults.refresh();
    for (auto _ : state) {
        // A new model per iteration, so that no reload finds the tags or counts of the one before.
        SidebarModel sidebar(services, &vaults);
        QEventLoop loop;
        // Connected before the reload is started, so that its end cannot be missed. The signal
        // also comes with true, which must leave the loop running.
        QObject::connect(&sidebar, &SidebarModel::fetchingCount, &loop, [&loop](bool inProgress) {
            if (!inProgress)
                loop.quit();
        });
        sidebar.fetchAndReloadAll();
        // Ends the wait after 30 seconds if no end is reported. The loop is the timer's context
        // object, so a timer left over from a finished iteration is dropped with its loop.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        benchmark::DoNotOptimize(sidebar.getCount(4, "folders"));
    }
}

} // namespace

BENCHMARK(loadAndSort)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {50000}})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(sidebarCounts)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    // Set before the application object is made, because Qt picks its platform plugin there;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
