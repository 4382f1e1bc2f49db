/*
 * Drives the assistant's list model over a scripted core and compares the rows, mode, selection
 * and answers that come out. A test puts rows under a query key, then calls the model directly or
 * delivers a message as a named browser client; the model's queries come back to the same map
 * through the core's reply. That map is read when a query runs, so changing it between two steps
 * plays the part of changed data. Some lists are in place when the call returns and are compared
 * at once, while others come from the thread pool through the event loop and are polled for with a
 * timeout.
 */
#include "CoreEvent.h"
#include "HelperFixture.h"

#include "assistant/list/HelperListModel.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/Preferences.h"

#include "ScriptedCore.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>

namespace {

// The default vault is the same one the fixture reports as active, so a test names a vault only
// when it needs a row from another.
Kelvra::NativeListRow row(const std::string& uuid, const std::string& vault = "primary")
{
    Kelvra::NativeListRow r;
    r.uuid = uuid;
    r.vault_uuid = vault;
    // The view sorts by title, and the title repeats the uuid, so rows such as e1 and e2 appear in
    // the order of their uuids.
    r.title = "Title " + uuid;
    return r;
}

// The list over a scripted core whose rows depend on the query's data.
struct ListFixture {
    // The order of these members matters: the preferences take the folder's path, the bridge takes
    // the core, and the list at the end takes pointers to the members before it. Destruction runs
    // the other way round.
    QTemporaryDir folder;
    Preferences preferences{folder.path()};
    std::shared_ptr<ScriptedCore> core = std::make_shared<ScriptedCore>();
    CommandProcessorUI bridge{core};
    HelperFixture helper;
    bool hostMatching = false;
    // Rows by the query's "filter" and its "match_url", "uuid" or "search_text".
    std::map<std::string, std::vector<Kelvra::NativeListRow>> rows;
    std::unique_ptr<HelperListModel> list;

    ListFixture()
    {
        // The reply captures the fixture itself and may run on a pool thread, so the fixture must
        // not go away while a query is still running. The first and third arguments play no part
        // in choosing the rows.
        core->listReply = [this](const std::string&, const std::string& data, const std::string&) {
            const QJsonObject q = QJsonDocument::fromJson(QByteArray::fromStdString(data)).object();
            // Builds the key from the filter, a colon and whichever of the three fields are
            // present; an absent one adds an empty text. A query with filter "match_url" and
            // match_url "example.com" gives "match_url:example.com", and a search for "ab" without
            // a filter gives ":ab".
            std::string key = q.value("filter").toString().toStdString() + ":";
            for (const char* field : {"match_url", "uuid", "search_text"})
                key += q.value(field).toString().toStdString();
            Kelvra::NativeListResult result;
            // A key that no test has set yields an empty list rather than an error, so a
            // misspelled key shows up as missing rows.
            result.rows = rows[key];
            return result;
        };
        HelperListModel::Services services;
        services.bridge = &bridge;
        services.preferences = &preferences;
        services.activeVault = [] { return QStringLiteral("primary"); };
        // Reads the field at the time of the call, so a later change of the field reaches the
        // model without building it again.
        services.matchHostname = [this] { return hostMatching; };
        services.cursorPosition = [] { return QPoint(1, 2); };
        list = std::make_unique<HelperListModel>(helper.messaging.get(), services);
    }

    // List requests still running on the pool use the core and the bridge.
    ~ListFixture()
    {
        // The list goes first, so that no new request starts, and then the pool is drained while
        // the core, the bridge and the rows still exist. Members are destroyed only after this
        // body, so without the wait a running query could read a map that is gone.
        list.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // Walks the row numbers of the proxy, so the uuids come in the order of the sorted view and
    // not in the order the core returned them.
    QStringList shownUuids() const
    {
        QStringList uuids;
        for (int i = 0; i < list->proxyModel()->rowCount(); ++i)
            uuids << list->getItem(i).value("uuid").toString();
        return uuids;
    }
};

} // namespace

// Each test builds its own ListFixture, so rows, mode and client do not carry over from one data
// row to the next. The global thread pool is shared by them all, which is why the fixture drains
// it when it ends. A slot ending in "_data" feeds the slot of the same name, which runs once for
// each of its rows.
class HelperListModelTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. A signal argument that crosses threads through a queued
    // connection has to be of a registered type, and the refresh reason is handed over together
    // with a list answer.
    void initTestCase() { qRegisterMetaType<KelvraEnum::RefreshReason>("KelvraEnum::RefreshReason"); }

