// The built program under X as a person works through the list: the item's menu copies a
// password, which is cleared after the set time; the item page's Move to Trash button; every
// sidebar group and category listing exactly its items, read row by row; Hide Sensitive, set in
// Settings, hiding a note's body in the list; the two-factor offer of a login keeping the typed
// key; Ctrl+D duplicating a login. The vault is then read through the core and every value
// compared byte for byte. Each step's screenshot is kept.
#include "CoreConfigCommand.h"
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
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

const char kPassword[] = "Copper-Meadow-Signal-71";
const char kSeed[] = "JBSWY3DPEHPK3PXP";
const char kTwoFAKey[] = "KRUGS4ZANFZSAYLOEBSXQYLNOBWGK";
const char kNoName[] = "(none)";
const char kTwinPassword[] = "Same-Twice-Kite-88!#Rq";
const char kNoteBody[] = "Gate code 4417\nsecond line";

using SeedItems::Login;
using SeedItems::send;

// Bakery is the favourite and the one tagged; Google's site offers two-factor codes; Mail Account
// has a weak password and a one-time code; the twins share a password; Old Forum goes to the trash.
const Login kLogins[] = {
    {"c3000000-0000-4000-8000-000000000001", "Bakery", "baker \u00fc", "Vq8#tLz!r2Wm@Kp5^Xn7",
     "https://bakery.example.org", "", ""},
    {"c3000000-0000-4000-8000-000000000002", "Google", "g.user \"q\" \u20ac", "Hx4$Nc9!pQ2&Wz7*Lm5r",
     "https://google.com", "", ""},
    {"c3000000-0000-4000-8000-000000000003", "Mail Account", " alice.w\u00e4lker ", "pw-3",
     "https://mail.example.co.uk", "Home wifi: \"kettle\"\t42\nsecond line \u20ac", kSeed},
    {"c3000000-0000-4000-8000-000000000004", "Twin A", "twin.a", kTwinPassword, "https://a.example.net", "", ""},
    {"c3000000-0000-4000-8000-000000000005", "Twin B", "twin.b", kTwinPassword, "https://b.example.net", "", ""},
    {"c3000000-0000-4000-8000-000000000006", "Old Forum", "old.forum", "Zq7^Ym3!Tb8@Vx2#Kw",
     "https://forum.example.org", "", ""},
};
const char kCardUuid[] = "c3000000-0000-4000-8000-000000000007";
const char kNoteUuid[] = "c3000000-0000-4000-8000-000000000008";
const char kTag[] = "Errands";

// An item of one of the other categories, told apart by the user name it alone holds; a template
// without a user name field gets one of its own.
struct Other {
    const char* uuid;
    const char* templateName;
    const char* category;
    const char* title;
    int usernameUid;
    const char* username;
};
const Other kOthers[] = {
    {"c3000000-0000-4000-8000-000000000011", "identity.default", "identity", "Ida Profile", 164, "ida.profile"},
    {"c3000000-0000-4000-8000-000000000012", "password.default", "password", "Router Admin", 0, "router.admin"},
    {"c3000000-0000-4000-8000-000000000013", "finance.bankaccount", "finance", "Savings Ledger", 8, "savings.owner"},
    {"c3000000-0000-4000-8000-000000000014", "license.driving", "license", "Driving Licence", 300, "licence.holder"},
    {"c3000000-0000-4000-8000-000000000015", "travel.visa", "travel", "Visa Papers", 16, "visa.holder"},
    {"c3000000-0000-4000-8000-000000000016", "computer.database", "computer", "Stock Database", 4, "db.operator"},
    {"c3000000-0000-4000-8000-000000000017", "misc.clothsize", "misc", "Clothes Sizes", 300, "sizes.owner"},
    {"c3000000-0000-4000-8000-000000000018", "creditcard.default", "creditcard", "Lapsed Card", 15, "card.holder"},
};
const char kLapsedCardExpiry[] = "01/2020";

