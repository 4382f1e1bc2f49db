// The built program under X as a person uses Settings (and first the About page of the
// Help menu). The master password is changed there: the old password is refused and the
// new one unlocks; a key file generated on the same page is needed from then on, and the
// vault page's QR symbol of it opens the vault too. Then every setting of the
// settings pages is changed, and after a quit and a new start each one is still
// set, in the window and in what is stored, read through the program's own
// preferences and the core, byte for byte. Controls are found by the text the
// window shows.
#include "CoreConfigCommand.h"
#include "JourneyChecks.h"
#include "JourneyMain.h"
#include "JourneyStart.h"
#include "ProgramUnderX.h"
#include "ScreenText.h"
#include "WindowDriver.h"
#include "XClipboard.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/Preferences.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <algorithm>
#include <memory>

#include <cstdio>
#include <cstring>

namespace {

const char kFirstPassword[] = "Copper-Meadow-Lantern-71";
const char kSecondPassword[] = "Quartz Harbour 5 Violet";
const char kThirdPassword[] = "Ember-Thistle-Orchard-28";
const char kItemUuid[] = "3d8e61f2-9a4c-4b07-8e15-c2f7a09b6d53";
const char kItemTitle[] = "Harbour Gate";

int seedDataFolder(const QString& data)
{
    return seedPrimaryVaultWithLogin(data, kFirstPassword, kItemUuid, QString::fromUtf8(kItemTitle));
}

// A check box of a settings page, found by its label, and where its value is kept: a
// property of the preferences file, which turns from its default, or a key of the vault's
// secure settings with the text it then holds.
struct Box {
    const char* tab;
    const char* label;
    const char* property;
    const char* secureKey;
    const char* stored;
};

// In the order of the pages, top to bottom. A box that shows only while another is checked
// comes before it.
const Box kBoxes[] = {
    {"general", "Minimize app to system tray", "showInSystemTray", nullptr, nullptr},
    {"general", "Search in All Items", "searchDefaultToAll", nullptr, nullptr},
    {"general", "Always run Assistant in docked mode", "isHelperSticky", nullptr, nullptr},
    {"customize", "Use Dark Theme", "useDarkTheme", nullptr, nullptr},
    {"customize", "Show Items Count in Sidebar", "showCountInSidebar", nullptr, nullptr},
    {"customize", "Show Subtitles", "showSubtitle", nullptr, nullptr},
    {"customize", "Show Old Passwords", "showOld", nullptr, nullptr},
    {"security", "Remember the location of last used keyfile.", nullptr, "SP_SHOW_LAST_USED_KEYFILE_PATH", "1"},
    {"security", "Main Window is Closed", nullptr, "SP_AUTO_LOCK_MAIN_WINDOW_CLOSED", "0"},
    {"security", "System Sleeps", nullptr, "SP_AUTO_LOCK_SYSTEM_SLEEP", "0"},
    {"security", "Fast User Switching", nullptr, "SP_AUTO_LOCK_FAST_USER_SWITCH", "0"},
    {"security", "System Gets Locked", nullptr, "SP_AUTO_LOCK_SYSTEM_GETS_LOCKED", "0"},
    {"security", "Hide Sensitive", nullptr, "SP_HIDE_SENSITIVE", "0"},
    {"browser", "Enable Browser Extensions", "enableBrowserExtension", nullptr, nullptr},
    {"browser", "Automatically Login After Filling Details", nullptr, "SP_BROWSER_KEY_AUTO_SUBMIT_AFTER_AUTOFILL", "0"},
    {"browser", "Automatically copy and fill", nullptr, "SP_BROWSER_KEY_COPY_TOTP_ON_AUTOFILL", "0"},
    {"browser", "Autofill details without showing", nullptr, "SP_BROWSER_KEY_NO_PROMPT_SINGLE_AUTOFILL", "1"},
    {"browser", "Show Items with Exactly Matching Hostnames", nullptr, "SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL",
     "1"},
    {"browser", "Ask to Save New Logins", nullptr, "SP_BROWSER_KEY_AUTOSAVE_NEW_LOGIN", "0"},
    {"browser", "Authorize Browsers With Verified", nullptr, "SP_BROWSER_KEY_ALLOW_ONLY_VERIFIED_BROWSER", "0"},
    {"browser", "Ask for Browser Authentication Every Time", nullptr, "SP_BROWSER_KEY_ASK_FOR_AUTHORIZATION_ALWAYS",
     "1"},
    {"advanced", "Beta Updates", "enableBetaUpdates", nullptr, nullptr},
    {"advanced", "Check for Alerts", "updateCheckEnabled", nullptr, nullptr},
    {"advanced", "Enable", nullptr, "SP_EXTENSION_LOGGING", "1"},
};

// "Enable" also begins a sentence of the same page.
bool endsLine(const Box& box) { return QByteArray(box.label) == "Enable"; }

// What the fields of the pages are given, and the keys of the secure settings they end in.
const char kProxyAddress[] = "127.0.0.1:3128";
const char kProxyUser[] = "proxy user";
const char kProxyPassword[] = "proxy pass 5";

// Whether a check box is checked, seen left of its label: a checked box is filled with the
// theme's accent, an empty one shows only its grey frame.
bool checkedLeftOf(const QImage& picture, const QRect& label)
{
    for (int y = label.center().y() - 7; y <= label.center().y() - 3; ++y)
        for (int x = std::max(0, label.left() - 40); x < label.left() - 4; ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.blue() > c.red() + 80 && c.blue() > 150)
                return true;
        }
    return false;
}

