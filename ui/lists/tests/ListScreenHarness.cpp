/*
 * Builds the list, sidebar, vault, item page and editor models over one scripted core and hands
 * them to QML, so that screens can be tested without a real core. The constructor scripts the
 * replies first, then creates the services and models and connects them; publish() names them in a
 * QML context. From then on a model's command goes through the fake bridge to the handlers set in
 * script() and scriptItems(), and tests read back what was sent or override single replies. The
 * handlers share a set of trashed items, so lists and counts agree after a move to the trash.
 * Running script() again starts with an empty trash.
 */
#include "ListScreenHarness.h"

#include "CoreItem.h"

#include "CoreCategory.h"
#include "CoreCounts.h"
#include "CoreEcho.h"
#include "CoreFolder.h"

#include "CoreVault.h"

#include "CoreRefusal.h"
#include "CoreSync.h"

#include "items/app/ItemsComponents.h"
#include "items/editor/EditModel.h"
#include "items/icons/CustomIconModel.h"
#include "items/icons/IconModel.h"
#include "items/icons/ImageCropper.h"
#include "items/models/EditTagsModel.h"
#include "items/models/TemplateModel.h"
#include "items/page/DetailModel.h"
#include "items/services/ItemServices.h"
#include "lists/app/ListComponents.h"
#include "lists/main/MainListModel.h"
#include "lists/sidebar/SidebarModel.h"
#include "lists/vaults/VaultModel.h"

#include "setup/services/SetupServices.h"
#include "setup/sync/SyncHandler.h"
#include "tools/backup/BackupRestoreHandler.h"
#include "tools/pwned/PwnedHandler.h"
#include "tools/qr/QRCodeModel.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/secret/ProtectedText.h"
#include "unlock/secret/SecureText.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/app/FilePickerDialog.h"
#include "shell/device/DeviceInfo.h"
#include "shell/enums/KelvraEnum.h"
#include "shell/style/KelvraStyle.h"
#include "shell/worker/UtilityWorker.h"

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSet>
#include <QThreadPool>
#include <QtQml/qqml.h>

#include <mutex>

namespace {

const QString kWorkVault = "11111111-1111-4111-8111-111111111111";
const QString kOwnCategory = "c0ffee00-0000-4000-8000-000000000001";

// Pads with zeros so that sorting by title also sorts by number: titleOf(3, 2) is "item03", ahead
// of "item10".
QString titleOf(int i, int width) { return QString("item%1").arg(i, width, 10, QChar('0')); }

QJsonObject itemField(int uid, const QString& label, const QString& type, const QString& plain)
{
    // The value is "enc:" and the hex of the UTF-8 bytes, so "ab" becomes "enc:6162". The prefix
    // is what ListFakeCore::unprotect() looks for. The uid also serves as "orde", which keeps the
    // fields in the order of their uids.
    const QString value = "enc:" + QString::fromLatin1(plain.toUtf8().toHex());
    return {{"item_field_uid", uid}, {"label", label}, {"type", type}, {"value", value}, {"deleted", 0}, {"orde", uid}};
}

// A login as the core sends it for the item page and the editor: its title from the
// list row's uuid ("u-item03" is "item03"), its values protected.
QJsonObject loginItem(const QString& uuid, const QString& vault)
{
    const QString title = uuid.startsWith("u-") ? uuid.mid(2) : uuid;
    const QJsonArray fields{itemField(1, "Username", "username", title + "@example.com"),
                            itemField(2, "Password", "password", "secret-" + title),
                            itemField(3, "One-time code", "totp", "JBSWY3DPEHPK3PXP")};
    return {{"uuid", uuid},
            {"vault_uuid", vault},
            {"title", title},
            {"category", "login"},
            {"note", ""},
            {"favorite", 0},
            {"auto_submit", 0},
            {"created_at", 0},
            {"field_updated_at", 0},
            {"icon", QJsonObject{{"type", 1}, {"uuid", ""}, {"image", QJsonObject{{"file", "misc/login"}}}}},
            {"fields", fields}};
}

} // namespace

