// The main window's actions are on and off, and named, as the state of the window asks, in the
// program's own application object with all its components. Each state is reached as a person
// reaches it: on a portable drive's vault with items, by clicks and keys on the main window, the
// vault switcher and the tray icon; on a fresh data folder, the welcome page. On the way, the
// advisory that the alert service on 127.0.0.1 sends after the unlock is opened from its alert,
// and the assistant's settings are changed from its menu.
#include "LoopbackHttp.h"
#include "PortableDrive.h"
#include "SeedItems.h"
#include "WindowHand.h"

#include "assistant/app/AssistantComponents.h"
#include "assistant/app/HelperWindow.h"
#include "program/ProgramComponents.h"
#include "unlock/app/UnlockComponents.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/app/Application.h"
#include "shell/app/MainWindow.h"
#include "shell/app/StartupSteps.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/platform/FloatingWindow.h"
#include "shell/platform/SystemTray.h"
#include "shell/portable/PortableSettings.h"
#include "shell/prefs/Preferences.h"

#include "alerts/AlertManager.h"

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <optional>

using namespace WindowHand;

namespace {

const char kPassword[] = "Copper-Meadow-Falcon-71";
// The password of the second vault, typed twice by creatingAVault.
const char kVaultPassword[] = "Velvet-Orchard-Granite-38";

// What the alert service tells the program after the unlock: no update, one advisory in the
// restricted markup.
const char kAdvisoryTag[] = "advisory-road-1";
const char kAdvisoryTitle[] = "Service notice";
const char kAdvisoryBrief[] = "Sync pauses for an hour on Sunday.";
// The advisory's page is expected to give this text back with its tags, as sent.
const char kAdvisoryDescription[] = "Items saved meanwhile sync <b>afterwards</b>.";

// The reply's tag is the one the advisory test later asks the alert manager about, so both use the
// same constant.
QByteArray alertServiceReply()
{
    const QJsonObject advisory{
        {"title", kAdvisoryTitle}, {"brief", kAdvisoryBrief}, {"description", kAdvisoryDescription}, {"p", 9}};
    return QJsonDocument(QJsonObject{{"update", false}, {"tag", kAdvisoryTag}, {"advisory", advisory}})
        .toJson(QJsonDocument::Compact);
}

// Three logins to select, one in the trash and one archived.
const SeedItems::Login kLogins[] = {
    {"6a1f0c2e-1b3d-4c5e-8f70-0a1b2c3d4e01", "Alder", "alder@example.org", "Alder-pass-1", "https://alder.example.org",
     "", ""},
    {"6a1f0c2e-1b3d-4c5e-8f70-0a1b2c3d4e02", "Birch", "birch@example.org", "Birch-pass-2", "https://birch.example.org",
     "", ""},
    {"6a1f0c2e-1b3d-4c5e-8f70-0a1b2c3d4e03", "Cedar", "cedar@example.org", "Cedar-pass-3", "https://cedar.example.org",
     "", ""},
    {"6a1f0c2e-1b3d-4c5e-8f70-0a1b2c3d4e04", "Dropped", "dropped@example.org", "Dropped-pass-4", "", "", ""},
    {"6a1f0c2e-1b3d-4c5e-8f70-0a1b2c3d4e05", "Shelved", "shelved@example.org", "Shelved-pass-5", "", "", ""},
};

// Sends one item command whose list holds a single item of the primary vault. A reply without
// "success" counts as a failure, since a missing JSON value reads as false.
bool moveTo(const CommandProcessorUI& bridge, const char* action, const char* uuid)
{
    const QJsonArray metas{QJsonObject{{"uuid", uuid}, {"vault_uuid", "primary"}}};
    return SeedItems::send(bridge, "item", action, {{"item_meta_list", metas}}).value("success").toBool();
}

// Run as its own process, so that the core's files are closed before the program opens the folder.
int seedDataFolder(const QString& data)
{
    // The result becomes the exit code of the seeding process: 0 when all is in place, 5 when a
    // login could not be added, 6 when one could not be moved, or whatever newPrimaryVault gave.
    CommandProcessorUI bridge;
    if (const int failed = SeedItems::newPrimaryVault(bridge, data, kPassword, QString()))
        return failed;
    for (const SeedItems::Login& login : kLogins)
        if (!SeedItems::add(bridge, SeedItems::login(bridge, login)))
            return 5;
    // The two logins are picked by their place in kLogins, the fourth for the trash and the fifth
    // for the archive; a login put in before them would shift which ones are moved.
    if (!moveTo(bridge, "move_trash", kLogins[3].uuid) || !moveTo(bridge, "move_archived", kLogins[4].uuid))
        return 6;
    return 0;
}

// Every action of the window's set, enabled and named as at one moment.
struct Snapshot {
    // Both tables are keyed by the action's object name, which is also what the table of states
    // uses.
    QHash<QString, bool> enabled;
    QHash<QString, QString> texts;
};

// Reads the set through its meta-object, so an action added to the set is taken in without a
// change here.
Snapshot snapshotOf(QObject* actions)
{
    Snapshot shot;
    const QMetaObject* meta = actions->metaObject();
    // Starting at the offset leaves out the properties inherited from base classes, such as
    // QObject's own objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        auto* action = qvariant_cast<QObject*>(meta->property(i).read(actions));
        // A property that holds no object casts to null and is passed over, and so is an object
        // without an "enabled" property.
        if (action && action->metaObject()->indexOfProperty("enabled") >= 0) {
            shot.enabled.insert(action->objectName(), action->property("enabled").toBool());
            shot.texts.insert(action->objectName(), action->property("text").toString());
        }
    }
    return shot;
}