void copyTree(const QString& from, const QString& to)
{
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

} // namespace

class SettingsJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    QString shots() const { return QStringLiteral(SCREENSHOT_DIR); }
    // While nothing is clicked, one reading of a page serves every label in sight.
    bool pageAtRest = false;
    mutable std::unique_ptr<ScreenText> reading;
    QString keyfile() const { return program.path("keys/vault.kelvrakey"); }
    QString wrongKeyfile() const { return program.path("keys/other.kelvrakey"); }
    // The key file as the vault page's QR symbol gives it.
    QString keyfileFromSymbol() const { return program.path("keys/from-symbol.kelvrakey"); }

    // Waits until the window shows the phrase; seen is what it showed last, where its place.
    // Pale type (a placeholder) is read from a black and white picture as well, which takes
    // twice as long: an error that shows for a second could be missed.
    bool shows(const QString& phrase, QString& seen, int timeoutMs = 20000, QRect* where = nullptr,
               bool pale = false) const
    {
        QElapsedTimer clock;
        clock.start();
        seen.clear();
        do {
            const QImage picture = program.windowShot();
            for (const int threshold : {0, 200}) {
                if (threshold > 0 && !pale)
                    break;
                const ScreenText text(picture, program.path(""), threshold);
                if (threshold == 0 && !seen.endsWith(text.text()))
                    seen += " | " + text.text();
                const QRect box = text.find(phrase);
                if (!box.isEmpty()) {
                    if (where)
                        *where = box;
                    return true;
                }
            }
            QTest::qWait(200);
        } while (clock.elapsed() < timeoutMs);
        return false;
    }

    // Clicks the middle of the phrase once the window shows it, as a person clicks a label or button.
    bool clickOn(const QString& phrase, int settleMs = 700)
    {
        QString seen;
        QRect box;
        if (!shows(phrase, seen, 20000, &box)) {
            qWarning("%s not in: %s", qPrintable(phrase), qPrintable(seen));
            return false;
        }
        const bool clicked = program.clickAt(box.center());
        QTest::qWait(settleMs);
        return clicked;
    }

    bool typeLine(const char* text) { return program.type(QString::fromUtf8(text), 8) && program.key("Return"); }

    // Whether a message that shows for a second came up within the watch; seen is what was read.
    bool flashes(const QString& phrase, QString& seen, int watchMs = 6000) const
    {
        seen.clear();
        for (const QImage& frame : program.watch(watchMs)) {
            const ScreenText text(frame, program.path(""));
            seen += " | " + text.text();
            if (!text.find(phrase).isEmpty())
                return true;
        }
        return false;
    }

    // The password field sits in the middle of the lock page (screenshot settings-03-old-refused), and
    // higher up when the key file's field is below it (settings-06-password-alone); what it holds
    // is typed over.
    static JourneyStart::LockPage lockPage(int heightPercent = 45)
    {
        JourneyStart::LockPage page;
        page.settleMs = 700;
        page.fieldHeightPercent = heightPercent;
        page.typeDelayMs = 8;
        page.typeOver = true;
        return page;
    }

    bool typeIntoLockPage(const char* secret, int heightPercent = 45)
    {
        return JourneyStart::enterSecret(program, QString::fromUtf8(secret), lockPage(heightPercent));
    }

    // The key file's field, below the password's (screenshot settings-06-password-alone).
    bool clickKeyfileField()
    {
        const QImage locked = program.windowShot();
        const bool clicked = program.clickAt(QPoint(locked.width() / 2, locked.height() * 45 / 100));
        QTest::qWait(300);
        return clicked;
    }

    bool lock()
    {
        QString seen;
        return program.clickAt(kLockButton) && shows("ready to start with last accessed", seen);
    }

    // Settings, Security, Change Master Password, authorised with the current password.
    bool openChangePassword(const char* current)
    {
        QString seen;
        if (!program.clickAt(kSettingsButton))
            return false;
        QTest::qWait(800);
        // The tabs' pale type is not read reliably: the tab is found by its place.
        if (!program.clickAt(kSecurityTab))
            return false;
        QTest::qWait(800);
        return clickOn("Change Master Password") && shows("Enter the Master Password to authorize yourself.", seen) &&
               program.focus() && typeLine(current) && shows("Enter New Password", seen);
    }

    // The page's own result, then back to the security settings and out of them.
    bool finishChange(const QString& name)
    {
        QString seen;
        if (!shows("Password Changed Successfully.", seen)) {
            qWarning("no success in: %s", qPrintable(seen));
            return false;
        }
        return ProgramUnderX::keep(shots(), name, 300) && clickOn("Done") && shows("Change Master Password", seen) &&
               program.clickAt(kCloseSettings) && shows("No item selected", seen);
    }

    // The file dialog the program opened takes a path typed into its name field.
    bool answerFileDialog(const QString& path)
    {
        QProcess search;
        search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Select File$"});
        if (!search.waitForFinished(20000)) {
            search.kill();
            search.waitForFinished(2000);
            qWarning("no file dialog");
            return false;
        }
        const QString dialog = QString::fromLocal8Bit(search.readAllStandardOutput()).section('\n', 0, 0).trimmed();
        QTest::qWait(500);
        const bool typed = !dialog.isEmpty() && WindowDriver::xdotool({"windowfocus", "--sync", dialog}) &&
                           program.key("ctrl+a") && program.type(path, 8) &&
                           ProgramUnderX::keep(shots(), "settings-file-dialog", 300) && program.key("Return");
        QTest::qWait(800);
        return typed && program.focus();
    }

    // Opens a copy of the vault through the core with a password and, when given, a key file.
    QJsonObject openCopy(const char* password, const QString& keyfilePath = QString())
    {
        static int copies = 0;
        const QString folder = program.path(QString("check-%1/").arg(++copies));
        QDir().mkpath(folder + "temp");
        QDir().mkpath(folder + "Vaults/primary");
        for (const char* name : {"vault.kelvradb", "vault.json"})
            QFile::copy(program.data() + "/Vaults/primary/" + name, folder + "Vaults/primary/" + name);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--open", folder, password, keyfilePath});
        child.waitForFinished(60000);
        return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    }

    QPoint tab(const char* name) const
    {
        static const QHash<QString, QPoint> places{{"general", {62, 27}},
                                                   {"security", {300, 27}},
                                                   {"customize", {448, 27}},
                                                   {"browser", {594, 27}},
                                                   {"advanced", {737, 27}}};
        return places.value(QString::fromLatin1(name));
    }

    bool openTab(const char* name)
    {
        reading.reset();
        const bool clicked = program.clickAt(tab(name));
        QTest::qWait(900);
        return clicked;
    }

    bool scrollDown() const
    {
        reading.reset();
        const bool scrolled =
            WindowDriver::xdotool({"mousemove", "--window", window(), "600", "400", "click", "--repeat", "3", "5"});
        QTest::qWait(500);
        return scrolled;
    }

    // Finds a label on the page, scrolling down while it is not in sight; its place is in where.
    bool reach(const QString& label, QRect& where, bool wholeLine = false)
    {
        // The logs' box is named by one word that its focus frame hides from the reader: it is
        // found as the row above its comment (screenshot settings-11-advanced-set).
        if (label == "Enable") {
            if (!reach("Please enable the logs and send them", where))
                return false;
            where = QRect(where.left(), where.center().y() - 34, 52, 16);
            return true;
        }
        for (int turn = 0; turn < 8; ++turn) {
            if (!pageAtRest || !reading)
                reading = std::make_unique<ScreenText>(program.windowShot(), program.path(""));
            where = reading->find(label, wholeLine);
            if (!where.isEmpty())
                return true;
            if (!scrollDown())
                return false;
        }
        qWarning("%s not found on the page", qPrintable(label));
        return false;
    }

    bool clickLabel(const QString& label, bool wholeLine = false)
    {
        QRect where;
        if (!reach(label, where, wholeLine))
            return false;
        const bool clicked = program.clickAt(where.center());
        QTest::qWait(500);
        return clicked;
    }

    // A number field of the page: the one left of its unit's label.
    bool typeLeftOf(const QString& unit, const char* text)
    {
        QRect where;
        return reach(unit, where, false) && program.clickAt(QPoint(where.left() - 40, where.center().y())) &&
               program.key("ctrl+a") && program.type(QString::fromLatin1(text), 30);
    }

    QString window() const
    {
        QProcess search;
        search.start("xdotool", {"search", "--onlyvisible", "--name", "^Kelvra$"});
        search.waitForFinished(10000);
        return QString::fromLocal8Bit(search.readAllStandardOutput()).section('\n', 0, 0).trimmed();
    }

    bool openSettings()
    {
        const bool clicked = program.clickAt(kSettingsButton);
        QTest::qWait(900);
        return clicked;
    }

    bool closeSettings()
    {
        QString seen;
        return program.clickAt(kCloseSettings) && shows("No item selected", seen);
    }

    // A start on the same folder, unlocked with the password and the key file the journey above set.
    bool startAndUnlock(const QString& name)
    {
        JourneyStart::LockPage page = lockPage(kAboveKeyfile);
        page.keyFile = [this] { return clickKeyfileField() && answerFileDialog(keyfile()); };
        const QString failed = JourneyStart::openUnlocked(program, kThirdPassword, false, page);
        if (!failed.isEmpty()) {
            qWarning("%s", qPrintable(failed));
            return false;
        }
        QString seen;
        return shows("No item selected", seen) && ProgramUnderX::keep(shots(), name, 300);
    }

    // Ctrl+Q, then a new start.
    bool restart(const QString& name)
    {
        return program.focus() && program.key("ctrl+q") && program.exitCode(30000) == 0 && startAndUnlock(name);
    }

    // The value a box of the preferences file has on a first start.
    bool defaultOf(const char* property) const
    {
        QTemporaryDir empty;
        return Preferences(empty.path()).property(property).toBool();
    }
    bool shownChecked(const Box& box) const
    {
        return box.property ? !defaultOf(box.property) : QByteArray(box.stored) == "1";
    }

    // The stored settings once the program has ended: the preferences file through the
    // program's own preferences, the secure settings through the core.
    void readStored(QVariantMap& preferences, QJsonObject& secure)
    {
        const QString copy = program.path(QString("stored-%1").arg(QDateTime::currentMSecsSinceEpoch()));
        copyTree(program.data(), copy);
        Preferences read(copy);
        for (const Box& box : kBoxes)
            if (box.property)
                preferences.insert(box.property, read.property(box.property));
        for (const char* property :
             {"globalShortcutHelperText", "globalShortcutHelperKey", "proxyType", "proxyServerAddress",
              "isProxyHasCredentials", "appTheme", "showMenuBar", "selectedLanguage"})
            preferences.insert(property, read.property(property));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--settings", copy + "/", kThirdPassword, keyfile()});
        child.waitForFinished(60000);
        secure = QJsonDocument::fromJson(child.readAllStandardOutput()).object().value("value").toObject();
    }

    static constexpr int kAboveKeyfile = 37;
    static const QPoint kLockButton;
    static const QPoint kSettingsButton;
    static const QPoint kMenuButton;
    static const QPoint kVaultsTab;
    static const QPoint kPrimaryVaultRow;
    static const QPoint kVaultMenuButton;
    static const QPoint kSecurityTab;
    static const QPoint kCloseSettings;

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(program.path("keys")));
        QFile other(wrongKeyfile());
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(QByteArray(256, '\x5a'));
        other.close();
        const QString failed =
            JourneyStart::startUnlocked(program, kFirstPassword, JourneyStart::onLastFolder(), lockPage());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        EXPECT_TEXT("No item selected");
    }

    // The side bar's menu, Help, About: the page names the program; Escape leads back.
    void theAboutPageOpensFromTheHelpMenu()
    {
        QVERIFY(program.clickAt(kMenuButton));
        QTest::qWait(700);
        QVERIFY(clickOn("Help"));
        QVERIFY(clickOn("About"));
        EXPECT_TEXT("Kelvra Portable");
        EXPECT_TEXT("All rights reserved.");
        QVERIFY(ProgramUnderX::keep(shots(), "settings-00-about", 300));

        // The licences open from their button; their own menu copies all of them.
        QVERIFY(XClipboard::set("before"));
        QString seen;
        QRect place;
        // The button's type is dark on grey.
        QVERIFY2(shows("Open Source Licenses", seen, 20000, &place, true), qPrintable(seen));
        QVERIFY(program.clickAt(place.center()));
        QVERIFY2(shows("Everyone", seen, 20000, &place), qPrintable(seen));
        QVERIFY(program.rightClickAt(place.center()));
        QVERIFY2(shows("Copy", seen, 20000, &place, true), qPrintable(seen));
        QVERIFY(program.clickAt(place.center()));
        QTest::qWait(300);
        const QString copied = XClipboard::text();
        QVERIFY2(copied.startsWith("Kelvra uses the following libraries."), qPrintable(copied.left(80)));
        QVERIFY(copied.contains("==== SingleApplication ===="));
        QVERIFY(copied.trimmed().endsWith("EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE."));
        // A word picked by a double click is copied alone.
        QVERIFY2(shows("Everyone", seen, 20000, &place), qPrintable(seen));
        QVERIFY(WindowDriver::xdotool({"mousemove", "--window", window(), QString::number(place.center().x()),
                                       QString::number(place.center().y()), "click", "--repeat", "2", "1"}));
        QTest::qWait(300);
        QVERIFY(program.rightClickAt(place.center()));
        QVERIFY2(shows("Copy", seen, 20000, &place, true), qPrintable(seen));
        QVERIFY(program.clickAt(place.center()));
        QTRY_COMPARE(XClipboard::text(), QString("Everyone"));
        QVERIFY(program.key("Escape"));
        EXPECT_TEXT("All rights reserved.");
        QVERIFY(program.key("Escape"));
        EXPECT_TEXT("No item selected");
    }

    void theMasterPasswordChangesThroughSettings()
    {
        QVERIFY(openChangePassword(kFirstPassword));
        QVERIFY(ProgramUnderX::keep(shots(), "settings-01-change-password", 300));
        QVERIFY(typeLine(kSecondPassword));
        QVERIFY(typeLine(kSecondPassword));
        QVERIFY(finishChange("settings-02-password-changed"));
        QVERIFY(lock());
        QVERIFY(typeIntoLockPage(kFirstPassword));
        EXPECT_FLASH("Incorrect Master Password.");
        QVERIFY(ProgramUnderX::keep(shots(), "settings-03-old-refused", 300));
        QTest::qWait(1500);
        QVERIFY(typeIntoLockPage(kSecondPassword));
        EXPECT_TEXT("No item selected");
    }

    void aGeneratedKeyFileIsNeededToUnlock()
    {
        QVERIFY(openChangePassword(kSecondPassword));
        QVERIFY(typeLine(kThirdPassword));
        QVERIFY(program.type(QString::fromUtf8(kThirdPassword), 8));
        QVERIFY(clickOn("Advanced"));
        QVERIFY(clickOn("Generate Keyfile", 300));
        QVERIFY(answerFileDialog(keyfile()));
        EXPECT_TEXT("A Keyfile acts in addition to the Master Password");
        QVERIFY(QFile::exists(keyfile()));
        QVERIFY(ProgramUnderX::keep(shots(), "settings-04-keyfile-generated", 300));
        QVERIFY(clickOn("Done"));
        QVERIFY(finishChange("settings-05-keyfile-set"));

        QVERIFY(lock());
        QString seen;
        QVERIFY2(shows("Choose Keyfile", seen, 20000, nullptr, true), qPrintable(seen));
        // Without a key file the password alone starts nothing.
        QVERIFY(typeIntoLockPage(kThirdPassword, kAboveKeyfile));
        QTest::qWait(2000);
        EXPECT_TEXT("ready to start with last accessed");
        QVERIFY(ProgramUnderX::keep(shots(), "settings-06-password-alone", 300));

        QVERIFY(clickKeyfileField());
        QVERIFY(answerFileDialog(wrongKeyfile()));
        QVERIFY(typeIntoLockPage(kThirdPassword, kAboveKeyfile));
        // The core names a key file it cannot take; a file it takes that opens nothing is refused
        // with the password.
        EXPECT_FLASH("Invalid");
        QVERIFY(ProgramUnderX::keep(shots(), "settings-07-wrong-keyfile", 300));
        QTest::qWait(1500);

        EXPECT_TEXT("in Use");
        QVERIFY(clickKeyfileField());
        QVERIFY(answerFileDialog(keyfile()));
        QVERIFY(typeIntoLockPage(kThirdPassword, kAboveKeyfile));
        EXPECT_TEXT("No item selected");
        QVERIFY(ProgramUnderX::keep(shots(), "settings-08-unlocked-with-keyfile", 300));
    }

    // Settings, Vaults, the primary vault, its menu's "Keyfile QR Code", authorised with the
    // password: the symbol the page draws holds the key, the hex digits of a key file.
    void theKeyFileShowsAsASymbolOnTheVaultPage()
    {
        QVERIFY(program.focus());
        QVERIFY(program.key("ctrl+comma"));
        QTest::qWait(900);
        QVERIFY(program.clickAt(kVaultsTab));
        QTest::qWait(900);
        QVERIFY(program.clickAt(kPrimaryVaultRow));
        EXPECT_TEXT("Vault Settings");
        QVERIFY(ProgramUnderX::keep(shots(), "settings-08a-vault-page", 300));
        QVERIFY(program.clickAt(kVaultMenuButton));
        QTest::qWait(500);
        QVERIFY(clickOn("Keyfile QR Code"));
        EXPECT_TEXT("Enter the Master Password");
        QVERIFY(program.focus() && typeLine(kThirdPassword));
        EXPECT_TEXT("Vault Keyfile");
        QTest::qWait(500);
        QVERIFY(ProgramUnderX::keep(shots(), "settings-08b-keyfile-symbol", 0));
        const QString picture = program.path("symbol.png");
        QVERIFY(program.windowShot().save(picture));
        QProcess reader;
        reader.start("zbarimg", {"--raw", "-q", picture});
        QVERIFY(reader.waitForFinished(30000));
        const QByteArray hex = reader.readAllStandardOutput().trimmed();
        QVERIFY2(reader.exitCode() == 0 && !hex.isEmpty(), reader.readAllStandardError().constData());
        QFile file(keyfileFromSymbol());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("<key>" + hex + "</key>") > 0);
        file.close();
        QVERIFY(program.key("Escape"));
        EXPECT_TEXT("Vault Settings");
        QVERIFY(program.key("Escape"));
        QTest::qWait(900);
        QVERIFY(closeSettings());
    }

    // What the window was given opens the vault through the core, and nothing else does.
    void theCoreOpensTheVaultOnlyWithTheNewCredentials()
    {
        program.stop();
        QVERIFY(!openCopy(kFirstPassword).value("success").toBool());
        QVERIFY(!openCopy(kSecondPassword).value("success").toBool());
        QVERIFY(!openCopy(kThirdPassword).value("success").toBool());
        QVERIFY(!openCopy(kThirdPassword, wrongKeyfile()).value("success").toBool());
        const QJsonObject read = openCopy(kThirdPassword, keyfile());
        QVERIFY2(read.value("success").toBool(), qPrintable(QJsonDocument(read).toJson()));
        QCOMPARE(read.value("item").toObject().value("title").toString().toUtf8(), QByteArray(kItemTitle));
        const QJsonObject symbol = openCopy(kThirdPassword, keyfileFromSymbol());
        QVERIFY2(symbol.value("success").toBool(), qPrintable(QJsonDocument(symbol).toJson()));
    }

    // Every box of the pages turned from its default, every field given a value.
    void everySettingIsChangedThroughThePages()
    {
        QVERIFY(startAndUnlock("settings-09-started"));
        QVERIFY(openSettings());
        const char* current = "general";
        for (const Box& box : kBoxes) {
            if (QByteArray(box.tab) != current) {
                current = box.tab;
                QVERIFY(openTab(current));
            }
            QVERIFY2(clickLabel(box.label, endsLine(box)), box.label);
            if (QByteArray(box.label) == "Always run Assistant in docked mode") {
                // The hotkey takes the key pressed in its field.
                QVERIFY(clickLabel("Ctrl + Alt +", false));
                QVERIFY(program.key("k"));
                QTest::qWait(300);
            }
            if (QByteArray(box.label) == "System Gets Locked") {
                // The system row's minutes, then the program's row with its own.
                QVERIFY(typeLeftOf("Minute", "12"));
                QVERIFY(clickLabel("Kelvra is idle for", false));
                QVERIFY(typeLeftOf("Minute", "7"));
                QVERIFY(typeLeftOf("Seconds", "45"));
                QVERIFY(program.key("Tab"));
                QVERIFY(clickLabel("Clear Content After", false));
                QVERIFY(ProgramUnderX::keep(shots(), "settings-10-security-set", 300));
            }
            if (QByteArray(box.label) == "Check for Alerts") {
                QVERIFY(clickLabel("Manual proxy configuration"));
                QString seen;
                QRect where;
                QVERIFY2(shows("Server address and port number", seen, 20000, &where, true), qPrintable(seen));
                QVERIFY(program.clickAt(where.center()));
                QVERIFY(program.type(kProxyAddress, 30) && program.key("Tab"));
                QVERIFY(program.type(kProxyUser, 30) && program.key("Tab"));
                QVERIFY(program.type(kProxyPassword, 30) && program.key("Tab"));
                QVERIFY(ProgramUnderX::keep(shots(), "settings-11-advanced-set", 300));
            }
        }
        QVERIFY(closeSettings());
    }

    // After a quit and a new start, each box shows what it was set to.
    void everySettingIsShownAfterARestart()
    {
        QVERIFY(restart("settings-12-restarted-dark"));
        pageAtRest = true;
        const QImage dark = program.windowShot();
        QVERIFY2(qGray(dark.pixel(dark.width() / 2, dark.height() / 2)) < 80, "the page is not dark");
        QVERIFY(openSettings());
        const char* current = "";
        for (const Box& box : kBoxes) {
            if (QByteArray(box.tab) != current) {
                current = box.tab;
                QVERIFY(openTab(current));
                QVERIFY(ProgramUnderX::keep(shots(), QString("settings-13-%1-after-restart").arg(current), 300));
            }
            // Beta updates are offered only while alerts are checked; its stored value is read below.
            if (QByteArray(box.label) == "Beta Updates")
                continue;
            QRect where;
            QVERIFY2(reach(box.label, where, endsLine(box)), box.label);
            QVERIFY2(checkedLeftOf(program.windowShot(), where) == shownChecked(box), box.label);
        }
        pageAtRest = false;
        QVERIFY(openTab("general"));
        EXPECT_TEXT("Ctrl + Alt + K");
        QVERIFY(closeSettings());
    }

    // The theme and the language take effect at the next start: they go last. The classic theme
    // offers the menu bar's box, and has no dark form.
    void theThemeAndTheLanguageHoldAfterARestart()
    {
        QVERIFY(openSettings());
        QVERIFY(openTab("customize"));
        // The list opens on the theme in use; Classic is the entry above it.
        QVERIFY(clickLabel("Modern"));
        QVERIFY(program.key("Up") && program.key("Return"));
        EXPECT_TEXT("You must restart Kelvra for these changes to take effect.");
        QVERIFY(clickLabel("Show Menu bar"));
        QVERIFY(ProgramUnderX::keep(shots(), "settings-14-classic-chosen", 300));
        QVERIFY(openTab("advanced"));
        // The choice's own text is cut short; it stands right above its comment. Its list opens
        // around the entry in use.
        QRect comment;
        QVERIFY(reach("Changes the operational language of Kelvra.", comment));
        QVERIFY(program.clickAt(QPoint(comment.left() + 50, comment.top() - 32)));
        QTest::qWait(700);
        // The open list is read on its own: beside the page it is not seen as text.
        const QImage open = program.windowShot();
        const QRect list(0, 0, comment.left() + 200, open.height());
        const QRect german = ScreenText(open.copy(list), program.path("")).find("Deutsch");
        QVERIFY2(!german.isEmpty(), "no Deutsch in the list");
        QVERIFY(program.clickAt(german.center()));
        QTest::qWait(500);
        QString seen;
        QVERIFY2(shows("Deutsch", seen), qPrintable(seen));
        QVERIFY(ProgramUnderX::keep(shots(), "settings-15-language-chosen", 300));
        QVERIFY(closeSettings());

        QVERIFY(restart("settings-16-classic-after-restart"));
        const QImage light = program.windowShot();
        QVERIFY2(qGray(light.pixel(light.width() / 2, light.height() / 2)) > 150, "the classic page is dark");
    }

    // What the window was given is what is stored, byte for byte.
    void theStoredSettingsHoldWhatWasSet()
    {
        program.stop();
        QVariantMap preferences;
        QJsonObject secure;
        readStored(preferences, secure);
        for (const Box& box : kBoxes) {
            // The classic theme chosen last has no dark form: the dark theme held until then (above).
            if (QByteArray(box.label) == "Use Dark Theme")
                QVERIFY(!preferences.value(box.property).toBool());
            else if (box.property)
                QVERIFY2(preferences.value(box.property).toBool() == !defaultOf(box.property), box.label);
            else
                QVERIFY2(secure.value(box.secureKey).toString() == QString(box.stored), box.label);
        }
        QCOMPARE(preferences.value("globalShortcutHelperText").toString(), QString("K"));
        QCOMPARE(preferences.value("globalShortcutHelperKey").toInt(), int(Qt::Key_K));
        QCOMPARE(preferences.value("proxyType").toInt(), 2);
        QCOMPARE(preferences.value("proxyServerAddress").toString().toUtf8(), QByteArray(kProxyAddress));
        QCOMPARE(preferences.value("isProxyHasCredentials").toBool(), true);
        QCOMPARE(preferences.value("appTheme").toInt(), 0);
        QCOMPARE(preferences.value("showMenuBar").toBool(), !defaultOf("showMenuBar"));
        QCOMPARE(preferences.value("selectedLanguage").toString(), QString("de"));
        const QHash<QString, QByteArray> fields{{"SP_IN_ACTIVITY_INTERVAL", "12"},
                                                {"SP_AUTO_LOCK_INTERVAL", "7"},
                                                {"SP_AUTO_LOCK_INACTIVITY_DESKTOP", "0"},
                                                {"SP_CLEAR_CLIPBOARD_INTERVAL", "45"},
                                                {"SP_AUTO_CLEAR_CLIPBOARD", "0"},
                                                {"SP_Network_proxyUsername", kProxyUser},
                                                {"SP_Network_proxyPassword", kProxyPassword}};
        for (auto field = fields.cbegin(); field != fields.cend(); ++field)
            QCOMPARE(secure.value(field.key()).toString().toUtf8(), field.value());
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            ProgramUnderX::keep(shots(), QString("settings-failed-%1").arg(QTest::currentTestFunction()), 300);
    }

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

