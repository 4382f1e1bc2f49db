/*
 * Checks how the vault model loads, orders and names its rows, chooses the active vault and
 * answers core events, with a scripted core in place of the real one. A test scripts replies by
 * command name, calls the model or injects an event, and then compares rows, signals and recorded
 * commands. The proxy model is checked alongside, since it puts a row for all vaults in front when
 * there are several. Delayed reloads run on a clock moved by hand, and a slow reply on another
 * thread stands for a load that is overtaken.
 */
#include "CoreItem.h"
#include "CoreRefusal.h"
#include "CoreVault.h"
#include "ListFakes.h"

#include "FakeBridge.h"

#include "lists/app/ListComponents.h"
#include "lists/vaults/VaultModel.h"
#include "lists/vaults/Vaultproxymodel.h"

#include "unlock/vault/PrimaryVault.h"

#include "shell/prefs/Preferences.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

// The UUIDs run against the alphabetical order of the names, so a list sorted by UUID would come
// out as work, Beta, alpha and fail the tests.
const QString kWork = "11111111-1111-4111-8111-111111111111";
const QString kBeta = "22222222-2222-4222-8222-222222222222";
const QString kAlpha = "33333333-3333-4333-8333-333333333333";

// One vault under the field names the core uses; the defaults serve tests that care only about
// UUID and name.
QJsonObject vault(const QString& uuid, const QString& name, const QString& icon = "vault/v3", int items = 0)
{
    return {{"vault_uuid", uuid}, {"vault_name", name}, {"vault_icon", icon}, {"vault_items_count", items}};
}

// Wraps the vaults as a successful answer to master/get_all_vaults.
QJsonObject vaultsReply(const QJsonArray& vaults) { return {{"success", true}, {"vaults", CoreVault::rows(vaults)}}; }

// Unsorted and in mixed case on purpose: a case-sensitive sort would put "Beta" before "alpha". It
// uses the UUID constants above and must stay below them, because namespace-scope objects in one
// source file are initialised in the order they are defined.
const QJsonArray kFourVaults{vault("primary", "Main", "vault/v2", 5), vault(kWork, "work"), vault(kBeta, "Beta"),
                             vault(kAlpha, "alpha", "c0ffee00-0000-4000-8000-000000000000")};

} // namespace

class VaultModelTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    ManualClock clock;
    std::unique_ptr<ListBridge> fake;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<VaultModel> model;

    // Hands out raw pointers, so the bridge, the preferences and the primary vault must exist
    // before this is called; init() therefore builds the model last.
    ListServices services()
    {
        ListServices s;
        s.bridge = &fake->bridge;
        s.events = &fake->events;
        s.preferences = preferences.get();
        s.primaryVault = primary.get();
        s.clock = &clock;
        return s;
    }
    // Reads one role from each row, top to bottom, as text. It takes the base class, so the model
    // and its proxy can be compared in the same way.
    QStringList column(QAbstractItemModel& m, int role)
    {
        QStringList values;
        for (int row = 0; row < m.rowCount(); ++row)
            values << m.index(row, 0).data(role).toString();
        return values;
    }

