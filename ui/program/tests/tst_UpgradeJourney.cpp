// The built program under X as a person who kept the former generation's data meets it: started
// on a data folder that holds the former database and no vault of this generation, it shows the
// upgrade page; a wrong old password is refused and leaves the files alone, the right one
// converts; the settings notice follows and "Go to Settings" opens the settings, and behind them
// the main page lists the converted items; the vault locks and opens with the old password. After
// the program has quit, the new primary vault is read through the core, each converted value byte
// for byte, and the former files are where the upgrade leaves them. Last, where the former
// generation synced, the notice leads to the vault's sync set-up instead.
#include "CoreConfigCommand.h"
#include "FormerDatabaseTool.h"
#include "JourneyChecks.h"
#include "JourneyMain.h"
#include "JourneyStart.h"
#include "ProgramUnderX.h"
#include "ScreenText.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "utils/MemoryCipher.h"
#include "utils/SecureString.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char kOldPassword[] = "Slate-Orchard-Pebble-46";

// A former card and the values its fields hold, by the uid they keep in the vault.
struct OldField {
    int uid;
    const char* type;
    const char* label;
    const char* value;
};
struct OldCard {
    const char* uuid;
    const char* category;
    const char* templateType;
    // The former built-in image: the login's, the card's and the note's.
    int iconId;
    const char* title;
    const char* note;
    std::vector<OldField> fields;
};

// One of each kind, with values a careless conversion would change: quotes, spaces at either
// end, characters outside ASCII, a line break.
const std::vector<OldCard>& oldCards()
{
    static const std::vector<OldCard> cards = {
        {"6f1c2a9e-4b73-4d08-9e5a-2c7b0d4e8f31",
         "login",
         "login.default",
         21,
         "Harbour \"Mail\" \u00fcber",
         "",
         {{10, "username", "Username", " quay.keeper@example.test "},
          {11, "password", "Password", "Fj\u00f8rd 'tide' \"9\" <&>%$!"},
          {13, "url", "Website", "https://mail.example.test/login"}}},
        {"a3d5e7f9-1b2c-4d6e-8f0a-5b7c9d1e3f42",
         "creditcard",
         "creditcard.default",
         20,
         "Copper Card \u20ac",
         "",
         {{0, "ccName", "Cardholder", "J\u00fcrgen O'Neil"},
          {1, "ccNumber", "Number", "4111 1111 1111 1111"},
          {2, "ccCvc", "CVC", "737"}}},
        {"c9b8a7d6-5e4f-4a3b-9c2d-1e0f9a8b7c63",
         "note",
         "note.default",
         22,
         "Gate codes",
         "  north gate: 4821\nsouth \"gate\": \u00e6\u00f8\u00e5 7734  ",
         {}},
    };
    return cards;
}

