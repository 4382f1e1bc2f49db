// The template picker and the template editor over the real core, driven with the mouse
// and the keys: a custom template made in a category, with fields added, renamed, given
// another type, made sensitive, moved and removed; edited, with leaving asking about the
// changes; a built-in one duplicated; a custom one deleted after a confirmation. What the
// core stores is read back after each step. Any QML warning fails.
#include "items/editor/EditModel.h"
#include "items/editor/EditTemplateModel.h"
#include "items/icons/FontIconProvider.h"
#include "items/icons/IconModel.h"
#include "items/models/EditFieldsModel.h"
#include "items/models/TemplateModel.h"
#include "items/page/DetailModel.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"

#include "RealItemsCore.h"
#include "WindowObjects.h"

#include "utils/ZipArchive.h"

#include <QJSValue>
#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QWheelEvent>
#include <QtTest>

namespace {

// One field of a stored template, as the test compares them.
struct StoredField {
    // The label comes first in the printed form, as in "Joined/date/1".
    QString label;
    QString type;
    bool sensitive;
    // QCOMPARE on lists of fields needs this operator: QList compares element by element, so order
    // and length count as well as content.
    bool operator==(const StoredField& other) const
    {
        return label == other.label && type == other.type && sensitive == other.sensitive;
    }
};

// QCOMPARE finds this overload through the namespace of StoredField and prints both lists with it
// when they differ. A sensitive date field labelled Joined comes out as "Joined/date/1", and
// fields are parted by commas.
char* toString(const QList<StoredField>& fields)
{
    QStringList parts;
    for (const StoredField& field : fields)
        parts << QString("%1/%2/%3").arg(field.label, field.type).arg(field.sensitive);
    // QtTest frees the returned text with delete[], so it has to be a qstrdup copy and not a
    // pointer into the temporary string.
    return qstrdup(qPrintable(parts.join(", ")));
}

} // namespace

// The slots run in the order they are declared and build on each other: the template made by one
// test is edited by the next and deleted by a later one, while the seeded "Zebra locker" stays for
// the last. RealItemsCore is a base, so it is destroyed after the members here that use its
// bridge.
class TemplateScreensTest : public QObject, RealItemsCore {
    Q_OBJECT
    std::unique_ptr<WindowObjects> window;
    std::unique_ptr<TemplateModel> templates;
    std::unique_ptr<EditTemplateModel> templateEditor;
    std::unique_ptr<DetailModel> detail;
    std::unique_ptr<IconModel> icons;
    // Declared after the models, so it is destroyed before them: the QML scene never outlives the
    // context objects it is bound to.
    std::unique_ptr<QQuickView> view;
    // The uuid of the template stored by aNewTemplateIsMadeInItsCategory. The editing and deleting
    // tests build their row names from it, so they can't be run without that test.
    QString made;
    // Counts the screenshots over the whole run and is raised before use, so the first picture is
    // 01-row-menu.png.
    int shot = 0;