// Takes the snapshot at the moment a flag of the window's state turns on: some states last
// only while the core works.
class MomentRecorder : public QObject {
    Q_OBJECT
public:
    // Finds the flag's notify signal by name at run time and ties it to the slot below. The flag
    // must be a property with a notify signal, and the state, the actions and the flag's text must
    // outlive the recorder, which keeps bare pointers to them.
    MomentRecorder(QObject* state, const char* flag, QObject* actions) : state_(state), flag_(flag), actions_(actions)
    {
        const QMetaObject* meta = state->metaObject();
        const QMetaProperty property = meta->property(meta->indexOfProperty(flag));
        connect(state, property.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("changed()")));
    }
    // Stays empty until the flag has been seen on, which the roads pass on as "not reached".
    std::optional<Snapshot> shot;
public slots:
    void changed()
    {
        // The notify signal also comes when the flag turns off, so its value is checked. The first
        // snapshot stays; a later turn of the flag does not replace it.
        if (!shot && state_->property(flag_).toBool())
            shot = snapshotOf(actions_);
    }

private:
    QObject* state_;
    const char* flag_;
    QObject* actions_;
};

// The portable program's start on a data folder without a vault: the folder chooser, where the
// folder of that name is picked from the recent ones and opened with OK.
void pickTheRecentFolder(const QString& name)
{
    QListView* recent = nullptr;
    QModelIndex row;
    // The dialog, its list and the rows are looked up anew at each poll, because this may run
    // before the chooser has filled its list. The slash before the name keeps the match to a whole
    // folder name: a path ending in "/Fresh" matches, one ending in "/NotFresh" does not. When the
    // wait runs out the dialog stays open, and the time limit that the outer process sets ends the
    // run.
    if (!QTest::qWaitFor([&] {
            QWidget* dialog = QApplication::activeModalWidget();
            recent = dialog ? dialog->findChild<QListView*>("recentListView") : nullptr;
            for (int i = 0; recent && recent->isVisible() && recent->model() && i < recent->model()->rowCount(); ++i)
                if (recent->model()->index(i, 0).data().toString().endsWith('/' + name))
                    row = recent->model()->index(i, 0);
            return row.isValid();
        }))
        return;
    // Item views take their mouse events on the viewport, and visualRect is in the viewport's
    // coordinates.
    QTest::mouseClick(recent->viewport(), Qt::LeftButton, {}, recent->visualRect(row).center());
    auto* buttons = QApplication::activeModalWidget()->findChild<QDialogButtonBox*>("buttonBox");
    // OK is clicked when the choice of the row has enabled it; otherwise the dialog stays open.
    if (buttons && buttons->button(QDialogButtonBox::Ok)->isEnabled())
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Where a state is found: the seeded vault, or a data folder with no vault yet.
enum class Folder { Seeded, Fresh };

} // namespace

// Qt Test runs the private slots in the order they are declared, and all of them share one window.
// initTestCase unlocks the seeded vault, the advisory and assistant tests leave the main page
// showing, the table of states walks on from there and ends locked, and the shortcut test starts
// from that lock. Reordering the slots, or running the last one alone, breaks its starting
// condition.
class ActionStatesTest : public QObject {
    Q_OBJECT
    Folder folder;
    // The application owns the window and its items; these pointers turn null if one is destroyed.
    QPointer<QQuickWindow> window;
    QPointer<QQuickItem> mainStack;

    // Both objects are read from the window's properties at each use, so nothing is kept here that
    // could go stale. The window must exist before they are called.
    QObject* uiState() const { return qvariant_cast<QObject*>(window->property("uiState")); }
    QObject* actions() const { return qvariant_cast<QObject*>(window->property("gActions")); }

    // Gives true at once when the flag already has the value. A property that does not exist reads
    // as false, so a misspelt flag waited on for false would pass without a wait.
    bool waitFor(const char* flag, bool value, int timeout = 10000) const
    {
        return QTest::qWaitFor([&] { return uiState()->property(flag).toBool() == value; }, timeout);
    }

    // The result has a value each time; the optional type lets a road write its success and
    // std::nullopt in one conditional expression.
    std::optional<Snapshot> now() const
    {
        // A delayed action's work and the bindings after a click settle first.
        QTest::qWait(150);
        return snapshotOf(actions());
    }