QPixmap PlainIcons::requestPixmap(const QString& id, QSize* size, const QSize& requested)
{
    // Width and height fall back to 32 separately when the caller leaves one unset, that is zero
    // or negative.
    const QSize extent(requested.width() > 0 ? requested.width() : 32,
                       requested.height() > 0 ? requested.height() : 32);
    QPixmap pixmap(extent);
    // The hue comes from the id, so the same id keeps its colour and different ids mostly differ.
    // The remainder is taken before the cast to int, which keeps the hue within 0 to 359 as
    // fromHsv requires.
    pixmap.fill(QColor::fromHsv(int(qHash(id) % 360), 90, 220));
    if (size)
        *size = extent;
    return pixmap;
}

// The preferences live in the temporary folder, so folder_ has to stay declared before
// preferences_: members are built in the order of their declaration, whatever the initializer list
// says.
ListScreenHarness::ListScreenHarness(int items) : items_(items), preferences_(folder_.path())
{
    preferences_.setShowCountInSidebar(true);
    primary_ = std::make_unique<PrimaryVault>(&preferences_);
    primary_->setState(KelvraEnum::VaultState_Ready);
    ListServices services;
    services.bridge = &fake_.bridge;
    services.events = &fake_.events;
    services.preferences = &preferences_;
    services.primaryVault = primary_.get();
    services.clock = &clock_;
    // The caller receives a bare pointer to a new model and has to take it over. If the key file
    // text cannot be set, the unique_ptr deletes the model and the answer is null.
    services.keyfileQrModel = [](const char* keyFile) -> QObject* {
        auto model = std::make_unique<QRCodeModel>();
        return model->setText(QString::fromUtf8(keyFile)) ? model.release() : nullptr;
    };
    // Has to be filled before script(), which builds the vault reply from these rows. Only the
    // primary vault carries an item count here.
    vaultRows_ = QJsonArray{QJsonObject{{"vault_uuid", "primary"}, {"vault_items_count", items}},
                            QJsonObject{{"vault_uuid", kWorkVault}, {"vault_name", "Work"}}};
    // Comes before the objects that get the bridge, so that a command sent while they are being
    // built already finds its reply.
    script();
    securePreferences_ = std::make_unique<SecurePreferences>(&fake_.bridge);
    utility_ = std::make_unique<UtilityWorker>(&fake_.bridge);
    backups_ = std::make_unique<BackupRestoreHandler>(&fake_.bridge, &fake_.events, nullptr, primary_.get());
    deviceInfo_ = std::make_unique<DeviceInfo>(KelvraStyle::styleName());
    // A reference to services shared by the whole process, not a copy. They point into this
    // harness from here on until the destructor empties them, so two harnesses must not be alive
    // at the same time.
    SetupServices& setup = setupServices();
    setup.bridge = &fake_.bridge;
    setup.notifications = &fake_.events;
    setup.preferences = &preferences_;
    setup.primaryVault = primary_.get();
    PwnedHandler::setDefaultServices(&fake_.bridge, &fake_.events);
    ItemServices itemServices;
    itemServices.bridge = &fake_.bridge;
    // At this point only the bridge is filled in; the other item services follow below, before the
    // item page and the editor are created.
    templates_ = std::make_unique<TemplateModel>(itemServices);
    customIcons_ = std::make_unique<CustomIconModel>(&fake_.bridge);
    iconCatalogue_ = std::make_unique<IconModel>();
    ProtectedText::setBridge(&fake_.bridge);
    itemServices.events = &fake_.events;
    itemServices.primaryVault = primary_.get();
    itemServices.securePreferences = securePreferences_.get();
    itemServices.preferences = &preferences_;
    itemServices.tempFolder = folder_.path() + "/";
    // Looks the vault model up at each call, because vaults_ is created only after the item page
    // and the editor that are given this function. Until then the answer is an empty uuid.
    itemServices.activeVaultUuid = [this] { return vaults_ ? vaults_->activeVaultUUID() : QString(); };
    detail_ = std::make_unique<DetailModel>(itemServices);
    editor_ = std::make_unique<EditModel>(itemServices);
    ImageCropper::setOutputFolder(folder_.path() + "/");
    vaults_ = std::make_unique<VaultModel>(services);
    // Loads the vaults before the sidebar and the main list are built on this model, so both start
    // with a filled vault list.
    vaults_->refresh();
    sidebar_ = std::make_unique<SidebarModel>(services, vaults_.get());
    mainList_ = std::make_unique<MainListModel>(services, vaults_.get());
    // Connected ahead of the item page's own connection to the same signal in linkItemPage().
    // Direct connections run in the order they were made, so the list handles a selection first.
    connect(sidebar_.get(), &SidebarModel::itemSelected, mainList_.get(), &MainListModel::handleSidebarSelection);
    auto* tags = new EditTagsModel(mainList_.get());
    mainList_->setTagsModel(tags, [tags] { return tags->tagPathLists(); });
    // Stays last, since it needs the list, the sidebar, the item page and the editor to exist.
    linkItemPage();
}