// The card's record as the former generation wrote it.
QString cardRecord(const OldCard& card)
{
    QJsonArray fields;
    for (const OldField& field : card.fields)
        fields.append(QJsonObject{{"uid", field.uid},
                                  {"updatetime", 1500},
                                  {"label", field.label},
                                  {"value", QString::fromUtf8(field.value)},
                                  {"type", field.type},
                                  {"sensitive", std::strcmp(field.type, "password") == 0 ? 1 : 0},
                                  {"isdeleted", 0}});
    const QJsonObject record{{"uuid", card.uuid},
                             {"updatetime", 1500},
                             {"iconid", card.iconId},
                             {"name", QString::fromUtf8(card.title)},
                             {"note", QString::fromUtf8(card.note)},
                             {"templatetype", card.templateType},
                             {"fields", fields}};
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// What the former generation kept beside its database: an earlier backup that the upgrade must
// not overwrite, and side files it deletes.
const char kEarlierBackup[] = "an earlier backup of the former database\n";
const char* const kSideFiles[] = {"extension.db", "dropbox.db"};

// The former database of the encrypted kind, written by the core tests' fixture tool, and the
// files beside it, in a child process. 0 when done, else the step that failed.
int seedDataFolder(const QString& data)
{
    QJsonArray cards;
    for (const OldCard& card : oldCards())
        cards.append(QJsonObject{
            {"uuid", card.uuid}, {"record", cardRecord(card)}, {"category", card.category}, {"update_time", 1500}});
    const QJsonObject description{{"kind", "encrypted"}, {"password", kOldPassword}, {"version", 5}, {"cards", cards}};
    if (!writeFormerDatabase(data + "/tarnova.db", description))
        return 4;
    QFile backup(data + "/tarnova.db.backup");
    if (!backup.open(QIODevice::WriteOnly) || backup.write(kEarlierBackup) != qint64(std::strlen(kEarlierBackup)))
        return 5;
    for (const char* name : kSideFiles) {
        QFile side(data + "/" + name);
        if (!side.open(QIODevice::WriteOnly) || side.write(QByteArray("side file ") + name) <= 0)
            return 6;
    }
    return 0;
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray plainOf(const QString& protectedText)
{
    if (protectedText.isEmpty())
        return {};
    const auto secret = Kelvra::MemoryCipher::instance().decrypt(protectedText.toStdString());
    return secret ? QByteArray(secret->data(), static_cast<int>(secret->size())) : QByteArray("(not protected text)");
}

} // namespace

class UpgradeJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    // A second data folder, whose former generation synced.
    ProgramUnderX synced{QStringLiteral(KELVRA_PROGRAM_DIR)};
    QByteArray oldDatabase;

    QString shots() const { return QStringLiteral(SCREENSHOT_DIR); }
    QString data(const QString& name) const { return program.data() + "/" + name; }

    // Waits until the window, or that part of it, shows the phrase, which may run over more than
    // one line; seen is what it showed last.
    static bool showsOn(const ProgramUnderX& on, const QString& phrase, QString& seen, const QRect& part = QRect(),
                        int timeoutMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const QImage shot = on.windowShot();
            seen = ScreenText(part.isNull() ? shot : shot.copy(part), on.path("")).text().simplified();
            if (seen.contains(phrase))
                return true;
            QTest::qWait(300);
        } while (clock.elapsed() < timeoutMs);
        return false;
    }
    bool shows(const QString& phrase, QString& seen, const QRect& part = QRect()) const
    {
        return showsOn(program, phrase, seen, part);
    }

    // Where the window shows a label of one line; empty when it does not within the time.
    static QRect placeOf(const ProgramUnderX& on, const QString& label, int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const QRect box = ScreenText(on.windowShot(), on.path("")).find(label);
            if (!box.isEmpty())
                return box;
            QTest::qWait(300);
        } while (clock.elapsed() < timeoutMs);
        return {};
    }

    static void typeOldPassword(const ProgramUnderX& on, const QString& password)
    {
        QVERIFY(on.focus());
        QVERIFY(on.key("ctrl+a"));
        QVERIFY(on.type(password, 8));
        QVERIFY(on.key("Return"));
    }

    // The former files as the wrong password leaves them, and no vault of this generation.
    void expectFormerFilesUntouched()
    {
        QCOMPARE(contentsOf(data("tarnova.db")), oldDatabase);
        QCOMPARE(contentsOf(data("tarnova.db.backup")), QByteArray(kEarlierBackup));
        QVERIFY(!QFileInfo::exists(data("tarnova.db.backup2")));
        for (const char* name : kSideFiles)
            QVERIFY2(QFileInfo::exists(data(name)), name);
        QVERIFY(!QFileInfo::exists(data("Vaults/primary/vault.kelvradb")));
    }

