/*
 * Runs the sidebar's user actions against a fake core and checks both ends of each: the JSON
 * command that goes out and the string handed back, empty on success and a readable message on a
 * refusal. A test scripts the reply for a command name, calls the sidebar, then reads the recorded
 * commands back from the fake. The vault list, with its two vaults, is loaded before the sidebar
 * is made, since several commands name the vaults they apply to. The sidebar is destroyed and the
 * thread pool drained after each test, before the next setup replaces the fake.
 */
#include "CoreRefusal.h"
#include "CoreVault.h"
#include "ListFakes.h"

#include "FakeBridge.h"

#include "lists/services/TagName.h"
#include "lists/sidebar/SidebarModel.h"
#include "lists/vaults/VaultModel.h"

#include "unlock/vault/PrimaryVault.h"

#include "shell/prefs/Preferences.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

namespace {

// The second vault beside "primary", so that a test can tell which of the two a command names.
const QString kWork = "11111111-1111-4111-8111-111111111111";

// An empty message leaves the reply as coreRefusal() made it; a given one replaces its "error"
// text. So refused(-7) tests what the user sees when only the code is known.
QJsonObject refused(int code, const QString& message = QString())
{
    QJsonObject reply = coreRefusal("", code);
    if (!message.isEmpty())
        reply.insert("error", message);
    return reply;
}

} // namespace

class SidebarActionsTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    ManualClock clock;
    // Later members hold raw pointers to earlier ones. Members are destroyed in reverse order, so
    // the sidebar and vault model go before the bridge and preferences they point to; keep this
    // order when adding one.
    std::unique_ptr<ListBridge> fake;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<VaultModel> vaults;
    std::unique_ptr<SidebarModel> sidebar;

    // Gives an empty object when nothing was sent, so a missing command fails the comparison that
    // follows instead of calling last() on an empty vector.
    QJsonObject lastCommand(const QString& typeAction) const
    {
        const QVector<QJsonObject> sent = fake->core->commands(typeAction);
        return sent.isEmpty() ? QJsonObject() : sent.last();
    }

