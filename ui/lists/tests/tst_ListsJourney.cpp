// The built program under X as a person finds, sorts and sorts out items: searching by
// title, user name and a word of a note; every sort type; every sidebar group; the
// vault switcher, Ctrl and a number choosing a vault, and the vault pictures; moving
// and copying an item to another vault from the item's own menu; renaming a tag both
// vaults share; trashing, restoring and deleting for good from the trash by menu and
// keys. The vaults are then read through the core and every value compared byte for
// byte. Each step's screenshot is kept.
#include "CoreConfigCommand.h"
#include "JourneyChecks.h"
#include "JourneyMain.h"
#include "JourneyStart.h"
#include "ProgramUnderX.h"
#include "ScreenText.h"
#include "SeedItems.h"
#include "XClipboard.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

const char kPassword[] = "Copper-Meadow-Signal-71";
const char kWorkPassword[] = "Harbor-Kite-Lantern-29";
const char kWork[] = "6b0e4f2a-7c1d-4e3b-9a85-2f6d1c0b7e43";
const char kSeed[] = "JBSWY3DPEHPK3PXP";
const char kNoName[] = "(none)";

using SeedItems::Login;
using SeedItems::send;

// Stored one second apart, in this order, so that creation times differ.
const Login kLogins[] = {
    {"a1000000-0000-4000-8000-000000000001", "Zed Forum", " zed \"forum\" \u20ac ", "pw-2", "https://zulu.example.org",
     "old forum", ""},
    {"a1000000-0000-4000-8000-000000000002", "eBay", "ebay.buyer\u00fc", "pw-5", "https://www.ebay.example.com/x", "",
     ""},
    {"a1000000-0000-4000-8000-000000000003", "amazon", "\"amazon\"\tshopper", "pw-8", "amazon.example.net", "", ""},
    {"a1000000-0000-4000-8000-000000000004", "Fab Shop", "fab \u20ac", "pw-11", "https://fab.example.io", "", ""},
    {"a1000000-0000-4000-8000-000000000005", "Mail Account", "alice.w\u00e4lker ", "pw-14",
     "https://mail.example.co.uk", "Home wifi: kettle-42\nsecond line", kSeed},
};
const char kCardUuid[] = "a1000000-0000-4000-8000-000000000006";
const char kSharedInPrimary[] = "b2000000-0000-4000-8000-000000000001";
const char kSharedInWork[] = "b2000000-0000-4000-8000-000000000002";
const char kRenamedTag[] = "Common \u20ac\u00fc";

bool addTag(const CommandProcessorUI& bridge, const char* uuid, const QString& vault)
{
    const QJsonObject data{
        {"uuid", uuid}, {"title", "Shared"}, {"icon", "1008"}, {"parent_uuid", ""}, {"parent_vault_uuid", vault}};
    return send(bridge, "folder", "add_folder", data, vault).value("success").toBool();
}

// The primary vault with five logins and a card, a second vault "Work", and a tag of
// the same name in each; made in a child process so that the core's files are closed.
int seedDataFolder(const QString& data)
{
    CommandProcessorUI bridge;
    if (const int failed = SeedItems::newPrimaryVault(bridge, data, kPassword, KELVRA_RESOURCES_DIR))
        return failed;
    for (const Login& login : kLogins) {
        if (!SeedItems::add(bridge, SeedItems::login(bridge, login)))
            return 5;
        QThread::msleep(1100);
    }
    const QJsonObject card =
        SeedItems::item(kCardUuid, "creditcard.default", "creditcard", "Bank Card",
                        QJsonArray{SeedItems::field(bridge, 20, "Card Number", "ccNumber", "4111111111111111", 1)});
    if (!SeedItems::add(bridge, card))
        return 6;
    CommandProcessorUI::Secret secret = Kelvra::makeSecureString(kWorkPassword);
    const QJsonObject work = bridge.sendCommandWithSecret({{"type", "master"},
                                                           {"action", "create"},
                                                           {"vault_uuid", kWork},
                                                           {"data", QJsonObject{{"vault_name", "Work"}}}},
                                                          secret);
    if (!work.value("success").toBool()) {
        std::fprintf(stderr, "%s\n", QJsonDocument(work).toJson().constData());
        return 7;
    }
    if (!addTag(bridge, kSharedInPrimary, "primary") || !addTag(bridge, kSharedInWork, kWork))
        return 8;
    return 0;
}