// Logins the audit sorts out: a password that runs out in three days, one left out of the audit, and
// one archived.
const Login kAudited[] = {
    {"c3000000-0000-4000-8000-000000000022", "Soon Login", "soon.user", "Kp3$Xe8!Tz5&Lg2*Mb6",
     "https://soon.example.org", "", ""},
    {"c3000000-0000-4000-8000-000000000023", "Audit Exempt", "exempt.user", "Yc7^Fw4!Ns9@Dq2#Ju5",
     "https://exempt.example.org", "", ""},
    {"c3000000-0000-4000-8000-000000000024", "Shelved Login", "shelved.user", "Gm5#Ra8!Wk3$Pv6&Te9",
     "https://shelved.example.org", "", ""},
};
constexpr qint64 kDay = 86400;

// Logins whose passwords were last changed long ago, as only an import can say: one before its
// site's breach, one in each age band, and one whose week-long lifetime ran out three weeks ago.
const struct Aged {
    const char* title;
    const char* username;
    const char* password;
    const char* url;
    qint64 ageDays; // 0: changed at kBeforeBreach
    qint64 lifetimeDays;
} kAged[] = {
    {"Myspace Profile", "space.user", "Bq4!Zt7#Hn2@Xr9^Lw5", "https://myspace.com", 0, 0},
    {"Vintage Shop", "vintage.user", "Ne8$Cu3!Vg6&Ks1*Py4", "https://vintage.example.org", 4 * 365, 0},
    {"Harbor Club", "harbor.user", "Tf2^Md9!Qb5@Wz8#Gx3", "https://harbor.example.org", 2 * 365, 0},
    {"Garden Club", "garden.user", "Hy6#Lp1!Sr4$Jc7&Vn2", "https://garden.example.org", 270, 0},
    {"River Club", "river.user", "Dk9@Ew3!Uh6^Ob2#Fm8", "https://river.example.org", 120, 0},
    {"Lapsed Login", "lapsed.user", "Rw6!Jd2#Vb9@Qn4^Hs7", "https://lapsed.example.org", 30, 7},
};
// Myspace's breach is dated 2008-07-01; this password was set half a year before.
constexpr qint64 kBeforeBreach = 1199145600;

QString usernameOf(const QString& title)
{
    for (const Login& login : kLogins)
        if (title == QString::fromUtf8(login.title))
            return QString::fromUtf8(login.username);
    for (const Login& login : kAudited)
        if (title == QString::fromUtf8(login.title))
            return QString::fromUtf8(login.username);
    for (const Other& other : kOthers)
        if (title == QString::fromUtf8(other.title))
            return QString::fromUtf8(other.username);
    for (const Aged& aged : kAged)
        if (title == QString::fromUtf8(aged.title))
            return QString::fromUtf8(aged.username);
    return kNoName;
}

const Login& loginTitled(const char* title)
{
    for (const Login& login : kLogins)
        if (QByteArray(title) == login.title)
            return login;
    return kLogins[0];
}

QJsonObject otherItem(const CommandProcessorUI& bridge, const Other& other)
{
    QJsonArray fields{SeedItems::field(bridge, other.usernameUid, "Username", "username", other.username, 1)};
    if (QByteArray(other.category) == "creditcard")
        fields.append(SeedItems::field(bridge, 4, "Expiry date", "ccExpiry", kLapsedCardExpiry, 2));
    return SeedItems::item(other.uuid, other.templateName, other.category, other.title, fields);
}

// The login with its password field's lifetime and audit exclusion set.
QJsonObject auditedLogin(const CommandProcessorUI& bridge, const Login& login, qint64 expiry, int excluded)
{
    QJsonObject record = SeedItems::login(bridge, login);
    QJsonArray fields = record.value("fields").toArray();
    for (int i = 0; i < fields.size(); ++i) {
        QJsonObject field = fields.at(i).toObject();
        if (field.value("type").toString() != "password")
            continue;
        field.insert("expiry", expiry);
        field.insert("excluded", excluded);
        fields.replace(i, field);
    }
    record.insert("fields", fields);
    return record;
}

