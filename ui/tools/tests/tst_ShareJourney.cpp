// The built program under X saves a pre-shared key in its settings and shares a login from its
// item page with it: the risk notice, the field chooser with every field and the key, and "Copy
// to Clipboard". A second program then finds the link on the clipboard, asks for the key and adds
// the login, which its core must hold with every value byte for byte. The login is shared once
// more by mail, without the key: the mail program (a stand-in for xdg-email on the PATH) is handed
// the card file, which a third program opens as a person opens the file, and adds. With the
// classic theme the main window has a menu bar, whose Item → Share shares the selected login too.
#include "ScreenText.h"
#include "ToolsJourney.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

namespace {

const char kPassword[] = "Saffron-Glacier-Tide-27";
const QString kTitle = QString::fromUtf8("Shared \"Caf\u00e9\" \u20ac");
const QString kUser = QString::fromUtf8(" \u00fcser ");
const QString kSecret = QString::fromUtf8(" p\"w\t\u20ac\u00fc ");
const QString kUuid = QStringLiteral("6a5b4c3d-2e1f-4a0b-9c8d-7e6f5a4b3c2d");
const QString kRecipient = QString::fromUtf8("Team \u00fc");
const QString kKey = QStringLiteral("Key \"of\" Team-42");

// The second program, which receives the share, starts with an empty vault; "read" has that
// vault read once the program has stopped.
int seed(const QString& data)
{
    const QStringList words = QCoreApplication::arguments().mid(3);
    if (words.value(0) == "read")
        return ToolsJourney::dumpVault(data, kPassword, words.value(1));
    const bool empty = words.value(0) == "empty";
    return ToolsJourney::seedVault(data, kPassword, [empty](const CommandProcessorUI& bridge) {
        if (empty)
            return QList<QJsonObject>();
        return QList<QJsonObject>{ToolsJourney::loginRecord(bridge, kUuid, kTitle, kUser, kSecret)};
    });
}

} // namespace

class ShareJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    ToolsJourney::Shots shots{"share"};
    ProgramUnderX receiver{QStringLiteral(KELVRA_PROGRAM_DIR)};
    ProgramUnderX cardReceiver{QStringLiteral(KELVRA_PROGRAM_DIR)};
    QString link;
    QTemporaryDir mail;

    // What a mail program would be handed: xdg-email's arguments, one a line, and a copy of
    // each attached file.
    bool installMailStandIn()
    {
        if (!mail.isValid() || !QDir().mkpath(mail.filePath("bin")) || !QDir().mkpath(mail.filePath("sent")))
            return false;
        QFile script(mail.filePath("bin/xdg-email"));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write(QString("#!/bin/sh\n"
                             "sent='%1'\n"
                             "printf '%s\\n' \"$@\" > \"$sent/arguments\"\n"
                             "while [ $# -gt 0 ]; do\n"
                             "  if [ \"$1\" = --attach ]; then cp \"$2\" \"$sent/\"; shift; fi\n"
                             "  shift\n"
                             "done\n")
                         .arg(mail.filePath("sent"))
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (mail.filePath("bin") + ":").toLocal8Bit() + qgetenv("PATH"));
        return true;
    }

    // The stopped program's vault holds the one shared login with its values byte for byte.
    static void holdsTheSharedLogin(const ProgramUnderX& stopped)
    {
        const QJsonArray items = ToolsJourney::itemsOf(stopped, "read");
        QVERIFY2(items.size() == 1, qPrintable(QJsonDocument(items).toJson()));
        const QJsonObject item = items.first().toObject();
        QCOMPARE(item.value("title").toString(), kTitle);
        // The shared fields keep their uids; the template's own fields come beside them, empty.
        QHash<QString, QString> values;
        for (const QJsonValue& field : item.value("fields").toArray())
            values.insert(QString("%1/%2")
                              .arg(field.toObject().value("type").toString())
                              .arg(field.toObject().value("item_field_uid").toInt()),
                          field.toObject().value("value").toString());
        QCOMPARE(values.value("username/1"), kUser);
        QCOMPARE(values.value("password/2"), kSecret);
    }

    QString sentCard() const
    {
        const QStringList cards = QDir(mail.filePath("sent")).entryList({"*.kelvracard"}, QDir::Files);
        return cards.size() == 1 ? mail.filePath("sent/" + cards.first()) : QString();
    }

    void screenshot(const QString& name, int waitMs = 1200) { QVERIFY(shots.take(name, waitMs)); }

    // Where the main window shows the label (with wholeLine, as the end of its line; within a part
    // of the window when one is given), read off the screen until it does; empty when it never did.
    QRect waitForLabel(const QString& label, bool wholeLine = false, const QRect& within = {})
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            const QImage window = program.windowShot();
            const QRect part = within.isEmpty() ? window.rect() : within.intersected(window.rect());
            const QVector<QRect> found = ScreenText(window.copy(part), program.path("")).findAll(label, wholeLine);
            // The last one: a button stands below the heading that names it.
            if (!found.isEmpty())
                return found.last().translated(part.topLeft());
            QTest::qWait(400);
        }
        return {};
    }

    // Clicked once it stands still: a page that slides in is read on its way.
    bool clickLabel(const QString& label, bool wholeLine = false, const QRect& within = {})
    {
        QRect where = waitForLabel(label, wholeLine, within);
        for (int turn = 0; turn < 10 && !where.isEmpty(); ++turn) {
            QTest::qWait(300);
            const QRect again = waitForLabel(label, wholeLine, within);
            if (again == where)
                return program.clickAt(where.center());
            where = again;
        }
        return false;
    }

    void press(const QString& keys) { QVERIFY(program.key(keys)); }
    void click(int x, int y) { QVERIFY(program.clickAt(QPoint(x, y))); }