// As the program joins the item page to the list, the sidebar and the editor.
void ListScreenHarness::linkItemPage()
{
    DetailModel* detail = detail_.get();
    connect(mainList_.get(), &MainListModel::showDetailForItemMeta, detail, &DetailModel::handleItemSelected);
    connect(mainList_.get(), &MainListModel::reloadDetailFavIcon, detail, &DetailModel::reloadFavIcon);
    // The signal's first argument is all the item page needs. Passing detail as the context object
    // ends the connection when the item page is deleted, so the lambda cannot run on a dangling
    // pointer.
    connect(sidebar_.get(), &SidebarModel::itemSelected, detail,
            [detail](KelvraEnum::SidebarSelectionType type) { detail->handleSidebarSelectionTypeChanged(type); });
    connect(detail, &DetailModel::showEditPage, editor_.get(), &EditModel::showEditPageWithUUID);
}

ListScreenHarness::~ListScreenHarness()
{
    // The shared services and the bridge of ProtectedText point at members of this object, so they
    // are emptied before those members go.
    setupServices() = SetupServices();
    ProtectedText::setBridge(nullptr);
    // The models go by hand, ahead of the members they work with: the editor and the item page
    // first, then the list and the sidebar, while the vault model, the services and the fake core
    // still exist.
    editor_.reset();
    detail_.reset();
    mainList_.reset();
    sidebar_.reset();
    // Work on the global pool may still be using the bridge or the core, which are destroyed after
    // this body ends. The wait has no time limit, so a search held on a pool thread must be
    // released before the harness is destroyed.
    QThreadPool::globalInstance()->waitForDone();
}

void ListScreenHarness::registerQmlTypes()
{
    // Registration is by process, not by engine, and has to happen before a QML document that
    // imports "Kelvra" is loaded.
    qmlRegisterType<KelvraEnum>("Kelvra", 1, 0, "KelvraEnum");
    ListComponents::registerQmlTypes();
    qmlRegisterType<SyncHandler>("Kelvra", 1, 0, "SyncHandler");
    qmlRegisterType<SecureText>("Kelvra", 1, 0, "SecureText");
    qmlRegisterType<FilePickerDialog>("Kelvra", 1, 0, "FilePickerDialog");
    qmlRegisterType<PwnedHandler>("Kelvra", 1, 0, "PwnedHandler");
    ItemsComponents::registerQmlTypes();
}