// The aged logins as an import document, whose fields keep the time their value was set.
QByteArray agedDocument()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonArray items;
    for (const Aged& aged : kAged) {
        const qint64 changed = aged.ageDays ? now - aged.ageDays * kDay : kBeforeBreach;
        const auto field = [changed](const char* uid, const char* type, const char* value, qint64 expiry = 0) {
            return QJsonObject{{"uid", uid},
                               {"type", type},
                               {"value", QString::fromUtf8(value)},
                               {"updated_at", changed},
                               {"value_updated_at", changed},
                               {"expiry", expiry}};
        };
        items.append(QJsonObject{{"title", aged.title},
                                 {"template_type", "login.default"},
                                 {"category", "login"},
                                 {"createdAt", changed},
                                 {"updated_at", changed},
                                 {"fields", QJsonArray{field("10", "username", aged.username),
                                                       field("11", "password", aged.password, aged.lifetimeDays * kDay),
                                                       field("13", "url", aged.url)}}});
    }
    return QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
}

bool attachReceipt(const CommandProcessorUI& bridge, const char* itemUuid)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("receipt.txt"));
    const QByteArray bytes = "receipt of the profile\n";
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const QJsonObject attachment{{"path", file.fileName()},
                                 {"name", "receipt.txt"},
                                 {"uuid", "c3000000-0000-4000-8000-000000000031"},
                                 {"mime", "text/plain"},
                                 {"item_uuid", itemUuid},
                                 {"updated_at", QDateTime::currentSecsSinceEpoch()},
                                 {"orde", 0},
                                 {"size", bytes.size()}};
    const QJsonObject reply = send(bridge, "attachment", "add_attachment",
                                   {{"vault_uuid", "primary"}, {"attachments", QJsonArray{attachment}}});
    return reply.value("success").toBool();
}

// The items each other category, audit group and the Others section hold.
int seedAuditedItems(const CommandProcessorUI& bridge)
{
    for (const Other& other : kOthers)
        if (!SeedItems::add(bridge, otherItem(bridge, other)))
            return 7;
    const qint64 lifetimes[] = {3 * kDay, 0, 0};
    for (int i = 0; i < 3; ++i)
        if (!SeedItems::add(bridge, auditedLogin(bridge, kAudited[i], lifetimes[i], i == 1 ? 1 : 0)))
            return 8;
    const QJsonArray shelved{QJsonObject{{"uuid", kAudited[2].uuid}, {"vault_uuid", "primary"}}};
    if (!send(bridge, "item", "move_archived", {{"item_meta_list", shelved}}).value("success").toBool())
        return 9;
    if (!attachReceipt(bridge, kOthers[0].uuid))
        return 10;
    const QJsonObject imported =
        send(bridge, "import_export", "import", {{"import_export_data", QString::fromUtf8(agedDocument())}});
    if (!imported.value("success").toBool()) {
        std::fprintf(stderr, "%s\n", QJsonDocument(imported).toJson().constData());
        return 11;
    }
    return 0;
}

// The primary vault with the logins, a card and a note, and an item for every other group, made in
// a child process so that the core's files are closed before the program opens them.
int seedDataFolder(const QString& data)
{
    CommandProcessorUI bridge;
    if (const int failed = SeedItems::newPrimaryVault(bridge, data, kPassword, KELVRA_RESOURCES_DIR))
        return failed;
    for (const Login& login : kLogins) {
        QJsonObject record = SeedItems::login(bridge, login);
        const bool bakery = QByteArray(login.title) == "Bakery";
        if (bakery)
            record.insert("favorite", 1);
        if (!SeedItems::add(bridge, record, bakery ? QJsonArray{QJsonArray{kTag}} : QJsonArray()))
            return 5;
    }
    const QJsonObject card =
        SeedItems::item(kCardUuid, "creditcard.default", "creditcard", "Bank Card",
                        QJsonArray{SeedItems::field(bridge, 1, "Card Number", "ccNumber", "4111111111111111", 1)});
    QJsonObject note = SeedItems::item(kNoteUuid, "note.default", "note", "Pantry Note", QJsonArray());
    note.insert("note", bridge.encryptToProtectedText(QString::fromUtf8(kNoteBody)));
    if (!SeedItems::add(bridge, card) || !SeedItems::add(bridge, note))
        return 6;
    return seedAuditedItems(bridge);
}

bool copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + "/" + entry.fileName();
        if (entry.isDir() ? !copyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

QStringList usernamesOf(const QStringList& titles)
{
    QStringList names;
    for (const QString& title : titles)
        names << usernameOf(title);
    std::sort(names.begin(), names.end());
    return names;
}

// A field as the core keeps it, for comparing an item with its copy.
QString describe(const QJsonObject& field, const CommandProcessorUI& bridge)
{
    return QString("%1|%2|%3|%4")
        .arg(field.value("label").toString(), field.value("type").toString(),
             bridge.decryptToQString(field.value("value").toString()))
        .arg(field.value("sensitive").toVariant().toString());
}

} // namespace

class GroupsJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    int shot = 0;

    // The wide window at its first size (1067x594): the sidebar, the list and the item pane
    // side by side (screenshots groups-01 and on).
    static constexpr QPoint kAllItems{50, 66};
    static constexpr QPoint kSettingsButton{84, 569};
    static constexpr QPoint kSecurityTab{300, 27};
    static constexpr QPoint kCloseSettings{28, 77};
    static constexpr int kItemMenuButtonX = 1040;
    static constexpr int kTitleAboveUsername = 42;
    static constexpr int kAlertCloseFromRight = 59;
    // Below the search field, whose text would read as a row.
    static QRect listPane() { return QRect(334, 60, 378, 534); }
    static QRect itemPane() { return QRect(712, 0, 355, 594); }

    void screenshot(const QString& name, int waitMs = 1000)
    {
        QVERIFY(ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR),
                                    QString("groups-%1-%2").arg(++shot, 2, 10, QChar('0')).arg(name), waitMs));
    }
    void press(const QString& keys) { QVERIFY(program.key(keys)); }

    // Waits until that part of the window shows one of the phrases and gives its place in the
    // window; seen is what was read last. The whole window is read: tesseract misses a lone line
    // of small type in a part cut out of it.
    QRect waitForAny(const QStringList& phrases, const QRect& part, QString& seen, int timeoutMs = 20000) const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const ScreenText text(program.windowShot(), program.path(""));
            seen = text.text();
            for (const QString& phrase : phrases)
                for (const QRect& box : text.findAll(phrase))
                    if (part.contains(box))
                        return box;
            QTest::qWait(200);
        } while (clock.elapsed() < timeoutMs);
        return {};
    }
    QRect waitForPhrase(const QString& phrase, const QRect& part, QString& seen, int timeoutMs = 20000) const
    {
        return waitForAny({phrase}, part, seen, timeoutMs);
    }