private slots:
    void initTestCase()
    {
        QVERIFY(installMailStandIn());
        const QString failed = JourneyStart::startUnlocked(program, kPassword);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The gear → Advanced → Pre-Shared Keys → + saves a key under its recipient's name.
    void aKeyIsSavedInTheSettings()
    {
        QVERIFY(program.focus());
        click(84, 569); // the side bar's gear
        QTest::qWait(1500);
        click(736, 27); // Advanced
        QTest::qWait(1200);
        click(82, 159); // Pre-Shared Keys
        screenshot("psk-list", 1200);
        click(1033, 79); // +
        QTest::qWait(1200);
        click(533, 93); // Recipient
        QVERIFY(ToolsJourney::typeText(program, kRecipient));
        click(453, 165); // Key
        QVERIFY(ToolsJourney::typeText(program, kKey));
        screenshot("psk-typed", 500);
        click(44, 210); // Save
        screenshot("psk-saved", 1500);
        click(28, 22); // back to the settings
        QTest::qWait(1000);
        click(28, 78); // and out of them
        QTest::qWait(1000);
    }

    void theItemPageSharesToTheClipboard()
    {
        QVERIFY(program.focus());
        click(444, 145); // the list's first row, which the title sorts first
        screenshot("found", 1500);
        QVERIFY(XClipboard::set("something else"));
        click(756, 259); // Share
        screenshot("risk", 1500);
        click(683, 231); // I Understand
        screenshot("fields", 1500);
        click(641, 258); // Encrypt with PSK
        screenshot("fields-psk", 1000);
        click(656, 337); // Share, below the key chooser the box shows
        screenshot("final", 1500);
        click(707, 189); // Copy to Clipboard
        screenshot("copied", 1000);
        const QRegularExpression shareLink("kelvracard://share\\?\\S+");
        QRegularExpressionMatch found;
        QTRY_VERIFY2_WITH_TIMEOUT((found = shareLink.match(XClipboard::text())).hasMatch(),
                                  qPrintable(XClipboard::text()), 10000);
        link = found.captured(0);
    }

    // Email hands the mail program a card file of the login; without the key, the card opens
    // with no question.
    void theItemPageSharesByMail()
    {
        QVERIFY(program.focus());
        click(756, 259); // Share
        screenshot("mail-risk", 1500);
        click(683, 231);                 // I Understand
        screenshot("mail-fields", 1500); // a new share starts without the key
        click(656, 297);                 // Share
        screenshot("mail-final", 1500);
        click(659, 87); // Email
        QTRY_VERIFY_WITH_TIMEOUT(!sentCard().isEmpty(), 10000);
        screenshot("mailed", 1000);
        QFile arguments(mail.filePath("sent/arguments"));
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        const QStringList handed = QString::fromUtf8(arguments.readAll()).split('\n');
        QVERIFY2(handed.contains("--attach") && handed.contains("--subject"), qPrintable(handed.join(' ')));
        // The card holds the login encrypted: none of its secrets is in it as typed.
        QFile card(sentCard());
        QVERIFY(card.open(QIODevice::ReadOnly));
        const QByteArray bytes = card.readAll();
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains(kSecret.toUtf8()) && !bytes.contains(kUser.trimmed().toUtf8()));
    }

    // A second program finds the link on the clipboard as it is unlocked; its share pop-up asks
    // for the key and adds the login to its own vault.
    void aSecondProgramAddsTheSharedLogin()
    {
        program.stop();
        // The stopped program took its clipboard along; the link is put back as a person pastes it.
        QVERIFY(XClipboard::set(link));
        const QString failed = JourneyStart::startUnlocked(receiver, kPassword, JourneyStart::Start{{"empty"}});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        ToolsJourney::Shots receiverShots("share-psk-receive");
        const QPoint sideBar(20, 80);
        const QRgb mainPage = receiver.windowShot().pixel(sideBar);
        QVERIFY(XClipboard::set(link));
        QVERIFY(ToolsJourney::switchBackTo(receiver));
        QVERIFY(receiverShots.take("offered", 2000));
        QVERIFY(receiver.clickAt(QPoint(472, 318))); // Continue to Add
        QVERIFY(receiverShots.take("key-asked", 1500));
        QVERIFY(receiver.clickAt(QPoint(501, 182))); // the key
        QVERIFY(ToolsJourney::typeText(receiver, kKey));
        QVERIFY(receiver.clickAt(QPoint(354, 311))); // Continue
        QVERIFY(receiverShots.take("add-asked", 1500));
        QVERIFY(receiver.clickAt(QPoint(406, 182))); // Yes
        // Added, the pop-up and the clipboard question before it are gone: the main page shows.
        const auto mainPageShows = [&] { return receiver.windowShot().pixel(sideBar) == mainPage; };
        QTRY_VERIFY_WITH_TIMEOUT(mainPageShows(), 10000);
        QVERIFY(receiverShots.take("added", 800));
        receiver.stop();
        holdsTheSharedLogin(receiver);
    }

    // A third program, running, is handed the card file as the desktop opens it: a second start
    // with the file's path, which the running program takes over; it asks to add the login.
    void aThirdProgramOpensTheMailedCard()
    {
        const QString card = sentCard();
        QVERIFY(!card.isEmpty());
        const QString failed = JourneyStart::startUnlocked(cardReceiver, kPassword, JourneyStart::Start{{"empty"}});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        ToolsJourney::Shots cardShots("share-card-receive");
        const QPoint sideBar(20, 80);
        const QRgb mainPage = cardReceiver.windowShot().pixel(sideBar);
        QProcess opening;
        opening.setProcessEnvironment(cardReceiver.environment());
        opening.start(cardReceiver.appFolder() + "/KelvraPortable", {card});
        QVERIFY(opening.waitForFinished(30000));
        QVERIFY(ToolsJourney::waitForChangeAt(cardReceiver, sideBar, mainPage));
        QVERIFY(cardShots.take("offered", 1500));
        QVERIFY(ToolsJourney::switchBackTo(cardReceiver));
        QVERIFY(cardReceiver.clickAt(QPoint(406, 182))); // Yes
        QTRY_VERIFY_WITH_TIMEOUT(cardReceiver.windowShot().pixel(sideBar) == mainPage, 10000);
        QVERIFY(cardShots.take("added", 800));
        cardReceiver.stop();
        holdsTheSharedLogin(cardReceiver);
    }

    // The classic theme (chosen in the settings, as the settings journey does; stored here before
    // a start) gives the main window a menu bar: its Item → Share shares the selected login.
    void theClassicMenuBarsItemShareSharesTheSelectedLogin()
    {
        program.stop();
        QSettings(QDir(program.data()).filePath("kelvra.conf"), QSettings::IniFormat).setValue("General/appTheme", 0);
        const QString opened = JourneyStart::openUnlocked(program, kPassword, false);
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY(program.focus());
        QVERIFY2(clickLabel("Shared"), "no login in the list");
        screenshot("classic-selected", 1000);
        QVERIFY(XClipboard::set("something else"));
        const QRect item = waitForLabel("Item", false, QRect(0, 0, 600, 40));
        QVERIFY2(!item.isEmpty(), "no Item menu in the menu bar");
        QVERIFY(program.clickAt(item.center()));
        screenshot("classic-item-menu", 800);
        // The menu's entry, not the item page's button of that name.
        QVERIFY2(clickLabel("Share", true, QRect(item.left() - 10, item.bottom(), 250, 120)),
                 "no Share in the Item menu");
        QVERIFY2(!waitForLabel("Risk with Sharing").isEmpty(), "no risk notice");
        screenshot("classic-risk", 800);
        // "I Understand" stands tight in its button, which the reader misses: it is the row below
        // the box.
        const QRect again = waitForLabel("Do not show again.");
        QVERIFY(!again.isEmpty());
        QVERIFY(program.clickAt(QPoint(again.left() + 20, again.center().y() + 39)));
        QVERIFY2(!waitForLabel("Select the Fields You Want to Share").isEmpty(), "no field chooser");
        screenshot("classic-fields", 800);
        QVERIFY(clickLabel("Share", true));
        QVERIFY2(clickLabel("Copy to Clipboard"), "no final share page");
        screenshot("classic-copied", 1000);
        const QRegularExpression shareLink("kelvracard://share\\?\\S+");
        QTRY_VERIFY2_WITH_TIMEOUT(shareLink.match(XClipboard::text()).hasMatch(), qPrintable(XClipboard::text()),
                                  10000);
    }

    void cleanupTestCase()
    {
        JourneyMain::stopAndReport(cardReceiver);
        JourneyMain::stopAndReport(receiver);
        JourneyMain::stopAndReport(program);
    }
};

int main(int argc, char** argv) { return JourneyMain::run<ShareJourneyTest>(argc, argv, seed); }

#include "tst_ShareJourney.moc"