void ListScreenHarness::publish(QQmlContext* context)
{
    QQmlEngine* engine = context->engine();
    // Providers belong to the engine, so a second context of the same engine finds them in place;
    // the one check stands for all three. The engine deletes each provider it was given, which is
    // why one PlainIcons cannot be shared between the names.
    if (engine && !engine->imageProvider("customicon")) {
        engine->addImageProvider("customicon", new PlainIcons);
        engine->addImageProvider("favicon", new PlainIcons);
        engine->addImageProvider("fonticon", new PlainIcons);
    }
    // Context properties do not take ownership. QML sees bare pointers to members here, so the
    // harness has to outlive the objects that use them. Setting the properties before a screen is
    // loaded spares its bindings a first pass with undefined names.
    context->setContextProperty("harness", this);
    context->setContextProperty("gMainListModel", mainList_.get());
    context->setContextProperty("gSidebarModel", sidebar_.get());
    context->setContextProperty("gVaultModel", vaults_.get());
    context->setContextProperty("cPreferences", &preferences_);
    context->setContextProperty("cPrimaryVault", primary_.get());
    context->setContextProperty("cSecurePreferences", securePreferences_.get());
    context->setContextProperty("gUtilityWorker", utility_.get());
    context->setContextProperty("gBackupRestoreHandler", backups_.get());
    context->setContextProperty("cDeviceInfo", deviceInfo_.get());
    context->setContextProperty("gTemplateModel", templates_.get());
    context->setContextProperty("gCustomIconModel", customIcons_.get());
    context->setContextProperty("gIconModel", iconCatalogue_.get());
    context->setContextProperty("gDetailModel", detail_.get());
    context->setContextProperty("gEditModel", editor_.get());
    // The main window's screen to open on: the first, no screen stored yet.
    context->setContextProperty("cLaunchScreen", 0);
    context->setContextProperty("cLastScreenName", QString());
}

void ListScreenHarness::secret(const QString& action, const QString& vault, const QString& value)
{
    fake_.core->secret(action, vault, value);
}

QString ListScreenHarness::clipboardText() const { return QGuiApplication::clipboard()->text(); }

void ListScreenHarness::setVaults(const QVariantList& vaults)
{
    // The vault reply is built once from these rows, so script() must run again before refresh()
    // asks for it. That also empties the trash and puts the standard replies back over those a
    // test had set for the same keys.
    vaultRows_ = QJsonArray::fromVariantList(vaults);
    script();
    vaults_->refresh();
}

// Native lists are recorded apart and do not count here; searchesFor() covers them. An empty key
// counts the commands of all kinds.
int ListScreenHarness::commandCount(const QString& typeAction) const { return fake_.core->commands(typeAction).size(); }

QVariantMap ListScreenHarness::lastData(const QString& typeAction) const
{
    const QVector<QJsonObject> sent = fake_.core->commands(typeAction);
    // An empty map can mean that no such command was sent or that it carried no data;
    // commandCount() tells the two apart.
    return sent.isEmpty() ? QVariantMap() : sent.last().value("data").toObject().toVariantMap();
}

int ListScreenHarness::searchesFor(const QString& text) const
{
    int count = 0;
    // The text has to match in full: a request for "item0" does not count for "item". An empty
    // text counts the lists asked for without a search.
    for (const ListRequest& request : fake_.core->listRequests())
        count += request.data.value("search_text").toString() == text ? 1 : 0;
    return count;
}

void ListScreenHarness::reply(const QString& typeAction, const QVariantMap& answer)
{
    // Holds until it is set again. For a key that script() sets too, clearCommands() and
    // setVaults() bring the standard reply back.
    fake_.core->reply(typeAction, QJsonObject::fromVariantMap(answer));
}

void ListScreenHarness::replyWithRequest(const QString& typeAction, const QVariantMap& answer)
{
    const QJsonObject given = QJsonObject::fromVariantMap(answer);
    // The answer depends on the command it replies to, so it is put together at each call and not
    // once here.
    fake_.core->reply(typeAction, [given](const QJsonObject& command) { return CoreEcho::echoed(command, given); });
}

QVariantMap ListScreenHarness::tagNode(const QVariantMap& given) const
{
    return CoreFolder::node(QJsonObject::fromVariantMap(given)).toVariantMap();
}

QVariantMap ListScreenHarness::categoriesReply(const QVariantList& builtIns, const QVariantList& owns) const
{
    return CoreCategory::listed(QJsonArray::fromVariantList(builtIns), QJsonArray::fromVariantList(owns))
        .toVariantMap();
}

