// The built program under X as a person sets up sync: the primary vault's own page, "Set up
// Sync", "Folder Sync" and a folder typed into the folder dialog. The vault file appears in that
// folder, and the vault it holds is read through the core and compared byte for byte. Then a
// second data folder joins through the same folder, the two edit one password side by side,
// and the same road is taken against WebDAV; from another folder of that server a second vault is
// restored through Settings, Vaults, "+". Last, a fourth data folder with a master password of its
// own joins the folder and resolves the differing password through "Resolve Now". Each step's
// screenshot is kept for review.
#include "CoreConfigCommand.h"
#include "JourneyChecks.h"
#include "JourneyStart.h"
#include "ProgramUnderX.h"
#include "RealCoreFixture.h"
#include "ScreenText.h"
#include "WindowDriver.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/portable/PortableSettings.h"
#include "utils/MemoryCipher.h"
#include "utils/SecureString.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

const char kPassword[] = "Harbor-Quilt-Violet-38";
// The master password a new user on a fourth device chooses, and the word that tells a child
// process (see main) to open a vault with it.
const char kFourthPassword[] = "Meadow-Copper-Fig-52";
const char kFourthPasswordWord[] = "--fourth-password";
const char kItemUuid[] = "4e8d2c17-9a3b-4f60-b1d5-7c2e9f0a6b83";
const char kItemTitle[] = "Tidewater \u00dcbersicht \"Sync\"";
// The login's password as seeded, and as each device's user types it over that one.
const char kSeededValue[] = "Lantern-Ferry-11";
const char kFirstDeviceValue[] = "first \"device\" 7 <>&";
const char kSecondDeviceValue[] = "second 'device' 9 %$!";

QByteArray plainOf(const QString& protectedText)
{
    const auto secret = Kelvra::MemoryCipher::instance().decrypt(protectedText.toStdString());
    return secret ? QByteArray(secret->data(), static_cast<int>(secret->size())) : QByteArray("(not protected text)");
}

// A second item, whose values are the ones a careless copy would change: spaces at either end,
// quotes and text outside ASCII; a tab and a line break where the core keeps them as typed (a
// password and a multi-line field: single-line values and titles drop them on entry). Its
// attachment is above the inline limit, so it travels as a file of its own.
const char kLedgerUuid[] = "b2f0c6a4-5d1e-4c37-9e8a-0a7d3f61c295";
const char kLedgerTitle[] = "  Harbour ledger \"\u20ac\" '\u00fc'  ";
const char kAttachmentUuid[] = "c3a1e5f7-2b4d-4e68-8f0a-1d3c5e7a9b24";
const char kAttachmentName[] = " scan \"\u00fc\" \u20ac.bin ";

struct SeededField {
    int uid;
    const char* label;
    const char* type;
    const char* value;
};
const SeededField kLedgerFields[] = {
    {10, "Username", "username", "  \u00fcber \"quoted\" 'user'  "},
    {11, "Password", "password", " 'single' \"double\"\t\u20ac\u00fc end\t "},
    {12, "E-mail", "email", " me+\u00fc@example.test "},
    {13, "Website", "url", " https://example.test/\u00fc?q=\"a b\"&x=\u20ac "},
    {1001, " Custom \"label\" \u20ac ", "multiline", "\tline one  \r\nline two\t\u00fc\u20ac  \n"},
};