    // Searched in the visual tree from the window's content, so that open menus and
    // pop-ups are found too: the items a Repeater makes are not the children of anything.
    static QQuickItem* find(QQuickItem* item, const QString& name)
    {
        // An open pop-up's item on the overlay belongs to the pop-up, which has the name.
        const bool named = item->objectName() == name || (item->inherits("QQuickPopupItem") && item->parent() &&
                                                          item->parent()->objectName() == name);
        // A hidden match is passed over and the search goes on, so an item of the same name that
        // is visible elsewhere is still found. Depth first, the first visible match wins.
        if (named && item->isVisible())
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, name))
                return found;
        return nullptr;
    }
    QQuickItem* find(const QString& name) const { return find(view->contentItem(), name); }
    // Finds a menu entry by its exact text. Visibility isn't checked here, so the caller passes a
    // menu that is already known to be open.
    static QQuickItem* menuEntry(QQuickItem* item, const QString& text)
    {
        if (item->inherits("QQuickMenuItem") && item->property("text").toString() == text)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = menuEntry(child, text))
                return found;
        return nullptr;
    }
    // A missing item gives an empty string instead of a null access, which lets QTRY_COMPARE keep
    // asking until the item appears.
    QString text(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QString();
    }

    // The picker's current row moved with the arrow keys until it is the row asked for,
    // which the list then shows.
    bool scrollToRow(const QString& uuid)
    {
        QQuickItem* list = find("templateList");
        if (!list)
            return false;
        // The rows are read from the model, not from the list's items, because a list view only
        // makes items for rows near its visible part.
        QObject* rows = list->property("model").value<QObject*>();
        int target = -1;
        for (int i = 0; rows && i < rows->property("count").toInt() && target < 0; ++i) {
            QJSValue row;
            QMetaObject::invokeMethod(rows, "get", Q_RETURN_ARG(QJSValue, row), Q_ARG(int, i));
            if (row.property("uuid").toString() == uuid)
                target = i;
        }
        // Arrow keys go to whatever has the focus, so the list must have it before the first one
        // is sent.
        if (target < 0 || !QTest::qWaitFor([&] { return list->hasActiveFocus(); }, 3000))
            return false;
        // One key press for each step: from row 2 to row 5 it takes three times Down. A press that
        // leaves the index where it was ends the search with false, so the loop can't run forever.
        for (int current = list->property("currentIndex").toInt(); current != target;) {
            QTest::keyClick(view.get(), current < target ? Qt::Key_Down : Qt::Key_Up);
            const int moved = list->property("currentIndex").toInt();
            if (moved == current)
                return false;
            current = moved;
        }
        return QTest::qWaitFor(
            [&] {
                // The row's item may not exist yet, and -1 then keeps the wait going. It has to
                // fit wholly: in a list 500 high, a row 48 high passes with its top at 452 but not
                // at 453.
                QQuickItem* row = find("template_" + uuid);
                const qreal top = row ? row->mapToItem(list, QPointF(0, 0)).y() : -1;
                return row && top >= 0 && top + row->height() <= list->height();
            },
            3000);
    }

    // A control below the editor's visible part is brought in with the mouse wheel over
    // the form, as a person scrolls to it.
    bool scrollIntoView(QQuickItem* item)
    {
        QQuickItem* flick = item->parentItem();
        // The nearest flickable ancestor decides. A list view is a flickable too, so rows of the
        // picker stop here and, having another name than the editor's form, need no wheel.
        while (flick && !flick->inherits("QQuickFlickable"))
            flick = flick->parentItem();
        if (!flick || flick->objectName() != "templateEditFlickable")
            return true;
        const QPointF over = flick->mapToScene(QPointF(flick->width() / 2, flick->height() / 2));
        // At most 100 turns of 60 ms, about six seconds. An item taller than the visible part
        // never fits and ends in false.
        for (int turn = 0; turn < 100; ++turn) {
            const qreal top = item->mapToItem(flick, QPointF(0, 0)).y();
            // In view is not enough: the form may still be gliding, and a click would land where
            // the item was.
            if (top >= 0 && top + item->height() <= flick->height())
                return QTest::qWaitFor([&] { return !flick->property("moving").toBool(); }, 3000);
            // One notch of a wheel is 120. A positive turn brings the content above into view, a
            // negative one the content below, so the sign follows the side on which the item is
            // cut off.
            QWheelEvent wheel(over, view->mapToGlobal(over.toPoint()), QPoint(), QPoint(0, top < 0 ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.setTimestamp(++wheelTime * 100);
            QCoreApplication::sendEvent(view.get(), &wheel);
            QTest::qWait(60);
        }
        return false;
    }
    // Kept across calls so that every wheel event is stamped 100 ms after the one before it, even
    // when the next scroll is for another item.
    ulong wheelTime = 0;

    // A click in the middle of the item, once it is on screen and has stopped moving; a
    // row of the picker is scrolled to first.
    bool click(const QString& name, Qt::MouseButton button = Qt::LeftButton)
    {
        // What follows the prefix is the uuid: "templateOptions_misc.clothsize" scrolls to
        // misc.clothsize. Names such as templateTitleField match neither prefix and skip this.
        for (const QString prefix : {"template_", "templateOptions_"})
            if (name.startsWith(prefix) && !scrollToRow(name.mid(prefix.size())))
                return false;
        QQuickItem* item = nullptr;
        // Looked up again on each try, since the item may only be made when a page or menu opens.
        // A disabled item counts as not ready, so clicking one fails after five seconds.
        if (!QTest::qWaitFor([&] { return (item = find(name)) && item->isEnabled(); }, 5000))
            return false;
        if (!scrollIntoView(item))
            return false;
        // Where it stays once a page or a menu has finished sliding in.
        QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // The position has to be the same three times in a row, 60 ms apart, with the page stack
        // not busy. Any movement starts the count again from zero.
        for (int settled = 0; settled < 3;) {
            QTest::qWait(60);
            const QPointF now = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            settled = now == centre && !find("pageStack")->property("busy").toBool() ? settled + 1 : 0;
            centre = now;
        }
        // True from here only says that the click was sent. Callers wait for its effect
        // themselves.
        QTest::mouseClick(view.get(), button, Qt::NoModifier, centre.toPoint());
        return true;
    }
    void key(Qt::Key k, int times = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(view.get(), k, modifiers);
            QTest::qWait(30);
        }
    }
    // Each character as a key of its own; one without a key comes with its text alone.
    void typeKeys(const QString& typed)
    {
        // For "a" the upper-case code 0x41 is Qt::Key_A, and the text sent along keeps the case.
        // The code of "ü" lies above 0x7e, so it goes as Key_unknown with its text.
        for (const QChar c : typed) {
            const ushort code = c.toUpper().unicode();
            const Qt::Key k = code >= 0x20 && code < 0x7f ? Qt::Key(code) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, view.get(), k, QString(c), Qt::NoModifier);
        }
        QTest::qWait(30);
    }
    // Replaces the whole text of a field and checks that the field took it. With an empty string
    // nothing is typed, so the old text would stay, merely selected.
    bool typeInto(const QString& name, const QString& typed)
    {
        // The click must have given the field the focus before any key is sent, or Ctrl+A and the
        // typing would reach another item.
        if (!click(name) || !QTest::qWaitFor([&] { return find(name) && find(name)->hasActiveFocus(); }, 3000))
            return false;
        QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
        typeKeys(typed);
        return text(name) == typed;
    }
    // A failing check in here returns only from this helper: the test is marked as failed, but its
    // caller goes on.
    void screenshot(const QString& name)
    {
        // Gives menus and pages time to finish their animation before the window is grabbed.
        QTest::qWait(250);
        const QImage image = view->grabWindow();
        QVERIFY2(!image.isNull(), qPrintable(QGuiApplication::platformName()));
        // QImage::save doesn't create folders, so the templates folder must already exist under
        // the screenshot directory.
        QVERIFY(image.save(
            QString("%1/templates/%2-%3.png").arg(ITEMS_SCREENSHOT_DIR).arg(++shot, 2, 10, QChar('0')).arg(name)));
    }

    // Asks the core directly, past the models, and returns the whole reply: "success" beside the
    // template itself under "template". After a deletion the tests expect the same call to come
    // back without success.
    QJsonObject storedTemplate(const QString& uuid)
    {
        return bridge->sendCommand({{"type", "template"},
                                    {"action", "get_template"},
                                    {"data", QJsonObject{{"uuid", uuid}, {"vault_uuid", "primary"}}},
                                    {"vault_uuid", "primary"}});
    }
    // Takes the template object, not the reply around it. Without a field_json array the result is
    // an empty list.
    static QList<StoredField> fieldsOf(const QJsonObject& stored)
    {
        QList<StoredField> fields;
        for (const QJsonValue& value : stored.value("field_json").toArray()) {
            const QJsonObject field = value.toObject();
            // Read through QVariant because the flag may be stored as the number 1:
            // QJsonValue::toBool would give false for anything that isn't a JSON boolean.
            fields.append({field.value("label").toString(), field.value("type").toString(),
                           field.value("sensitive").toVariant().toBool()});
        }
        return fields;
    }
    // The picker's rows of one category, as it lists them.
    QStringList pickerTitles(const QString& categoryUuid) const
    {
        // Taken from the picker's row model, so that rows scrolled out of view are counted too and
        // the order is the one listed.
        QStringList titles;
        QObject* picker = view->rootObject()->property("picker").value<QObject*>();
        QObject* rows = picker->property("rows").value<QObject*>();
        const int count = rows->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QJSValue row;
            QMetaObject::invokeMethod(rows, "get", Q_RETURN_ARG(QJSValue, row), Q_ARG(int, i));
            if (row.property("categoryUuid").toString() == categoryUuid)
                titles << row.property("title").toString();
        }
        return titles;
    }
    // Asked for before and after a step, the difference between the two lists is what the step
    // added.
    QStringList customUuids()
    {
        QStringList uuids;
        for (const QVariant& row : templates->getAllCustomTemplates("primary"))
            uuids << row.toMap().value("uuid").toString();
        return uuids;
    }
    // Both halves are needed: while one page slides over the other both can be visible, and the
    // picker alone would then count as being back too early.
    bool onPicker() const { return find("templatePicker") && !find("templateEditPage"); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(openVault(&error), qPrintable(error));
        registerScreens();
        window = std::make_unique<WindowObjects>(bridge.get(), events.get(), root.path());
        KelvraStyle::registerKelvraStyle(window->preferences.get());
        // The assets are unpacked into the same root path that WindowObjects was given, before any
        // QML is loaded.
        QVERIFY(Kelvra::ZipArchive(KELVRA_ASSETS_ZIP).extractAll(root.path().toStdString()));
        templates = std::make_unique<TemplateModel>(services());
        templateEditor = std::make_unique<EditTemplateModel>(services());
        detail = std::make_unique<DetailModel>(services());
        icons = std::make_unique<IconModel>(KELVRA_RESOURCES_DIR "/cardicons.json");

        // A template of one's own, stored before the picker opens.
        const QJsonObject seeded = bridge->sendCommand(
            {{"type", "template"},
             {"action", "add_template"},
             {"vault_uuid", "primary"},
             {"data", QJsonObject{{"uuid", "6f0d2a4e-3c51-4b8e-9d27-1a5e8c3b7f90"},
                                  {"title", "Zebra locker"},
                                  {"cateogry_uuid", "misc"},
                                  {"icon", QJsonObject{{"type", 1}, {"image", QJsonObject{{"file", "misc/login"}}}}},
                                  {"field_json", QJsonArray{QJsonObject{{"label", "Code"},
                                                                        {"type", "pin"},
                                                                        {"uid", 5100},
                                                                        {"orde", 1},
                                                                        {"sensitive", 1},
                                                                        {"deleted", 0},
                                                                        {"updated_at", 1700000000}}}},
                                  {"vault_uuid", "primary"}}}});
        // Later tests rely on this template by its uuid, so a refused command has to stop the run
        // here.
        QVERIFY(seeded.value("success").toBool());

        // The context objects are handed over before setSource, since the QML reads these names
        // while it loads.
        view = screenView(window->contextObjects() +
                          QList<QPair<QString, QObject*>>{{"gTemplateModel", templates.get()},
                                                          {"gEditTemplateModel", templateEditor.get()},
                                                          {"gDetailModel", detail.get()},
                                                          {"gIconModel", icons.get()}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(900, 700);
        // The engine takes ownership of the provider, so it isn't deleted here. It must be there
        // before the source is loaded and asks for its first icon.
        view->engine()->addImageProvider("fonticon", new FontIconProvider);
        view->setSource(QUrl::fromLocalFile(QString(ITEMS_QML_DIR) + "/TemplateScreens.qml"));
        QVERIFY(view->rootObject());
        view->show();
        view->requestActivate();
        // Without an active window no item gets active focus, and the tests that type or wait for
        // focus would fail.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTRY_VERIFY(find("templateList"));
    }

    // The picker puts the user's own template first in its category, marked; only such a
    // template can be edited or deleted, any can be duplicated.
    void thePickerListsCustomTemplatesFirst()
    {
        const QStringList misc = pickerTitles("misc");
        // With a single row, being first would prove nothing.
        QVERIFY(misc.size() > 2);
        QCOMPARE(misc.first(), QString("Zebra locker"));
        // Greater than zero means both present and below the first row: a missing title would give
        // -1.
        QVERIFY(misc.indexOf("Cloth size") > 0);
        QVERIFY(click("templateOptions_misc.clothsize"));
        QTRY_VERIFY(find("templateRowMenu"));
        // A disabled entry is still visible, so find returns it and its state can be read.
        QVERIFY(!find("editTemplateItem")->isEnabled());
        QVERIFY(!find("deleteTemplateItem")->isEnabled());
        QVERIFY(find("duplicateTemplateItem")->isEnabled());
        // The menu has to be closed again, or it would take the next click meant for another row.
        key(Qt::Key_Escape);
        QTRY_VERIFY(!find("templateRowMenu"));
        QVERIFY(click("templateOptions_6f0d2a4e-3c51-4b8e-9d27-1a5e8c3b7f90"));
        QTRY_VERIFY(find("editTemplateItem") && find("editTemplateItem")->isEnabled());
        QVERIFY(find("deleteTemplateItem")->isEnabled());
        screenshot("row-menu");
        key(Qt::Key_Escape);
        QTRY_VERIFY(!find("templateRowMenu"));
    }

    // New Template in a category: a blank template there, with four fields added; one
    // renamed, one given another type, one made sensitive, one moved up and one removed.
    void aNewTemplateIsMadeInItsCategory()
    {
        // Remembered so that the uuid the new template gets can be told from those already stored.
        const QStringList before = customUuids();
        // The row the new template takes the place of: a built-in one, whose menu has no Edit.
        QCOMPARE(pickerTitles("finance").value(0), QString("Bank account"));
        QVERIFY(click("templateOptions_finance.bankaccount"));
        QTRY_VERIFY(find("editTemplateItem"));
        QVERIFY(!find("editTemplateItem")->isEnabled());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!find("editTemplateItem"));

        QVERIFY(click("newTemplateButton"));
        QVERIFY(click("newTemplateIn_finance"));
        QTRY_VERIFY(find("templateEditPage"));
        // The typing below goes to the focused item, so the title must have the focus first.
        QTRY_VERIFY(find("templateTitleField")->hasActiveFocus());
        QCOMPARE(text("templatePageTitle"), QString("Add"));
        QTRY_VERIFY(find("templateTitleField")->hasActiveFocus());
        typeKeys(QString::fromUtf8("Gym \"club\" \u00fc"));

        // Text, then the label typed over the type's name.
        const auto addField = [&](const QString& typeName, const QString& label) {
            // A failing check in this lambda leaves only the lambda, which is why the loop below
            // asks currentTestFailed after each field.
            QVERIFY(click("addTemplateFieldButton"));
            QQuickItem* entry = nullptr;
            QTRY_VERIFY(find("addTemplateFieldMenu") && (entry = menuEntry(find("addTemplateFieldMenu"), typeName)));
            // The entry is clicked by position, so the menu gets a moment to finish opening before
            // that position is worked out.
            QTest::qWait(150);
            QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier,
                              entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
            QTRY_VERIFY(!find("addTemplateFieldMenu"));
            // The new row's label has the keys, its text selected.
            QTRY_VERIFY(view->activeFocusItem() && view->activeFocusItem()->parentItem() &&
                        view->activeFocusItem()->objectName().startsWith("fieldLabel_"));
            typeKeys(label);
        };
        // The rows end up in this order, numbered from 0: Member number, Door code, Trainer,
        // Joined. The checks and clicks below use those numbers.
        for (const auto& field :
             {qMakePair(QString("Text"), QString("Member number")),
              qMakePair(QString("Password"), QString("Door code")), qMakePair(QString("Text"), QString("Trainer")),
              qMakePair(QString("Date"), QString("Joined"))}) {
            addField(field.first, field.second);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(text("fieldLabel_0"), QString("Member number"));
        QCOMPARE(text("fieldLabel_3"), QString("Joined"));
        // Nobody ticked this box: the Password type brought its own sensitivity along.
        QVERIFY(find("fieldSensitive_1")->property("checked").toBool());
        screenshot("fields-added");

        // Renamed in place.
        QVERIFY(typeInto("fieldLabel_0", QString::fromUtf8("Member \u2116")));
        // Text to Password to PIN with the keys: each step takes the type's own sensitivity.
        QVERIFY(click("fieldLabel_2"));
        // Tab leads from the label to the type box of the same row, so that the type can be
        // changed without the mouse.
        key(Qt::Key_Tab);
        QTRY_VERIFY(find("fieldType_2")->hasActiveFocus());
        key(Qt::Key_Down, 2);
        QTRY_COMPARE(find("fieldType_2")->property("displayText").toString(), QString("PIN"));
        QVERIFY(find("fieldSensitive_2")->property("checked").toBool());
        // The PIN shown after all: its box cleared again.
        QVERIFY(click("fieldSensitive_2"));
        QTRY_VERIFY(!find("fieldSensitive_2")->property("checked").toBool());
        // Date made sensitive.
        QVERIFY(click("fieldSensitive_3"));
        QTRY_VERIFY(find("fieldSensitive_3")->property("checked").toBool());
        // Joined moved above Trainer, then the door code removed.
        QVERIFY(click("fieldOptions_3"));
        QVERIFY(click("moveFieldUp"));
        QTRY_COMPARE(text("fieldLabel_2"), QString("Joined"));
        // The rows are now Member, Door code, Joined, Trainer. Removing number 1 moves the last
        // two up, to 1 and 2, and leaves no number 3.
        QVERIFY(click("fieldOptions_1"));
        QVERIFY(click("removeField"));
        QTRY_COMPARE(text("fieldLabel_1"), QString("Joined"));
        QVERIFY(!find("fieldLabel_3"));
        // A picture of the catalogue for its icon.
        QVERIFY(click("chooseTemplateIconButton"));
        QTRY_VERIFY(find("templateIconGrid"));
        typeKeys("wallet");
        QTRY_VERIFY(find("templateIcon_misc/wallet") || find("templateIcon_web/wallet"));
        screenshot("icon-chooser");
        // The picture may be listed under misc or web; whichever is shown is clicked, and the
        // stored path is checked only by its ending.
        QVERIFY(click(find("templateIcon_misc/wallet") ? "templateIcon_misc/wallet" : "templateIcon_web/wallet"));
        QTRY_VERIFY(!find("templateIconGrid"));
        QVERIFY(templateEditor->iconPath().contains("wallet"));
        screenshot("template-edited");

        QVERIFY(click("saveTemplateButton"));
        QTRY_VERIFY(onPicker());
        QStringList added = customUuids();
        for (const QString& uuid : before)
            added.removeAll(uuid);
        // Exactly one new uuid: a save that stored nothing, or stored the template twice, fails
        // here.
        QCOMPARE(added.size(), 1);
        made = added.first();
        const QJsonObject stored = storedTemplate(made);
        QVERIFY(stored.value("success").toBool());
        const QJsonObject tpl = stored.value("template").toObject();
        QCOMPARE(tpl.value("title").toString(), QString::fromUtf8("Gym \"club\" \u00fc"));
        // The keys cateogry_uuid and orde are spelled this way in the stored template, in the
        // seeded one as well as here. Spelling them otherwise would read nothing.
        QCOMPARE(tpl.value("cateogry_uuid").toString(), QString("finance"));
        QVERIFY(tpl.value("icon").toObject().value("image").toObject().value("file").toString().endsWith("wallet"));
        // Trainer kept the PIN type with its box cleared, and Joined is a date with its box
        // ticked, so the flag is stored as chosen and not derived from the type.
        const QList<StoredField> expected{
            {QString::fromUtf8("Member \u2116"), "text", false}, {"Joined", "date", true}, {"Trainer", "pin", false}};
        QCOMPARE(fieldsOf(tpl), expected);
        int order = 0;
        QSet<int> uids;
        for (const QJsonValue& value : tpl.value("field_json").toArray()) {
            // The stored order starts at 1 and has no gaps, also after the move and the removal:
            // 1, 2, 3 in the order of the array.
            QCOMPARE(value.toObject().value("orde").toInt(), ++order);
            const int uid = value.toObject().value("uid").toInt();
            QVERIFY2(uid >= 5001 && uid <= 9998, qPrintable(QString::number(uid)));
            uids.insert(uid);
        }
        // A set drops duplicates, so three entries mean that no two fields share a uid.
        QCOMPARE(uids.size(), 3);
        // Listed first in its category.
        QTRY_COMPARE(pickerTitles("finance").value(0), QString::fromUtf8("Gym \"club\" \u00fc"));
        screenshot("picker-with-new-template");
    }

    // Edit Template: leaving unchanged asks nothing; with changes Escape asks, No drops
    // them, and Cancel then Yes stores them.
    void editingAsksBeforeDroppingChanges()
    {
        const QString row = "templateOptions_" + made;
        // The stored state before any edit, compared with again once the changes have been
        // dropped.
        const QJsonObject before = storedTemplate(made);
        QVERIFY(click(row));
        QVERIFY(click("editTemplateItem"));
        QTRY_VERIFY(find("templateEditPage"));
        QTRY_VERIFY(find("templateTitleField")->hasActiveFocus());
        QCOMPARE(text("templatePageTitle"), QString("Edit"));
        QTRY_COMPARE(text("templateTitleField"), QString::fromUtf8("Gym \"club\" \u00fc"));
        key(Qt::Key_Escape);
        QTRY_VERIFY(onPicker());
        // Checked only once the picker is back, when a question would already have been asked.
        QVERIFY(!find("saveTemplateChangesDialog"));

        QVERIFY(click(row));
        QVERIFY(click("editTemplateItem"));
        QTRY_VERIFY(find("templateEditPage"));
        QTRY_VERIFY(find("templateTitleField")->hasActiveFocus());
        QVERIFY(typeInto("fieldLabel_2", "Coach"));
        key(Qt::Key_Escape);
        QTRY_VERIFY(find("saveTemplateChangesDialog"));
        screenshot("save-changes-asked");
        // Cancel stays in the editor with the change.
        QVERIFY(click("cancelButton"));
        QTRY_VERIFY(!find("saveTemplateChangesDialog"));
        QCOMPARE(text("fieldLabel_2"), QString("Coach"));
        key(Qt::Key_Escape);
        QTRY_VERIFY(find("saveTemplateChangesDialog"));
        QVERIFY(click("rejectButton"));
        QTRY_VERIFY(onPicker());
        // Read from the core, so it shows that No left the stored fields alone and didn't just
        // close the page.
        QCOMPARE(fieldsOf(storedTemplate(made).value("template").toObject()),
                 fieldsOf(before.value("template").toObject()));

        QVERIFY(click(row));
        QVERIFY(click("editTemplateItem"));
        QTRY_VERIFY(find("templateEditPage"));
        QTRY_VERIFY(find("templateTitleField")->hasActiveFocus());
        // The editor opened again shows the stored label: the dropped "Coach" doesn't linger in
        // the edit model, which is the same object throughout.
        QCOMPARE(text("fieldLabel_2"), QString("Trainer"));
        QVERIFY(typeInto("fieldLabel_2", "Coach"));
        QVERIFY(typeInto("templateTitleField", "Gym"));
        QVERIFY(click("cancelTemplateButton"));
        QTRY_VERIFY(find("saveTemplateChangesDialog"));
        QVERIFY(click("acceptButton"));
        QTRY_VERIFY(onPicker());
        const QJsonObject after = storedTemplate(made).value("template").toObject();
        QCOMPARE(after.value("title").toString(), QString("Gym"));
        QCOMPARE(fieldsOf(after).value(2).label, QString("Coach"));
        // Saved under its own uuid: the edit replaced the template and made no second one.
        QCOMPARE(customUuids().count(made), 1);
        QTRY_COMPARE(pickerTitles("finance").value(0), QString("Gym"));
    }

    // A title is required; nothing is stored without one.
    void aTemplateWithoutTitleIsNotStored()
    {
        const QStringList before = customUuids();
        QVERIFY(click("newTemplateButton"));
        QVERIFY(click("newTemplateIn_misc"));
        QTRY_VERIFY(find("templateEditPage"));
        QTRY_VERIFY(find("templateTitleField")->hasActiveFocus());
        QVERIFY(click("saveTemplateButton"));
        QTRY_VERIFY(find("templateSaveError"));
        QCOMPARE(text("templateSaveError"), QString("The template needs a title."));
        // The error alone doesn't show that nothing was stored; the unchanged list does.
        QCOMPARE(customUuids(), before);
        // Nothing changed: Cancel leaves without asking.
        QVERIFY(click("cancelTemplateButton"));
        QTRY_VERIFY(onPicker());
    }

    // A built-in template duplicated, from its row's menu opened with the keys, becomes a
    // template of one's own with the same fields; the built-in one stays as it was.
    void aBuiltInTemplateIsDuplicated()
    {
        const QStringList before = customUuids();
        const QJsonObject source = storedTemplate("finance.bankaccount").value("template").toObject();
        // The right button on the row itself opens the same menu as the row's options button.
        QVERIFY(click("template_finance.bankaccount", Qt::RightButton));
        QTRY_VERIFY(find("duplicateTemplateItem"));
        QVERIFY(click("duplicateTemplateItem"));
        QTRY_VERIFY(find("templateEditPage"));
        QTRY_VERIFY(find("templateTitleField")->hasActiveFocus());
        // The duplicate is shown as a new template, under Add, though its title and fields are
        // filled in.
        QCOMPARE(text("templatePageTitle"), QString("Add"));
        QTRY_COMPARE(text("templateTitleField"), QString("Bank account"));
        QVERIFY(typeInto("templateTitleField", "Savings account"));
        QVERIFY(click("saveTemplateButton"));
        QTRY_VERIFY(onPicker());
        QStringList added = customUuids();
        for (const QString& uuid : before)
            added.removeAll(uuid);
        QCOMPARE(added.size(), 1);
        const QJsonObject copy = storedTemplate(added.first()).value("template").toObject();
        QCOMPARE(copy.value("title").toString(), QString("Savings account"));
        QCOMPARE(copy.value("cateogry_uuid").toString(), QString("finance"));
        QCOMPARE(fieldsOf(copy), fieldsOf(source));
        // Two empty lists would also compare equal, so the copy must have fields for the
        // comparison to mean anything.
        QVERIFY(!fieldsOf(copy).isEmpty());
        QCOMPARE(storedTemplate("finance.bankaccount").value("template").toObject().value("title").toString(),
                 QString("Bank account"));
        const QStringList finance = pickerTitles("finance");
        // Only the order of these two is compared, as the template made earlier is listed in
        // finance as well.
        QVERIFY2(finance.indexOf("Savings account") < finance.indexOf("Bank account"), qPrintable(finance.join(", ")));
    }

    // Delete Template asks first: Cancel keeps the template, Delete removes it.
    void deletingAsksFirst()
    {
        const QString row = "templateOptions_" + made;
        QVERIFY(click(row));
        QVERIFY(click("deleteTemplateItem"));
        QTRY_VERIFY(find("deleteTemplateConfirmation"));
        screenshot("delete-asked");
        QVERIFY(click("rejectButton"));
        QTRY_VERIFY(!find("deleteTemplateConfirmation"));
        // Asked of both the core and the template model, which the deletion below has to change
        // together.
        QVERIFY(storedTemplate(made).value("success").toBool());
        QVERIFY(customUuids().contains(made));

        QVERIFY(click(row));
        QVERIFY(click("deleteTemplateItem"));
        QTRY_VERIFY(find("deleteTemplateConfirmation"));
        QVERIFY(click("acceptButton"));
        QTRY_VERIFY(!find("deleteTemplateConfirmation"));
        QVERIFY(!storedTemplate(made).value("success").toBool());
        QVERIFY(!customUuids().contains(made));
        // The row must be gone from the screen too, not only from the stored templates.
        QTRY_VERIFY(!find(row));
        QVERIFY(!pickerTitles("finance").contains("Gym"));
    }

    // Choosing a custom template names it for the new item, whose editor gets its fields.
    void anItemFromACustomTemplateHasItsFields()
    {
        QVERIFY(click("template_6f0d2a4e-3c51-4b8e-9d27-1a5e8c3b7f90"));
        QTRY_COMPARE(view->rootObject()->property("chosenTemplate").toString(),
                     QString("6f0d2a4e-3c51-4b8e-9d27-1a5e8c3b7f90"));
        // This edit model is built here, apart from the scene, with only the bridge set. It reads
        // the template from the core by its uuid, as the picker named it.
        ItemServices services;
        services.bridge = bridge.get();
        EditModel editor(services);
        editor.showEditPageWithTemplate("6f0d2a4e-3c51-4b8e-9d27-1a5e8c3b7f90", "primary");
        const QVariantList fields = editor.fieldsModel()->items();
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields.first().toMap().value("label").toString(), QString("Code"));
        QCOMPARE(fields.first().toMap().value("type").toString(), QString("pin"));
    }

    // Runs after all tests, so it covers the warnings of the whole run. The first one is quoted
    // only if there is one, since first() must not be called on an empty list.
    void cleanupTestCase()
    {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.isEmpty() ? QString() : warnings.first().toString()));
    }
};

// The moc output is included below because the class with Q_OBJECT is defined in this .cpp and not
// in a header.
QTEST_MAIN(TemplateScreensTest)
#include "tst_TemplateScreens.moc"