QVariantMap ListScreenHarness::syncing(const QVariantMap& given) const
{
    return CoreSync::syncing(QJsonObject::fromVariantMap(given)).toVariantMap();
}

QVariantMap ListScreenHarness::refusal(const QString& error, int code) const
{
    return coreRefusal(error, code).toVariantMap();
}

void ListScreenHarness::inject(const QString& name, const QString& type, const QVariantMap& data)
{
    fake_.inject(name, type, QJsonObject::fromVariantMap(data));
}

void ListScreenHarness::clearCommands()
{
    fake_.core->clear();
    // The records are gone by now, and this renews the standard replies with an empty trash. A
    // test's reply for a key that script() does not set stays. The models are not reloaded and go
    // on showing what they last fetched.
    script();
}

void ListScreenHarness::reloadSidebar() { sidebar_->fetchAndReloadAll(); }

void ListScreenHarness::advanceClock(int ms) { clock_.advance(ms); }

void ListScreenHarness::script()
{
    const int items = items_;
    // The digits needed for the highest number: 12 items end at "item11" with width 2, and 100
    // items end at "item099" with width 3.
    const int width = items >= 1000 ? 4 : (items >= 100 ? 3 : 2);
    // Trashed rows leave every list but the trash, as the core's lists do.
    auto trashed = std::make_shared<QSet<QString>>();
    // The handlers run outside the core's own lock and possibly on several threads, so the set
    // needs a mutex of its own. Both are held by shared_ptr because the handlers that capture them
    // live on in the core after this method returns.
    auto guard = std::make_shared<std::mutex>();
    fake_.core->reply("item/move_trash", [trashed, guard](const QJsonObject& command) {
        std::lock_guard<std::mutex> lock(*guard);
        // Items are known by uuid alone, and as this is a set, trashing one twice counts once.
        for (const QJsonValue& meta : command.value("data").toObject().value("item_meta_list").toArray())
            trashed->insert(meta.toObject().value("uuid").toString());
        return QJsonObject{{"success", true}};
    });
    fake_.core->listReply([items, width, trashed, guard](const ListRequest& request) {
        Kelvra::NativeListResult result;
        const QString filter = request.data.value("filter").toString();
        const QString search = request.data.value("search_text").toString();
        // Tags are answered first, without the lock, as they depend neither on the trash nor on
        // the search text. A tag other than "t-full", or an unknown one, gives an empty list.
        if (filter == "folder") {
            // Only the tag "t-full" holds an item.
            if (request.data.value("uuid").toString() == "t-full")
                result.rows.push_back(listRow("u-tagged", "tagged"));
            result.summary.allitems = static_cast<int32_t>(result.rows.size());
            return result;
        }
        std::lock_guard<std::mutex> lock(*guard);
        for (int i = 0; i < items; ++i) {
            const QString title = titleOf(i, width);
            const QString uuid = "u-" + title;
            // Skips a row when the list asked for and the row's state disagree. With "u-item03"
            // trashed, the trash compares true with true and keeps it, while other lists compare
            // false with true and leave it out.
            if ((filter == "trash") != trashed->contains(uuid))
                continue;
            // A plain, case-sensitive match anywhere in the title: of 12 items, "item1" finds
            // "item10" and "item11", but not "item01".
            if (search.isEmpty() || title.contains(search))
                result.rows.push_back(listRow(uuid.toStdString(), title.toStdString()));
        }
        // A counted list answers its own number of rows, as the core's does.
        result.summary.allitems = static_cast<int32_t>(result.rows.size());
        return result;
    });
    // The rows are turned into the reply now. A later change of vaultRows_ shows only after
    // script() has run again.
    fake_.core->reply("master/get_all_vaults", QJsonObject{{"success", true}, {"vaults", CoreVault::rows(vaultRows_)}});
    // Hidden categories are left out, as the core leaves them out.
    fake_.core->reply("template/get_categories", [](const QJsonObject& command) {
        const QJsonArray hidden = command.value("data").toObject().value("hidden_categories").toArray();
        const QJsonObject own{{"uuid", kOwnCategory}, {"title", "Own"}, {"icon", "1010"}, {"vault_uuid", "primary"}};
        QJsonArray custom;
        // The built-in category is listed in any case; only the custom one can be hidden.
        if (!hidden.contains(kOwnCategory))
            custom.append(own);
        return CoreCategory::listed({QJsonObject{{"uuid", "login"}, {"title", "Logins"}, {"icon", "1"}}}, custom);
    });
    // One tag with an item and one without, so that both cases can be shown. "t-full" has to match
    // the uuid that the list handler above and the count handler below test for.
    fake_.core->reply(
        "folder/list",
        QJsonObject{
            {"success", true},
            {"folders",
             QJsonArray{CoreFolder::node({{"uuid", "t-empty"}, {"title", "empty"}, {"vault_uuid", "primary"}}),
                        CoreFolder::node({{"uuid", "t-full"}, {"title", "full"}, {"vault_uuid", "primary"}})}}});
    // Counted as the core counts: every requested category and tag gets its number.
    fake_.core->reply("item/all_count", [items, trashed, guard](const QJsonObject& command) {
        std::lock_guard<std::mutex> lock(*guard);
        // With 12 items and 2 of them trashed, "allitems" and the category "login" give 10 and
        // "trash" gives 2. The other categories give 0, as all listed items are logins, and
        // "t-full" gives 1, the same as its list.
        const QJsonObject data = command.value("data").toObject();
        QJsonObject categories;
        for (const QJsonValue& uuid : data.value("categories").toArray())
            categories.insert(uuid.toString(), uuid.toString() == "login" ? items - trashed->size() : 0);
        QJsonObject folders;
        for (const QJsonValue& uuid : data.value("folders").toArray())
            folders.insert(uuid.toString(), uuid.toString() == "t-full" ? 1 : 0);
        return CoreCounts::counted(command, {{"allitems", items - trashed->size()},
                                             {"trash", trashed->size()},
                                             {"categories", categories},
                                             {"folders", folders}});
    });
    // A fixed number: neither the search text nor the trash changes it.
    fake_.core->reply("item/search_count", [items](const QJsonObject& command) {
        return CoreCounts::counted(command, {{"allitems", items}});
    });
    // Refused unless a test scripts a value, for instance through reply().
    fake_.core->reply("item/get_first_field_value", coreRefusal());
    fake_.core->reply("sync/get_sync", CoreSync::notSyncing());
    // The core switches sync off, as asked before a vault is erased, even for a vault that never synced.
    fake_.core->reply("sync/disable_sync", QJsonObject{{"success", true}});
    // The same uuid at each call, so a test can name a new object in advance.
    fake_.core->reply("utils/generate_uuid", QJsonObject{{"uuid", "fresh"}});
    scriptItems();
}

// What the item page and the editor load of a selected row.
void ListScreenHarness::scriptItems()
{
    // The item is made up from the uuid and vault of the request, so any uuid gets an answer,
    // listed or not. Nothing is stored: loading an item again after a save gives the same data as
    // before.
    fake_.core->reply("item/get_item", [](const QJsonObject& command) {
        const QJsonObject data = command.value("data").toObject();
        return QJsonObject{
            {"success", true},
            {"item", CoreItem::item(loginItem(data.value("uuid").toString(), data.value("vault_uuid").toString()))}};
    });
    fake_.core->reply("attachment/get_for_item", QJsonObject{{"success", true}, {"attachments", QJsonArray()}});
    fake_.core->reply("folder/get_folder_names", QJsonObject{{"success", true}, {"foldernames", QJsonArray()}});
    // A constant code, so what a page shows does not depend on the time of the run.
    fake_.core->reply("utils/generate_totp", QJsonObject{{"success", true}, {"value", "123456"}});
}