private slots:
    // Runs before each test and before each data row, so the recorded commands start afresh and a
    // count of 1 cannot include an earlier row's command.
    void init()
    {
        fake = std::make_unique<ListBridge>();
        preferences = std::make_unique<Preferences>(folder.path());
        primary = std::make_unique<PrimaryVault>(preferences.get());
        ListServices services;
        services.bridge = &fake->bridge;
        services.events = &fake->events;
        services.preferences = preferences.get();
        services.primaryVault = primary.get();
        services.clock = &clock;
        vaults = std::make_unique<VaultModel>(services);
        // The reply has to be in place before refresh(), which asks for it.
        fake->core->reply(
            "master/get_all_vaults",
            QJsonObject{
                {"success", true},
                {"vaults", CoreVault::rows(QJsonArray{QJsonObject{{"vault_uuid", "primary"}},
                                                      QJsonObject{{"vault_uuid", kWork}, {"vault_name", "w"}}})}});
        vaults->refresh();
        sidebar = std::make_unique<SidebarModel>(services, vaults.get());
        // A fixed uuid makes the one put into a new tag's command predictable.
        fake->core->reply("utils/generate_uuid", QJsonObject{{"uuid", "fresh-uuid"}});
    }
    void cleanup()
    {
        // The sidebar goes first so that it starts no more work; the wait then lets tasks already
        // in the pool finish before init() replaces the fake core.
        sidebar.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    void tagNamesAreNormalisedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // The comma is dropped but the blank on each side of it stays, hence two blanks between a
        // and b. The colons with blanks between them shrink to one, and the outer blanks and the
        // last colon go: "a  b:c".
        QTest::newRow("blanks beside a comma stay") << " a , b : : c: "
                                                    << "a  b:c";
        QTest::newRow("colon runs") << "x :: y"
                                    << "x:y";
        QTest::newRow("one colon at each end") << ":inner:"
                                               << "inner";
        // Nothing is left of this name, nor of the next one, so the test expects no command for
        // either.
        QTest::newRow("only colons and blanks") << " : : "
                                                << "";
        QTest::newRow("only commas") << ",,,"
                                     << "";
    }
    void tagNamesAreNormalisedBeforeAnythingIsSent()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(normaliseTagName(typed), stored);
        fake->core->reply("folder/add_folder", QJsonObject{{"success", true}});
        // The result is an empty string whether the tag was sent or dropped as empty, so only the
        // number of commands below tells the two apart.
        QCOMPARE(sidebar->sidebarFolderNewClicked(typed, "", "primary"), QString());
        const QVector<QJsonObject> sent = fake->core->commands("folder/add_folder");
        QCOMPARE(sent.size(), stored.isEmpty() ? 0 : 1);
        if (!stored.isEmpty()) {
            const QJsonObject data = sent.first().value("data").toObject();
            QCOMPARE(data.value("title").toString(), stored);
            // No icon is passed in; the sidebar supplies this one itself, as a string.
            QCOMPARE(data.value("icon").toString(), QString("1008"));
            QCOMPARE(data.value("uuid").toString(), QString("fresh-uuid"));
        }
    }

    void aNewTagInTheAllVaultsViewNamesEveryVault()
    {
        fake->core->reply("folder/add_folder", QJsonObject{{"success", true}});
        sidebar->sidebarFolderNewClicked("work", "", "all");
        const QJsonObject sent = lastCommand("folder/add_folder");
        QCOMPARE(sent.value("vault_uuid").toString(), QString("all"));
        // The command keeps "all" as its own vault, while the data lists the real ones. Each uuid
        // is followed by a comma, the last one too: "primary,1111...,".
        QCOMPARE(sent.value("data").toObject().value("parent_vault_uuid").toString(), "primary," + kWork + ",");
    }

    // Every refusal reaches the screen: a taken name as its own text, any other
    // failure with the core's message.
    void failuresShowTheirRealMessage()
    {
        // The code decides here, not the text: -999 gives the sidebar's wording although the core
        // sent a different message.
        fake->core->reply("folder/add_folder", refused(-999, "Name already in use."));
        QCOMPARE(sidebar->sidebarFolderNewClicked("work", "", "primary"), QString("Tag already exists."));
        fake->core->reply("folder/add_folder", refused(-12, "Parent tag not found."));
        QCOMPARE(sidebar->sidebarFolderNewClicked("work", "gone", "primary"), QString("Parent tag not found."));
        fake->core->reply("folder/update_folder", refused(-999));
        QCOMPARE(sidebar->sidebarFolderRenamed("t1", "home"), QString("Tag already exists."));
        fake->core->reply("folder/update_folder", refused(-3, "Vault is locked."));
        QCOMPARE(sidebar->sidebarFolderRenamed("t1", "home"), QString("Vault is locked."));
        // With no message given to refused(), the text shown falls back to naming the code, here
        // -7.
        fake->core->reply("template/add_category", refused(-7));
        QCOMPARE(sidebar->sidebarCategoryNewClicked("Cars", 3, "primary"), QString("Something went wrong. Error -7"));
        fake->core->reply("folder/delete_folder", refused(-5, "Tag not found."));
        QCOMPARE(sidebar->sidebarFolderDeleteClicked("t1"), QString("Tag not found."));
        fake->core->reply("vault/empty_trash", refused(-3, "Vault is locked."));
        QCOMPARE(sidebar->emptyTrash(), QString("Vault is locked."));
        // A second reply for the same command name replaces the first, so the same call now
        // succeeds and returns an empty string.
        fake->core->reply("vault/empty_trash", QJsonObject{{"success", true}});
        QCOMPARE(sidebar->emptyTrash(), QString());
    }

    void commandsCarryTheirVaults()
    {
        fake->core->reply("template/add_category", QJsonObject{{"success", true}});
        fake->core->reply("item/update_fav", QJsonObject{{"success", true}});
        fake->core->reply("folder/add_item_folders", QJsonObject{{"success", true}});
        QCOMPARE(sidebar->sidebarCategoryNewClicked("Cars", 3, kWork), QString());
        const QJsonObject category = lastCommand("template/add_category");
        // A category's vault travels inside "data" only; the command itself must not have one.
        QVERIFY(!category.contains("vault_uuid"));
        QCOMPARE(category.value("data").toObject().value("vault_uuid").toString(), kWork);
        QCOMPARE(category.value("data").toObject().value("icon").toString(), QString("3"));

        const QVariantList rows{itemRow("u1", "one")};
        sidebar->dropItemsOnFavorites(rows);
        const QJsonObject fav = lastCommand("item/update_fav");
        // The value is the number 1. QJsonValue compares types as well, so a true here would fail.
        QCOMPARE(fav.value("data").toObject().value("favorite"), QJsonValue(1));
        QCOMPARE(fav.value("data").toObject().value("item_meta_list").toArray().size(), 1);
        // The drop on favorites is given no vault, so the command goes to the active one. The drop
        // on a tag below is told the tag's vault and puts it in the data.
        QCOMPARE(fav.value("vault_uuid").toString(), vaults->activeVaultUUID());
        sidebar->dropItemsOnFolder(rows, "t-home", kWork);
        const QJsonObject tagged = lastCommand("folder/add_item_folders").value("data").toObject();
        QCOMPARE(tagged.value("uuid").toString(), QString("t-home"));
        QCOMPARE(tagged.value("vault_uuid").toString(), kWork);
    }
};

// Takes the place of QTEST_MAIN, so that one program can run this suite beside others. The result
// of qExec is handed on and is not zero when a test failed.
int runSidebarActionsTests(int argc, char** argv)
{
    SidebarActionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SidebarActions.moc"