private slots:
    void initTestCase()
    {
        // A folder without a vault of this generation is opened from the data-location chooser.
        const QString failed = JourneyStart::startLocked(program);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        oldDatabase = contentsOf(data("tarnova.db"));
        QVERIFY(!oldDatabase.isEmpty());
    }

    void theUpgradePageRefusesAWrongOldPassword()
    {
        QString seen;
        QVERIFY2(shows("Our biggest update ever!", seen), qPrintable(seen));
        QVERIFY(ProgramUnderX::keep(shots(), "upgrade-1-page", 300));
        typeOldPassword(program, "Slate-Orchard-Pebble-64");
        EXPECT_TEXT("Incorrect Password.");
        QVERIFY(ProgramUnderX::keep(shots(), "upgrade-2-wrong-password", 300));
        STEP(expectFormerFilesUntouched());
    }

    void theOldPasswordConvertsAndTheSettingsFollow()
    {
        typeOldPassword(program, QString::fromLatin1(kOldPassword));
        EXPECT_TEXT("All the settings have been restored to default and you would need to review them.");
        const QRect goToSettings = placeOf(program, "Go to Settings");
        QVERIFY(!goToSettings.isEmpty());
        QVERIFY(ProgramUnderX::keep(shots(), "upgrade-3-settings-notice", 300));
        QVERIFY(program.clickAt(goToSettings.center()));
        EXPECT_TEXT("Search in All Items");
        QVERIFY(ProgramUnderX::keep(shots(), "upgrade-4-settings", 300));
    }

    // Closed, the settings give way to the main page and its list of the converted items.
    void theMainPageListsTheFormerItems()
    {
        QVERIFY(program.key("Escape"));
        EXPECT_TEXT("No item selected");
        // The titles of the list between the side bar and the item pane of the wide window
        // (1067x594, screenshot upgrade-5-main-page), read apart from them and the rows' icons.
        const QRect list(384, 40, 328, 554);
        for (const char* title : {"Copper Card", "Gate codes", "Harbour \"Mail\""}) {
            QString seen;
            QVERIFY2(shows(title, seen, list), qPrintable(QString(title) + " not in: " + seen));
        }
        QVERIFY(ProgramUnderX::keep(shots(), "upgrade-5-main-page", 300));
    }

    // The upgrade opened the vault without the lock page: locked now, it opens with the old
    // password as any vault does with its own. Then the program quits.
    void theUpgradedVaultLocksAndUnlocksWithTheOldPassword()
    {
        QVERIFY(program.key("ctrl+l"));
        EXPECT_TEXT("ready to start with last accessed");
        QVERIFY(ProgramUnderX::keep(shots(), "upgrade-6-locked", 300));
        JourneyStart::LockPage page;
        page.settleMs = 300;
        page.typeDelayMs = 8;
        page.settleAfterMs = 300;
        const QString failed = JourneyStart::unlock(program, kOldPassword, page);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        EXPECT_TEXT("No item selected");
        QVERIFY(program.key("ctrl+q"));
        QCOMPARE(program.exitCode(20000), 0);
    }

    void theNewPrimaryVaultHoldsTheFormerItems()
    {
        QVERIFY(!QFileInfo::exists(data("tarnova.db")));
        QCOMPARE(contentsOf(data("tarnova.db.backup")), QByteArray(kEarlierBackup));
        QCOMPARE(contentsOf(data("tarnova.db.backup2")), oldDatabase);
        for (const char* name : kSideFiles)
            QVERIFY2(!QFileInfo::exists(data(name)), name);

        const QString check = program.path("check/");
        QVERIFY(QDir().mkpath(check + "temp"));
        QVERIFY(QDir().mkpath(check + "Vaults/primary"));
        for (const char* name : {"vault.kelvradb", "vault.json"})
            QVERIFY2(QFile::copy(data(QString("Vaults/primary/") + name), check + "Vaults/primary/" + name), name);
        CommandProcessorUI bridge;
        const QJsonObject configured = configureCore(bridge, check);
        QVERIFY2(configured.value("success").toBool(), qPrintable(QJsonDocument(configured).toJson()));
        const QJsonObject opened = unlockPrimaryVault(bridge, kOldPassword);
        QVERIFY2(opened.value("success").toBool(), qPrintable(QJsonDocument(opened).toJson()));
        for (const OldCard& card : oldCards()) {
            const QJsonObject read =
                bridge.sendCommand({{"type", "item"},
                                    {"action", "get_item"},
                                    {"data", QJsonObject{{"uuid", card.uuid}, {"vault_uuid", "primary"}}}});
            QVERIFY2(read.value("success").toBool(), qPrintable(QJsonDocument(read).toJson()));
            const QJsonObject item = read.value("item").toObject();
            QCOMPARE(item.value("title").toString().toUtf8(), QByteArray(card.title));
            QCOMPARE(item.value("category").toString(), QString(card.category));
            QCOMPARE(item.value("template").toString(), QString(card.templateType));
            QCOMPARE(plainOf(item.value("note").toString()), QByteArray(card.note));
            QHash<int, QByteArray> values;
            for (const QJsonValue& field : item.value("fields").toArray())
                values.insert(field.toObject().value("item_field_uid").toInt(),
                              plainOf(field.toObject().value("value").toString()));
            for (const OldField& field : card.fields)
                QVERIFY2(values.value(field.uid) == QByteArray(field.value),
                         qPrintable(QString("%1 field %2: %3")
                                        .arg(card.title)
                                        .arg(field.uid)
                                        .arg(QString::fromUtf8(values.value(field.uid)))));
        }
    }

    // Where the former generation synced, the notice asks for the sync's set-up again and leads to
    // the primary vault's own page, which Escape closes as it closes any vault page.
    void aFormerSyncLeadsToTheVaultsSyncSetUp()
    {
        const QString prepared = JourneyStart::prepare(synced);
        QVERIFY2(prepared.isEmpty(), qPrintable(prepared));
        // The former generation's own settings file, which the upgrade reads and leaves.
        QVERIFY(QDir().mkpath(synced.path("config/Kelvra")));
        QSettings former(synced.path("config/Kelvra/Kelvra.conf"), QSettings::IniFormat);
        former.setValue("isSyncActive", true);
        former.sync();
        QCOMPARE(former.status(), QSettings::NoError);
        const QString opened = JourneyStart::open(synced);
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QString seen;
        QVERIFY2(showsOn(synced, "Our biggest update ever!", seen), qPrintable(seen));
        typeOldPassword(synced, QString::fromLatin1(kOldPassword));
        QVERIFY2(showsOn(synced,
                         "All the settings have been restored to default and you need to set up the sync again.", seen),
                 qPrintable(seen));
        QVERIFY2(showsOn(synced, "Sync Disconnected", seen), qPrintable(seen));
        const QRect setUpSync = placeOf(synced, "Set up Sync");
        QVERIFY(!setUpSync.isEmpty());
        QVERIFY(ProgramUnderX::keep(shots(), "upgrade-8-sync-notice", 300));
        QVERIFY(synced.clickAt(setUpSync.center()));
        QVERIFY2(showsOn(synced, "Vault Settings", seen), qPrintable(seen));
        QVERIFY2(showsOn(synced, "3 Items", seen), qPrintable(seen));
        QVERIFY2(showsOn(synced, "Synchronize", seen), qPrintable(seen));
        QVERIFY(ProgramUnderX::keep(shots(), "upgrade-9-vault-page", 300));
        QVERIFY(synced.key("Escape"));
        QVERIFY2(showsOn(synced, "No item selected", seen), qPrintable(seen));
        QVERIFY(ProgramUnderX::keep(shots(), "upgrade-10-vault-page-closed", 300));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            ProgramUnderX::keep(shots(), QString("upgrade-failed-%1").arg(QTest::currentTestFunction()), 300);
    }

    void cleanupTestCase()
    {
        JourneyMain::stopAndReport(program);
        JourneyMain::stopAndReport(synced);
    }
};

int main(int argc, char** argv) { return JourneyMain::run<UpgradeJourneyTest>(argc, argv, seedDataFolder); }

#include "tst_UpgradeJourney.moc"
