// The built program under X as a person makes a template of their own: New Item, the
// first row's menu, New Template; a title and three fields, one given another type, made
// sensitive and moved up; saved. An item is made from it and filled. Then the template
// is edited (a field renamed, leaving with Escape and saying Yes), a second item made from
// it, and the template deleted after the confirmation. The vault is read through the core
// at the end and every value compared byte for byte.
#include "CoreConfigCommand.h"
#include "JourneyChecks.h"
#include "JourneyMain.h"
#include "JourneyStart.h"
#include "ProgramUnderX.h"
#include "SeedItems.h"
#include "WindowDriver.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

namespace {

const char kPassword[] = "Copper-Meadow-Lantern-52";

int seedVault(const QString& data)
{
    CommandProcessorUI bridge;
    return SeedItems::newPrimaryVault(bridge, data, kPassword, KELVRA_RESOURCES_DIR);
}

struct Field {
    QString label;
    QString type;
    bool sensitive;
    QString value;
};

} // namespace

class TemplateJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    int shot = 0;
    const QString templateTitle = QString::fromUtf8("Gym \"club\" \u20ac\u00fc");
    const QString editedTitle = QString::fromUtf8("Gym & pool \u00fc");
    const QString memberLabel = QString::fromUtf8("Member \"no\" \u00fc");
    const QString renamedLabel = QString::fromUtf8("Member number \u2116");
    const QString branchLabel = QStringLiteral("Branch phone");
    const QString doorLabel = QStringLiteral("Door code");
    const QString firstItem = QString::fromUtf8("City gym \u00fc");
    const QString secondItem = QStringLiteral("Pool \"north\"");
    const QString memberValue = QString::fromUtf8(" 0042 \"A\" \u20ac ");
    const QString branchValue = QStringLiteral("+49 30 555 01");
    const QString doorValue = QString::fromUtf8("Kl0p\u00e9 77-x ");
    const QString secondMember = QStringLiteral("7-7-7");

    void screenshot(const QString& name, int waitMs = 1200)
    {
        QVERIFY(ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR),
                                    QString("template-%1-%2").arg(++shot, 2, 10, QChar('0')).arg(name), waitMs));
    }

    // Characters outside ASCII are typed too: the window driver binds each to a key of its own first.
    void typeText(const QString& text) { QVERIFY(program.type(text, 30)); }
    void press(const QString& keys, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            QVERIFY(program.key(keys));
            QTest::qWait(80);
        }
    }

    // New Item; the keys are on the picker's first row, where the template of one's own
    // in the first category stands.
    void openPicker()
    {
        // The pointer away from where menus open: an entry under it would take the highlight.
        QVERIFY(WindowDriver::xdotool({"mousemove", "0", "0"}));
        QVERIFY(program.focus());
        STEP(press("ctrl+n"));
        QTest::qWait(1500);
    }
    // The current row's menu, and its nth entry (New Template, Edit Template, Duplicate
    // Template, Delete Template).
    void rowMenuEntry(int nth)
    {
        STEP(press("shift+F10"));
        QTest::qWait(500);
        STEP(press("Down", nth));
        STEP(press("Return"));
        QTest::qWait(1500);
    }
    // Saving through the question Escape asks: Yes is two to the left of Cancel.
    void leaveSaying(bool yes)
    {
        STEP(press("Escape"));
        QTest::qWait(1200);
        STEP(press("Left", yes ? 2 : 1));
        STEP(press("Return"));
        QTest::qWait(1500);
    }

    // The new item's editor: the title, then past the website-icon box each value and
    // what follows it (a password's Generate button, the options button).
    void fillItem(const QString& title, const QList<QPair<QString, int>>& values)
    {
        STEP(press("ctrl+a"));
        STEP(typeText(title));
        STEP(press("Tab", 3)); // Change Icon, the website-icon box, the first value
        for (const auto& value : values) {
            STEP(press("ctrl+a"));
            STEP(typeText(value.first));
            STEP(press("Tab", value.second));
        }
    }

    QJsonObject itemTitled(CommandProcessorUI& bridge, const QString& title)
    {
        const QJsonObject listed = bridge.sendCommand(
            {{"type", "item"}, {"action", "list"}, {"vault_uuid", "primary"}, {"data", QJsonObject()}});
        for (const QJsonValue& row : listed.value("items").toArray())
            if (row.toObject().value("title").toString() == title)
                return bridge
                    .sendCommand(
                        {{"type", "item"},
                         {"action", "get_item"},
                         {"vault_uuid", "primary"},
                         {"data", QJsonObject{{"uuid", row.toObject().value("uuid")}, {"vault_uuid", "primary"}}}})
                    .value("item")
                    .toObject();
        return {};
    }

    void compareFields(CommandProcessorUI& bridge, const QJsonObject& item, const QList<Field>& expected)
    {
        QList<QJsonObject> shown;
        for (const QJsonValue& value : item.value("fields").toArray()) {
            const QJsonObject field = value.toObject();
            if (field.value("deleted").toInt() == 0 && !field.value("label").toString().startsWith('.'))
                shown << field;
        }
        QCOMPARE(shown.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(shown.at(i).value("label").toString(), expected.at(i).label);
            QCOMPARE(shown.at(i).value("type").toString(), expected.at(i).type);
            QCOMPARE(shown.at(i).value("sensitive").toVariant().toBool(), expected.at(i).sensitive);
            QCOMPARE(bridge.decryptToQString(shown.at(i).value("value").toString()).toUtf8(),
                     expected.at(i).value.toUtf8());
        }
    }