// Holds the phrase's place in `variable` once that part shows it; else fails with what was read.
#define FIND(variable, phrase, part)                                                                                   \
    QString variable##Seen;                                                                                            \
    const QRect variable = waitForPhrase(phrase, part, variable##Seen);                                                \
    QVERIFY2(!variable.isEmpty(), qPrintable(QString(phrase) + " not in: " + variable##Seen))

    void search(const QString& text)
    {
        QVERIFY(program.focus());
        press("ctrl+f");
        press("ctrl+a");
        press("BackSpace");
        if (!text.isEmpty())
            QVERIFY(program.type(text, 30));
    }

    // Finds a login by its title; a new search selects its first row, whose page then shows.
    void openLogin(const char* title)
    {
        search(title);
        FIND(page, title, itemPane());
    }

    // The user name of the selected item, as Shift+Ctrl+U copies it.
    QString copiedUsername()
    {
        if (!XClipboard::set(kNoName))
            return "(xclip failed)";
        QTest::qWait(300);
        if (!program.key("shift+ctrl+u"))
            return "(xdotool failed)";
        QElapsedTimer clock;
        clock.start();
        while (XClipboard::text() == kNoName && clock.elapsed() < 1500)
            QTest::qWait(100);
        return XClipboard::text();
    }

    // The list from its first row to its last, as the user names its rows copy. Return takes the
    // keys from the search box to the list, End and Home land on its first row, and Down goes
    // row by row; a single row is reached with Down. One Down more, and End, stay on the last row.
    // Sorted, as the groups are compared by what they hold.
    void checkListed(const QString& group, const QStringList& titles)
    {
        QVERIFY(program.focus());
        press("ctrl+f");
        press("Return");
        press("End");
        press("Home");
        if (titles.size() == 1)
            press("Down");
        QStringList names{copiedUsername()};
        for (int i = 1; i < titles.size(); ++i) {
            press("Down");
            names << copiedUsername();
        }
        // A lone row is reached with Down, so Up must find no row above it.
        if (titles.size() == 1) {
            press("Up");
            const QString above = copiedUsername();
            QVERIFY2(above == names.first(),
                     qPrintable(group + ": a row above " + titles.first() + ": " + above + " then " + names.first()));
        }
        press("Down");
        const QString afterLast = copiedUsername();
        press("End");
        const QString atEnd = copiedUsername();
        QVERIFY2(afterLast == names.last() && atEnd == names.last(),
                 qPrintable(group + ": a row more than " + titles.join(", ") + ": " + names.join(" | ") + " then " +
                            afterLast + ", " + atEnd));
        std::sort(names.begin(), names.end());
        QVERIFY2(names == usernamesOf(titles),
                 qPrintable(group + ": " + names.join(" | ") + " instead of " + usernamesOf(titles).join(" | ")));
    }

    // Three turns of the mouse wheel down over that point of the window.
    bool scrollDownAt(const QPoint& point) const
    {
        QProcess search;
        search.start("xdotool",
                     {"search", "--onlyvisible", "--pid", QString::number(program.processId()), "--name", "^Kelvra$"});
        search.waitForFinished(10000);
        const QString window = QString::fromLocal8Bit(search.readAllStandardOutput()).section('\n', 0, 0).trimmed();
        const bool scrolled =
            !window.isEmpty() &&
            QProcess::execute("xdotool", {"mousemove", "--window", window, QString::number(point.x()),
                                          QString::number(point.y()), "click", "--repeat", "3", "5"}) == 0;
        QTest::qWait(400);
        return scrolled;
    }

    // Whether the check box left of the label is checked: filled with the theme's accent.
    static bool checkedLeftOf(const QImage& picture, const QRect& label)
    {
        for (int y = label.center().y() - 3; y <= label.center().y() + 3; ++y)
            for (int x = std::max(0, label.left() - 30); x < label.left() - 4; ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.blue() > c.red() + 80 && c.blue() > 150)
                    return true;
            }
        return false;
    }

    // Settings, Security, scrolled down to Hide Sensitive, which is set as wanted; then out of Settings.
    void setHideSensitive(bool wanted)
    {
        QVERIFY(program.focus());
        QVERIFY(program.clickAt(kSettingsButton));
        // The tabs' pale type is not read reliably: the page is known by its first tab, and the
        // security tab is found by its place.
        FIND(tabs, "General", QRect(0, 0, 1067, 594));
        QVERIFY(program.clickAt(kSecurityTab));
        QRect label;
        QString seen;
        for (int turn = 0; turn < 8 && label.isEmpty(); ++turn) {
            QVERIFY(scrollDownAt(QPoint(600, 400)));
            label = waitForPhrase("Hide Sensitive", QRect(0, 0, 1067, 594), seen, 3000);
        }
        QVERIFY2(!label.isEmpty(), qPrintable("no Hide Sensitive in: " + seen));
        if (checkedLeftOf(program.windowShot(), label) != wanted)
            QVERIFY(program.clickAt(label.center()));
        QElapsedTimer clock;
        clock.start();
        while (checkedLeftOf(program.windowShot(), label) != wanted && clock.elapsed() < 5000)
            QTest::qWait(100);
        QVERIFY2(checkedLeftOf(program.windowShot(), label) == wanted, "Hide Sensitive did not turn");
        screenshot(wanted ? "hide-sensitive-on" : "hide-sensitive-off", 300);
        QVERIFY(program.clickAt(kCloseSettings));
        FIND(closed, "Collapse", QRect(0, 40, 334, 554));
    }

private slots:
    void initTestCase()
    {
        const QString failed = JourneyStart::startUnlocked(program, kPassword);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        FIND(unlocked, "No item selected", itemPane());
        // The login on a breached site raises the breach alert; its close button, at the right of its
        // title, takes it off the item pages' buttons.
        FIND(alert, "Vulnerability Alert", itemPane());
        screenshot("unlocked");
        QVERIFY(program.clickAt(QPoint(itemPane().right() - kAlertCloseFromRight, alert.center().y())));
        QElapsedTimer clock;
        clock.start();
        while (ScreenText(program.windowShot(), program.path("")).contains("Vulnerability Alert") &&
               clock.elapsed() < 5000)
            QTest::qWait(200);
        QVERIFY2(!ScreenText(program.windowShot(), program.path("")).contains("Vulnerability Alert"),
                 "the breach alert stayed");
    }

    // The item page's own menu copies the password; the clipboard is emptied after the set time.
    void theItemMenuCopiesThePassword()
    {
        openLogin("Bakery");
        FIND(username, "Username", itemPane());
        QVERIFY(XClipboard::set(kNoName));
        // The menu button ends the title's row, above the first value.
        QVERIFY(program.clickAt(QPoint(kItemMenuButtonX, username.center().y() - kTitleAboveUsername)));
        FIND(entry, "Copy Password", QRect(0, 0, 1067, 594));
        screenshot("item-menu", 0);
        QVERIFY(program.clickAt(entry.center()));
        QTRY_COMPARE_WITH_TIMEOUT(XClipboard::text(), QString::fromUtf8(loginTitled("Bakery").password), 5000);
        screenshot("item-menu-copied", 0);
        QTRY_COMPARE_WITH_TIMEOUT(XClipboard::text(), QString(), 90000);
    }

    // The item page's Move to Trash asks, and its Move to Trash moves the login there.
    void theItemPageTrashButton()
    {
        // A menu opened on another row and left with Escape first.
        search("Bakery");
        FIND(other, "Bakery", listPane());
        QVERIFY(program.rightClickAt(other.center()));
        FIND(menu, "Duplicate", QRect(0, 0, 1067, 594));
        press("Escape");
        openLogin("Old Forum");
        FIND(button, "Move to Trash", itemPane());
        QVERIFY(program.clickAt(button.center()));
        FIND(question, "Are you sure you want to move Old Forum to trash?", QRect(0, 0, 1067, 594));
        const QRect below(question.left() - 20, question.bottom(), question.width() + 40, 60);
        FIND(confirm, "Move to Trash", below);
        screenshot("trash-asks", 0);
        QVERIFY(program.clickAt(confirm.center()));
        // The search finds nothing more.
        FIND(gone, "No Match Found", listPane());
        screenshot("trashed");
        search("");
    }

    // Delete pressed while a search is still on its way asks about the row selected then; the
    // search then selects another row, and the question about the first one is withdrawn:
    // accepting it would trash the row now selected.
    void aQuestionDoesNotOutliveItsSelection()
    {
        search("Bakery");
        FIND(page, "Bakery", itemPane());
        press("ctrl+f");
        press("ctrl+a");
        QVERIFY(program.type("Twin B", 20));
        press("Return");
        press("Delete");
        FIND(found, "twin.b", itemPane());
        // The delayed question has had its time to show.
        QTest::qWait(1500);
        const ScreenText shown(program.windowShot(), program.path(""));
        screenshot("question-after-search", 0);
        QVERIFY2(!shown.contains("move Bakery to trash"), qPrintable(shown.text()));
        // A question about the row now selected is fine; it is not taken up.
        press("Escape");
        search("");
    }

    // Next Group walks the sidebar from All Items: every category, the tag, every audit group and
    // the Others section list exactly the items seeded for them; an empty one says so.
    void everySidebarGroupListsItsItems()
    {
        const struct {
            int downs;
            const char* name;
            QStringList titles;
            const char* empty;
        } groups[] = {
            {0,
             "All Items",
             {"Audit Exempt",    "Bakery",      "Bank Card",   "Clothes Sizes", "Driving Licence", "Garden Club",
              "Google",          "Harbor Club", "Ida Profile", "Lapsed Card",   "Lapsed Login",    "Mail Account",
              "Myspace Profile", "Pantry Note", "River Club",  "Router Admin",  "Savings Ledger",  "Soon Login",
              "Stock Database",  "Twin A",      "Twin B",      "Vintage Shop",  "Visa Papers"},
             nullptr},
            {1, "Favorites", {"Bakery"}, nullptr},
            {2,
             "Login",
             {"Audit Exempt", "Bakery", "Garden Club", "Google", "Harbor Club", "Lapsed Login", "Mail Account",
              "Myspace Profile", "River Club", "Soon Login", "Twin A", "Twin B", "Vintage Shop"},
             nullptr},
            {3, "Credit Card", {"Bank Card", "Lapsed Card"}, nullptr},
            {4, "Identity", {"Ida Profile"}, nullptr},
            {5, "Note", {"Pantry Note"}, nullptr},
            {6, "Password", {"Router Admin"}, nullptr},
            {7, "Finance", {"Savings Ledger"}, nullptr},
            {8, "License", {"Driving Licence"}, nullptr},
            {9, "Travel", {"Visa Papers"}, nullptr},
            {10, "Computer", {"Stock Database"}, nullptr},
            {11, "Miscellaneous", {"Clothes Sizes"}, nullptr},
            {12, "the tag", {"Bakery"}, nullptr},
            {13, "Compromised", {}, "No compromised passwords"},
            {14, "Weak", {"Mail Account"}, nullptr},
            {15, "Identical", {"Twin A", "Twin B"}, nullptr},
            {16, "Expired", {"Lapsed Card", "Lapsed Login"}, nullptr},
            {17, "Expiring Soon", {"Soon Login"}, nullptr},
            {18, "Breached", {"Myspace Profile"}, nullptr},
            {19, "2FA Supported", {"Google"}, nullptr},
            {20, "3+ Years old", {"Myspace Profile", "Vintage Shop"}, nullptr},
            {21, "1-3 Years old", {"Harbor Club"}, nullptr},
            {22, "6-12 Months old", {"Garden Club"}, nullptr},
            {23, "3-6 Months old", {"River Club"}, nullptr},
            {24, "Excluded", {"Audit Exempt"}, nullptr},
            {25, "One-time Codes", {"Mail Account"}, nullptr},
            {26, "Attachments", {"Ida Profile"}, nullptr},
            {27, "Archived", {"Shelved Login"}, nullptr},
            {28, "Trash", {"Old Forum"}, nullptr},
        };
        QVERIFY(program.focus());
        QVERIFY(program.clickAt(kAllItems));
        int at = 0;
        for (const auto& group : groups) {
            QVERIFY(program.focus());
            for (; at < group.downs; ++at)
                press("ctrl+Down");
            QTest::qWait(800);
            screenshot(QString("group-%1").arg(group.downs, 2, 10, QChar('0')), 300);
            if (group.empty) {
                FIND(emptyText, group.empty, listPane());
                continue;
            }
            checkListed(group.name, group.titles);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Settings' Hide Sensitive puts bullets where the list shows a note's first line.
    void hideSensitiveHidesANotesBodyInTheList()
    {
        setHideSensitive(false);
        search("Pantry");
        FIND(shown, "Gate code 4417", listPane());
        screenshot("note-shown", 0);
        setHideSensitive(true);
        search("Pantry");
        FIND(row, "Pantry Note", listPane());
        // Read again in one picture with the row, once the subtitle has had its time to turn.
        QTest::qWait(500);
        const ScreenText list(program.windowShot(), program.path(""));
        screenshot("note-hidden", 0);
        const auto inList = [&list](const QString& word) {
            for (const QRect& box : list.findAll(word))
                if (listPane().contains(box))
                    return true;
            return false;
        };
        QVERIFY2(inList("Pantry Note"), qPrintable(list.text()));
        QVERIFY2(!inList("Gate") && !inList("4417"), qPrintable(list.text()));
        search("");
    }

    // A login whose site offers two-factor codes shows the offer; Save asks for the key, and Done
    // keeps it on the login.
    void theTwoFactorOfferKeepsTheTypedKey()
    {
        openLogin("Google");
        FIND(offer, "Two-Factor Authentication", itemPane());
        screenshot("two-factor-offer", 0);
        const QRect buttons(itemPane().left(), offer.bottom(), itemPane().width(), 160);
        FIND(dontSave, "Don't save", buttons);
        // "Save" also ends "Don't save": the one right of it.
        const QRect right(dontSave.right() + 4, dontSave.top() - 8, itemPane().right() - dontSave.right() - 4,
                          dontSave.height() + 16);
        FIND(save, "Save", right);
        QVERIFY(program.clickAt(save.center()));
        FIND(prompt, "Enter secret key", QRect(0, 0, 1067, 594));
        QVERIFY(program.clickAt(QPoint(prompt.left() + 60, prompt.bottom() + 25)));
        QVERIFY(program.type(kTwoFAKey, 30));
        screenshot("two-factor-key", 300);
        const QRect below(prompt.left() - 20, prompt.bottom() + 40, 300, 80);
        FIND(done, "Done", below);
        QVERIFY(program.clickAt(done.center()));
        FIND(code, "One-time", itemPane());
        screenshot("two-factor-kept");
    }

    // Ctrl+D opens the editor on a copy of the login; Save keeps it beside the original.
    void ctrlDDuplicatesALogin()
    {
        openLogin("Mail Account");
        press("ctrl+d");
        FIND(editor, "Website icon", itemPane());
        screenshot("duplicate-editor", 0);
        // Save ends the editor's form, below the fold when the item has many fields.
        QRect save;
        QString seen;
        for (int turn = 0; turn < 6 && save.isEmpty(); ++turn) {
            save = waitForPhrase("Save", itemPane(), seen, 2000);
            if (save.isEmpty())
                QVERIFY(scrollDownAt(itemPane().center()));
        }
        QVERIFY2(!save.isEmpty(), qPrintable("no Save in: " + seen));
        QVERIFY(program.clickAt(save.center()));
        search("Mail");
        FIND(copy, "Mail Account (Copy)", listPane());
        screenshot("duplicated", 0);
    }

    // The vault holds what the window did, byte for byte.
    void theVaultHoldsWhatTheWindowDid()
    {
        program.stop();
        const QString folder = program.path("check/");
        QVERIFY(QDir().mkpath(folder + "temp"));
        QVERIFY(copyFolder(program.data() + "/Vaults", folder + "Vaults"));
        CommandProcessorUI bridge;
        QVERIFY(configureCore(bridge, folder, KELVRA_RESOURCES_DIR).value("success").toBool());
        QVERIFY(unlockPrimaryVault(bridge, kPassword).value("success").toBool());
        const auto trashed = [&bridge](const char* uuid) {
            return send(bridge, "item", "get_item_meta_with_uiud", {{"uuid", uuid}, {"vault_uuid", "primary"}})
                .value("item")
                .toObject()
                .value("trashed")
                .toInt();
        };
        QCOMPARE(trashed(loginTitled("Old Forum").uuid), 1);
        QCOMPARE(trashed(loginTitled("Bakery").uuid), 0);
        const auto item = [&bridge](const QString& uuid) {
            return send(bridge, "item", "get_item", {{"uuid", uuid}, {"vault_uuid", "primary"}})
                .value("item")
                .toObject();
        };

        QStringList codes;
        for (const QJsonValue& f : item(loginTitled("Google").uuid).value("fields").toArray())
            if (f.toObject().value("type").toString() == "totp")
                codes << bridge.decryptToQString(f.toObject().value("value").toString());
        QCOMPARE(codes, QStringList{kTwoFAKey});

        QString copyUuid;
        for (const QJsonValue& row : send(bridge, "item", "list", {}).value("items").toArray())
            if (row.toObject().value("title").toString() == "Mail Account (Copy)")
                copyUuid = row.toObject().value("uuid").toString();
        QVERIFY2(!copyUuid.isEmpty(), "no copy of the login in the vault");
        const QJsonObject original = item(loginTitled("Mail Account").uuid);
        const QJsonObject copy = item(copyUuid);
        const auto fields = [&bridge](const QJsonObject& stored) {
            QStringList all;
            for (const QJsonValue& f : stored.value("fields").toArray())
                if (f.toObject().value("deleted").toInt() == 0)
                    all << describe(f.toObject(), bridge);
            return all;
        };
        QCOMPARE(fields(copy), fields(original));
        QCOMPARE(bridge.decryptToQString(copy.value("note").toString()),
                 QString::fromUtf8(loginTitled("Mail Account").note));
        QCOMPARE(copy.value("category").toString(), original.value("category").toString());
        QCOMPARE(copy.value("template").toString(), original.value("template").toString());
    }

    // A step that failed may leave a menu or a question open over the window.
    void cleanup()
    {
        if (!QTest::currentTestFailed())
            return;
        for (int i = 0; i < 3; ++i) {
            program.key("Escape");
            QTest::qWait(300);
        }
    }

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

int main(int argc, char** argv) { return JourneyMain::run<GroupsJourneyTest>(argc, argv, seedDataFolder); }

#include "tst_GroupsJourney.moc"