// Every byte value, in an order no compression or text mode leaves alone.
QByteArray attachmentBytes()
{
    QByteArray bytes(5000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
    return bytes;
}

// Adds the second item and its attachment on a seeding core (see main). 0 when done, else the step.
int seedLedger(const CommandProcessorUI& bridge, const QString& data)
{
    QJsonArray fields;
    int order = 1;
    for (const SeededField& seeded : kLedgerFields)
        fields.append(
            QJsonObject{{"item_field_uid", seeded.uid},
                        {"label", QString::fromUtf8(seeded.label)},
                        {"type", seeded.type},
                        {"orde", order++},
                        {"sensitive", std::strcmp(seeded.type, "password") == 0},
                        {"value", QString::fromStdString(Kelvra::MemoryCipher::instance().encrypt(seeded.value))}});
    const QJsonObject record{{"uuid", kLedgerUuid},
                             {"vault_uuid", "primary"},
                             {"template", "login.default"},
                             {"category", "login"},
                             {"title", QString::fromUtf8(kLedgerTitle)},
                             {"fields", fields}};
    if (!bridge
             .sendCommand({{"type", "item"},
                           {"action", "add"},
                           {"vault_uuid", "primary"},
                           {"data", QJsonObject{{"item", record}}}})
             .value("success")
             .toBool())
        return 6;
    const QString source = data + "/ledger-scan.bin";
    QFile file(source);
    const QByteArray bytes = attachmentBytes();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 7;
    file.close();
    const QJsonObject attachment{{"path", source},
                                 {"name", QString::fromUtf8(kAttachmentName)},
                                 {"uuid", kAttachmentUuid},
                                 {"mime", "application/octet-stream"},
                                 {"item_uuid", kLedgerUuid},
                                 {"updated_at", QDateTime::currentSecsSinceEpoch()},
                                 {"orde", 0},
                                 {"size", bytes.size()}};
    const QJsonObject added =
        bridge.sendCommand({{"type", "attachment"},
                            {"action", "add_attachment"},
                            {"data", QJsonObject{{"vault_uuid", "primary"}, {"attachments", QJsonArray{attachment}}}}});
    QFile::remove(source);
    if (!added.value("success").toBool()) {
        std::fprintf(stderr, "%s\n", QJsonDocument(added).toJson().constData());
        return 8;
    }
    return 0;
}

// For a child process: the second item in the vault of a data folder whose program has ended,
// opened in a copy at `check` with its attachment files, written to `out` as JSON: its title,
// each field's label and value by uid, its attachments' names and the first one's bytes (hex).
// 0 when done, else the step that failed.
int writeLedger(const QString& data, const QString& check, const QString& out, const char* masterPassword)
{
    const QString vault = data + "/Vaults/primary/";
    QDir().mkpath(check + "temp");
    QDir().mkpath(check + "Vaults/primary");
    for (const QString& name : QDir(vault).entryList({"vault.kelvradb", "vault.json", "*.kelvraattach"}, QDir::Files))
        QFile::copy(vault + name, check + "Vaults/primary/" + name);
    CommandProcessorUI bridge;
    if (!configureCore(bridge, check).value("success").toBool())
        return 3;
    if (!unlockPrimaryVault(bridge, masterPassword).value("success").toBool())
        return 4;
    const QJsonObject item = bridge
                                 .sendCommand({{"type", "item"},
                                               {"action", "get_item"},
                                               {"data", QJsonObject{{"uuid", kLedgerUuid}, {"vault_uuid", "primary"}}}})
                                 .value("item")
                                 .toObject();
    if (item.isEmpty())
        return 5;
    QJsonObject fields;
    for (const QJsonValue& value : item.value("fields").toArray()) {
        const QJsonObject field = value.toObject();
        fields.insert(QString::number(field.value("item_field_uid").toInt()),
                      QJsonObject{{"label", field.value("label")},
                                  {"value", QString::fromLatin1(plainOf(field.value("value").toString()).toHex())}});
    }
    const QJsonObject listed =
        bridge.sendCommand({{"type", "attachment"},
                            {"action", "get_for_item"},
                            {"data", QJsonObject{{"uuid", kLedgerUuid}, {"vault_uuid", "primary"}}}});
    QJsonArray names;
    for (const QJsonValue& attachment : listed.value("attachments").toArray())
        names.append(attachment.toObject().value("name"));
    const QJsonObject fetched =
        bridge.sendCommand({{"type", "attachment"},
                            {"action", "fetch_attachment"},
                            {"data", QJsonObject{{"uuid", kAttachmentUuid}, {"vault_uuid", "primary"}}}});
    const QByteArray bytes = QByteArray::fromBase64(fetched.value("data").toString().toLatin1());
    const QJsonObject result{{"title", QString::fromLatin1(item.value("title").toString().toUtf8().toHex())},
                             {"fields", fields},
                             {"attachments", names},
                             {"fetched", fetched.value("success")},
                             {"bytes", QString::fromLatin1(bytes.toHex())}};
    QFile file(out);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(result).toJson()) > 0 ? 0 : 6;
}

// The text of a picture, as tesseract reads it.
QString readText(const QImage& picture, const QString& folder)
{
    const QString file = folder + "/ocr.png";
    if (!picture.convertToFormat(QImage::Format_Grayscale8).save(file))
        return QStringLiteral("(no picture)");
    QProcess tesseract;
    // Its worker threads spin on a loaded machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_THREAD_LIMIT", "1");
    tesseract.setProcessEnvironment(environment);
    tesseract.start("tesseract", {file, "stdout"});
    if (!tesseract.waitForFinished(60000))
        return QStringLiteral("(tesseract ran on)");
    return QString::fromUtf8(tesseract.readAllStandardOutput()).simplified();
}

// For a child process, so that this process's core stays on its own folder: the vault of a data
// folder whose program has ended, opened by the core in a copy at `check`; its items' uuids and
// titles written to `out` as JSON. 0 when done, else the step that failed.
int writeTitles(const QString& data, const QString& check, const QString& out, const char* masterPassword)
{
    QDir().mkpath(check + "temp");
    QDir().mkpath(check + "Vaults/primary");
    for (const char* name : {"vault.kelvradb", "vault.json"})
        QFile::copy(data + "/Vaults/primary/" + name, check + "Vaults/primary/" + name);
    CommandProcessorUI bridge;
    if (!configureCore(bridge, check).value("success").toBool())
        return 3;
    if (!unlockPrimaryVault(bridge, masterPassword).value("success").toBool())
        return 4;
    QJsonObject titles;
    const QJsonObject listed = bridge.sendCommand({{"type", "item"}, {"action", "list"}, {"data", QJsonObject()}});
    for (const QJsonValue& item : listed.value("items").toArray())
        titles.insert(item.toObject().value("uuid").toString(), item.toObject().value("title"));
    QFile file(out);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(titles).toJson()) > 0 ? 0 : 5;
}