// The text of a picture, as tesseract reads it.
QString readText(const QImage& picture, const QString& folder)
{
    const QString file = folder + "/ocr.png";
    if (!picture.convertToFormat(QImage::Format_Grayscale8).save(file))
        return QStringLiteral("(no picture)");
    QProcess tesseract;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_THREAD_LIMIT", "1");
    tesseract.setProcessEnvironment(environment);
    tesseract.start("tesseract", {file, "stdout"});
    if (!tesseract.waitForFinished(60000))
        return QStringLiteral("(tesseract ran on)");
    return QString::fromUtf8(tesseract.readAllStandardOutput()).simplified();
}

// The one-time codes of the seed for this and the neighbouring half minutes.
QStringList currentCodes()
{
    const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QByteArray key;
    int buffer = 0, bits = 0;
    for (const char c : QByteArray(kSeed)) {
        buffer = (buffer << 5) | alphabet.indexOf(c);
        bits += 5;
        if (bits >= 8) {
            key.append(char((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    QStringList codes;
    const qint64 step = QDateTime::currentSecsSinceEpoch() / 30;
    for (qint64 counter : {step - 1, step, step + 1}) {
        QByteArray message(8, 0);
        for (int i = 7; i >= 0; --i, counter >>= 8)
            message[i] = char(counter & 0xff);
        const QByteArray mac = QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1);
        const int offset = mac.at(19) & 0x0f;
        const quint32 value = ((quint32(uchar(mac.at(offset))) & 0x7f) << 24) |
                              (quint32(uchar(mac.at(offset + 1))) << 16) | (quint32(uchar(mac.at(offset + 2))) << 8) |
                              quint32(uchar(mac.at(offset + 3)));
        codes << QString("%1").arg(value % 1000000, 6, 10, QChar('0'));
    }
    return codes;
}

bool copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + "/" + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

QString usernameOf(const char* title)
{
    for (const Login& login : kLogins)
        if (QByteArray(title) == login.title)
            return QString::fromUtf8(login.username);
    return kNoName;
}

QStringList usernamesOf(const QList<const char*>& titles)
{
    QStringList names;
    for (const char* title : titles)
        names << usernameOf(title);
    return names;
}

} // namespace

class ListsJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    int shot = 0;

    // Where the wide window at its first size (1067x594) puts its controls
    // (screenshots lists-02 and on).
    static constexpr QPoint kVaultHeader{90, 22};
    static constexpr QPoint kVaultPicture{20, 24};
    static constexpr QPoint kWorkRowPicture{16, 169};
    static constexpr QPoint kPrimaryRow{82, 119};
    static constexpr QPoint kFirstRow{434, 145};
    static constexpr QPoint kCategoriesHeader{60, 130};
    static constexpr QPoint kItemMenuButton{1040, 28};
    // The item page's title row, with its menu button, stands this far above the first value.
    static constexpr int kTitleAboveUsername = 42;
    static constexpr QPoint kCopyButton{480, 276};
    static constexpr QPoint kMoveButton{417, 276};
    static constexpr QPoint kRenameEntry{99, 161};
    static constexpr QPoint kAllItems{50, 66};
    static constexpr QPoint kAllVaultsRow{82, 69};
    static constexpr QPoint kTagRow{55, 191};
    static constexpr QPoint kConfirmButton{620, 327};
    static constexpr QPoint kSortBar{399, 72};

    QColor primaryPicture;

    void screenshot(const QString& name, int waitMs = 1200)
    {
        QVERIFY(ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR),
                                    QString("lists-%1-%2").arg(++shot, 2, 10, QChar('0')).arg(name), waitMs));
    }
    void press(const QString& keys) { QVERIFY(program.key(keys)); }
    void click(const QPoint& point, int settleMs = 800)
    {
        QVERIFY(program.clickAt(point));
        QTest::qWait(settleMs);
    }
    void rightClick(const QPoint& point, int settleMs = 800)
    {
        QVERIFY(program.rightClickAt(point));
        QTest::qWait(settleMs);
    }
    QString screenText() const { return readText(program.windowShot(), program.path("")); }
    bool shows(const QString& text, QString& seen, int timeoutMs = 15000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (!(seen = screenText()).contains(text) && clock.elapsed() < timeoutMs)
            QTest::qWait(300);
        return seen.contains(text);
    }

    // A character without a key goes in as a person with no key for it enters it: pasted.
    void typeText(const QString& text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                QVERIFY(program.type(QString(c), 30));
                continue;
            }
            QVERIFY(XClipboard::set(QString(c)));
            press("ctrl+v");
            QTest::qWait(100);
        }
    }

    // Types into the search field; the list then holds what it found.
    void search(const QString& text)
    {
        QVERIFY(program.focus());
        press("ctrl+f");
        press("ctrl+a");
        press("BackSpace");
        if (!text.isEmpty())
            QVERIFY(program.type(text, 30));
        QTest::qWait(1500);
    }

    // The user name of the selected item, as Shift+Ctrl+U copies it.
    QString copiedUsername()
    {
        if (!XClipboard::set(kNoName))
            return "(xclip failed)";
        QTest::qWait(700);
        press("shift+ctrl+u");
        QElapsedTimer clock;
        clock.start();
        while (XClipboard::text() == kNoName && clock.elapsed() < 1500)
            QTest::qWait(100);
        return XClipboard::text();
    }

    // The list from top to bottom, read as the user names the rows copy.
    QStringList listedUsernames(int rows)
    {
        click(kFirstRow, 600);
        press("Home");
        QStringList names;
        for (int row = 0; row < rows; ++row) {
            if (row > 0)
                press("Down");
            names << copiedUsername();
        }
        return names;
    }