private slots:
    // No vault list is scripted or loaded here, so each test starts with an empty model and
    // decides itself what the core answers.
    void init()
    {
        fake = std::make_unique<ListBridge>();
        preferences = std::make_unique<Preferences>(folder.path());
        primary = std::make_unique<PrimaryVault>(preferences.get());
        model = std::make_unique<VaultModel>(services());
    }

    // The scripted core's reply to a command with a secret is held against the real core's
    // entry for secrets, not its plain one.
    void aCommandWithASecretIsRecordedAsOne()
    {
        fake->core->reply("master/unlock_password", QJsonObject{{"success", true}});
        auto secret = Kelvra::makeSecureString("pw");
        // Goes straight to the scripted core, not through the bridge, since only the recording is
        // tested here.
        fake->core->processWithSecret(R"({"type":"master","action":"unlock_password","data":{}})", *secret);
        QCOMPARE(ScriptedReplyLog::lastRecorded().value("entry").toString(), QString("processWithSecret"));
    }

    // An event the test publishes as the core's is held against the real core's.
    void anInjectedEventIsRecorded()
    {
        // One the vault list ignores, so that no command follows it.
        fake->inject("trashed", "folder", {});
        const QJsonObject event = ScriptedReplyLog::lastRecorded().value("event").toObject();
        QCOMPARE(event.value("type").toString() + "/" + event.value("name").toString(), QString("folder/trashed"));
    }

    void rowsListThePrimaryVaultFirstThenByName()
    {
        // The testers check the model's signals as they are emitted, so they must be attached
        // before refresh() fills the rows.
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxyTester(model->proxyModel(),
                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
        fake->core->reply("master/get_all_vaults", vaultsReply(kFourVaults));
        QSignalSpy counted(model.get(), &VaultModel::vaultCountChanged);
        model->refresh();
        // The core calls the primary vault "Main", but the model shows it as "Primary" and keeps
        // it first; the others follow by name without regard to case.
        QCOMPARE(column(*model, VaultModel::VaultNameRole), (QStringList{"Primary", "alpha", "Beta", "work"}));
        QCOMPARE(column(*model, VaultModel::VaultShortcutRole), (QStringList{"^1", "^2", "^3", "^4"}));
        // get() and the role do not carry the same shortcut: for row 2 the role gives "^3" while
        // get() gives "1", so one cannot replace the other.
        QCOMPARE(model->get(2).toMap().value("vaultShortcut").toString(), QString("1"));
        // The icon name "vault/v2" becomes an image address; the small form puts "small/" before
        // the last part.
        QCOMPARE(column(*model, VaultModel::VaultImageRole).first(), QString("image://customicon/vault/v2.png"));
        QCOMPARE(column(*model, VaultModel::VaultImageSmallRole).first(),
                 QString("image://customicon/vault/small/v2.png"));
        // An icon that is itself a UUID is a custom one and takes another address form. It ends in
        // "_primary" although the row is the vault "alpha".
        QCOMPARE(column(*model, VaultModel::VaultImageRole).at(1),
                 QString("image://customicon/customuuid_c0ffee00-0000-4000-8000-000000000000_primary"));
        QCOMPARE(counted.count(), 1);
        // Four vaults fill rows 0 to 3, so row 4 must give an invalid value.
        QVERIFY(!model->data(model->index(4, 0), VaultModel::VaultNameRole).isValid());

        Vaultproxymodel* proxy = model->proxyModel();
        // Four vaults and the row for all of them. That row sits at 0 and moves the others down by
        // one, so "Beta" is row 2 in the model and row 3 in the proxy.
        QCOMPARE(proxy->rowCount(), 5);
        QCOMPARE(column(*proxy, VaultModel::VaultUuidRole).first(), QString("all"));
        QCOMPARE(column(*proxy, VaultModel::VaultNameRole).first(), QString("All Vaults"));
        QCOMPARE(column(*proxy, VaultModel::VaultShortcutRole).mid(0, 2), (QStringList{"^0", "^1"}));
        QCOMPARE(proxy->getIndexForVaultUUID("all"), 0);
        QCOMPARE(proxy->getIndexForVaultUUID(kBeta), 3);
        // An unknown UUID falls back to the "all" row here, whereas the model itself answers -1
        // further down.
        QCOMPARE(proxy->getIndexForVaultUUID("nosuch"), 0);
        QCOMPARE(proxy->getVaultUUIDForIndex(0), QString("all"));
        QCOMPARE(proxy->getVaultUUIDForIndex(1), QString("primary"));
        // The "all" row has no "vault_uuid" in its map; its UUID has to be asked for with
        // getVaultUUIDForIndex(0).
        QVERIFY(!proxy->get(0).toMap().contains("vault_uuid"));
        QCOMPARE(proxy->get(2).toMap().value("vault_name").toString(), QString("alpha"));

        // The two ends differ: a negative index gives "primary", an index past the last row gives
        // an empty string.
        QCOMPARE(model->getVaultUUIDForIndex(-1), QString("primary"));
        QCOMPARE(model->getVaultUUIDForIndex(4), QString());
        QCOMPARE(model->getIndexForVaultUUID("nosuch"), -1);
        // An unknown UUID still gets an image, v2, while "all" has its own, v1.
        QCOMPARE(model->getVaultIconForUUID("nosuch"), QString("image://customicon/vault/v2.png"));
        QCOMPARE(model->getVaultIconForUUID("all", true), QString("image://customicon/vault/small/v1.png"));
        QCOMPARE(model->getVaultNameForUUID("all"), QString("All Vaults"));
        QCOMPARE(model->getVaultNameForUUID(kWork), QString("work"));
        // A comma follows every UUID, the last one too, so splitting the text yields an empty part
        // at the end.
        QCOMPARE(model->allVaultUUIDs(), QString("primary,%1,%2,%3,").arg(kAlpha, kBeta, kWork));
        QCOMPARE(model->itemCountForVault("primary"), 5);
    }

    void fewVaultsAnswerWithoutTheAllRow()
    {
        QAbstractItemModelTester proxyTester(model->proxyModel(),
                                             QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->proxyModel()->rowCount(), 0);
        // Before the first load there are no names to look up, and whatever UUID is asked for is
        // answered with "Primary".
        QCOMPARE(model->getVaultNameForUUID("anything"), QString("Primary"));
        QCOMPARE(model->activeVaultName(), QString("Primary"));
        fake->core->reply("master/get_all_vaults", vaultsReply({vault("primary", "Main")}));
        model->refresh();
        // With a single vault the proxy adds no row for all vaults, so its row 0 is the primary
        // vault itself.
        QCOMPARE(model->proxyModel()->rowCount(), 1);
        QCOMPARE(column(*model->proxyModel(), VaultModel::VaultNameRole), QStringList{"Primary"});
        QCOMPARE(model->proxyModel()->getVaultUUIDForIndex(0), QString("primary"));
        // With only one vault loaded, a UUID that is not in the list is still answered with
        // "Primary".
        QCOMPARE(model->getVaultNameForUUID(kWork), QString("Primary"));
        QCOMPARE(model->activeVaultUUID(), QString("primary"));
    }

    // "changes" counts the signals expected from the first load: none when the remembered choice
    // still holds, one when the remembered vault is missing and the selection falls back to "all".
    void theActiveVaultIsChosenOnceAndTold_data()
    {
        QTest::addColumn<QString>("lastUsed");
        QTest::addColumn<QString>("active");
        QTest::addColumn<int>("changes");
        QTest::newRow("remembered vault") << kBeta << kBeta << 0;
        QTest::newRow("vault gone") << "44444444-4444-4444-8444-444444444444"
                                    << "all" << 1;
        QTest::newRow("all remembered") << "all"
                                        << "all" << 0;
    }
    void theActiveVaultIsChosenOnceAndTold()
    {
        QFETCH(QString, lastUsed);
        QFETCH(QString, active);
        QFETCH(int, changes);
        preferences->setLastUsedVault(lastUsed);
        fake->core->reply("master/get_all_vaults", vaultsReply(kFourVaults));
        QSignalSpy changed(model.get(), &VaultModel::activeVaultUUIDChanged);
        model->refresh();
        QCOMPARE(model->activeVaultUUID(), active);
        QCOMPARE(changed.count(), changes);
        // The core is told the active vault once in each row, even where no change signal was
        // sent.
        QCOMPARE(fake->core->activeVaults(), QStringList{active});

        // Once chosen, later loads keep the choice.
        model->setActiveVaultUUID(kWork);
        model->refresh();
        QCOMPARE(model->activeVaultUUID(), kWork);
        fake->core->clear();
        // An empty UUID is no choice: the selection stays and the core receives nothing.
        model->setActiveVaultUUID("");
        QCOMPARE(model->activeVaultUUID(), kWork);
        QVERIFY(fake->core->activeVaults().isEmpty());
    }

    // Another data folder makes "primary" active: the list follows, not only the core.
    void theProgramsActivatorMovesTheListAndTheCore()
    {
        fake->core->reply("master/get_all_vaults", vaultsReply(kFourVaults));
        model->refresh();
        model->setActiveVaultUUID(kWork);
        fake->core->clear();
        const auto activate = ListComponents::vaultActivator(model.get());
        activate("primary");
        QCOMPARE(model->activeVaultUUID(), QString("primary"));
        QCOMPARE(fake->core->activeVaults(), QStringList{"primary"});
        model->refresh();
        QCOMPARE(model->activeVaultUUID(), QString("primary"));
        // The activator may outlive the model. Calling it afterwards must do nothing, and the test
        // passes by getting through that call.
        model.reset();
        activate(kWork);
    }

    // A refused load must return before the rows are reset: the four vaults stay, and neither the
    // reset nor the done signal is sent.
    void aFailedLoadKeepsWhatWasThere()
    {
        fake->core->reply("master/get_all_vaults", vaultsReply(kFourVaults));
        model->refresh();
        fake->core->reply("master/get_all_vaults", coreRefusal());
        QSignalSpy done(model.get(), &VaultModel::modelRefreshDone);
        QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
        model->refresh();
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(done.count(), 0);
        QCOMPARE(reset.count(), 0);
    }

    void coreEventsReloadAndMoveTheSelection()
    {
        fake->core->reply("master/get_all_vaults", vaultsReply(kFourVaults));
        model->refresh();
        model->setActiveVaultUUID(kWork);
        auto loads = [this] { return fake->core->commands("master/get_all_vaults").size(); };
        int before = loads();
        // A trashed item triggers exactly one reload; a trashed folder triggers none.
        fake->inject("trashed", "item", {{"item_meta_list", QJsonArray{CoreItem::meta({{"uuid", "i1"}})}}});
        QCOMPARE(loads(), before + 1);
        fake->inject("trashed", "folder", {});
        QCOMPARE(loads(), before + 1);

        // The scripted reply still lists all four vaults, so the move away from the chosen one
        // comes from the event and not from a missing row.
        fake->inject("vault_erased", "vault", {});
        QCOMPARE(model->activeVaultUUID(), QString("all"));
        // With only one vault left, the selection goes to "primary" instead of "all".
        fake->core->reply("master/get_all_vaults", vaultsReply({vault("primary", "Main")}));
        fake->inject("vault_erased", "vault", {});
        QCOMPARE(model->activeVaultUUID(), QString("primary"));

        // A lock leaves the rows (the core lists nothing) and tells the lists to follow.
        fake->core->reply("master/get_all_vaults", coreRefusal());
        QSignalSpy changed(model.get(), &VaultModel::activeVaultUUIDChanged);
        fake->inject("app_locked", "master", {});
        // The signal is sent although the active vault has not changed, so listeners must not take
        // it as proof of a new UUID.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), QString("primary"));
        QCOMPARE(model->rowCount(), 1);
    }

    void oneDriveSyncIsSwitchedOffOnce()
    {
        fake->core->reply("master/get_all_vaults", vaultsReply(kFourVaults));
        // Only "Beta" answers with kind 5; the others answer 2. Exactly one vault should therefore
        // be switched off.
        fake->core->reply("sync/get_sync", [](const QJsonObject& command) {
            const QString uuid = command.value("data").toObject().value("vault_uuid").toString();
            return QJsonObject{{"success", true}, {"sync_enabled", uuid == kBeta ? 5 : 2}, {"running", false}};
        });
        fake->core->reply("sync/disable_sync", QJsonObject{{"success", true}});
        QSignalSpy migrated(model.get(), &VaultModel::onedriveMigrateComplete);
        QSignalSpy unlocked(model.get(), &VaultModel::firstUnlockDoneChanged);
        // The list has not been loaded before this call, so the call itself has to load it to find
        // the vaults to ask about.
        model->whenFirstUnlockDone();
        QCOMPARE(migrated.count(), 1);
        QCOMPARE(unlocked.count(), 1);
        QCOMPARE(fake->core->commands("sync/disable_sync").size(), 1);
        QCOMPARE(fake->core->commands("sync/disable_sync").first().value("data").toObject().value("vault_uuid"),
                 QJsonValue(kBeta));
        QCOMPARE(preferences->oneDriveMigratedVaults(), QStringList{kBeta});
        fake->core->clear();
        model->whenFirstUnlockDone();
        // The finished migration is remembered, so a second call does not even ask for the vaults'
        // sync state.
        QVERIFY(fake->core->commands("sync/get_sync").isEmpty());
        QCOMPARE(migrated.count(), 1);
    }

    void aRefusedSwitchOffIsTriedAgainLater()
    {
        fake->core->reply("master/get_all_vaults", vaultsReply(kFourVaults));
        fake->core->reply("sync/get_sync", QJsonObject{{"success", true}, {"sync_enabled", 5}, {"running", false}});
        fake->core->reply("sync/disable_sync", coreRefusal());
        // The result is the number of vaults switched off: none here, since the first attempt is
        // refused.
        QCOMPARE(model->migrateOneDriveVaults(), 0);
        // After the first refusal no other vault is switched off; the queries still go out.
        QCOMPARE(fake->core->commands("sync/disable_sync").size(), 1);
        QCOMPARE(fake->core->commands("sync/get_sync").size(), 4);
        fake->core->reply("sync/disable_sync", QJsonObject{{"success", true}});
        // A refusal must not be remembered as done. All four vaults answer 5, so the second
        // attempt switches off all four.
        QCOMPARE(model->migrateOneDriveVaults(), 4);
    }

    void aLockStateLaterWaitsItsTime()
    {
        fake->core->reply("master/get_all_vaults", vaultsReply(kFourVaults));
        QSignalSpy changed(model.get(), &VaultModel::activeVaultUUIDChanged);
        model->handleAppLockStateLater(true);
        // The delay is 200 ms: at 199 the core has not been asked, and one more millisecond sets
        // off the load.
        clock.advance(199);
        QVERIFY(fake->core->commands("master/get_all_vaults").isEmpty());
        clock.advance(1);
        QTRY_COMPARE(model->rowCount(), 4);
        QCOMPARE(fake->core->commands("master/get_all_vaults").size(), 1);
        QVERIFY(changed.count() >= 1);
    }

    // The reload after an unlock meets the core busy with its after-unlock work: it asks off the
    // window's thread, and an answer overtaken by a later load is dropped.
    void theReloadAfterAnUnlockWaitsOffTheWindowsThread()
    {
        // Both atomics are written on the thread that asks the core and read on the test's thread.
        // The reply function holds them by reference, so it must not run on after the test has
        // returned.
        std::atomic<QThread*> askedOn{nullptr};
        std::atomic<int> asks{0};
        fake->core->reply("master/get_all_vaults", [&](const QJsonObject&) {
            // Only the first request is slow and lists one vault; later ones answer at once with
            // four. Which request comes first therefore decides the outcome.
            if (++asks > 1)
                return vaultsReply(kFourVaults);
            askedOn = QThread::currentThread();
            // The first answer arrives last and lists the vaults of before.
            QThread::msleep(300);
            return vaultsReply({vault("primary", "Main")});
        });
        model->handleAppLockStateLater(false);
        clock.advance(200);
        // The delay has passed, but the load is still under way elsewhere, so the call has
        // returned with no rows yet.
        QCOMPARE(model->rowCount(), 0);
        // Waits until the slow request has begun. Otherwise the refresh() below could be the first
        // to ask and get the slow answer itself.
        QTRY_VERIFY(askedOn.load() != nullptr);
        QVERIFY(askedOn.load() != QThread::currentThread());
        model->refresh();
        QCOMPARE(model->rowCount(), 4);
        // Made after the refresh, so the signal it waits for comes from the overtaken reload: that
        // one still notifies listeners, but its single vault must not replace the four rows.
        QSignalSpy changed(model.get(), &VaultModel::activeVaultUUIDChanged);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(model->rowCount(), 4);
    }
};

// Entry point for a main function that runs several test classes, as each qExec() call takes one
// test object.
int runVaultModelTests(int argc, char** argv)
{
    VaultModelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_VaultModel.moc"