// For a child process: the vault in a folder remote, restored by the core into a data folder at
// `check` as a second device's restore does, opened with masterPassword; its items' uuids
// and titles written to `out` as JSON. 0 when done, else the step that failed.
int writeRestoredTitles(const QString& remoteFolder, const QString& check, const QString& out,
                        const char* masterPassword)
{
    QDir().mkpath(check + "temp");
    CommandProcessorUI bridge;
    if (!configureCore(bridge, check).value("success").toBool())
        return 3;
    const QString restorePath = check + "temp/restore/";
    const QJsonObject asked = bridge.sendCloudCommand(
        {{"type", "restore"},
         {"action", "check_vault"},
         {"data", QJsonObject{{"cloud_id", 8},
                              {"userinfo", QJsonObject{{"auth_result_url", remoteFolder + "/"}}},
                              {"restore_path", restorePath}}}});
    if (!asked.value("success").toBool())
        return 4;
    // The download runs on the core's own thread; the vault's files come last.
    QElapsedTimer clock;
    clock.start();
    while (QFileInfo(restorePath + "vault.json").size() == 0 && clock.elapsed() < 30000)
        QTest::qWait(100);
    CommandProcessorUI::Secret secret = Kelvra::makeSecureString(masterPassword);
    const QJsonObject restored = bridge.sendCommandWithSecret(
        {{"type", "master"},
         {"action", "validate_restore_vault"},
         {"data", QJsonObject{{"path", restorePath}, {"vault_name", ""}, {"save_mp_as_item", false}}}},
        secret);
    if (!restored.value("success").toBool())
        return 5;
    QJsonObject titles;
    const QJsonObject listed = bridge.sendCommand({{"type", "item"}, {"action", "list"}, {"data", QJsonObject()}});
    for (const QJsonValue& item : listed.value("items").toArray())
        titles.insert(item.toObject().value("uuid").toString(), item.toObject().value("title"));
    QFile file(out);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(titles).toJson()) > 0 ? 0 : 6;
}

// For a child process: the login's password in the vault of a data folder whose program has
// ended, opened in a copy at `check`, written to `out` as JSON: "value" and the field's
// "history", as plain text. 0 when done, else the step that failed.
int writePassword(const QString& data, const QString& check, const QString& out, const char* masterPassword)
{
    QDir().mkpath(check + "temp");
    QDir().mkpath(check + "Vaults/primary");
    for (const char* name : {"vault.kelvradb", "vault.json"})
        QFile::copy(data + "/Vaults/primary/" + name, check + "Vaults/primary/" + name);
    CommandProcessorUI bridge;
    if (!configureCore(bridge, check).value("success").toBool())
        return 3;
    if (!unlockPrimaryVault(bridge, masterPassword).value("success").toBool())
        return 4;
    const QJsonObject item =
        bridge.sendCommand({{"type", "item"},
                            {"action", "get_item"},
                            {"data", QJsonObject{{"uuid", kItemUuid}, {"vault_uuid", "primary"}}}});
    QJsonObject password;
    for (const QJsonValue& field : item.value("item").toObject().value("fields").toArray())
        if (field.toObject().value("type").toString() == "password")
            password = field.toObject();
    if (password.isEmpty())
        return 5;
    const QJsonObject history =
        bridge.sendCommand({{"type", "item"},
                            {"action", "get_item_field_history"},
                            {"data", QJsonObject{{"uuid", kItemUuid},
                                                 {"vault_uuid", "primary"},
                                                 {"item_field_uid", password.value("item_field_uid")}}}});
    QJsonArray earlier;
    for (const QJsonValue& entry : history.value("history").toArray())
        earlier.append(QString::fromUtf8(plainOf(entry.toObject().value("value").toString()).toHex()));
    const QJsonObject result{{"value", QString::fromUtf8(plainOf(password.value("value").toString()).toHex())},
                             {"history", earlier}};
    QFile file(out);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(result).toJson()) > 0 ? 0 : 6;
}