    // Serves both the first unlock and the one after the lock road. It needs the login page to
    // show within 20 seconds and types into that page's own field.
    bool unlockByTyping()
    {
        QQuickItem* screen = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    return (screen = window->findChild<QQuickItem*>("masterPasswordScreen")) && screen->isVisible();
                },
                20000))
            return false;
        auto* field = qvariant_cast<QQuickItem*>(screen->property("passwordField"));
        if (!field)
            return false;
        window->requestActivate();
        // The keys go to the window, not to an item, so the field must hold the focus before the
        // first one is sent.
        field->forceActiveFocus();
        type(window, kPassword);
        QTest::keyClick(window.data(), Qt::Key_Return);
        // Two things are awaited in turn: the core's vault becomes ready, then the window's state
        // says that it is no longer locked. Going on after the first alone could meet the login
        // page still in place.
        return QTest::qWaitFor([] { return UnlockComponents::primaryVault()->state() == KelvraEnum::VaultState_Ready; },
                               60000) &&
               waitFor("locked", false);
    }

    // Null while the list has made no such row. The row found may be hidden, which is why callers
    // that wait for it also ask isVisible.
    QQuickItem* row(int index) const { return findItem(window->contentItem(), QString("itemRow_%1").arg(index)); }

    // Clicks the sidebar's entry of that group once it shows whole, the sidebar turned with the
    // wheel towards it; an entry beyond the sidebar's ends is not made.
    bool clickSidebarEntry(const QString& group)
    {
        QQuickItem* tree = nullptr;
        if (!QTest::qWaitFor([&] {
                return (tree = shownItem(window->contentItem(), "treeview")) && tree->property("count").toInt() > 0;
            }))
            return false;
        // The sidebar's own place is measured once, since turning the wheel moves its content and
        // not its frame.
        const QRectF shown = tree->mapRectToScene(QRectF(0, 0, tree->width(), tree->height()));
        bool down = true;
        // The number of turns is bounded, so a group that does not exist ends in the warning below
        // instead of an endless search.
        for (int turn = 0; turn < 40; ++turn) {
            // A click on a moving list only stops it.
            if (!QTest::qWaitFor([&] { return !tree->property("moving").toBool(); }))
                return false;
            QQuickItem* entry = findItem(tree, "sideRow_" + group);
            const QRectF place = entry && entry->isVisible()
                                     ? entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()))
                                     : QRectF();
            // The whole row must lie inside the sidebar: the centre of a row that is cut off could
            // fall outside the sidebar, and the click would land on something else.
            if (!place.isNull() && place.top() >= shown.top() && place.bottom() <= shown.bottom()) {
                window->requestActivate();
                QTest::mouseClick(window.data(), Qt::LeftButton, {}, centreOf(entry));
                return true;
            }
            // A row that exists but is not wholly in view tells the direction by its top edge.
            // With the sidebar from 60 to 660, a row from 640 to 680 has its top below 60, so the
            // search goes down; one from 40 to 80 starts above it, so the search goes up. A row
            // not made yet gives no hint: the search keeps its direction and turns upwards at the
            // end of the list.
            if (!place.isNull())
                down = place.top() >= shown.top();
            else if (tree->property("atYEnd").toBool())
                down = false;
            const QPointF at = shown.center();
            // A wheel notch is 120 units, so each event turns three notches; a negative angle
            // moves the list towards its end.
            QWheelEvent wheel(at, window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, down ? -360 : 360),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // A flick's speed is measured between the events' times.
            wheel.setTimestamp(ulong(QDateTime::currentMSecsSinceEpoch()));
            QCoreApplication::sendEvent(window.data(), &wheel);
            // Gives the list time to start moving, so that the check at the top of the loop waits
            // for this turn and does not pass before it.
            QTest::qWait(50);
        }
        // Lists the entries that do show, so a failed run tells a renamed group from an empty
        // sidebar.
        qWarning("no sidebar entry %s among: %s", qPrintable(group), qPrintable(sidebarEntries().join(", ")));
        return false;
    }

    // The sidebar's entry of that group, then the list's rows.
    bool showGroup(const QString& group)
    {
        // A group without items fails here, because its first row does not come; anEmptyCategory
        // therefore clicks the entry without this wait.
        return clickSidebarEntry(group) && QTest::qWaitFor([&] { return row(0) && row(0)->isVisible(); });
    }

    QStringList sidebarEntries() const
    {
        QStringList names;
        // A std::function captured by reference lets the lambda call itself while it walks the
        // scene's items. Walking child items, not QObject children, also reaches list rows that
        // have no QObject parent.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            // The prefix "sideRow_" has eight characters, so "sideRow_trash" is listed as "trash",
            // the form clickSidebarEntry takes.
            if (item->objectName().startsWith("sideRow_") && item->isVisible())
                names << item->objectName().mid(8);
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(window->contentItem());
        return names;
    }

    // The row may still be on its way after a change of group, so it is awaited first; itemVisible
    // then confirms that the window's state has followed the click.
    bool selectFirstRow()
    {
        return QTest::qWaitFor([&] { return row(0) && row(0)->isVisible(); }) && clickShown(window, "itemRow_0") &&
               waitFor("itemVisible", true);
    }

    // All items, a click on the first row, then one with the key held down on another row.
    bool selectWithKeyHeld(Qt::Key key, int other)
    {
        // The plain click on the first row sets where the selection starts. Ctrl with row 1 adds
        // that row, and Shift with row 2 extends the selection from row 0 to row 2.
        if (!showGroup("allitems") || !selectFirstRow())
            return false;
        // A made-up mouse event carries its own modifiers, so the held key is named in the click
        // as well as pressed.
        const Qt::KeyboardModifiers held = key == Qt::Key_Control ? Qt::ControlModifier : Qt::ShiftModifier;
        QTest::keyPress(window.data(), key);
        // The row must exist here, as it is used without a check; the three logins that are
        // neither trashed nor archived give rows 0 to 2.
        QTest::mouseClick(window.data(), Qt::LeftButton, held, centreOf(row(other)));
        QTest::keyRelease(window.data(), key, held);
        return waitFor("multiSelected", true);
    }

    // The vault switcher of the sidebar's header, then its row of that vault.
    bool pickVault(const QString& uuid)
    {
        // The pop-up is a property of the main stack, while its header button is found by name in
        // the window.
        auto* vaults = qvariant_cast<QObject*>(mainStack->property("vaultsPopup"));
        if (!vaults || !clickShown(window, "vaultHeader") ||
            !QTest::qWaitFor([&] { return vaults->property("opened").toBool(); }))
            return false;
        auto* list = vaults->findChild<QQuickItem*>("vaultList");
        for (int i = 0; list && i < list->property("count").toInt(); ++i) {
            // Searching for shown rows passes over those the list has not made or has hidden. The
            // row is then known by its uuid property, not by its place, so the order of the vaults
            // does not matter.
            QQuickItem* vault = shownItem(list, QString("vaultRow_%1").arg(i));
            if (vault && vault->property("uuid").toString() == uuid) {
                QTest::qWait(250);
                QTest::mouseClick(window.data(), Qt::LeftButton, {}, centreOf(vault));
                // Success means that the pop-up has closed; callers check the content that follows
                // through showGroup.
                return QTest::qWaitFor([&] { return !vaults->property("visible").toBool(); });
            }
        }
        return false;
    }

    // The assistant's ⋯ button, then that entry of its menu.
    static bool chooseFromMenuOf(QQuickView* assistant, const QString& entry)
    {
        // The menu is looked up after the click on its button. When it cannot be found,
        // chooseFromMenu gets null, waits in vain and gives false.
        return clickShownIn(assistant, assistant->contentItem(), "helperMoreButton") &&
               chooseFromMenu(assistant, assistant->rootObject()->findChild<QObject*>("helperMenu"), entry);
    }

    // ---- the roads ----

    std::optional<Snapshot> anEmptyCategory()
    {
        // No note is seeded, so this category has no row to wait for. The roads before it left an
        // item selected, and the change of itemVisible to false shows that the window has followed
        // the click.
        if (!clickSidebarEntry("note"))
            return std::nullopt;
        return waitFor("itemVisible", false) ? now() : std::nullopt;
    }

    std::optional<Snapshot> oneItem() { return showGroup("allitems") && selectFirstRow() ? now() : std::nullopt; }

    // "Add to Favorite" of the row's menu.
    std::optional<Snapshot> oneItemMadeAFavourite()
    {
        // Starts from the selected first row that oneItem left and does not choose a group itself.
        auto* list = window->findChild<QQuickItem*>("mainList");
        if (!list || !clickShown(window, "itemRow_0", Qt::RightButton))
            return std::nullopt;
        QObject* menu = nullptr;
        // The list's contextMenu property is read at each poll, so it does not matter whether the
        // menu is set before or after the right click.
        if (!QTest::qWaitFor([&] {
                return (menu = qvariant_cast<QObject*>(list->property("contextMenu"))) &&
                       menu->property("opened").toBool();
            }) ||
            !chooseFromMenu(window, menu, menuEntryOfAction(menu, "favoriteAction")))
            return std::nullopt;
        // The entry was found by its action, as its text is what changes. The new text is awaited
        // because the choice alone does not mean that the item has already changed.
        QObject* favourite = qvariant_cast<QObject*>(actions()->property("favoriteAction"));
        return QTest::qWaitFor([&] { return favourite->property("text").toString() == "Remove from Favorite"; })
                   ? now()
                   : std::nullopt;
    }

    std::optional<Snapshot> severalByCtrl() { return selectWithKeyHeld(Qt::Key_Control, 1) ? now() : std::nullopt; }
    std::optional<Snapshot> severalByShift() { return selectWithKeyHeld(Qt::Key_Shift, 2) ? now() : std::nullopt; }

    // This group holds the login that the seeding moved to the trash; its first row must show
    // before it can be selected.
    std::optional<Snapshot> trash() { return showGroup("trash") && selectFirstRow() ? now() : std::nullopt; }
    std::optional<Snapshot> archived() { return showGroup("archived") && selectFirstRow() ? now() : std::nullopt; }

    // "Create New" of the vault switcher, a name, "Create New", the password twice: the state
    // while the core creates the vault.
    std::optional<Snapshot> creatingAVault()
    {
        // Leaves the archive, where the road before ended, for a list with items.
        if (!showGroup("allitems"))
            return std::nullopt;
        auto* vaults = qvariant_cast<QObject*>(mainStack->property("vaultsPopup"));
        if (!vaults || !clickShown(window, "vaultHeader") ||
            !QTest::qWaitFor([&] { return vaults->property("opened").toBool(); }) || !clickShown(window, "createVault"))
            return std::nullopt;
        // A guarded pointer, so that the deletion of the pop-up can be seen below as the end of
        // the whole dialogue.
        QPointer<QObject> popup;
        if (!QTest::qWaitFor([&] {
                return (popup = mainStack->findChild<QObject*>("AddVaultPopup")) && popup->property("opened").toBool();
            }))
            return std::nullopt;
        // The searches below stay inside the pop-up's content, since its pages use item names that
        // also occur elsewhere in the window.
        auto* content = qvariant_cast<QQuickItem*>(popup->property("contentItem"));
        QQuickItem* name = nullptr;
        if (!QTest::qWaitFor([&] { return (name = shownItem(content, "vaultNameField")); }))
            return std::nullopt;
        name->forceActiveFocus();
        type(window, "Travel");
        // The two buttons belong to steps that follow each other; clickShownIn waits until a
        // button shows and its page stack has come to rest, so the second click cannot hit a
        // moving page.
        if (!clickShownIn(window, content, "continueButton") || !clickShownIn(window, content, "createNewButton"))
            return std::nullopt;
        QQuickItem* page = nullptr;
        QQuickItem* field = nullptr;
        // The page is awaited as settled before its field is used, because focus given during the
        // slide could be taken away again.
        if (!QTest::qWaitFor([&] {
                return (page = shownItem(content, "NewVaultPage")) && settled(page) &&
                       (field = shownItem(page, "newPasswordField"));
            }))
            return std::nullopt;
        field->forceActiveFocus();
        type(window, kVaultPassword);
        // Return moves on to the confirmation, whose field is looked for inside the same page.
        QTest::keyClick(window.data(), Qt::Key_Return);
        QQuickItem* confirm = nullptr;
        if (!QTest::qWaitFor([&] { return (confirm = shownItem(page, "confirmPasswordField")); }))
            return std::nullopt;
        confirm->forceActiveFocus();
        type(window, kVaultPassword);
        // Made before the Return that starts the work, since the flag can turn on and off again
        // between two polls of a wait.
        MomentRecorder creating(uiState(), "creatingNewVault", actions());
        QTest::keyClick(window.data(), Qt::Key_Return);
        // The pop-up must be gone and the flag off before the next road starts, or its clicks
        // would meet the work still going on.
        if (!QTest::qWaitFor([&] { return !popup; }, 30000) || !waitFor("creatingNewVault", false))
            return std::nullopt;
        return creating.shot;
    }

    std::optional<Snapshot> twoVaults()
    {
        // By now the vault from creatingAVault is the second one, which is what the table's
        // "Backup All Vaults" and enabled addToVaultAction rest on. The primary vault is picked
        // because it holds the seeded items.
        return pickVault("primary") && showGroup("allitems") && selectFirstRow() ? now() : std::nullopt;
    }

    std::optional<Snapshot> allVaults()
    {
        return pickVault("all") && showGroup("allitems") && selectFirstRow() ? now() : std::nullopt;
    }

    // A click on the tray icon, as the desktop reports it, shows the assistant.
    std::optional<Snapshot> assistantShowing()
    {
        // The signal is emitted by hand because a test cannot click the desktop's tray. The point
        // passed is the window's top right corner, in place of the icon's position.
        HelperWindow* helper = AssistantComponents::helperWindow();
        auto* tray = helper ? helper->findChild<SystemTray*>() : nullptr;
        if (!tray)
            return std::nullopt;
        emit tray->activated(window->geometry().topRight());
        if (!QTest::qWaitFor([&] { return helper->isWindowVisible(); }))
            return std::nullopt;
        // Taken while the assistant still shows; the steps after it put the main window back in
        // charge for the next road.
        const std::optional<Snapshot> shot = now();
        // Escape hides it again.
        QQuickView* view = helper->floatingWindow()->view();
        view->requestActivate();
        QTest::keyClick(view, Qt::Key_Escape);
        if (!QTest::qWaitFor([&] { return !helper->isWindowVisible(); }))
            return std::nullopt;
        return shot;
    }

    // The sidebar's sync icon opens the vault's page; its sync section is set up to a folder,
    // picked in the file dialog by its typed path, then disconnected with the folder's data
    // deleted: the state while the core deletes it.
    std::optional<Snapshot> disconnectingTheSync()
    {
        // Declared first, so the folder outlives the whole road and is removed when the function
        // returns.
        QTemporaryDir synced;
        if (!synced.isValid() || !clickShown(window, "syncIcon"))
            return std::nullopt;
        QQuickItem* vaultPage = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (vaultPage = shownItem(window->contentItem(), "VaultPage")) && settled(vaultPage); }) ||
            !clickShownIn(window, vaultPage, "setupSyncButton"))
            return std::nullopt;
        QQuickItem* setup = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (setup = shownItem(window->contentItem(), "SetupSyncPage")) && settled(setup); }))
            return std::nullopt;
        // The dialog runs its own loop: it is answered from a timer.
        QTimer answer;
        answer.setInterval(100);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            // A tick that finds no file dialog yet does nothing, and the next one tries again.
            if (!name || !name->isVisible())
                return;
            // Stopped before the keys are sent, so that a further tick cannot answer the dialog a
            // second time while it handles them.
            answer.stop();
            name->setFocus();
            QTest::keyClicks(name, synced.path());
            QTest::keyClick(name, Qt::Key_Return);
        });
        // Must run before the click below, which does not return until the dialog has closed.
        answer.start();
        const bool picked = clickShownIn(window, setup, "syncRow_8");
        answer.stop();
        QQuickItem* disconnect = nullptr;
        if (!picked ||
            !QTest::qWaitFor(
                [&] { return (disconnect = shownItem(vaultPage, "disconnectButton")) && settled(disconnect); }, 20000))
            return std::nullopt;
        // The item is already found and at rest, so it is clicked without another wait.
        QTest::mouseClick(window.data(), Qt::LeftButton, {}, centreOf(disconnect));
        QQuickItem* question = nullptr;
        if (!QTest::qWaitFor([&] {
                return (question = shownItem(window->contentItem(), "SyncDisconnectPage")) && settled(question);
            }) ||
            !clickShownIn(window, question, "deleteSwitch"))
            return std::nullopt;
        // The recorder comes after the switch and before the confirming click, so it catches the
        // work this click starts.
        MomentRecorder deleting(uiState(), "disableSyncAction", actions());
        // Both conditions are needed: the flag is also off before the work begins, and a snapshot
        // alone would mean that the work is still running.
        if (!clickShownIn(window, question, "disconnectButton") ||
            !QTest::qWaitFor([&] { return deleting.shot && !uiState()->property("disableSyncAction").toBool(); },
                             20000))
            return std::nullopt;
        return deleting.shot;
    }

    std::optional<Snapshot> lockedByCtrlL()
    {
        // Leaves the vault page of the road before open beneath the login page; the shortcut test
        // later counts on both.
        window->requestActivate();
        QTest::keyClick(window.data(), Qt::Key_L, Qt::ControlModifier);
        return waitFor("locked", true) ? now() : std::nullopt;
    }

    std::optional<Snapshot> welcomePage()
    {
        // The one road of the fresh folder. The page showing and the state's flag are checked
        // apart, because the actions follow the flag.
        QQuickItem* page = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (page = findItem(window->contentItem(), "FirstSetupPage")) && page->isVisible(); }, 20000))
            return std::nullopt;
        return waitFor("welcomeVisible", true) ? now() : std::nullopt;
    }

    // One row of the table. Actions in neither list are not checked, so a row names those that its
    // state is about; texts maps an action's object name to the text it must show.
    struct State {
        const char* name;
        Folder folder;
        // A pointer to a member function, so the table can be static while the roads run on the
        // test object.
        std::optional<Snapshot> (ActionStatesTest::*reach)();
        QStringList on;
        QStringList off;
        QHash<QString, QString> texts;
    };

    // In the order a person goes: each road starts where the one before ended.
    static const QList<State>& states()
    {
        // The order carries state forward: the favourite needs the row that oneItem selected,
        // twoVaults and allVaults need the vault that creatingAVault made, and the lock comes last
        // of the seeded rows because the other roads need an unlocked window. A new row must start
        // from where its neighbour ends and leave the window fit for the next.
        static const QList<State> table{
            {"one item",
             Folder::Seeded,
             &ActionStatesTest::oneItem,
             {"newItemAction", "editAction", "duplicateAction", "copyPasswordAction", "copyUsernameAction",
              "copyUrlAction", "deleteAction", "archiveAction", "favoriteAction", "changeCategoryAction",
              "addTagAction", "lockAction", "syncAction", "exitAction", "clearClipboardAction"},
             {"addToVaultAction", "copyTotpAction"},
             {{"deleteAction", "Move to Trash"}, {"favoriteAction", "Add to Favorite"}, {"backupAction", "Backup"}}},
            {"one item made a favourite",
             Folder::Seeded,
             &ActionStatesTest::oneItemMadeAFavourite,
             {"favoriteAction", "editAction"},
             {},
             {{"favoriteAction", "Remove from Favorite"}}},
            {"no item, in an empty category",
             Folder::Seeded,
             &ActionStatesTest::anEmptyCategory,
             {"newItemAction", "lockAction", "syncAction", "settingsAction"},
             {"deleteAction", "copyPasswordAction", "editAction", "archiveAction", "favoriteAction"},
             {{"backupAction", "Backup"}}},
            {"several items, Ctrl held",
             Folder::Seeded,
             &ActionStatesTest::severalByCtrl,
             {"deleteAction", "addTagAction", "archiveAction", "changeCategoryAction"},
             {"editAction", "duplicateAction", "copyPasswordAction", "favoriteAction", "shareAction",
              "addToVaultAction"},
             {}},
            {"several items, Shift held",
             Folder::Seeded,
             &ActionStatesTest::severalByShift,
             {"deleteAction", "addTagAction", "archiveAction"},
             {"editAction", "copyPasswordAction", "copyUsernameAction"},
             {}},
            {"an item in the trash",
             Folder::Seeded,
             &ActionStatesTest::trash,
             {"deleteAction", "copyPasswordAction", "addTagAction"},
             {"archiveAction", "changeCategoryAction", "editAction", "duplicateAction", "favoriteAction"},
             {{"deleteAction", "Delete"}}},
            {"an archived item",
             Folder::Seeded,
             &ActionStatesTest::archived,
             {"deleteAction", "copyPasswordAction"},
             {"archiveAction", "changeCategoryAction", "favoriteAction", "editAction"},
             {{"deleteAction", "Move to Trash"}}},
            {"a further vault being created",
             Folder::Seeded,
             &ActionStatesTest::creatingAVault,
             {"lockAction"},
             {"exitAction"},
             {}},
            {"an item with two vaults",
             Folder::Seeded,
             &ActionStatesTest::twoVaults,
             {"addToVaultAction", "exitAction", "deleteAction"},
             {},
             {{"backupAction", "Backup All Vaults"}}},
            {"an item of all vaults shown",
             Folder::Seeded,
             &ActionStatesTest::allVaults,
             {"deleteAction", "editAction"},
             {"addToVaultAction"},
             {}},
            {"the assistant showing",
             Folder::Seeded,
             &ActionStatesTest::assistantShowing,
             {"lockAction", "exitAction", "aboutAction", "closeAction"},
             {"copyPasswordAction", "copyUsernameAction", "newItemAction", "editAction", "deleteAction", "syncAction",
              "clearClipboardAction", "settingsAction"},
             {}},
            {"the vault page deleting the synced data",
             Folder::Seeded,
             &ActionStatesTest::disconnectingTheSync,
             {"lockAction", "exitAction"},
             {"syncAction"},
             {}},
            {"locked by Ctrl+L",
             Folder::Seeded,
             &ActionStatesTest::lockedByCtrlL,
             {"exitAction", "aboutAction", "clearClipboardAction"},
             {"lockAction", "syncAction", "newItemAction", "settingsAction", "editAction", "copyPasswordAction"},
             {}},
            {"the welcome page of a fresh data folder",
             Folder::Fresh,
             &ActionStatesTest::welcomePage,
             {"exitAction", "aboutAction"},
             {"syncAction", "lockAction", "newItemAction", "settingsAction"},
             {}},
        };
        return table;
    }

    // Compares one snapshot with its row and returns a line for each action that differs.
    static QStringList differences(const State& state, const Snapshot& shot)
    {
        QStringList faults;
        // The default is chosen against the expectation: a name missing from the snapshot counts
        // as off in this list and as on in the next, so a misspelt or removed action is reported
        // in both.
        for (const QString& name : state.on)
            if (!shot.enabled.value(name, false))
                faults << name + " is off";
        for (const QString& name : state.off)
            if (shot.enabled.value(name, true))
                faults << name + " is on";
        // An action missing from the snapshot gives an empty text and is reported as reading "".
        for (auto it = state.texts.begin(); it != state.texts.end(); ++it)
            if (shot.texts.value(it.key()) != it.value())
                faults << QString("%1 reads \"%2\", not \"%3\"").arg(it.key(), shot.texts.value(it.key()), it.value());
        return faults;
    }

