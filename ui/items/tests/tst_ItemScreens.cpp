// The item page and the item editor in a real window under Xvfb, driven with
// xdotool: open an item, edit a field, add a tag and an attachment, save and
// reopen. The screenshots are kept beside this test for review.
#include "items/app/ItemsComponents.h"
#include "items/editor/EditModel.h"
#include "items/models/EditFieldsModel.h"
#include "items/page/DetailModel.h"

#include "unlock/app/UnlockComponents.h"
#include "unlock/secret/ProtectedText.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"

#include "RealVault.h"

#include <QJsonArray>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class ItemScreensTest : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    std::unique_ptr<CommandProcessorUI> bridge;
    std::unique_ptr<NotificationManagerUI> events;
    std::unique_ptr<DetailModel> detail;
    std::unique_ptr<EditModel> editor;
    std::unique_ptr<QQuickView> view;
    QString itemUuid;
    QList<QQmlError> warnings;

    // Searched in the visual tree: the items a Repeater makes are not the QObject children of anything.
    static QQuickItem* find(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, name))
                return found;
        return nullptr;
    }
    QQuickItem* find(const QString& name) const { return find(view->rootObject(), name); }

    static bool xdotool(const QStringList& arguments)
    {
        QProcess process;
        process.start("xdotool", arguments);
        return process.waitForFinished(5000) && process.exitCode() == 0;
    }

    bool click(const QString& name)
    {
        QQuickItem* item = find(name);
        if (!item)
            return false;
        const QPoint centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        const bool clicked =
            xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())}) &&
            xdotool({"click", "1"});
        QTest::qWait(150);
        return clicked;
    }

    bool typeInto(const QString& name, const QString& text)
    {
        if (!click(name) || !QTest::qWaitFor([&] { return find(name)->hasActiveFocus(); }, 3000))
            return false;
        const bool typed = xdotool({"key", "ctrl+a"}) && xdotool({"type", "--delay", "20", text});
        QTest::qWait(200);
        return typed;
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

private slots:
    void initTestCase()
    {
        bridge = std::make_unique<CommandProcessorUI>();
        ProtectedText::setBridge(bridge.get());
        UnlockComponents::registerQmlTypes();
        ItemsComponents::registerQmlTypes();
        events = std::make_unique<NotificationManagerUI>(bridge.get(), 0);
        QString error;
        QVERIFY2(createRealVault(*bridge, root.path(), &error), qPrintable(error));
        ItemServices services;
        services.bridge = bridge.get();
        services.events = events.get();
        services.tempFolder = root.path() + "/temp/";
        detail = std::make_unique<DetailModel>(services);
        editor = std::make_unique<EditModel>(services);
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

        view = std::make_unique<QQuickView>();
        view->rootContext()->setContextProperty("gDetailModel", detail.get());
        view->rootContext()->setContextProperty("gEditModel", editor.get());
        QList<QQmlError> warnings;
        connect(view->engine(), &QQmlEngine::warnings, this,
                [&warnings](const QList<QQmlError>& list) { warnings += list; });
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
        screenshot("01-item-opened.png");

        const QString attachment = root.filePath("receipt.txt");
        QFile file(attachment);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("paid 12 EUR\n") > 0);
        file.close();
        QVERIFY(typeInto("fieldEdit_Username", "bob"));
        QVERIFY(typeInto("tagField", "Travel"));
        QVERIFY(click("addTagButton"));
        QVERIFY(typeInto("fileField", attachment));
        QVERIFY(click("addFileButton"));
        QTRY_VERIFY(text("editAttachments").contains("receipt.txt"));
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

    // The screens ran without a single QML warning.
    void cleanupTestCase()
    {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.isEmpty() ? QString() : warnings.first().toString()));
    }
};

QTEST_MAIN(ItemScreensTest)
#include "tst_ItemScreens.moc"
