// The item page and the item editor in a real window under Xvfb, driven with
// xdotool: open an item, edit a field, add a tag and an attachment, save and
// reopen. The screenshots are kept beside this test for review.
#include "items/editor/EditModel.h"
#include "items/icons/AsyncImageProvider.h"
#include "items/icons/CustomIconModel.h"
#include "items/icons/FontIconProvider.h"
#include "items/icons/IconModel.h"
#include "items/icons/SiteIconCache.h"
#include "items/models/EditFieldsModel.h"
#include "items/models/WebFieldModel.h"
#include "items/models/WebformModel.h"
#include "items/page/DetailModel.h"

#include "lists/services/ListServices.h"
#include "lists/vaults/VaultModel.h"

#include "unlock/lock/ClipboardManager.h"
#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/worker/UtilityWorker.h"

#include "IconService.h"
#include "RealItemsCore.h"
#include "VisualTree.h"
#include "WindowDriver.h"
#include "WindowObjects.h"

#include "favicon/FaviconService.h"
#include "shell/bridge/BridgeJson.h"
#include "utils/ZipArchive.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTimer>
#include <QtTest>

// What the page asks the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

const char kWorkVault[] = "d6c1f0a2-51b3-4c07-9e0f-2a7b3c4d5e6f";

class ItemScreensTest : public QObject, RealItemsCore {
    Q_OBJECT
    OpenedUrls desktop;
    std::unique_ptr<WindowObjects> window;
    std::unique_ptr<CustomIconModel> customIcons;
    std::unique_ptr<IconModel> catalogue;
    std::unique_ptr<DetailModel> detail;
    std::unique_ptr<EditModel> editor;
    std::unique_ptr<UtilityWorker> utility;
    std::unique_ptr<ClipboardManager> clipboard;
    std::unique_ptr<QQuickView> view;
    QString itemUuid;
    QString lastClicked_;

    // Over the whole window: menus open in its overlay, beside the root item.
    QQuickItem* find(const QString& name) const { return VisualTree::find(view->contentItem(), name); }

    static bool xdotool(const QStringList& arguments)
    {
        QProcess process;
        process.start("xdotool", arguments);
        return process.waitForFinished(5000) && process.exitCode() == 0;
    }

    static bool pageMoving(const QQuickItem* item)
    {
        for (const QQuickItem* above = item->parentItem(); above; above = above->parentItem())
            if (above->inherits("QQuickFlickable") && above->property("moving").toBool())
                return true;
        return false;
    }

    // A control beyond the window's edge is brought in with the mouse wheel over its
    // column, as a person scrolls the page to it.
    bool scrollIntoView(QQuickItem* item)
    {
        for (int turn = 0; turn < 60; ++turn) {
            // Where the last change has put it: the layout moves it when the window next draws.
            QTest::qWait(120);
            const QPointF top = item->mapToScene(QPointF(0, 0));
            const qreal bottom = top.y() + item->height();
            // A wheel turn glides on: a press while the page still moves only stops it.
            if (top.y() >= 0 && bottom <= view->height())
                return QTest::qWaitFor([&] { return !pageMoving(item); }, 5000);
            // A freshly opened editor moves to its title once: scrolling starts after that.
            if (turn == 0)
                QTest::qWait(400);
            const QPoint over = view->mapToGlobal(QPoint(qRound(top.x() + item->width() / 2), view->height() / 2));
            if (!xdotool({"mousemove", QString::number(over.x()), QString::number(over.y())}) ||
                !xdotool({"click", top.y() < 0 ? "4" : "5"}))
                return false;
        }
        return false;
    }

    bool click(const QString& name)
    {
        // A menu or a page opened by the click before shows once the window has read that click.
        QQuickItem* item = nullptr;
        QTest::qWaitFor(
            [&] {
                item = find(name);
                return item && item->isVisible();
            },
            5000);
        if (!item || !scrollIntoView(item))
            return false;
        // A second click on the same spot within the interval would be a double click.
        if (name == lastClicked_)
            QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        lastClicked_ = name;
        // A page that has just been shown lays out when the window next draws: until then the item
        // is where it was, and the press would go to whatever the layout moves there.
        return WindowDriver(view.get()).click(item);
    }

    bool typeInto(const QString& name, const QString& text)
    {
        if (!click(name) || !QTest::qWaitFor(
                                [&] {
                                    QQuickItem* item = find(name);
                                    return item && item->hasActiveFocus();
                                },
                                3000))
            return false;
        if (!xdotool({"key", "ctrl+a"}) || !xdotool({"type", "--delay", "20", text}))
            return false;
        // The keys reach the field after xdotool has sent them.
        return QTest::qWaitFor([&] { return this->text(name) == text; }, 5000);
    }