public:
    explicit ActionStatesTest(Folder where) : folder(where) {}

private slots:
    void initTestCase()
    {
        // The main window is made by Application::initialise, which main calls before the test
        // starts. If a check in this slot fails, Qt Test runs none of the test functions.
        window = Application::mainWindow()->window();
        QVERIFY(window);
        // A fixed size gives each run the same layout to click on; the advisory test compares its
        // panel with the resulting width.
        window->resize(1100, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        mainStack = window->findChild<QQuickItem*>("mainStack");
        QVERIFY(mainStack && uiState() && actions());
        // A fresh folder has no vault, so there is no password to type.
        if (folder == Folder::Seeded)
            QVERIFY(unlockByTyping());
    }

    // The update check that the unlock starts finds an advisory at the alert service; a click on
    // its alert in the window's corner opens the advisory's page, and its Done tells the core
    // that it was read.
    void theAdvisoryOpensFromItsAlert()
    {
        if (folder != Folder::Seeded)
            QSKIP("a fresh data folder is not unlocked");
        auto* alert = qvariant_cast<QObject*>(mainStack->property("gAlertPopup"));
        QVERIFY(alert);
        // The alert comes after the unlock, by way of a request to the local service, so it gets
        // more time than a plain change of the interface.
        QTRY_VERIFY_WITH_TIMEOUT(alert->property("opened").toBool(), 20000);
        QCOMPARE(alert->property("title").toString(), QString(kAdvisoryTitle));
        QCOMPARE(alert->property("subtitle").toString(), QString(kAdvisoryBrief));
        QVERIFY(clickShownIn(window, qvariant_cast<QQuickItem*>(alert->property("contentItem")), "alertBriefArea"));
        QQuickItem* panel = nullptr;
        // The assignment stands inside the condition because QTRY_VERIFY evaluates it again at
        // each try, and so looks the panel up anew.
        QTRY_VERIFY((panel = shownItem(window->contentItem(), "advisoryPopup")) &&
                    shownItem(panel, "advisoryDoneButton") && settled(shownItem(panel, "advisoryDoneButton")));
        // The panel has slid in once it stands at the window's right edge.
        QQuickItem* edge = shownItem(panel, "edgePanel");
        // At a content width of 1100 the panel's right edge must reach x = 1100. The cast gives
        // both sides the same type, which QCOMPARE asks for.
        QTRY_COMPARE(edge->mapToScene(QPointF(edge->width(), 0)).x(), qreal(window->contentItem()->width()));
        QVERIFY(!alert->property("visible").toBool());
        const auto textOf = [panel](const char* name) { return shownItem(panel, name)->property("text").toString(); };
        QCOMPARE(textOf("advisoryTitle"), QString(kAdvisoryTitle));
        QCOMPARE(textOf("advisoryBrief"), QString(kAdvisoryBrief));
        QCOMPARE(textOf("advisoryDescription"), QString(kAdvisoryDescription));
        // Checked before the click, so that the true value after it can be put down to Done and
        // not to the opening of the page.
        QVERIFY(!Kelvra::AlertManager::getInstance().isAdvisoryShown(kAdvisoryTag));
        QVERIFY(clickShownIn(window, panel, "advisoryDoneButton"));
        QTRY_VERIFY(Kelvra::AlertManager::getInstance().isAdvisoryShown(kAdvisoryTag));
        // The roads that follow start from the main page, so the test ends when that page is back
        // and the panel is gone.
        QVERIFY(waitFor("mainVisible", true));
        QTRY_VERIFY(!shownItem(window->contentItem(), "advisoryPopup"));
    }

    // The tray icon shows the assistant; its menu opens its settings, whose check boxes are
    // clicked on and off again: the detail page pinned over a hide, the window docked.
    void theAssistantsSettingsChangeByClicks()
    {
        if (folder != Folder::Seeded)
            QSKIP("the assistant of a fresh data folder has no settings to open");
        HelperWindow* helper = AssistantComponents::helperWindow();
        auto* tray = helper ? helper->findChild<SystemTray*>() : nullptr;
        // These are the preferences that the window's QML sees as cPreferences, so the clicks and
        // the checks concern the same object.
        auto* preferences =
            qvariant_cast<Preferences*>(Application::mainWindow()->rootContext()->contextProperty("cPreferences"));
        QVERIFY(tray && preferences);
        emit tray->activated(window->geometry().topRight());
        QTRY_VERIFY(helper->isWindowVisible());
        QQuickView* view = helper->floatingWindow()->view();
        QVERIFY(chooseFromMenuOf(view, "Settings"));
        QQuickItem* page = nullptr;
        QTRY_VERIFY((page = shownItem(view->contentItem(), "settingsHelperPage")) && settled(page));
        // The starting values are read and not assumed, so the test holds for either default.
        const bool pinned = preferences->isDetailHelperSticky();
        const bool docked = preferences->isHelperSticky();
        QCOMPARE(helper->sticked(), docked);
        // The first turn flips each box and the second puts it back. With pinned false, turn 1
        // expects false != true, which is true, and turn 2 expects false != false, which is false,
        // the value it started from.
        for (int turn = 1; turn <= 2; ++turn) {
            const bool changed = turn == 1;
            QVERIFY(clickShownIn(view, page, "pinDetailPage"));
            QTRY_COMPARE(preferences->isDetailHelperSticky(), pinned != changed);
            QCOMPARE(shownItem(page, "pinDetailPage")->property("checked").toBool(), pinned != changed);
            // The preference and the window's own docked state are both checked, as the box must
            // change the window and not just the stored value.
            QVERIFY(clickShownIn(view, page, "alwaysDocked"));
            QTRY_COMPARE(preferences->isHelperSticky(), docked != changed);
            QCOMPARE(helper->sticked(), docked != changed);
        }
        QVERIFY(clickShownIn(view, page, "settingsBack"));
        QTRY_VERIFY(shownItem(view->contentItem(), "listPage") &&
                    !shownItem(view->contentItem(), "settingsHelperPage"));
        // The browser settings open above the assistant's; Escape hides the window from there too,
        // and the tray icon shows it again at its list.
        QVERIFY(chooseFromMenuOf(view, "Settings"));
        // Looked up again, because going back took the earlier settings page away.
        QTRY_VERIFY((page = shownItem(view->contentItem(), "settingsHelperPage")) && settled(page));
        QVERIFY(clickShownIn(view, page, "browserSettingsEntry"));
        QQuickItem* browsers = nullptr;
        QTRY_VERIFY((browsers = shownItem(view->contentItem(), "browserSettingsPage")) && settled(browsers));
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(!helper->isWindowVisible());
        emit tray->activated(window->geometry().topRight());
        QTRY_VERIFY(helper->isWindowVisible());
        QTRY_VERIFY(shownItem(view->contentItem(), "listPage") &&
                    !shownItem(view->contentItem(), "browserSettingsPage"));
        // The assistant is hidden again, so that the table of states starts with the main window
        // alone.
        view->requestActivate();
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(!helper->isWindowVisible());
    }

    void eachStateSetsTheActions()
    {
        // Faults are gathered over all states and reported together, so one run shows each state
        // that differs and not just the first.
        QStringList faults;
        for (const State& state : states()) {
            if (state.folder != folder)
                continue;
            // A road that fails is noted and the walk goes on. Since each road starts where the
            // last one ended, the first "not reached" is the one to look at; later ones may follow
            // from it.
            const std::optional<Snapshot> shot = (this->*state.reach)();
            if (!shot)
                faults << QString("%1: not reached").arg(state.name);
            // A state that was not reached gives an empty list here, so it adds no further faults.
            // The list is a temporary that the range-for keeps alive for the whole loop.
            for (const QString& fault : shot ? differences(state, *shot) : QStringList())
                faults << QString("%1: %2").arg(state.name, fault);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // Ctrl+<row> picks the vault of that row of the switcher, and only while the main page
    // shows; the table's last road left the window locked.
    void theVaultShortcutsPickOnlyWhileTheMainPageShows()
    {
        if (folder != Folder::Seeded)
            QSKIP("a fresh data folder has one vault and no shortcuts");
        QObject* vaults = Application::mainWindow()->rootContext()->contextProperty("gVaultModel").value<QObject*>();
        // The lock is a precondition left by the table's last seeded road; without it the first
        // half would prove nothing.
        QVERIFY(vaults && uiState()->property("locked").toBool());
        const auto active = [vaults] { return vaults->property("activeVaultUUID").toString(); };
        const QString before = active();
        window->requestActivate();
        QTest::keyClick(window.data(), Qt::Key_2, Qt::ControlModifier);
        // Nothing is expected to happen, so there is no condition to poll for; a fixed wait gives
        // a wrong pick the time to show.
        QTest::qWait(300);
        QCOMPARE(active(), before);

        QVERIFY(unlockByTyping());
        // The vault page that the disconnect road left open shows again once the login page has
        // slid out; Escape closes it.
        auto* stack = window->findChild<QQuickItem*>("pageStack");
        QVERIFY(stack);
        // A depth of 2 is the main page with the vault page on it. Waiting for the stack to rest
        // keeps Escape from arriving during the slide.
        QTRY_VERIFY(stack->property("depth").toInt() == 2 && settled(stack));
        QTest::keyClick(window.data(), Qt::Key_Escape);
        QVERIFY(waitFor("mainVisible", true));
        QTest::keyClick(window.data(), Qt::Key_2, Qt::ControlModifier);
        // The new vault must differ from the one before and from "all", so the shortcut has picked
        // a single vault.
        QTRY_VERIFY(active() != before && active() != QLatin1String("all"));
        // The same shortcuts also reach the entry for all vaults, through 0.
        QTest::keyClick(window.data(), Qt::Key_0, Qt::ControlModifier);
        QTRY_COMPARE(active(), QString("all"));
    }
};

// The program plays three parts. Started plainly, it prepares a portable drive and runs itself
// there for each part; "--seed" fills a data folder and ends; "--seeded" and "--fresh" run the
// tests on one kind of folder. Separate processes are needed because each start settles on one
// data folder.
int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--seed") == 0) {
        QCoreApplication app(argc, argv);
        return seedDataFolder(QString::fromLocal8Bit(argv[2]));
    }
    if (argc < 2 || (std::strcmp(argv[1], "--seeded") != 0 && std::strcmp(argv[1], "--fresh") != 0)) {
        QCoreApplication app(argc, argv);
        const PortableDrive drive;
        // Exit code 2 means that the drive could not be set up, and 3 that the seeding failed; in
        // both cases no test has run.
        if (!drive.isReady())
            return 2;
        const QString seeded = drive.dataFolder("Data");
        if (drive.run({"--seed", seeded}, 120000) != 0)
            return 3;
        QStringList rest;
        // Arguments given by the caller, such as the name of one test function, are handed to both
        // runs.
        for (int i = 1; i < argc; ++i)
            rest << QString::fromLocal8Bit(argv[i]);
        drive.useData(seeded);
        // A run held up, by a dialog no one answers for one, ends and fails.
        const int failedSeeded = drive.run(QStringList{"--seeded"} + rest, 90000);
        drive.useData(drive.dataFolder("Fresh"));
        const int failedFresh = drive.run(QStringList{"--fresh"} + rest, 30000);
        // The fresh run takes place even when the seeded one fails; the seeded run's code is then
        // the one reported.
        return failedSeeded != 0 ? failedSeeded : failedFresh;
    }

    // As the program's main does it.
    const Folder folder = std::strcmp(argv[1], "--seeded") == 0 ? Folder::Seeded : Folder::Fresh;
    // The update and alert checks go to this process's alert service, or to a closed port.
    LoopbackHttp alertService;
    // The service lives in this function, so it goes on answering until the tests have ended. The
    // address is put in the environment before the application object exists, ahead of any check
    // that the unlock starts.
    alertService.answer("/kelvra/alert/", alertServiceReply().toStdString());
    qputenv("KELVRA_LOOPBACK_ALERT_SERVICE",
            folder == Folder::Seeded && alertService.listening() ? alertService.url("").c_str() : "http://127.0.0.1:9");
    prepareProcessEnvironment();
    QSettings nativeSettings;
    applyThemePreRead(nativeSettings);
    // Takes the mode out of the arguments by moving the program's name one place up: with "tst
    // --seeded -v2" the count goes from 3 to 2 and argv + 1 reads "tst -v2". Qt's application
    // classes take the count by reference, so it is a variable that outlives app.
    int count = argc - 1;
    argv[1] = argv[0];
    Application app(count, argv + 1);
    // The chooser opens inside settleDataFolder and blocks there. A timer queued beforehand fires
    // in the dialog's own event loop, where it can pick the folder.
    if (folder == Folder::Fresh)
        QTimer::singleShot(0, &app, [] { pickTheRecentFolder("Fresh"); });
    if (!settleDataFolder(*PortableSettings::instance()))
        return 6;
    // The order matters: the components are in place before the application is initialised, and
    // the test object comes last because its first slot asks for the finished main window.
    installProgramComponents();
    app.initialise();
    ActionStatesTest test(folder);
    // The result is the number of failed tests, which becomes the exit code that the outer process
    // reads.
    return QTest::qExec(&test, count, argv + 1);
}

#include "tst_ActionStates.moc"