// Measured on the 1280x800 screen of the test (screenshot unlock-2-unlocked of the unlock
// journey): the buttons of the side bar's foot, and the settings' close icon.
const QPoint SettingsJourneyTest::kLockButton(38, 569);
const QPoint SettingsJourneyTest::kSettingsButton(84, 569);
const QPoint SettingsJourneyTest::kSecurityTab(300, 27);
const QPoint SettingsJourneyTest::kCloseSettings(28, 77);
// The menu button at the right of the side bar's foot (screenshot quit-menu-open of the quit
// journey); the settings' Vaults tab, its first row and the vault page's menu button.
const QPoint SettingsJourneyTest::kMenuButton(317, 569);
const QPoint SettingsJourneyTest::kVaultsTab(180, 27);
const QPoint SettingsJourneyTest::kPrimaryVaultRow(99, 130);
const QPoint SettingsJourneyTest::kVaultMenuButton(1040, 22);

namespace {

// In a child process, so that the core's state of one opening never reaches the next: opens the
// vault in `folder` and prints the saved item, or the refusal.
int openAndRead(const QString& folder, const QByteArray& password, const QString& keyfilePath)
{
    CommandProcessorUI bridge;
    if (!configureCore(bridge, folder).value("success").toBool())
        return 3;
    QJsonObject data;
    if (!keyfilePath.isEmpty())
        data.insert("keyfile", keyfilePath);
    CommandProcessorUI::Secret secret = Kelvra::makeSecureString(password.constData());
    QJsonObject reply = bridge.sendCommandWithSecret({{"action", "open"}, {"type", "master"}, {"data", data}}, secret);
    if (reply.value("success").toBool()) {
        reply = bridge.sendCommand({{"type", "item"},
                                    {"action", "get_item"},
                                    {"vault_uuid", "primary"},
                                    {"data", QJsonObject{{"uuid", kItemUuid}, {"vault_uuid", "primary"}}}});
    }
    std::fputs(QJsonDocument(reply).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

// The secure settings of the vault in `folder`, every key the program keeps, as the core answers.
int readSecureSettings(const QString& folder, const QByteArray& password, const QString& keyfilePath)
{
    CommandProcessorUI bridge;
    if (!configureCore(bridge, folder).value("success").toBool())
        return 3;
    CommandProcessorUI::Secret secret = Kelvra::makeSecureString(password.constData());
    if (!bridge
             .sendCommandWithSecret(
                 {{"action", "open"}, {"type", "master"}, {"data", QJsonObject{{"keyfile", keyfilePath}}}}, secret)
             .value("success")
             .toBool())
        return 4;
    QJsonArray keys;
    for (const Box& box : kBoxes)
        if (box.secureKey)
            keys.append(box.secureKey);
    for (const char* key : {"SP_IN_ACTIVITY_INTERVAL", "SP_AUTO_LOCK_INTERVAL", "SP_AUTO_LOCK_INACTIVITY_DESKTOP",
                            "SP_CLEAR_CLIPBOARD_INTERVAL", "SP_AUTO_CLEAR_CLIPBOARD", "SP_Network_proxyUsername",
                            "SP_Network_proxyPassword"})
        keys.append(key);
    const QJsonObject reply = bridge.sendCommand({{"type", "settings"},
                                                  {"action", "get_security_settings"},
                                                  {"vault_uuid", "primary"},
                                                  {"data", QJsonObject{{"key", keys}}}});
    std::fputs(QJsonDocument(reply).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--seed") == 0) {
        QCoreApplication app(argc, argv);
        return seedDataFolder(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 5 && std::strcmp(argv[1], "--settings") == 0) {
        QCoreApplication app(argc, argv);
        return readSecureSettings(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]),
                                  QString::fromLocal8Bit(argv[4]));
    }
    if (argc == 5 && std::strcmp(argv[1], "--open") == 0) {
        QCoreApplication app(argc, argv);
        return openAndRead(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]), QString::fromLocal8Bit(argv[4]));
    }
    QGuiApplication app(argc, argv);
    SettingsJourneyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsJourney.moc"