private slots:
    void initTestCase()
    {
        const QString failed = JourneyStart::startUnlocked(program, kPassword, JourneyStart::onLastFolder(true));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        STEP(screenshot("unlocked", 2000));
    }

    // The template made from the picker: title, then Add Field three times (Text, Password,
    // Text); the third becomes a sensitive phone number and moves above the password.
    void makingATemplate()
    {
        STEP(openPicker());
        STEP(screenshot("picker", 300));
        STEP(press("shift+F10"));
        STEP(screenshot("row-menu", 600));
        STEP(press("Down"));
        STEP(press("Return"));
        QTest::qWait(1500);
        STEP(screenshot("blank-template", 300));
        STEP(typeText(templateTitle));
        // Choose Icon, Add Field.
        STEP(press("Tab", 2));
        STEP(press("space"));
        STEP(press("Down"));
        STEP(press("Return"));
        // The new label has the keys, its text selected.
        STEP(typeText(memberLabel));
        // Its type, sensitive box, options, then Add Field.
        STEP(press("Tab", 4));
        STEP(press("space"));
        STEP(press("Down", 2));
        STEP(press("Return"));
        STEP(typeText(doorLabel));
        STEP(press("Tab", 4));
        STEP(press("space"));
        STEP(press("Down"));
        STEP(press("Return"));
        STEP(typeText(branchLabel));
        STEP(press("Tab"));
        // Text, Password, PIN, Numeric, Date, Email, URL, Phone.
        STEP(press("Down", 7));
        STEP(press("Tab"));
        STEP(press("space"));
        STEP(press("Tab"));
        STEP(press("space"));
        STEP(screenshot("field-menu", 600));
        STEP(press("Down")); // Move Field Up
        STEP(press("Return"));
        STEP(screenshot("template-filled", 800));
        // From the moved row's options: the password row's label, type, box and options,
        // Add Field, Save.
        STEP(press("Tab", 6));
        STEP(press("space"));
        QTest::qWait(1500);
        STEP(screenshot("template-saved", 300));
        // Back on the picker, the new template first: Escape closes it.
        STEP(press("Escape"));
        QTest::qWait(800);
    }

    // New Item, its first row: the template of one's own, whose fields the editor shows.
    void makingAnItemFromIt()
    {
        STEP(openPicker());
        STEP(screenshot("picker-with-template", 300));
        STEP(press("Return"));
        QTest::qWait(1800);
        STEP(screenshot("item-from-template", 300));
        STEP(fillItem(firstItem, {{memberValue, 2}, {branchValue, 2}, {doorValue, 3}}));
        STEP(screenshot("item-filled", 300));
        STEP(leaveSaying(true));
        STEP(screenshot("item-saved", 300));
    }

    // Edit Template: the first field renamed and the title changed; Escape asks, Yes saves.
    // A second item made from it carries the new label.
    void editingTheTemplate()
    {
        STEP(openPicker());
        STEP(rowMenuEntry(2));
        STEP(screenshot("template-editor", 300));
        STEP(press("ctrl+a"));
        STEP(typeText(editedTitle));
        STEP(press("Tab", 2)); // Choose Icon, the first label
        STEP(press("ctrl+a"));
        STEP(typeText(renamedLabel));
        STEP(screenshot("template-edited", 300));
        STEP(leaveSaying(true));
        STEP(screenshot("template-edit-saved", 300));
        STEP(press("Return"));
        QTest::qWait(1800);
        STEP(fillItem(secondItem, {{secondMember, 2}}));
        STEP(leaveSaying(true));
        STEP(screenshot("second-item-saved", 300));
    }

    // Delete Template asks first; Delete has the keys there.
    void deletingTheTemplate()
    {
        STEP(openPicker());
        STEP(rowMenuEntry(4));
        STEP(screenshot("delete-asked", 300));
        STEP(press("Return"));
        QTest::qWait(1200);
        STEP(screenshot("template-deleted", 300));
        STEP(press("Escape"));
        QTest::qWait(800);
    }

    void theVaultHoldsTheItemsAndNotTheTemplate()
    {
        program.stop();
        const QString folder = program.path("check/");
        QVERIFY(QDir().mkpath(folder + "temp"));
        QVERIFY(QDir().mkpath(folder + "Vaults/primary"));
        const QDir primary(program.data() + "/Vaults/primary");
        for (const QString& name : primary.entryList(QDir::Files))
            QVERIFY(QFile::copy(primary.filePath(name), folder + "Vaults/primary/" + name));
        CommandProcessorUI bridge;
        QVERIFY(configureCore(bridge, folder, KELVRA_RESOURCES_DIR).value("success").toBool());
        QVERIFY(unlockPrimaryVault(bridge, kPassword).value("success").toBool());

        const QJsonObject first = itemTitled(bridge, firstItem);
        QVERIFY2(!first.isEmpty(), "no item made from the template");
        compareFields(bridge, first,
                      {{memberLabel, "text", false, memberValue},
                       {branchLabel, "phone", true, branchValue},
                       {doorLabel, "password", true, doorValue}});
        const QJsonObject second = itemTitled(bridge, secondItem);
        QVERIFY2(!second.isEmpty(), "no item made from the edited template");
        compareFields(bridge, second,
                      {{renamedLabel, "text", false, secondMember},
                       {branchLabel, "phone", true, QString()},
                       {doorLabel, "password", true, QString()}});
        QCOMPARE(second.value("template").toString(), first.value("template").toString());

        // The template is gone; nothing else of one's own is left behind.
        const QJsonObject custom = bridge.sendCommand({{"type", "template"},
                                                       {"action", "get_custom_templates"},
                                                       {"vault_uuid", "primary"},
                                                       {"data", QJsonObject{{"vault_uuid", "primary"}}}});
        QVERIFY(custom.value("success").toBool());
        QCOMPARE(custom.value("templates").toArray().size(), 0);
        const QJsonObject gone = bridge.sendCommand(
            {{"type", "template"},
             {"action", "get_template"},
             {"vault_uuid", "primary"},
             {"data", QJsonObject{{"uuid", first.value("template").toString()}, {"vault_uuid", "primary"}}}});
        QVERIFY2(!gone.value("success").toBool(), qPrintable(QJsonDocument(gone).toJson()));
    }

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

int main(int argc, char** argv) { return JourneyMain::run<TemplateJourneyTest>(argc, argv, seedVault); }

#include "tst_TemplateJourney.moc"