    void pageRequests_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("httpOnly");
        QTest::addColumn<bool>("frameNotice");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("page") << "{\"url\":\"https://www.example.com/login\"}"
                              << "example.com" << false << false << QStringList{"e1", "e2"};
        QTest::newRow("http page") << "{\"url\":\"http://example.com/\"}"
                                   << "example.com" << true << false << QStringList{"e1", "e2"};
        // Pins that the warning depends on the scheme as it is written: in capitals it raises
        // none, while the host is still found and gives the same rows.
        QTest::newRow("capital scheme") << "{\"url\":\"HTTP://example.com/\"}"
                                        << "example.com" << false << false << QStringList{"e1", "e2"};
        QTest::newRow("frame on the same host")
            << "{\"url\":\"https://example.com/a\",\"iframeURL\":\"https://example.com/frame\"}"
            << "example.com" << false << false << QStringList{"e1", "e2"};
        // The frame's address wins over the page's: pay.other.org becomes other.org, its rows are
        // listed instead of example.com's, and the notice about the frame appears.
        QTest::newRow("frame on another host")
            << "{\"url\":\"https://example.com/a\",\"iframeURL\":\"https://pay.other.org/f\"}"
            << "other.org" << false << true << QStringList{"o1"};
        // A number in place of the address counts as no address, so the list falls back to the
        // recent items and the domain stays empty.
        QTest::newRow("url not a text") << "{\"url\":5}"
                                        << "" << false << false << QStringList{"r1"};
    }

    // The page (or its frame) decides the domain and the rows; its scheme the warning.
    void pageRequests()
    {
        QFETCH(QString, payload);
        QFETCH(QString, domain);
        QFETCH(bool, httpOnly);
        QFETCH(bool, frameNotice);
        QFETCH(QStringList, rows);
        ListFixture f;
        f.rows["match_url:example.com"] = {row("e1"), row("e2")};
        f.rows["match_url:other.org"] = {row("o1")};
        f.rows["recent:"] = {row("r1")};
        // The spy has to exist before the request, because the signal is expected during the call
        // and is counted right after it.
        QSignalSpy shown(f.list.get(), &HelperListModel::showWindow);
        f.list->handleShowLoginsForAutofill(SecureJsonText::parse(payload.toStdString()), "c1");
        QCOMPARE(shown.count(), 1);
        // Polls because one of the cases ends in the recent items, which arrive later than the
        // call; a site's logins would already be there.
        QTRY_COMPARE_WITH_TIMEOUT(f.shownUuids(), rows, 5000);
        QCOMPARE(f.list->getCurrentDomain(), domain);
        QCOMPARE(f.list->isHttpOnly(), httpOnly);
        // The notice is a text, and an empty one means no notice, hence the negation.
        QCOMPARE(f.list->iFrameText().isEmpty(), !frameNotice);
        QCOMPARE(f.list->listCount(), rows.size());
        QCOMPARE(f.list->clientUUID(), QString("c1"));
    }

    // The browser that waited for the unlock gets its own list: no warning about another page's scheme.
    void firstUnlockRequestDropsTheHttpWarning()
    {
        ListFixture f;
        // Sets the warning and the client c1 first, so that the checks at the end can pass only if
        // the second request changed both.
        f.list->handleShowLoginsForAutofill(SecureJsonText::parse("{\"url\":\"http://example.com/\"}"), "c1");
        QVERIFY(f.list->isHttpOnly());
        f.list->handleFirstUnlockRequest("c2");
        QVERIFY(!f.list->isHttpOnly());
        QCOMPARE(f.list->clientUUID(), QString("c2"));
    }

    // An empty request switches the mode to the recent items but leaves the domain of the request
    // before it. With no request before it the domain is empty, as the "url not a text" case of
    // pageRequests shows.
    void requestWithoutUrlKeepsTheLastDomain()
    {
        ListFixture f;
        f.list->handleShowLoginsForAutofill(SecureJsonText::parse("{\"url\":\"https://example.com/\"}"), "c1");
        f.list->handleShowLoginsForAutofill(SecureJsonText::parse("{}"), "c1");
        QCOMPARE(f.list->getCurrentDomain(), QString("example.com"));
        QCOMPARE(f.list->listMode(), HelperListModel::Recents);
    }

    void enableSaveWebform_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("absent") << "{}" << true;
        QTest::newRow("false") << "{\"enableSaveWebform\":false}" << false;
        // A value of the wrong type is treated like an absent one, so saving stays enabled; a real
        // false is needed to switch it off.
        QTest::newRow("not a boolean") << "{\"enableSaveWebform\":\"no\"}" << true;
    }

    void enableSaveWebform()
    {
        QFETCH(QString, payload);
        QFETCH(bool, enabled);
        ListFixture f;
        // Starts from the opposite of the expected value, so the comparison holds only if the
        // request itself wrote the setting, defaults included.
        f.list->setSaveWebformEnabled(!enabled);
        f.list->handleShowDefaultLoginsRecents(SecureJsonText::parse(payload.toStdString()), "c1");
        QCOMPARE(f.list->saveWebformEnabled(), enabled);
    }

    // Cards and bank accounts (or identities) once each, by uuid and vault.
    void cardsAndIdentitiesMerge()
    {
        ListFixture f;
        f.rows["category:creditcard"] = {row("card1"), row("both")};
        // Five rows come back from the two queries and four remain: "both" in the primary vault is
        // in both answers and counts once, while "both" in v2 is another item because its vault
        // differs.
        f.rows["template:finance.bankaccount"] = {row("both"), row("bank1"), row("both", "v2")};
        f.list->handleShowCreditCardsForAutofill("c1");
        // The sorted view orders the rows by title; the merge decides which rows there are.
        QStringList shown = f.shownUuids();
        shown.sort();
        QCOMPARE(shown, (QStringList{"bank1", "both", "both", "card1"}));
        QCOMPARE(f.list->listMode(), HelperListModel::CreditCards);
        f.rows["category:identity"] = {};
        f.rows["template:identity.default"] = {};
        // Neither query has rows now, so this checks that the cards shown before are cleared and
        // that the empty text names identities.
        f.list->handleShowIdentityItemsForAutofill("c1");
        QCOMPARE(f.list->listCount(), 0);
        QCOMPARE(f.list->emptyIndicatorInfo().value("text").toString(), QString("No Identities Found"));
    }

    // For logins the client decides the answer: with a browser waiting it is an autofill, without
    // one a launch. For cards and identities the kind of list decides it.
    void doubleClickAnswers_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("answer");
        QTest::newRow("site logins") << "site"
                                     << "c1"
                                     << "autofill_login";
        QTest::newRow("recents for a browser") << "recents"
                                               << "c1"
                                               << "autofill_login";
        QTest::newRow("recents without one") << "recents"
                                             << ""
                                             << "launch_login";
        QTest::newRow("home without one") << "home"
                                          << ""
                                          << "launch_login";
        QTest::newRow("favorites without one") << "favorites"
                                               << ""
                                               << "launch_login";
        QTest::newRow("cards") << "cards"
                               << "c1"
                               << "autofill_cc";
        QTest::newRow("identities") << "identities"
                                    << "c1"
                                    << "autofill_id";
    }

    // The choice answers the browser that asked for the list, then the window hides.
    void doubleClickAnswers()
    {
        QFETCH(QString, mode);
        QFETCH(QString, client);
        QFETCH(QString, answer);
        ListFixture f;
        f.rows["match_url:example.com"] = {row("e1")};
        f.rows["category:creditcard"] = {row("e1")};
        f.rows["category:identity"] = {row("e1")};
        // A delivered message carries a browser's client id, so the cases without a browser call
        // the list directly instead.
        if (mode == "site")
            f.helper.deliver("show_logins", "{\"url\":\"https://example.com/\"}", client);
        else if (mode == "recents" && client.isEmpty())
            f.list->showRecents();
        else if (mode == "recents")
            f.helper.deliver("show_default", "{}", client);
        else if (mode == "home")
            f.list->showHomeItems();
        else if (mode == "favorites")
            f.list->showFavorites();
        else if (mode == "cards")
            f.helper.deliver("show_creditcards", "{}", client);
        else
            f.helper.deliver("show_identities", "{}", client);
        // Another browser spoke last without a page of its own; the answer still goes to the list's browser.
        f.helper.deliver("copy_to_clipboard", "{\"text\":\"x\"}", "c2");
        // Created after the requests, so it counts the hide that follows the choice and none that
        // a request might cause.
        QSignalSpy hidden(f.list.get(), &HelperListModel::hideWindow);
        // The clicked item is passed in as a map, so the answer does not depend on the list
        // holding that row; in the recents, home and favorites cases no rows are scripted at all.
        f.list->handleDoubleClicked({{"uuid", "e1"}, {"vault_uuid", "primary"}});
        // An empty item must neither hide the window nor send anything, which is why both counts
        // below stay at one.
        f.list->handleDoubleClicked({});
        QCOMPARE(hidden.count(), 1);
        QCOMPARE(f.helper.sent.size(), 1);
        QCOMPARE(f.helper.sent[0].name, answer);
        QCOMPARE(f.helper.sent[0].client, client);
    }

    // Only the answer to the newest request is shown; a new search text selects its first row.
    void searchKeepsOnlyTheNewestAnswer()
    {
        ListFixture f;
        // Search queries carry no filter, so their keys begin with the colon.
        f.rows[":a"] = {row("a1")};
        f.rows[":ab"] = {row("ab1"), row("ab2")};
        QSignalSpy loading(f.list.get(), &HelperListModel::loadingChanged);
        f.list->handleSearchFieldTextChanged("a");
        // Kept to show that the second text gets an id of its own; that id is what tells the two
        // answers apart when they arrive.
        const QString first = f.list->lastRequestUuid();
        f.list->handleSearchFieldTextChanged("ab");
        QVERIFY(first != f.list->lastRequestUuid());
        // A UUID written without braces has 36 characters: 32 hexadecimal digits and 4 hyphens.
        QCOMPARE(f.list->lastRequestUuid().size(), 36);
        QTRY_COMPARE_WITH_TIMEOUT(f.shownUuids(), (QStringList{"ab1", "ab2"}), 5000);
        // Leaves time for the answer to "a" to arrive late. Without this wait the test could end
        // before an outdated answer had the chance to replace the newer rows.
        QTest::qWait(100);
        QCOMPARE(f.shownUuids(), (QStringList{"ab1", "ab2"}));
        QVERIFY(!f.list->loading());
        QCOMPARE(f.list->selectedIndex(), 0);
        QCOMPARE(f.list->selectedCount(), 1);
        // The text for an empty list follows the kind of request and is set even while rows are
        // shown.
        QCOMPARE(f.list->emptyIndicatorInfo().value("text").toString(), QString("No Match Found"));
    }

    void staleAnswerIsDropped()
    {
        ListFixture f;
        f.list->handleSearchFieldTextChanged("x");
        // Hands an answer to the model directly under a foreign request id, then another under the
        // current one. Nothing here runs the event loop, so the real answer to "x" cannot come in
        // between.
        f.list->handleListResultForHelper({ItemRow::fromMap({{"uuid", "old"}})}, {}, "another-request",
                                          KelvraEnum::None);
        QCOMPARE(f.list->listCount(), 0);
        f.list->handleListResultForHelper({ItemRow::fromMap({{"uuid", "new"}})}, {}, f.list->lastRequestUuid(),
                                          KelvraEnum::None);
        QCOMPARE(f.shownUuids(), QStringList{"new"});
    }

    void hidingTheWindowReturnsToRecents()
    {
        ListFixture f;
        f.rows["recent:"] = {row("r1")};
        f.list->handleShowLoginsForAutofill(SecureJsonText::parse("{\"url\":\"https://example.com/\"}"), "c1");
        // The mode and the domain are expected to be reset by the time this call returns; the
        // recent rows follow from the pool and are polled for.
        f.list->handleHelperWindowVisibleChanged(false);
        QCOMPARE(f.list->listMode(), HelperListModel::Recents);
        QCOMPARE(f.list->getCurrentDomain(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(f.shownUuids(), QStringList{"r1"}, 5000);
    }

    void selectionAndModelContract()
    {
        ListFixture f;
        // Watches the proxy through all the steps below and reports a breach of the item model
        // rules, such as wrong row signals, as a test failure.
        QAbstractItemModelTester tester(f.list->proxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.list->updateWithItems(
            QVariantList{QVariantMap{{"uuid", "a"}, {"title", "Alpha"}}, QVariantMap{{"uuid", "b"}, {"title", "Beta"}},
                         QVariantMap{{"uuid", "c"}, {"title", "Gamma"}}},
            QString());
        f.list->selectAll();
        QCOMPARE(f.list->selectedCount(), 3);
        // Row 1 was selected with the others, so the toggle takes it out and two of the three
        // remain.
        f.list->toggleSelection(1);
        QCOMPARE(f.list->getSelectedItemMetas().size(), 2);
        f.list->deselectAll();
        // The prefix is compared without regard to case: "gam" finds "Gamma". The selection is
        // cleared first, so the item returned next can only come from this call.
        f.list->setSelectionOnItemStartingWith("gam");
        QCOMPARE(f.list->getSelectedItem().value("uuid").toString(), QString("c"));
        QCOMPARE(f.list->getItem(QString("b")).value("title").toString(), QString("Beta"));
        // Row 7 lies past the three rows, and an index out of range gives an empty map.
        QVERIFY(f.list->getItem(7).isEmpty());
        // Locking must leave no items in the model, whatever was shown or selected before.
        publishAsTheCore(*f.list, "app_locked", "master");
        QCOMPARE(f.list->listCount(), 0);
    }

    void fillPasswordAndManualSave()
    {
        ListFixture f;
        f.helper.deliver("show_default", "{}", "c1");
        // Covers both the fill and the capture, and the count below expects a single hide over the
        // two together.
        QSignalSpy hidden(f.list.get(), &HelperListModel::hideWindow);
        f.list->fillPassword("N3w!pass");
        // The fill answered that request; the capture answers the next one.
        f.helper.deliver("show_default", "{}", "c1");
        f.list->manualSave();
        QCOMPARE(hidden.count(), 1);
        // The count is checked before the answers are indexed: a failed comparison returns from
        // the test, so the lines below cannot read past the end.
        QCOMPARE(f.helper.sent.size(), 2);
        QCOMPARE(QString::fromStdString(f.helper.sent[0].data), QString("{\"generated_password\":\"N3w!pass\"}"));
        QCOMPARE(f.helper.sent[1].name, QString("manual_form_captured"));
        QCOMPARE(f.helper.sent[1].client, QString("c1"));
    }

    // "reload", "opened" and a change of the active vault load the current list again.
    void reloadsTheCurrentList_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<bool>("unlikeTheCore");
        QTest::newRow("reload") << "reload"
                                << "master" << QJsonObject() << true << false;
        QTest::newRow("reload of a folder") << "reload"
                                            << "folder" << QJsonObject() << true << false;
        QTest::newRow("opened") << "opened"
                                << "master" << QJsonObject{{"context", 1}} << true << false;
        // An empty trigger stands for the change of vault, which reaches the model through a
        // direct call and not as an event.
        QTest::newRow("active vault changed") << ""
                                              << "" << QJsonObject() << true << false;
        QTest::newRow("other event") << "vault_created"
                                     << "vault" << QJsonObject() << false << false;
        // Event names are matched with their case, so "Reload" is expected to leave the list
        // alone.
        QTest::newRow("name in capitals") << "Reload"
                                          << "master" << QJsonObject() << false << true;
    }

    void reloadsTheCurrentList()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, type);
        QFETCH(QJsonObject, data);
        QFETCH(bool, reloads);
        QFETCH(bool, unlikeTheCore);
        ListFixture f;
        f.rows["favorites:"] = {row("f1")};
        f.list->showFavorites();
        QTRY_COMPARE_WITH_TIMEOUT(f.shownUuids(), QStringList{"f1"}, 5000);
        // Changed only once the first load is on screen, so f2 can appear only through a second
        // query.
        f.rows["favorites:"] = {row("f1"), row("f2")};
        if (trigger.isEmpty())
            f.list->handleActiveVaultChanged("second");
        else
            publishAsTheCore(*f.list, trigger, type, data, unlikeTheCore);
        if (reloads) {
            QTRY_COMPARE_WITH_TIMEOUT(f.shownUuids(), (QStringList{"f1", "f2"}), 5000);
            QCOMPARE(f.list->listMode(), HelperListModel::Favorites);
        } else {
            // Nothing signals that a reload did not happen, so the test gives one a fixed time to
            // show itself before checking that the rows are the old ones.
            QTest::qWait(200);
            QCOMPARE(f.shownUuids(), QStringList{"f1"});
        }
    }

    // A reload leaves the rows on screen until the new ones arrive, and the same rows again leave
    // the model untouched: the row that took a double click's first click takes the second.
    void reloadKeepsTheRowsUnderThePointer_data()
    {
        QTest::addColumn<bool>("site");
        QTest::addColumn<bool>("changed");
        QTest::newRow("a site's logins, unchanged") << true << false;
        QTest::newRow("a site's logins, one more") << true << true;
        QTest::newRow("favorites, unchanged") << false << false;
        QTest::newRow("favorites, one more") << false << true;
    }

    void reloadKeepsTheRowsUnderThePointer()
    {
        QFETCH(bool, site);
        QFETCH(bool, changed);
        ListFixture f;
        const std::string key = site ? "match_url:example.com" : "favorites:";
        f.rows[key] = {row("e1")};
        if (site)
            f.list->handleShowLoginsForAutofill(SecureJsonText::parse("{\"url\":\"https://example.com/\"}"), "c1");
        else
            f.list->showFavorites();
        QTRY_COMPARE_WITH_TIMEOUT(f.shownUuids(), QStringList{"e1"}, 5000);
        const QStringList after = changed ? QStringList{"e1", "e2"} : QStringList{"e1"};
        if (changed)
            f.rows[key].push_back(row("e2"));
        QList<QStringList> installed;
        // Notes the rows at each reset of the model, so a list emptied for a moment in between
        // would be recorded as well.
        connect(f.list->proxyModel(), &QAbstractItemModel::modelReset, this, [&] { installed << f.shownUuids(); });
        f.list->selectIndex(0);
        publishAsTheCore(*f.list, "reload", "master");
        // Checked before the event loop runs again: the old row must still be there right after
        // the reload was asked for.
        QCOMPARE(f.shownUuids(), QStringList{"e1"});
        QTRY_COMPARE_WITH_TIMEOUT(f.shownUuids(), after, 5000);
        // With unchanged rows the poll above succeeds at once, before the reload has answered.
        // Draining the pool and then running the event loop for a moment lets that answer arrive,
        // so the check for resets means something.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        // Changed rows must arrive in exactly one reset that already holds the full new list; the
        // same rows must cause none.
        QCOMPARE(installed, changed ? QList<QStringList>{after} : QList<QStringList>());
        QCOMPARE(f.list->selectedIndex(), 0);
    }

    // A reload during a search repeats the search, not the list under it.
    void reloadRepeatsTheSearch()
    {
        ListFixture f;
        f.rows[":ab"] = {row("ab1")};
        f.list->handleSearchFieldTextChanged("ab");
        QTRY_COMPARE_WITH_TIMEOUT(f.shownUuids(), QStringList{"ab1"}, 5000);
        // If the reload went to the list under the search instead, ab2 would not appear and the
        // poll would time out.
        f.rows[":ab"] = {row("ab1"), row("ab2")};
        publishAsTheCore(*f.list, "reload", "master");
        QTRY_COMPARE_WITH_TIMEOUT(f.shownUuids(), (QStringList{"ab1", "ab2"}), 5000);
    }

    // Clearing the search on a page's logins queries the site again off the
    // user-interface thread and installs the answer there afterwards.
    void clearedSearchReloadsTheSiteInTheBackground()
    {
        ListFixture f;
        f.rows["match_url:example.com"] = {row("e1")};
        f.rows[":ab"] = {row("ab1")};
        f.list->handleShowLoginsForAutofill(SecureJsonText::parse("{\"url\":\"https://example.com/\"}"), "c1");
        QCOMPARE(f.shownUuids(), QStringList{"e1"});
        f.list->handleSearchFieldTextChanged("ab");
        QTRY_COMPARE_WITH_TIMEOUT(f.shownUuids(), QStringList{"ab1"}, 5000);

        // Changed while the search covers the site's list, so e2 can come only from a fresh query
        // and not from rows kept from before.
        f.rows["match_url:example.com"] = {row("e1"), row("e2")};
        // Atomic because the reply that counts may run on a pool thread while this thread reads
        // the number.
        std::atomic<int> guiThreadQueries{0};
        QThread* gui = QThread::currentThread();
        // A copy is needed because the core's reply is replaced next; the wrapper holds its own
        // copy to pass the query on to.
        const auto reply = f.core->listReply;
        f.core->listReply = [&, reply](const std::string& a, const std::string& data, const std::string& c) {
            if (QThread::currentThread() == gui)
                ++guiThreadQueries;
            return reply(a, data, c);
        };
        f.list->handleSearchFieldTextChanged(QString());
        // Emptied and loading; the answer is not installed inside the call but comes back
        // through the event loop.
        QCOMPARE(f.shownUuids(), QStringList());
        // The model reports loading while its rows are empty, so an unfinished reload can be told
        // from a site without logins.
        QVERIFY(f.list->loading());
        QTRY_COMPARE_WITH_TIMEOUT(f.shownUuids(), (QStringList{"e1", "e2"}), 5000);
        QCOMPARE(guiThreadQueries.load(), 0);
        QCOMPARE(f.list->listMode(), HelperListModel::SiteLogins);
        QVERIFY(!f.list->loading());
        // The wrapper refers to local variables of this test, so the pool has to be idle and the
        // old reply put back before they go out of scope.
        QThreadPool::globalInstance()->waitForDone();
        f.core->listReply = reply;
    }

    // A list installed at once (a page's logins, cards) is newer than the recent items that the
    // hide before it asked for: their late answer does not replace it.
    void aListInstalledAtOnceOutlivesTheAnswerAskedBefore_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("a page's logins") << "show_logins"
                                         << "{\"url\":\"https://example.com/\"}" << QStringList{"e1"};
        QTest::newRow("cards") << "show_creditcards"
                               << "{}" << QStringList{"card1"};
    }

    void aListInstalledAtOnceOutlivesTheAnswerAskedBefore()
    {
        QFETCH(QString, request);
        QFETCH(QString, payload);
        QFETCH(QStringList, shown);
        ListFixture f;
        f.rows["recent:"] = {row("r1")};
        f.rows["match_url:example.com"] = {row("e1")};
        f.rows["category:creditcard"] = {row("card1")};
        // The hide asks for the recent items off this thread; the browser's request comes before they do.
        f.list->handleHelperWindowVisibleChanged(false);
        f.helper.deliver(request, payload.toUtf8().constData(), "c1");
        // Compared without waiting, since these lists are installed within the delivery itself.
        QCOMPARE(f.shownUuids(), shown);
        // First the pool finishes the query for the recent items, then the event loop delivers its
        // answer. Only after both steps does the second comparison show that r1 was turned away.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(f.shownUuids(), shown);
    }

    // The site's logins reloaded after a cleared search never land over a search typed meanwhile.
    void aLateSiteReloadDoesNotReplaceANewerSearch()
    {
        ListFixture f;
        f.rows["match_url:example.com"] = {row("e1")};
        f.rows[":ab"] = {row("ab1")};
        f.rows[":x"] = {row("x1")};
        f.helper.deliver("show_logins", "{\"url\":\"https://example.com/\"}", "c1");
        f.list->handleSearchFieldTextChanged("ab");
        QTRY_COMPARE_WITH_TIMEOUT(f.shownUuids(), QStringList{"ab1"}, 5000);
        f.rows["match_url:example.com"] = {row("e1"), row("e2")};
        // Records what is shown each time the empty indicator is renewed. The final rows alone
        // would not reveal site logins that appeared briefly and were then replaced by the search.
        QStringList installed;
        const QMetaObject::Connection watch = connect(f.list.get(), &HelperListModel::reloadEmptyIndicator, this,
                                                      [&] { installed << f.shownUuids().join(','); });
        // The two calls follow each other without the event loop running, so the site's reload is
        // still unanswered when the search for "x" starts.
        f.list->handleSearchFieldTextChanged(QString());
        f.list->handleSearchFieldTextChanged("x");
        QTRY_COMPARE_WITH_TIMEOUT(f.shownUuids(), QStringList{"x1"}, 5000);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // The watcher writes to a list that is declared after the fixture and so destroyed before
        // it; it has to be disconnected before the fixture ends the model.
        disconnect(watch);
        QCOMPARE(f.shownUuids(), QStringList{"x1"});
        // The rows of one recording are joined with a comma, so the site's two new logins would be
        // the single entry "e1,e2".
        QVERIFY2(!installed.contains("e1,e2"), qPrintable(installed.join(" | ")));
    }

    // The generated password answers the browser whose generator is open; a
    // generator opened on the list's page answers the list's browser; after a
    // hide nobody's request is open.
    void generatedPasswordReachesTheBrowserThatAsked_data()
    {
        QTest::addColumn<QString>("listClient");
        QTest::addColumn<bool>("hotkeyFirst");
        QTest::addColumn<QString>("generatorClient");
        QTest::addColumn<bool>("hiddenBetween");
        QTest::addColumn<QString>("answered"); // empty: nothing sent
        QTest::newRow("another browser's generator") << "c1" << false << "c2" << false << "c2";
        QTest::newRow("after the hotkey") << "c1" << true << "c2" << false << "c2";
        QTest::newRow("opened on the list's page") << "c1" << false << "" << false << "c1";
        // The hide ends c2's request and c1's alike, so the password filled afterwards goes to
        // neither.
        QTest::newRow("an old generator was closed") << "c1" << false << "c2" << true << "";
        QTest::newRow("the list's page after a hide") << "c1" << false << "" << true << "";
    }

    void generatedPasswordReachesTheBrowserThatAsked()
    {
        QFETCH(QString, listClient);
        QFETCH(bool, hotkeyFirst);
        QFETCH(QString, generatorClient);
        QFETCH(bool, hiddenBetween);
        QFETCH(QString, answered);
        ListFixture f;
        f.helper.deliver("show_default", "{}", listClient);
        if (hotkeyFirst) {
            // Follows the hotkey's path by hand: the list forgets its browser and the messaging is
            // told of the hotkey, so c1 no longer counts as waiting.
            f.list->clearClientUuid();
            f.helper.messaging->handleHotkey(1);
        }
        // An empty client means that no browser asked for the generator, as when it is opened from
        // the list's own page; the answer then depends on the list's client.
        if (!generatorClient.isEmpty()) {
            QSignalSpy opened(f.list.get(), &HelperListModel::showPasswordGenerator);
            f.helper.deliver("show_password_generator", "{}", generatorClient);
            QCOMPARE(opened.count(), 1);
        }
        // The list and the messaging are both told of the hide, as each is called separately here.
        if (hiddenBetween) {
            f.list->handleHelperWindowVisibleChanged(false);
            f.helper.messaging->handleHelperWindowVisibleChanged(false);
        }
        f.list->fillPassword("G3n!");
        // With nothing sent there is no first answer to look at, so this case ends here.
        if (answered.isEmpty()) {
            QVERIFY(f.helper.sent.isEmpty());
            return;
        }
        QCOMPARE(f.helper.sent.size(), 1);
        QCOMPARE(f.helper.sent[0].name, QString("generated_password_result"));
        QCOMPARE(f.helper.sent[0].client, answered);
    }

    void twoBrowsers_data()
    {
        QTest::addColumn<QString>("between"); // what happens after browser c1 asked for its logins
        QTest::addColumn<QString>("domain");  // the site the list shows then
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("answer"); // "name client" of what the double click sends, or empty
        const QStringList c1Logins{"e1"};
        QTest::newRow("nothing") << ""
                                 << "example.com" << c1Logins << "autofill_login c1";
        // The expected text ends in a blank because the client after it is empty: the choice
        // launches the login instead of answering c1.
        QTest::newRow("the window hid") << "hide"
                                        << "" << QStringList() << "launch_login ";
        // c2's list starts from its recent items: c1's site and logins are not handed to it.
        QTest::newRow("c2 waits for the first unlock") << "request_first_unlock"
                                                       << "" << QStringList() << "autofill_login c2";
        // The list keeps showing c1's site, yet a double click sends nothing: c2's newer request
        // has ended c1's, and it did not ask for a login.
        QTest::newRow("c2 asks for its PIN") << "ask_pin_user"
                                             << "example.com" << c1Logins << "";
        QTest::newRow("c2 asks to save a login") << "save_item"
                                                 << "example.com" << c1Logins << "";
        // Copying opens no request of its own, so c1's stays open and still gets the answer.
        QTest::newRow("c2 copies, showing no page") << "copy_to_clipboard"
                                                    << "example.com" << c1Logins << "autofill_login c1";
    }

    // Two browsers: the user's choice answers only the one whose request is
    // still open. A hide or a newer request of the other browser ends c1's.
    void twoBrowsers()
    {
        QFETCH(QString, between);
        QFETCH(QString, domain);
        QFETCH(QStringList, shown);
        QFETCH(QString, answer);
        ListFixture f;
        f.rows["match_url:example.com"] = {row("e1")};
        f.helper.deliver("show_logins", "{\"url\":\"https://example.com/\"}", "c1");
        QCOMPARE(f.shownUuids(), QStringList{"e1"});
        if (between == "hide") {
            f.list->handleHelperWindowVisibleChanged(false);
            f.helper.messaging->handleHelperWindowVisibleChanged(false);
            QVERIFY(f.list->clientUUID().isEmpty());
        } else if (!between.isEmpty()) {
            f.helper.deliver(between, "{}", "c2");
        }
        QCOMPARE(f.list->getCurrentDomain(), domain);
        // An empty domain in the data row stands for the recent items, so the expected mode
        // follows from it without a column of its own.
        QCOMPARE(f.list->listMode(), domain.isEmpty() ? HelperListModel::Recents : HelperListModel::SiteLogins);
        // No recent items are scripted, so this holds without waiting whether or not their answer
        // has arrived.
        QCOMPARE(f.shownUuids(), shown);
        f.list->handleDoubleClicked({{"uuid", "e1"}, {"vault_uuid", "primary"}});
        QStringList sent;
        // Joins name and client into one text for each answer, so a single comparison covers how
        // many were sent, what they were and who got them.
        for (const SentAnswer& a : f.helper.sent)
            sent << a.name + " " + a.client;
        QCOMPARE(sent, answer.isEmpty() ? QStringList() : QStringList{answer});
    }
};

// Supplies the application object and the event loop that the polling and the queued answers of
// these tests run on.
QTEST_MAIN(HelperListModelTest)
#include "tst_HelperListModel.moc"