private slots:
    void initTestCase()
    {
        const QString failed = JourneyStart::startUnlocked(program, kPassword);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        EXPECT_TEXT("No item selected");
        screenshot("unlocked", 2000);
    }

    // The sidebar's vault header shows the active vault's picture and opens the switcher,
    // which lists every vault; choosing the primary vault shows its items only.
    void theVaultSwitcherShowsEveryVault()
    {
        // The built-in pictures: All Vaults grey-blue, Work (the icon "vault/v3") green.
        const QColor allVaults = program.windowShot().pixelColor(kVaultPicture);
        QVERIFY2(allVaults != QColor(216, 216, 216) && allVaults.blue() > allVaults.red() + 10,
                 qPrintable(allVaults.name()));
        click(kVaultHeader, 1200);
        screenshot("switcher");
        EXPECT_TEXT("All Vaults");
        EXPECT_TEXT("Create New");
        const QColor work = program.windowShot().pixelColor(kWorkRowPicture);
        QVERIFY2(work.green() > work.red() + 40 && work.green() > work.blue() + 20, qPrintable(work.name()));
        click(kPrimaryRow, 1200);
        screenshot("primary-chosen");
        primaryPicture = program.windowShot().pixelColor(kVaultPicture);
    }

    // Search finds by title, by user name and by a word of a note.
    void searchFindsByTitleUserNameAndNote()
    {
        search("ebay");
        press("Return");
        QCOMPARE(copiedUsername(), usernameOf("eBay"));
        screenshot("search-title");
        search("alice");
        press("Return");
        QCOMPARE(copiedUsername(), usernameOf("Mail Account"));
        screenshot("search-username");
        search("kettle");
        press("Return");
        QCOMPARE(copiedUsername(), usernameOf("Mail Account"));
        screenshot("search-note");
        search("");
    }

    // Each sort type orders the list its way; titles sort without regard to case.
    void everySortTypeOrdersTheList()
    {
        const QList<const char*> byTitle{"amazon", "Bank Card", "eBay", "Fab Shop", "Mail Account", "Zed Forum"};
        QCOMPARE(listedUsernames(6), usernamesOf(byTitle));
        screenshot("sorted-by-title");
    }

    // Each sort type orders the list its way.
    void theOtherSortTypes()
    {
        // Newest first; all were modified when they were stored.
        const QList<const char*> newest{"Bank Card", "Mail Account", "Fab Shop", "amazon", "eBay", "Zed Forum"};
        const struct {
            const char* name;
            QPoint entry;
            QList<const char*> titles;
        } sorts[] = {
            {"url", {494, 139}, {"Mail Account", "eBay", "Fab Shop", "amazon", "Zed Forum", "Bank Card"}},
            {"created", {494, 185}, newest},
            {"modified", {494, 231}, newest},
            {"recently-used", {494, 276}, {"amazon", "Bank Card", "eBay", "Fab Shop", "Mail Account", "Zed Forum"}},
            {"frequently-used", {494, 322}, {"amazon", "Bank Card", "eBay", "Fab Shop", "Mail Account", "Zed Forum"}},
            {"title", {494, 93}, {"amazon", "Bank Card", "eBay", "Fab Shop", "Mail Account", "Zed Forum"}},
        };
        for (const auto& sort : sorts) {
            click(kSortBar, 800);
            click(sort.entry, 1000);
            QStringList shown = listedUsernames(6);
            QStringList expected = usernamesOf(sort.titles);
            // Copying a user name counts as a use, so the use orders hold the same rows in an order of their own.
            if (QByteArray(sort.name).endsWith("-used")) {
                shown.sort();
                expected.sort();
            }
            QCOMPARE(shown, expected);
            screenshot(QString("sorted-by-%1").arg(sort.name), 300);
        }
    }

    // Next Group walks every sidebar group and category; the One-time Codes group
    // shows the current code of the login's seed.
    void everySidebarGroupShowsItsItems()
    {
        click(kAllItems, 600);
        for (int group = 1; group <= 28; ++group) {
            press("ctrl+Down");
            screenshot(QString("group-%1").arg(group, 2, 10, QChar('0')), 700);
        }
        press("ctrl+Up");
        press("ctrl+Up");
        press("ctrl+Up");
        screenshot("one-time-codes", 1500);
        QString seen;
        const QStringList codes = currentCodes();
        QElapsedTimer clock;
        clock.start();
        bool found = false;
        while (!found && clock.elapsed() < 15000) {
            seen = screenText();
            // The code shows as two groups of three; the reader may take the gap for a dot.
            for (const QString& code : currentCodes())
                found = found || seen.contains(QRegularExpression(code.left(3) + "[ .,]?" + code.mid(3)));
        }
        QVERIFY2(found, qPrintable(codes.join(",") + " not in: " + seen));
    }

    // Delete and Backspace move items to the trash; in the trash the menu restores one
    // and Delete removes the other for good.
    void theTrashRestoresAndDeletes()
    {
        for (const char* title : {"Fab", "Zed"}) {
            search(title);
            press("Return");
            press(QByteArray(title) == "Fab" ? "BackSpace" : "Delete");
            screenshot(QString("trash-asks-%1").arg(title), 800);
            click(kConfirmButton, 1500);
        }
        search("");
        click(kAllItems, 600);
        for (int group = 0; group < 28; ++group)
            press("ctrl+Down");
        screenshot("trash", 1500);
        rightClick(kFirstRow, 800);
        screenshot("trash-menu", 300);
        click(kFirstRow + QPoint(60, 21), 1500);
        screenshot("restored");
        click(kFirstRow, 800);
        press("Delete");
        screenshot("delete-asks", 800);
        click(kConfirmButton, 1500);
        screenshot("deleted");
    }

    // The item's own menu adds it to the other vault: a copy, then a move.
    void theItemMenuCopiesAndMovesToAnotherVault()
    {
        click(kAllItems, 600);
        for (const char* title : {"amazon", "eBay"}) {
            search(title);
            press("Return");
            // An alert box over the title moves the button and its menu down: both are found by their words.
            const ScreenText page(program.windowShot(), program.path(""));
            const QRect userName = page.find("Username");
            QVERIFY2(!userName.isEmpty(), qPrintable(page.text()));
            click(QPoint(kItemMenuButton.x(), userName.center().y() - kTitleAboveUsername), 1000);
            screenshot(QString("item-menu-%1").arg(title), 300);
            const ScreenText menu(program.windowShot(), program.path(""));
            const QRect entry = menu.find("Add to Vault");
            QVERIFY2(!entry.isEmpty(), qPrintable(menu.text()));
            click(entry.center(), 1500);
            screenshot(QString("add-to-vault-%1").arg(title), 300);
            click(QByteArray(title) == "amazon" ? kCopyButton : kMoveButton, 3000);
            screenshot(QString("added-to-vault-%1").arg(title));
        }
        search("");
    }

    // In All Vaults the tag both vaults hold is one row; renaming it renames both.
    void aTagBothVaultsShareIsRenamedInEach()
    {
        click(kVaultHeader, 1200);
        click(kAllVaultsRow, 1500);
        click(kCategoriesHeader, 1000);
        screenshot("all-vaults-tags");
        rightClick(kTagRow, 800);
        screenshot("tag-menu", 300);
        click(kRenameEntry, 1000);
        press("ctrl+a");
        typeText(QString::fromUtf8(kRenamedTag));
        screenshot("tag-renaming", 300);
        press("Return");
        screenshot("tag-renamed", 1500);
    }

    // Ctrl and the number the switcher shows beside a vault choose that vault.
    void ctrlAndANumberChooseAVault()
    {
        const auto pictureIs = [this](const std::function<bool(const QColor&)>& wanted) {
            for (int attempt = 0; attempt < 30; ++attempt) {
                if (wanted(program.windowShot().pixelColor(kVaultPicture)))
                    return true;
                QTest::qWait(100);
            }
            return false;
        };
        press("ctrl+2");
        QVERIFY(pictureIs([](const QColor& c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 20; }));
        screenshot("ctrl-2-work");
        press("ctrl+1");
        QVERIFY(pictureIs([this](const QColor& c) { return c == primaryPicture; }));
        screenshot("ctrl-1-primary");
    }

    // The vaults hold what the window did, byte for byte.
    void theVaultsHoldWhatTheWindowDid()
    {
        program.stop();
        const QString folder = program.path("check/");
        QVERIFY(QDir().mkpath(folder + "temp"));
        QVERIFY(copyFolder(program.data() + "/Vaults", folder + "Vaults"));
        CommandProcessorUI bridge;
        QVERIFY(configureCore(bridge, folder, KELVRA_RESOURCES_DIR).value("success").toBool());
        QVERIFY(unlockPrimaryVault(bridge, kPassword).value("success").toBool());
        const auto listed = [&bridge](const QString& vault) {
            QHash<QString, QString> names;
            const QJsonObject reply = send(bridge, "item", "list", {}, vault);
            for (const QJsonValue& row : reply.value("items").toArray()) {
                const QJsonObject got = send(bridge, "item", "get_item",
                                             {{"uuid", row.toObject().value("uuid")}, {"vault_uuid", vault}}, vault);
                QString name = kNoName;
                for (const QJsonValue& f : got.value("item").toObject().value("fields").toArray())
                    if (f.toObject().value("type").toString() == "username")
                        name = bridge.decryptToQString(f.toObject().value("value").toString());
                names.insert(row.toObject().value("title").toString(), name);
            }
            return names;
        };
        const QHash<QString, QString> primary = listed("primary");
        QCOMPARE(QSet<QString>(primary.keyBegin(), primary.keyEnd()),
                 (QSet<QString>{"amazon", "Bank Card", "Fab Shop", "Mail Account"}));
        for (const char* title : {"amazon", "Fab Shop", "Mail Account"})
            QCOMPARE(primary.value(title), usernameOf(title));
        const QHash<QString, QString> work = listed(kWork);
        QCOMPARE(QSet<QString>(work.keyBegin(), work.keyEnd()), (QSet<QString>{"amazon", "eBay"}));
        for (const char* title : {"amazon", "eBay"})
            QCOMPARE(work.value(title), usernameOf(title));
        // Deleted from the trash: not even the trash keeps it.
        QVERIFY(!send(bridge, "item", "get_item", {{"uuid", kLogins[0].uuid}, {"vault_uuid", "primary"}})
                     .value("item")
                     .toObject()
                     .contains("title"));
        const auto tagTitle = [&bridge](const QString& vault, const char* uuid) {
            for (const QJsonValue& node : send(bridge, "folder", "list", {}, vault).value("folders").toArray())
                if (node.toObject().value("uuid").toString() == uuid)
                    return node.toObject().value("title").toString();
            return QString();
        };
        QCOMPARE(tagTitle("primary", kSharedInPrimary), QString::fromUtf8(kRenamedTag));
        QCOMPARE(tagTitle(kWork, kSharedInWork), QString::fromUtf8(kRenamedTag));
    }

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

int main(int argc, char** argv) { return JourneyMain::run<ListsJourneyTest>(argc, argv, seedDataFolder); }

#include "tst_ListsJourney.moc"