    void screenshot(const QString& name)
    {
        QTest::qWait(200);
        const QImage image = view->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QString(ITEMS_SCREENSHOT_DIR) + "/" + name));
    }

    QString text(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QString();
    }

    QJsonObject storedItem()
    {
        return bridge
            ->sendCommand({{"type", "item"},
                           {"action", "get_item"},
                           {"data", QJsonObject{{"uuid", itemUuid}, {"vault_uuid", "primary"}}},
                           {"vault_uuid", "primary"}})
            .value("item")
            .toObject();
    }

    QJsonObject storedItemIn(const QString& uuid, const QString& vault)
    {
        return bridge
            ->sendCommand({{"type", "item"},
                           {"action", "get_item"},
                           {"data", QJsonObject{{"uuid", uuid}, {"vault_uuid", vault}}},
                           {"vault_uuid", vault}})
            .value("item")
            .toObject();
    }

    QStringList storedLabels()
    {
        QList<QJsonObject> fields;
        for (const QJsonValue& field : storedItem().value("fields").toArray())
            if (field.toObject().value("deleted").toInt() == 0 &&
                !field.toObject().value("type").toString().startsWith('.'))
                fields << field.toObject();
        std::sort(fields.begin(), fields.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value("orde").toInt() < b.value("orde").toInt();
        });
        QStringList labels;
        for (const QJsonObject& field : fields)
            labels << field.value("label").toString();
        return labels;
    }

    // Types the text into whatever has the keys.
    static bool typeKeys(const QString& text) { return xdotool({"type", "--delay", "20", text}); }

    QStringList storedFormInputs()
    {
        const QJsonObject reply =
            bridge->sendCommand({{"type", "item"},
                                 {"action", "get_webform"},
                                 {"data", QJsonObject{{"uuid", itemUuid}, {"vault_uuid", "primary"}}},
                                 {"vault_uuid", "primary"}});
        QStringList names;
        const QJsonValue forms = reply.value("webform");
        for (const QJsonValue& input : forms.toArray().at(0).toObject().value("fields").toArray())
            names << input.toObject().value("htmlName").toString();
        return names;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(openVault(&error), qPrintable(error));
        registerScreens();
        // The program's built-in icons, where the program's start unpacks them.
        QVERIFY(Kelvra::ZipArchive(KELVRA_ASSETS_ZIP).extractAll(root.path().toStdString()));
        QDesktopServices::setUrlHandler("mailto", &desktop, "open");
        // A second vault, for a new item to go to.
        CommandProcessorUI::Secret password = Kelvra::makeSecureString("work horse");
        QVERIFY(bridge
                    ->sendCommandWithSecret({{"type", "master"},
                                             {"action", "create"},
                                             {"vault_uuid", kWorkVault},
                                             {"data", QJsonObject{{"vault_name", "Work"}}}},
                                            password)
                    .value("success")
                    .toBool());
        window = std::make_unique<WindowObjects>(bridge.get(), events.get(), root.path());
        // The window's state that the detail pane reports to takes the program's style.
        KelvraStyle::registerKelvraStyle(window->preferences.get());
        QCOMPARE(window->vaults->vaultCount(), 2);
        customIcons = std::make_unique<CustomIconModel>(bridge.get());
        catalogue = std::make_unique<IconModel>(QString(KELVRA_RESOURCES_DIR) + "/cardicons.json");
        detail = std::make_unique<DetailModel>(services());
        editor = std::make_unique<EditModel>(services());
        QObject::connect(detail.get(), &DetailModel::showEditPage, editor.get(), &EditModel::showEditPageWithUUID);

        // The item the screens open.
        editor->showEditPageWithTemplate("login.default", "primary");
        itemUuid = editor->itemMap().value("uuid").toString();
        editor->setItemTitle("Bank");
        for (int i = 0; i < editor->fieldsModel()->rowCount(); ++i)
            if (editor->fieldsModel()->get(i).toMap().value("type") == "username")
                editor->fieldsModel()->setValue(i, bridge->encryptToProtectedText(QString("alice")));
        QSignalSpy saved(editor.get(), &EditModel::saveSucceeded);
        editor->saveAction();
        QCOMPARE(saved.count(), 1);

        utility = std::make_unique<UtilityWorker>(bridge.get());
        clipboard = std::make_unique<ClipboardManager>(nullptr, nullptr);
        view = screenView(window->contextObjects() +
                          QList<QPair<QString, QObject*>>{{"gDetailModel", detail.get()},
                                                          {"gEditModel", editor.get()},
                                                          {"gUtilityWorker", utility.get()},
                                                          {"gClipboardManager", clipboard.get()},
                                                          {"gCustomIconModel", customIcons.get()},
                                                          {"gIconModel", catalogue.get()}});
        view->engine()->addImageProvider("fonticon", new FontIconProvider);
        view->engine()->addImageProvider("favicon", new AsyncImageProvider(root.path() + "/fav/"));
        view->setSource(QUrl::fromLocalFile(QString(ITEMS_QML_DIR) + "/ItemScreens.qml"));
        QVERIFY(view->rootObject());
        view->setPosition(0, 0);
        view->show();
        view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.isEmpty() ? QString() : warnings.first().toString()));
    }

    void openEditSaveAndReopen()
    {
        detail->handleItemSelected(QVariantMap{{"uuid", itemUuid}, {"vault_uuid", "primary"}});
        QVERIFY(click("editButton"));
        QTRY_COMPARE(text("titleField"), QString("Bank"));
        QTRY_COMPARE(text("detailValue_Username"), QString("alice"));
        // The built-in login icon, drawn from the program's icons (Image.Ready is 1).
        QTRY_COMPARE(find("detailIcon")->property("status").toInt(), 1);
        screenshot("01-item-opened.png");

        const QString attachment = root.filePath("receipt.txt");
        QFile file(attachment);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("paid 12 EUR\n") > 0);
        file.close();
        QVERIFY(typeInto("fieldEdit_Username", "bob"));
        QVERIFY(typeInto("tagField", "Travel"));
        QVERIFY(click("addTagButton"));
        // With no path typed, Add attachment asks for the files in the file dialog.
        QVERIFY(text("fileField").isEmpty());
        bool chosen = false;
        QTimer chooser;
        connect(&chooser, &QTimer::timeout, this, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                    chosen = dialog->fileMode() == QFileDialog::ExistingFiles;
                    // As a person types the path into the dialog's name field; selectFile leaves
                    // the field alone while it has the focus.
                    if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                        name->setText(attachment);
                    QMetaObject::invokeMethod(dialog, "accept");
                }
        });
        chooser.start(200);
        QVERIFY(click("addFileButton"));
        QTRY_VERIFY(text("editAttachments").contains("receipt.txt"));
        chooser.stop();
        QVERIFY(chosen);
        QVERIFY(text("editTags").contains("Travel"));
        QVERIFY(editor->checkIfAnyUpdate());
        screenshot("02-item-edited.png");

        QSignalSpy saved(editor.get(), &EditModel::saveSucceeded);
        QSignalSpy pageReloaded(detail.get(), &DetailModel::reload);
        QVERIFY(click("saveButton"));
        QTRY_COMPARE(saved.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(pageReloaded.count() >= 1, 5000);

        // Reopened: the page and the editor show what the core stored.
        editor->showEditPageWithUUID(itemUuid, "primary");
        QTRY_COMPARE(text("detailValue_Username"), QString("bob"));
        QVERIFY(text("detailTags").contains("Travel"));
        QVERIFY(text("detailAttachments").contains("receipt.txt"));
        QVERIFY(text("editTags").contains("Travel"));
        QVERIFY(!editor->checkIfAnyUpdate());
        screenshot("03-item-reopened.png");
    }

    // The page lists the saved web form the way the core keeps it, and opens a text and a picture
    // attachment with the attachment loader.
    void pageShowsTheWebFormAndOpensAttachments()
    {
        int userUid = 0;
        for (const QJsonValue& field : storedItem().value("fields").toArray())
            if (field.toObject().value("type").toString() == "username")
                userUid = field.toObject().value("item_field_uid").toInt();
        QVERIFY(userUid > 0);
        const QJsonArray inputs{
            QJsonObject{{"kelvraType", "text"}, {"htmlName", "login"}, {"item_field_uid", userUid}},
            QJsonObject{{"kelvraType", "checkbox"}, {"htmlLabel", "Remember me"}, {"htmlValue", "on"}},
            QJsonObject{{"kelvraType", "text"}, {"htmlID", "otp"}, {"item_field_uid", 4321}}};
        const QJsonArray forms{QJsonObject{{"location", "https://bank.example.com/login"}, {"fields", inputs}}};
        QVERIFY(Shell::replySucceeded(bridge->sendCommand(
            {{"type", "item"},
             {"action", "update_webform"},
             {"data", QJsonObject{{"uuid", itemUuid}, {"vault_uuid", "primary"}, {"form_data", forms}}},
             {"vault_uuid", "primary"}})));

        // A picture attached through the editor.
        QImage picture(24, 24, QImage::Format_ARGB32);
        picture.fill(QColor(0, 160, 80));
        const QString picturePath = root.filePath("badge.png");
        QVERIFY(picture.save(picturePath));
        editor->showEditPageWithUUID(itemUuid, "primary");
        QVERIFY(typeInto("fileField", picturePath));
        QVERIFY(click("addFileButton"));
        QTRY_VERIFY(text("editAttachments").contains("badge.png"));
        QSignalSpy saved(editor.get(), &EditModel::saveSucceeded);
        QVERIFY(click("saveButton"));
        QTRY_COMPARE(saved.count(), 1);

        detail->handleItemSelected(QVariantMap{{"uuid", itemUuid}, {"vault_uuid", "primary"}});
        QTRY_VERIFY(find("webformHeading")->isVisible());
        QTRY_COMPARE(text("webformChoice_login"), QString("Username"));
        QCOMPARE(text("webformChoice_otp"), QString("Not mapped"));
        QVERIFY(find("webformCheck_Remember me")->property("checked").toBool());

        QVERIFY(click("openAttachment_receipt.txt"));
        QTRY_COMPARE(text("attachmentText"), QString("paid 12 EUR\n"));
        QVERIFY(find("attachmentText")->isVisible());
        QVERIFY(!find("attachmentImage")->isVisible());
        screenshot("07-web-form-and-text-attachment.png");

        QVERIFY(click("openAttachment_badge.png"));
        QTRY_COMPARE(find("attachmentImage")->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(find("attachmentImage")->property("sourceSize").toSize(), QSize(24, 24));
        QVERIFY(!find("attachmentText")->isVisible());
        screenshot("08-picture-attachment.png");
        QVERIFY(click("closeAttachment"));
        QTRY_VERIFY(!find("attachmentViewer")->isVisible());

        // The form removed: the page no longer lists it.
        QVERIFY(Shell::replySucceeded(bridge->sendCommand(
            {{"type", "item"},
             {"action", "update_webform"},
             {"data", QJsonObject{{"uuid", itemUuid}, {"vault_uuid", "primary"}, {"form_data", QJsonArray()}}},
             {"vault_uuid", "primary"}})));
        detail->refreshWebForm();
        QTRY_VERIFY(!find("webformHeading")->isVisible());
        QVERIFY(!find("webformChoice_login"));
    }

    // The editor's web-form page: an input dropped from the mapping and saved is gone from the
    // core's form, and deleting the form leaves the core without one.
    void loginWebformPageChangesTheStoredForm()
    {
        const QJsonArray inputs{QJsonObject{{"kelvraType", "text"}, {"htmlName", "login"}},
                                QJsonObject{{"kelvraType", "checkbox"}, {"htmlName", "remember"}, {"htmlValue", "on"}},
                                QJsonObject{{"kelvraType", "text"}, {"htmlName", "otp"}}};
        QVERIFY(Shell::replySucceeded(
            bridge->sendCommand({{"type", "item"},
                                 {"action", "update_webform"},
                                 {"data", QJsonObject{{"uuid", itemUuid},
                                                      {"vault_uuid", "primary"},
                                                      {"form_data", QJsonArray{QJsonObject{{"fields", inputs}}}}}},
                                 {"vault_uuid", "primary"}})));
        detail->handleItemSelected(QVariantMap{{"uuid", itemUuid}, {"vault_uuid", "primary"}});
        editor->showEditPageWithUUID(itemUuid, "primary");
        QTRY_VERIFY(find("webformButton")->isVisible());
        QVERIFY(click("webformButton"));
        QTRY_VERIFY(find("loginWebformPage")->isVisible());
        QCOMPARE(text("webformTitle"), QString("Login Webform"));
        QTRY_COMPARE(text("formMapping_remember"), QString("Ticked"));
        QVERIFY(click("removeFormInput_remember"));
        QTRY_VERIFY(!find("formMapping_remember"));
        screenshot("11-login-webform-page.png");
        QSignalSpy pageReloaded(detail.get(), &DetailModel::reload);
        QVERIFY(click("webformSaveButton"));
        QTRY_VERIFY(!find("loginWebformPage")->isVisible());
        QCOMPARE(storedFormInputs(), (QStringList{"login", "otp"}));
        // The core's change notice reloads the page from what it stores; a web field set before
        // that reload would be gone when the page opens.
        QTRY_VERIFY_WITH_TIMEOUT(pageReloaded.count() >= 1, 5000);

        // A field listed among the web fields: the value typed on the page is what the core stores.
        QVariantMap passwordField;
        for (const QJsonValue& field : storedItem().value("fields").toArray())
            if (field.toObject().value("type").toString() == "password")
                passwordField = field.toObject().toVariantMap();
        QVERIFY(!passwordField.isEmpty());
        passwordField.insert("label", "Member");
        detail->webFieldsModel()->setFields({passwordField});
        QVERIFY(click("webformButton"));
        QTRY_VERIFY(find("webFieldEdit_Member"));
        QVERIFY(typeInto("webFieldEdit_Member", "Tr4vel-9"));
        QVERIFY(click("webformSaveButton"));
        QTRY_VERIFY(!find("loginWebformPage")->isVisible());
        QString stored;
        for (const QJsonValue& field : storedItem().value("fields").toArray())
            if (field.toObject().value("type").toString() == "password")
                stored = bridge->decryptToQString(field.toObject().value("value").toString());
        QCOMPARE(stored, QString("Tr4vel-9"));

        QVERIFY(click("webformButton"));
        QTRY_VERIFY(find("loginWebformPage")->isVisible());
        QTRY_VERIFY(find("formMapping_otp"));
        QVERIFY(click("deleteWebformButton"));
        QTRY_VERIFY(!find("loginWebformPage")->isVisible());
        QCOMPARE(storedFormInputs(), QStringList());
        QVERIFY(!detail->webformExists() || detail->webformModel()->rowCount() == 0);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.isEmpty() ? QString() : warnings.first().toString()));
    }

    // The editor's website icon: looked up through the core from a stand-in service on 127.0.0.1,
    // downloaded by the "favicon" provider and shown; an item without an address says so.
    void siteIconIsLookedUpFromTheEditor()
    {
        IconService service(root.filePath("service"));
        QVERIFY(service.port() > 0);
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(QColor(0, 120, 215));
        QVERIFY(icon.save(service.folder() + "/icon.png"));
        Kelvra::FaviconService::setBaseUrl((service.origin() + "/").toStdString());
        QVERIFY(Shell::replySucceeded(
            bridge->sendCommand({{"type", "settings"},
                                 {"action", "set_int_for_key"},
                                 {"data", QJsonObject{{"key", "SP_USE_FAV_URL_ICONS_NEW"}, {"value", 1}}}})));

        editor->showEditPageWithUUID(itemUuid, "primary");
        for (int i = 0; i < editor->fieldsModel()->rowCount(); ++i)
            if (editor->fieldsModel()->get(i).toMap().value("type") == "url")
                editor->fieldsModel()->setValue(
                    i, bridge->encryptToProtectedText(QString("https://www.example.com/login")));
        QVERIFY(click("siteIconBox"));
        QTRY_VERIFY_WITH_TIMEOUT(editor->favIconIsInUse(), 10000);
        QVERIFY(editor->itemIconFavIconPath().contains("/icons/www.example.com/favicon.png"));
        const QString cached = SiteIconCache::fileFor("https://x/www.example.com/favicon.png", root.path() + "/fav/");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cached), 10000);
        // Image.Ready is 1.
        QTRY_COMPARE(find("itemIcon")->property("status").toInt(), 1);
        screenshot("05-site-icon.png");

        // Switched off again: the item's own icon. The pointer leaves first: a move to where it
        // already is would never report its end.
        QVERIFY(xdotool({"mousemove", "--sync", "1", "1"}));
        QVERIFY(click("siteIconBox"));
        QTRY_VERIFY(!editor->favIconIsInUse());
        QCOMPARE(editor->itemMap().value("icon").toMap().value("type").toInt(), 4);

        // No address at all: the editor says so.
        for (int i = 0; i < editor->fieldsModel()->rowCount(); ++i)
            if (editor->fieldsModel()->get(i).toMap().value("type") == "url")
                editor->fieldsModel()->setValue(i, bridge->encryptToProtectedText(QString()));
        QVERIFY(xdotool({"mousemove", "--sync", "1", "1"}));
        QVERIFY(click("siteIconBox"));
        QTRY_VERIFY(find("siteIconMessage")->isVisible());
        QVERIFY(text("siteIconMessage").contains("No URL found for this item."));
        screenshot("06-site-icon-no-address.png");
        editor->showEditPageWithUUID(itemUuid, "primary");
    }

    void refusedSaveIsShownOnTheEditor()
    {
        // A field without its number is refused by the core; the editor says so and keeps the edit.
        QVariantList fields = editor->fieldsModel()->items();
        QVariantMap broken = fields.first().toMap();
        broken.remove("item_field_uid");
        fields[0] = broken;
        editor->fieldsModel()->setFields(fields);
        QVERIFY(typeInto("titleField", "Bank (edited)"));
        QVERIFY(click("saveButton"));
        QTRY_VERIFY(find("saveError")->isVisible());
        QVERIFY(!text("saveError").isEmpty());
        QCOMPARE(text("titleField"), QString("Bank (edited)"));
        QCOMPARE(storedItem().value("title").toString(), QString("Bank"));
        screenshot("04-save-refused.png");
    }

    // The note is typed in the editor and stored protected; the page shows it behind Show, as it
    // does the password and the long part of a card number.
    void notesAndSecretsWaitBehindShow()
    {
        editor->showEditPageWithUUID(itemUuid, "primary");
        const QString password = QStringLiteral(" Pa\"ss \u20ac\u00fc ");
        for (int i = 0; i < editor->fieldsModel()->rowCount(); ++i)
            if (editor->fieldsModel()->get(i).toMap().value("type") == "password")
                editor->fieldsModel()->setValue(i, bridge->encryptToProtectedText(password));
        QVERIFY(typeInto("noteField", "Gate code 4711"));
        QSignalSpy saved(editor.get(), &EditModel::saveSucceeded);
        QVERIFY(click("saveButton"));
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(bridge->decryptToQString(storedItem().value("note").toString()), QString("Gate code 4711"));

        detail->handleItemSelected(QVariantMap{{"uuid", itemUuid}, {"vault_uuid", "primary"}});
        const QString dots = QString(6, QChar(0x2022));
        QTRY_COMPARE(text("detailNote"), dots);
        QCOMPARE(text("detailValue_Password"), dots);
        QVERIFY(click("revealNote"));
        QTRY_COMPARE(text("detailNote"), QString("Gate code 4711"));
        QVERIFY(click("reveal_Password"));
        QTRY_COMPARE(text("detailValue_Password"), password);
        QCOMPARE(detail->visiblePasswordCount(), 1);
        screenshot("12-note-and-password-shown.png");
        // Hide Passwords (Shift+Ctrl+H) concealing it again is pressed in the built program:
        // tst_ItemsJourney, hidePasswordsConcealsTheShownPassword.

        // A reopened editor holds the stored note.
        editor->showEditPageWithUUID(itemUuid, "primary");
        QTRY_COMPARE(text("noteField"), QString("Gate code 4711"));
    }

    // A card's number shows its last four digits only.
    void theCardNumberWaitsBehindShow()
    {
        editor->showEditPageWithTemplate("creditcard.default", "primary");
        editor->setItemTitle("Card");
        for (int i = 0; i < editor->fieldsModel()->rowCount(); ++i)
            if (editor->fieldsModel()->get(i).toMap().value("type") == "ccNumber")
                editor->fieldsModel()->setValue(i, bridge->encryptToProtectedText(QString("4111111111111234")));
        const QString card = editor->itemMap().value("uuid").toString();
        QSignalSpy saved(editor.get(), &EditModel::saveSucceeded);
        editor->saveAction();
        QCOMPARE(saved.count(), 1);
        detail->handleItemSelected(QVariantMap{{"uuid", card}, {"vault_uuid", "primary"}});
        QTRY_COMPARE(text("detailValue_Number"), QString(6, QChar(0x2022)) + " 1234");
        QVERIFY(click("reveal_Number"));
        QTRY_COMPARE(text("detailValue_Number"), QString("4111111111111234"));
        detail->handleItemSelected(QVariantMap{{"uuid", itemUuid}, {"vault_uuid", "primary"}});
    }

    // A window too low for the whole form scrolls to Save.
    void theEditorScrollsToSave()
    {
        editor->showEditPageWithTemplate("identity.default", "primary");
        QTRY_VERIFY(find("fieldEdit_Signature"));
        const QSize before = view->size();
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(before.width(), 500);
        QTRY_COMPARE(view->height(), 500);
        QQuickItem* save = find("saveButton");
        QVERIFY(save);
        QVERIFY(save->mapToScene(QPointF(0, 0)).y() > 500);
        QVERIFY(typeInto("titleField", "Someone"));
        // The wheel over the form.
        QQuickItem* title = find("titleField");
        const QPoint over = view->mapToGlobal(title->mapToScene(QPointF(20, title->height() + 40)).toPoint());
        QVERIFY(xdotool({"mousemove", "--sync", QString::number(over.x()), QString::number(over.y())}));
        for (int turn = 0; turn < 10 && save->mapToScene(QPointF(0, save->height())).y() > 500; ++turn) {
            QVERIFY(xdotool({"click", "--repeat", "40", "--delay", "10", "5"}));
            QTest::qWait(300);
        }
        QVERIFY(save->mapToScene(QPointF(0, save->height())).y() <= 500);
        QSignalSpy saved(editor.get(), &EditModel::saveSucceeded);
        QVERIFY(click("saveButton"));
        QTRY_COMPARE(saved.count(), 1);
        screenshot("13-editor-scrolled-to-save.png");
        view->resize(before);
        view->setResizeMode(QQuickView::SizeViewToRootObject);
        editor->showEditPageWithUUID(itemUuid, "primary");
    }

    // An e-mail address on the page starts a message; a login with an address can be set
    // to be sent once it is filled in, and the vault keeps that.
    void theMailLinkAndTheAutoSubmitSwitch()
    {
        editor->showEditPageWithUUID(itemUuid, "primary");
        QVERIFY(typeInto("fieldEdit_E-mail", "bob@example.com"));
        QVERIFY(typeInto("fieldEdit_Website", "https://bank.example.com"));
        QSignalSpy saved(editor.get(), &EditModel::saveSucceeded);
        QVERIFY(click("saveButton"));
        QTRY_COMPARE(saved.count(), 1);
        detail->handleItemSelected(QVariantMap{{"uuid", itemUuid}, {"vault_uuid", "primary"}});
        QTRY_COMPARE(text("detailValue_E-mail"), QString("bob@example.com"));

        desktop.opened.clear();
        QVERIFY(click("detailValue_E-mail"));
        QTRY_COMPARE(desktop.opened, QStringList{"mailto:bob@example.com"});

        QTRY_VERIFY(find("autoSubmitSwitch") && find("autoSubmitSwitch")->isVisible());
        const bool before = storedItem().value("auto_submit").toVariant().toBool();
        QCOMPARE(find("autoSubmitSwitch")->property("checked").toBool(), before);
        for (const bool after : {!before, before}) {
            QVERIFY(click("autoSubmitSwitch"));
            QTRY_COMPARE(storedItem().value("auto_submit").toVariant().toBool(), after);
            QTRY_COMPARE(find("autoSubmitSwitch")->property("checked").toBool(), after);
            if (after != before)
                screenshot("14-mail-link-and-auto-submit.png");
        }
    }

    // A field added to a section goes to the top of it and is stored there.
    void aFieldIsAddedToASection()
    {
        editor->showEditPageWithUUID(itemUuid, "primary");
        QVERIFY(click("fieldOptions_ADDITIONAL DETAILS"));
        QVERIFY(click("addFieldToSection_ADDITIONAL DETAILS"));
        QVERIFY(click("addType_text"));
        // The new field's value has the keys.
        QTRY_VERIFY(find("fieldEdit_Text") && find("fieldEdit_Text")->hasActiveFocus());
        QVERIFY(typeKeys("Room 12"));
        QTRY_COMPARE(text("fieldEdit_Text"), QString("Room 12"));
        QSignalSpy saved(editor.get(), &EditModel::saveSucceeded);
        QVERIFY(click("saveButton"));
        QTRY_COMPARE(saved.count(), 1);
        const QStringList labels = storedLabels();
        const int section = labels.indexOf("ADDITIONAL DETAILS");
        QVERIFY2(section >= 0 && labels.value(section + 1) == "Text", qPrintable(labels.join(" | ")));
        QCOMPARE(labels.value(section + 2), QString("Phone number"));
        // Add Field afterwards adds at the end again.
        QVERIFY(click("addFieldButton"));
        QVERIFY(click("addType_text"));
        QTRY_COMPARE(editor->fieldsModel()->items().last().toMap().value("label").toString(), QString("Text"));
        editor->showEditPageWithUUID(itemUuid, "primary");
    }

    // Attachments move in the editor's menu and keep their new order.
    void attachmentsAreReordered()
    {
        editor->showEditPageWithUUID(itemUuid, "primary");
        QTRY_COMPARE(text("editAttachments"), QString("Attachments: receipt.txt, badge.png"));
        QVERIFY(click("attachmentOptions_badge.png"));
        QVERIFY(click("moveAttachmentUp_badge.png"));
        QTRY_COMPARE(text("editAttachments"), QString("Attachments: badge.png, receipt.txt"));
        QSignalSpy saved(editor.get(), &EditModel::saveSucceeded);
        QVERIFY(click("saveButton"));
        QTRY_COMPARE(saved.count(), 1);
        detail->handleItemSelected(QVariantMap{{"uuid", itemUuid}, {"vault_uuid", "primary"}});
        QTRY_COMPARE(text("detailAttachments"), QString("Attachments: badge.png, receipt.txt"));
        editor->showEditPageWithUUID(itemUuid, "primary");
        QTRY_COMPARE(text("editAttachments"), QString("Attachments: badge.png, receipt.txt"));
    }

    // Typing a tag offers the vault's tags that begin so, but not the item's own.
    void tagsAreOfferedWhileTyping()
    {
        editor->showEditPageWithUUID(itemUuid, "primary");
        QTRY_VERIFY(text("editTags").contains("Travel"));
        QVERIFY(typeInto("tagField", "tra"));
        QTest::qWait(300);
        QVERIFY(!find("tagSuggestion_Travel"));
        QVERIFY(click("removeTag_Travel"));
        QTRY_VERIFY(!text("editTags").contains("Travel"));
        QVERIFY(typeInto("tagField", "tRa"));
        QTRY_VERIFY(find("tagSuggestion_Travel") && find("tagSuggestion_Travel")->isVisible());
        screenshot("15-tag-offered.png");
        QVERIFY(click("tagSuggestion_Travel"));
        QTRY_VERIFY(text("editTags").contains("Travel"));
        QCOMPARE(text("tagField"), QString());
        QVERIFY(!find("tagSuggestion_Travel"));
    }

    // A new item can be put into another vault; a stored one shows no choice.
    void aNewItemChoosesItsVault()
    {
        QVERIFY(find("editVaultPicker") && !find("editVaultPicker")->isVisible());
        editor->showEditPageWithTemplate("login.default", "primary");
        QTRY_VERIFY(find("editVaultPicker")->isVisible());
        QCOMPARE(find("editVaultPicker")->property("currentIndex").toInt(), 0);
        QVERIFY(typeInto("titleField", "Payroll"));
        QVERIFY(click("editVaultPicker"));
        QVERIFY(click("vaultChoice_1"));
        QTRY_COMPARE(editor->itemVaultUUID(), QString(kWorkVault));
        const QString uuid = editor->itemMap().value("uuid").toString();
        QSignalSpy saved(editor.get(), &EditModel::saveSucceeded);
        QVERIFY(click("saveButton"));
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(storedItemIn(uuid, kWorkVault).value("title").toString(), QString("Payroll"));
        QVERIFY(storedItemIn(uuid, "primary").isEmpty());
        editor->showEditPageWithUUID(itemUuid, "primary");
        QTRY_VERIFY(!find("editVaultPicker")->isVisible());
    }

    // The icon is one of the program's own, found by name, or one of the user's; the user's
    // can be deleted, and an item using it goes back to a built-in one.
    void theItemIconIsChosen()
    {
        QImage picture(60, 40, QImage::Format_ARGB32);
        picture.fill(QColor(200, 40, 40));
        const QString picturePath = root.filePath("mine.png");
        QVERIFY(picture.save(picturePath));
        QVERIFY(customIcons->saveCustomIcon(picturePath, 0, "primary"));
        const QString custom = customIcons->getAllCustomIconsForItems().value(0).toMap().value("uuid").toString();
        QVERIFY(!custom.isEmpty());

        editor->showEditPageWithUUID(itemUuid, "primary");
        QVERIFY(click("changeIconButton"));
        QTRY_VERIFY(find("itemIconPicker") && find("itemIconPicker")->isVisible());
        QVERIFY(typeInto("iconSearch", "bank"));
        QTRY_VERIFY(find("icon_misc/bank"));
        QVERIFY(!find("icon_misc/login"));
        screenshot("16-icon-picker.png");
        QVERIFY(click("icon_misc/bank"));
        QTRY_VERIFY(!find("itemIconPicker"));
        QVERIFY(find("itemIcon")->property("source").toString().endsWith("asset_misc/bank"));
        QSignalSpy saved(editor.get(), &EditModel::saveSucceeded);
        QVERIFY(click("saveButton"));
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(storedItem().value("icon").toObject().value("image").toObject().value("file").toString(),
                 QString("misc/bank"));

        editor->showEditPageWithUUID(itemUuid, "primary");
        QVERIFY(click("changeIconButton"));
        QVERIFY(click("customIcon_0"));
        QTRY_VERIFY(!find("itemIconPicker"));
        QVERIFY(find("itemIcon")->property("source").toString().contains(custom));
        QVERIFY(click("saveButton"));
        QTRY_COMPARE(saved.count(), 2);
        QCOMPARE(storedItem().value("icon").toObject().value("uuid").toString(), custom);

        QVERIFY(click("changeIconButton"));
        QVERIFY(click("deleteCustomIcon_0"));
        QVERIFY(click("confirmDeleteIcon"));
        QTRY_VERIFY(!find("customIcon_0"));
        QVERIFY(customIcons->getAllCustomIconsForItems().isEmpty());
        // The icons under the pointer show their names above the buttons: the pointer goes first.
        const QPoint away = view->mapToGlobal(QPoint(2, 2));
        QVERIFY(xdotool({"mousemove", QString::number(away.x()), QString::number(away.y())}));
        QVERIFY(click("closeIconPicker"));
        QTRY_VERIFY(!find("itemIconPicker"));
        QVERIFY(!find("itemIcon")->property("source").toString().contains(custom));
        editor->showEditPageWithUUID(itemUuid, "primary");
    }

    // The screens ran without a single QML warning.
    // Last: the view then hosts the main page's detail pane instead.
    void theDetailPaneShowsTheSelectionAndItsEditor()
    {
        detail->handleItemSelected(QVariant());
        view->setSource(QUrl::fromLocalFile(QString(ITEMS_QML_DIR) + "/ItemPane.qml"));
        QVERIFY(view->rootObject());
        QTRY_VERIFY(find("noItemLabel")->isVisible());
        detail->handleItemSelected(QVariantMap{{"uuid", itemUuid}, {"vault_uuid", "primary"}});
        QTRY_VERIFY(!find("noItemLabel")->isVisible());
        QTRY_VERIFY(find("detailPage")->isVisible());
        QTRY_COMPARE(text("detailValue_Username"), QString("bob"));
        QVERIFY(!find("editPage")->isVisible());
        QVERIFY(find("editButton")->isEnabled());
        screenshot("09-detail-pane.png");
        QVERIFY(click("editButton"));
        QTRY_VERIFY(find("rightSidePane")->property("editing").toBool());
        QTRY_VERIFY(find("editPage")->isVisible());
        QTRY_COMPARE(text("titleField"), QString("Bank"));
        screenshot("10-detail-pane-editing.png");
        QVERIFY(click("cancelEditButton"));
        QTRY_VERIFY(find("detailPage")->isVisible());
        QVERIFY(!find("editPage")->isVisible());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.isEmpty() ? QString() : warnings.first().toString()));
    }

    void cleanupTestCase()
    {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.isEmpty() ? QString() : warnings.first().toString()));
    }
};

QTEST_MAIN(ItemScreensTest)
#include "tst_ItemScreens.moc"