// For a child process: every vault of a data folder whose program has ended, opened in a copy at
// `check` through the primary vault's master password; each item's vault, uuid and title written
// to `out` as a JSON array. 0 when done, else the step that failed.
int writeAllTitles(const QString& data, const QString& check, const QString& out, const char* masterPassword)
{
    QDir().mkpath(check + "temp");
    QDirIterator files(data + "/Vaults", QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = check + file.mid(data.size() + 1);
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
    CommandProcessorUI bridge;
    if (!configureCore(bridge, check).value("success").toBool())
        return 3;
    if (!unlockPrimaryVault(bridge, masterPassword).value("success").toBool())
        return 4;
    QJsonArray rows;
    const QJsonObject listed =
        bridge.sendCommand({{"type", "item"}, {"action", "list"}, {"vault_uuid", "all"}, {"data", QJsonObject()}});
    for (const QJsonValue& item : listed.value("items").toArray())
        rows.append(QJsonObject{{"vault_uuid", item.toObject().value("vault_uuid")},
                                {"uuid", item.toObject().value("uuid")},
                                {"title", item.toObject().value("title")}});
    QFile file(out);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(QJsonObject{{"items", rows}}).toJson()) > 0 ? 0
                                                                                                                   : 5;
}

} // namespace

class SyncJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    ProgramUnderX second{QStringLiteral(KELVRA_PROGRAM_DIR)};
    ProgramUnderX third{QStringLiteral(KELVRA_PROGRAM_DIR)};
    ProgramUnderX fourth{QStringLiteral(KELVRA_PROGRAM_DIR)};
    QTemporaryDir davDir;
    Apache apache;
    int shot = 0;

    QString remote() const { return program.path("remote"); }
    QString remoteFile() const { return remote() + "/Kelvra/vault.kelvradbsync"; }
    QString remoteAttachment() const { return remote() + "/Kelvra/" + kAttachmentUuid + ".kelvraattach"; }

    void screenshot(const QString& name, int waitMs = 1200)
    {
        QVERIFY(ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR),
                                    QString("sync-%1-%2").arg(++shot, 2, 10, QChar('0')).arg(name), waitMs));
    }
    void click(const QPoint& point, int settleMs = 900, ProgramUnderX* on = nullptr)
    {
        QVERIFY((on ? on : &program)->clickAt(point));
        QTest::qWait(settleMs);
    }
    void press(const QString& keys) { QVERIFY(program.key(keys)); }

    // Whether the window shows the phrase within the time; where its place, seen what it showed.
    static bool showsOn(const ProgramUnderX& on, const QString& phrase, QString& seen, QRect* where = nullptr,
                        int timeoutMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const ScreenText text(on.windowShot(), on.path(""));
            seen = text.text();
            const QRect box = text.find(phrase);
            if (!box.isEmpty()) {
                if (where)
                    *where = box;
                return true;
            }
            QTest::qWait(300);
        } while (clock.elapsed() < timeoutMs);
        ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR), "sync-failed-" + QString(phrase).remove(QRegExp("\\W")), 0);
        return false;
    }
    void keep(const QString& name)
    {
        QVERIFY(ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR), "sync-" + name, 300));
    }

    // Settings, Vaults, the primary vault and "Set up Sync" (screenshots sync-02 to sync-05).
    void openSetUpSync(ProgramUnderX& on, const QString& prefix)
    {
        QVERIFY(on.focus());
        press("ctrl+comma");
        screenshot(prefix + "settings");
        click(QPoint(180, 27), 900, &on); // the Vaults tab
        screenshot(prefix + "vaults");
        click(QPoint(99, 130), 900, &on); // the primary vault's row
        screenshot(prefix + "vault-page");
        click(QPoint(75, 394), 900, &on); // "Set up Sync"
        screenshot(prefix + "set-up-sync");
    }

    // Then "Folder Sync" and the shared folder typed into the folder dialog.
    void setUpFolderSync(ProgramUnderX& on, const QString& prefix)
    {
        openSetUpSync(on, prefix);
        click(QPoint(111, 420), 2000, &on); // "Folder Sync": the folder dialog opens with the focus
        QVERIFY(on.type(remote(), 20));
        screenshot(prefix + "folder-typed", 500);
        press("Return");
    }

    // An empty data folder where a new user makes a vault with that master password, closes the
    // quick set-up and syncs with the shared folder.
    void newUserJoins(ProgramUnderX& on, const char* password, const QString& prefix)
    {
        QVERIFY(on.prepare());
        const QString failed = JourneyStart::open(on);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        screenshot(prefix + "welcome");
        press("Return"); // "I am a New User" holds the focus
        QTest::qWait(1500);
        QVERIFY(on.type(QString::fromLatin1(password), 8));
        press("Return");
        QTest::qWait(1500);
        QVERIFY(on.type(QString::fromLatin1(password), 8));
        press("Return");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(on.data() + "/Vaults/primary/vault.kelvradb").size() > 0, 30000);
        screenshot(prefix + "quick-setup", 2500);
        press("Escape");
        setUpFolderSync(on, prefix);
    }

    // Typed quickly; the first sync runs are under way as the main page settles.
    static JourneyStart::LockPage lockPage()
    {
        JourneyStart::LockPage page;
        page.settleMs = 700;
        page.typeDelayMs = 8;
        page.settleAfterMs = 2500;
        return page;
    }

    // The seeded folder, started on as the folder used last and unlocked with the master password.
    void startUnlocked(ProgramUnderX& on)
    {
        const QString failed = JourneyStart::startUnlocked(on, kPassword, JourneyStart::onLastFolder(), lockPage());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // A program started again on its data folder of last time, unlocked with the master password.
    void launchAndUnlock(ProgramUnderX& on)
    {
        PortableSettings(on.appFolder()).setLastAccessedPath(on.data());
        const QString failed = JourneyStart::openUnlocked(on, kPassword, false, lockPage());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The login found by its title, opened in the editor with Ctrl+E, its password typed over
    // and saved (screenshots of the editor before and after).
    void editPassword(ProgramUnderX& on, const QString& prefix, const char* value)
    {
        QVERIFY(on.focus());
        press("ctrl+f");
        QVERIFY(on.type("Tidewater", 20));
        QTest::qWait(1200);
        press("ctrl+e");
        QTest::qWait(1200);
        // The editor opens with the keys in the title; the password is the next box after Change
        // Icon and the website-icon check box. Save is found by its word: each field row now has more
        // buttons, and the note takes Tab as a character, so a count of Tab presses to it goes astray.
        press("Tab");
        press("Tab");
        press("Tab");
        press("ctrl+a");
        QVERIFY(on.type(QString::fromLatin1(value), 20));
        screenshot(prefix + "password-typed", 500);
        const ScreenText typed(on.windowShot(), on.path(""));
        const QRect save = typed.find("Save");
        QVERIFY2(!save.isEmpty(), qPrintable(typed.text()));
        click(save.center(), 300, &on);
        screenshot(prefix + "saved", 2500);
    }

    static QByteArray digestOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                              : QByteArray();
    }

    // Once a file has changed from `before`, its digest when it has stayed the same for 3 seconds:
    // a run's writes have ended.
    static QByteArray settledAfter(const QString& path, const QByteArray& before)
    {
        QElapsedTimer clock;
        clock.start();
        QByteArray seen = before;
        qint64 since = 0;
        while (clock.elapsed() < 90000) {
            const QByteArray now = digestOf(path);
            if (now != seen) {
                seen = now;
                since = clock.elapsed();
            } else if (seen != before && clock.elapsed() - since >= 3000) {
                return seen;
            }
            QTest::qWait(250);
        }
        return QByteArray();
    }

    // What a child process of this test read through the core (see main): uuid to title, or the
    // login's password. The vault opens with the master password, or with the fourth device's.
    // The second item as a reader printed it: every value and the attachment's name, byte for byte.
    static void holdsTheLedger(const QJsonObject& ledger)
    {
        QCOMPARE(QByteArray::fromHex(ledger.value("title").toString().toLatin1()), QByteArray(kLedgerTitle));
        const QJsonObject fields = ledger.value("fields").toObject();
        QCOMPARE(fields.size(), int(std::size(kLedgerFields)));
        for (const SeededField& seeded : kLedgerFields) {
            const QJsonObject field = fields.value(QString::number(seeded.uid)).toObject();
            QCOMPARE(field.value("label").toString().toUtf8(), QByteArray(seeded.label));
            QCOMPARE(QByteArray::fromHex(field.value("value").toString().toLatin1()), QByteArray(seeded.value));
        }
        QCOMPARE(ledger.value("attachments").toArray().size(), 1);
        QCOMPARE(ledger.value("attachments").toArray().at(0).toString().toUtf8(), QByteArray(kAttachmentName));
    }

    static QJsonObject titlesFrom(const char* mode, const QString& from, const QString& check,
                                  bool fourthPassword = false)
    {
        const QString listing = check + "titles.json";
        QDir().mkpath(check);
        QStringList arguments{mode, from, check, listing};
        if (fourthPassword)
            arguments.append(kFourthPasswordWord);
        if (QProcess::execute(QCoreApplication::applicationFilePath(), arguments) != 0)
            return {};
        QFile file(listing);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    void restoreASecondVaultFromWebDAV()
    {
        QString seen;
        QRect where;
        // From the primary vault's page (screenshot sync-28-webdav-synced) back to the vaults' list.
        click(QPoint(28, 22), 900, &third);
        QVERIFY2(showsOn(third, "Vaults", seen), qPrintable(seen));
        click(QPoint(1039, 78), 900, &third); // "+" (screenshot sync-03-vaults)
        QVERIFY(third.type("Harbour copy", 20));
        press("Return");
        QVERIFY2(showsOn(third, "Restore from Cloud", seen), qPrintable(seen));
        QVERIFY2(showsOn(third, "WebDAV", seen, &where), qPrintable(seen));
        keep("28a-add-vault");
        click(where.center(), 1500, &third);
        QRect form;
        QVERIFY2(showsOn(third, "Please provide login credentials", seen, &form), qPrintable(seen));
        QVERIFY(third.type(apache.url(), 20));
        press("Tab");
        QVERIFY(third.type("u", 20));
        press("Tab");
        QVERIFY(third.type("p", 20));
        QVERIFY2(showsOn(third, "Bypass SSL certificate verification", seen, &where), qPrintable(seen));
        click(where.center(), 1500, &third);
        QVERIFY2(showsOn(third, "Public key", seen), qPrintable(seen));
        keep("28b-restore-account");
        // Back in the password field, below the address and the name (screenshot sync-27-webdav-certificate).
        click(QPoint(600, form.center().y() + 117), 300, &third);
        press("Return");
        QVERIFY2(showsOn(third, "Please provide the password of data.", seen), qPrintable(seen));
        keep("28c-restore-password-asked");
        QVERIFY(third.focus());
        QVERIFY(third.type("not the password", 8));
        press("Return");
        QVERIFY2(showsOn(third, "Incorrect Password.", seen), qPrintable(seen));
        keep("28d-restore-password-refused");
        press("ctrl+a");
        QVERIFY(third.type(QString::fromLatin1(kPassword), 8));
        press("Return");
        QVERIFY2(showsOn(third, "Your data has been restored successfully", seen), qPrintable(seen));
        QVERIFY2(showsOn(third, "Done", seen, &where), qPrintable(seen));
        keep("28e-restored");
        click(where.center(), 1500, &third);
        QVERIFY2(showsOn(third, "Harbour copy", seen), qPrintable(seen));
        keep("28f-restored-vault-listed");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(remote()));
        startUnlocked(program);
        screenshot("unlocked");
    }

    void thePrimaryVaultSyncsToAFolderFromItsPage()
    {
        setUpFolderSync(program, "");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(remoteFile()).size() > 0, 30000);
        // The attachment goes up as a file of its own, after the vault.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(remoteAttachment()).size() > 0, 30000);
        screenshot("folder-synced", 2500);
    }

    // What went to the folder is this vault: restored from it by the core into a folder of its
    // own, it opens with the master password and holds the login, its title byte for byte.
    void theFolderHoldsTheVault()
    {
        program.stop();
        QCOMPARE(titlesFrom("--restored-titles", remote(), program.path("check/")).value(kItemUuid).toString().toUtf8(),
                 QByteArray(kItemTitle));
    }

    // A second data folder: a new user there makes a vault with the same master password, closes
    // the quick set-up and syncs with the same folder. The first device's login arrives.
    void aSecondDataFolderTakesTheVaultFromTheFolder()
    {
        STEP(newUserJoins(second, kPassword, "second-"));
        QString seen;
        // The vault page tells when the first run has ended.
        QElapsedTimer clock;
        clock.start();
        while (!(seen = readText(second.windowShot(), second.path(""))).contains("A few seconds ago") &&
               clock.elapsed() < 60000)
            QTest::qWait(300);
        QVERIFY2(seen.contains("A few seconds ago"), qPrintable(seen));
        screenshot("second-synced", 300);
        // The attachment's file follows the vault.
        const QString attachment = second.data() + "/Vaults/primary/" + kAttachmentUuid + ".kelvraattach";
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(attachment).size() > 0, 30000);
        QTest::qWait(1000);
        second.stop();
        QCOMPARE(titlesFrom("--titles", second.data(), second.path("check/")).value(kItemUuid).toString().toUtf8(),
                 QByteArray(kItemTitle));

        // Every value of the second item, and its attachment, byte for byte.
        const QJsonObject ledger = titlesFrom("--ledger", second.data(), second.path("check2/"));
        holdsTheLedger(ledger);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(ledger.value("fetched").toBool());
        QVERIFY(QByteArray::fromHex(ledger.value("bytes").toString().toLatin1()) == attachmentBytes());
    }

    // Both devices run at once and each user types another password over the same one. The first
    // device's save goes up; the second device merges it with its own, later edit; Sync Now
    // brings that to the first. Both end with the later value, the earlier one in the history.
    void editsOnTwoDevicesEndInOneValue()
    {
        launchAndUnlock(program);
        launchAndUnlock(second);
        // The runs that follow the unlocks have nothing to carry, or end within these seconds.
        QTest::qWait(8000);
        QByteArray remoteNow = digestOf(remoteFile());
        screenshot("edits-both-unlocked", 300);

        editPassword(program, "first-", kFirstDeviceValue);
        // A saved change goes up once the vault has been still for a few seconds.
        remoteNow = settledAfter(remoteFile(), remoteNow);
        QVERIFY2(!remoteNow.isEmpty(), "the first device's edit did not go up");

        editPassword(second, "second-", kSecondDeviceValue);
        remoteNow = settledAfter(remoteFile(), remoteNow);
        QVERIFY2(!remoteNow.isEmpty(), "the second device's merge did not go up");
        screenshot("second-merged", 300);

        const QString vaultFile = program.data() + "/Vaults/primary/vault.kelvradb";
        const QByteArray local = digestOf(vaultFile);
        QVERIFY(program.focus());
        press("ctrl+j");
        QVERIFY2(!settledAfter(vaultFile, local).isEmpty(), "Sync Now brought nothing to the first device");
        screenshot("first-synced", 300);
        program.stop();
        second.stop();

        for (ProgramUnderX* device : {&program, &second}) {
            const QJsonObject read = titlesFrom("--password", device->data(), device->path("check3/"));
            QCOMPARE(QByteArray::fromHex(read.value("value").toString().toLatin1()), QByteArray(kSecondDeviceValue));
            QByteArrayList history;
            for (const QJsonValue& entry : read.value("history").toArray())
                history.append(QByteArray::fromHex(entry.toString().toLatin1()));
            QVERIFY2(history.contains(QByteArray(kFirstDeviceValue)), history.join(" | ").constData());
        }
    }

    // The same road against WebDAV: Apache with mod_dav and Digest sign-in on 127.0.0.1 behind a
    // self-signed certificate, which the user accepts by the fingerprint the program shows. Then a
    // second vault is restored from another folder of the server, where the shared folder's vault
    // was put: Settings, Vaults, "+", a name, "WebDAV" and the server's form; the restore's prompt
    // refuses a wrong password and takes the vault's.
    void aWebDAVServerWithItsOwnCertificate()
    {
        QVERIFY(apache.start(davDir.path(), true));
        // The server runs as another user: the copies are open to it.
        const QFileDevice::Permissions open =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QVERIFY(QDir().mkpath(apache.folder() + "Kelvra"));
        QVERIFY(
            QFile::setPermissions(apache.folder() + "Kelvra", open | QFileDevice::ExeOwner | QFileDevice::ExeOther));
        for (const QString& name : QDir(remote() + "/Kelvra").entryList(QDir::Files)) {
            QVERIFY(QFile::copy(remote() + "/Kelvra/" + name, apache.folder() + "Kelvra/" + name));
            QVERIFY(QFile::setPermissions(apache.folder() + "Kelvra/" + name, open));
        }
        startUnlocked(third);
        if (QTest::currentTestFailed())
            return;
        openSetUpSync(third, "webdav-");
        click(QPoint(100, 320), 1500, &third); // "WebDAV": its address field has the focus
        const QString digestUrl = QString(apache.url()).replace("/basic/", "/digest/");
        QVERIFY(third.type(digestUrl, 20));
        press("Tab");
        QVERIFY(third.type("u", 20));
        press("Tab");
        QVERIFY(third.type("p", 20));
        click(QPoint(41, 245), 3000, &third); // "Bypass SSL certificate verification": the certificate shows
        screenshot("webdav-certificate");
        click(QPoint(600, 201), 300, &third); // back in the password field
        press("Return");
        const QString uploaded = QString(apache.folder()).replace("/basic/", "/digest/") + "Kelvra/vault.kelvradbsync";
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(uploaded).size() > 0, 60000);
        screenshot("webdav-synced", 2500);
        restoreASecondVaultFromWebDAV();
        if (QTest::currentTestFailed())
            return;
        third.stop();
        // The restored vault opens with the primary one and holds the login beside its own.
        int logins = 0;
        QSet<QString> vaults;
        const QJsonArray rows =
            titlesFrom("--all-titles", third.data(), third.path("check2/")).value("items").toArray();
        for (const QJsonValue& row : rows)
            if (row.toObject().value("uuid").toString() == kItemUuid &&
                row.toObject().value("title").toString().toUtf8() == QByteArray(kItemTitle)) {
                ++logins;
                vaults.insert(row.toObject().value("vault_uuid").toString());
            }
        QVERIFY2(logins == 2 && vaults.size() == 2, QJsonDocument(rows).toJson().constData());
        // The server's file is the vault: restored from a copy of it, it holds the login.
        const QString copy = third.path("davcopy");
        QVERIFY(QDir().mkpath(copy + "/Kelvra"));
        QVERIFY(QFile::copy(uploaded, copy + "/Kelvra/vault.kelvradbsync"));
        QCOMPARE(titlesFrom("--restored-titles", copy, third.path("check/")).value(kItemUuid).toString().toUtf8(),
                 QByteArray(kItemTitle));
    }

    // Last, as it re-keys the shared folder: a fourth data folder whose new user chooses another
    // master password joins it. The first run stops on the folder's password; "Resolve Now" asks
    // for it, refuses the user's own and takes the master password of the other devices. The
    // fourth device's password, set last, stays and the folder's copy takes it; the folder's data
    // arrives on the fourth device.
    void aFourthDeviceWithItsOwnPasswordTakesTheFoldersData()
    {
        const QByteArray remoteBefore = digestOf(remoteFile());
        STEP(newUserJoins(fourth, kFourthPassword, "mismatch-"));
        QString seen;
        QRect where;
        QVERIFY2(showsOn(fourth, "Password of data on Folder is required.", seen), qPrintable(seen));
        QVERIFY2(showsOn(fourth, "Sync Error", seen), qPrintable(seen));
        QVERIFY2(showsOn(fourth, "Resolve Now", seen, &where), qPrintable(seen));
        screenshot("mismatch-error", 300);
        click(where.center(), 1500, &fourth);
        QVERIFY2(showsOn(fourth, "Please provide the password of data to continue.", seen), qPrintable(seen));
        QVERIFY2(showsOn(fourth, "will be changed to the Master Password of Kelvra.", seen), qPrintable(seen));
        screenshot("mismatch-prompt", 300);
        // The field has the focus. The user first types the password of this device.
        QVERIFY(fourth.type(QString::fromLatin1(kFourthPassword), 8));
        press("Return");
        QVERIFY2(showsOn(fourth, "Incorrect Password.", seen), qPrintable(seen));
        screenshot("mismatch-refused", 300);
        press("ctrl+a");
        QVERIFY(fourth.type(QString::fromLatin1(kPassword), 8));
        press("Return");
        QVERIFY2(showsOn(fourth, "Password Changed Successfully.", seen), qPrintable(seen));
        screenshot("mismatch-resolved", 300);
        press("Return"); // "Done": the prompt closes on the vault page
        QVERIFY2(showsOn(fourth, "Vault Settings", seen), qPrintable(seen));
        // The folder's data arrives, the attachment's file after the vault, and the re-keyed copy
        // goes up.
        const QString attachment = fourth.data() + "/Vaults/primary/" + kAttachmentUuid + ".kelvraattach";
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(attachment).size() > 0, 30000);
        QVERIFY2(!settledAfter(remoteFile(), remoteBefore).isEmpty(), "the re-keyed copy did not go up");
        QVERIFY2(showsOn(fourth, "A few seconds ago", seen), qPrintable(seen));
        screenshot("mismatch-synced", 300);
        fourth.stop();

        // The fourth device's vault opens with its own password and holds both items: the login with
        // its password as the second device typed it, and every value of the second item, byte for
        // byte.
        QCOMPARE(
            titlesFrom("--titles", fourth.data(), fourth.path("check/"), true).value(kItemUuid).toString().toUtf8(),
            QByteArray(kItemTitle));
        const QJsonObject login = titlesFrom("--password", fourth.data(), fourth.path("check1/"), true);
        QCOMPARE(QByteArray::fromHex(login.value("value").toString().toLatin1()), QByteArray(kSecondDeviceValue));
        const QJsonObject ledger = titlesFrom("--ledger", fourth.data(), fourth.path("check2/"), true);
        holdsTheLedger(ledger);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QByteArray::fromHex(ledger.value("bytes").toString().toLatin1()) == attachmentBytes());
        // The folder's copy now opens with the fourth device's password, the login in it.
        QCOMPARE(titlesFrom("--restored-titles", remote(), fourth.path("check3/"), true)
                     .value(kItemUuid)
                     .toString()
                     .toUtf8(),
                 QByteArray(kItemTitle));
    }

    void cleanupTestCase()
    {
        program.stop();
        second.stop();
        third.stop();
        fourth.stop();
        std::fprintf(stderr, "PROGRAM STDERR:\n%s\n%s\n%s\n", program.errorOutput().constData(),
                     second.errorOutput().constData(), fourth.errorOutput().constData());
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--seed") == 0) {
        QCoreApplication app(argc, argv);
        const QJsonObject password{
            {"item_field_uid", 11},
            {"label", "Password"},
            {"type", "password"},
            {"orde", 2},
            {"sensitive", true},
            {"value", QString::fromStdString(Kelvra::MemoryCipher::instance().encrypt(kSeededValue))}};
        const QString data = QString::fromLocal8Bit(argv[2]);
        return seedPrimaryVaultWithLogin(
            data, kPassword, kItemUuid, QString::fromUtf8(kItemTitle), QJsonArray{password},
            [&data](const CommandProcessorUI& bridge) { return seedLedger(bridge, data); });
    }
    // The readers a child process runs: `<mode> <from> <check> <out> [the fourth device's word]`.
    using Reader = int (*)(const QString&, const QString&, const QString&, const char*);
    const std::pair<const char*, Reader> readers[] = {
        {"--ledger", writeLedger},        {"--restored-titles", writeRestoredTitles},
        {"--all-titles", writeAllTitles}, {"--titles", writeTitles},
        {"--password", writePassword},
    };
    for (const auto& [mode, reader] : readers)
        if ((argc == 5 || argc == 6) && std::strcmp(argv[1], mode) == 0) {
            QCoreApplication app(argc, argv);
            const bool fourth = argc == 6 && QString::fromLocal8Bit(argv[5]) == kFourthPasswordWord;
            return reader(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QString::fromLocal8Bit(argv[4]), fourth ? kFourthPassword : kPassword);
        }
    QGuiApplication app(argc, argv);
    SyncJourneyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SyncJourney.moc"
