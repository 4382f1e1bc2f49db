// The notifications that the assistant's tests give the assistant as the browser channel's,
// held against the program's own core: the repository's browser client pairs with the core
// over 127.0.0.1 and asks for every page, a stand-in for the user answers as the assistant
// does, and what the core told the assistant must agree with the recorded notifications in
// its names, whether they name a connection, the keys of their data, the value types and
// which texts are protected.
#include "CoreConfigCommand.h"
#include "NotYetInTheScripts.h"
#include "ReplyShapes.h"
#include "ScriptedReplyLog.h"
#include "SeedItems.h"

#include "extension/ExtensionConfig.h"
#include "extension/ExtensionServer.h"
#include "extension/PairingThrottle.h"
#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/CoreEntry.h"
#include "utils/NetworkConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

constexpr int32_t kFirstPort = 11950;
constexpr const char* kPassword = "helper-notes-master";
constexpr const char* kPin = "2718";
constexpr const char* kLogin = "0b000000-0000-4000-8000-000000000001";
constexpr const char* kLockPage = "https://lock.test/";
constexpr const char* kAllowOnlyVerified = "SP_BROWSER_KEY_ALLOW_ONLY_VERIFIED_BROWSER";
constexpr const char* kNoPromptSingle = "SP_BROWSER_KEY_NO_PROMPT_SINGLE_AUTOFILL";

// Notifications that the tests give on purpose unlike the core, to show how the assistant
// copes, by (program, name). They are not held against the core's; one that no test marks
// so any more is a difference, so that the list can only shrink.
const QMap<QPair<QString, QString>, QString> kDeliberate{
    {{"ui_assistant_dispatch_tests", "show_nothing"}, "a name the core does not send"},
    {{"ui_assistant_dispatch_tests", "Show_Logins"}, "a name in capitals the core does not write it in"},
    {{"ui_assistant_dispatch_tests", "no_such_notification"}, "a name the core does not send"},
    {{"ui_assistant_dispatch_tests", "request_first_unlock"},
     "a reason the core does not give, and a request without the connection that asks"},
    {{"ui_assistant_dispatch_tests", "extension_blocker_process"}, "a process name that is no text"},
    {{"ui_assistant_dispatch_tests", "open_url"}, "addresses that are no web page's"},
    {{"ui_assistant_dispatch_tests", "update_logins"}, "a list's update without the connection that asks"},
};

// Keys of the browser's own request that the core hands on to the assistant unread, by
// notification, which the replay's browser does not send. One that the browser sends after
// all, or that no test gives, is a difference, so that the list can only shrink.
const QMap<QString, QStringList> kBrowsersOwnKeys{
    // whether the page lets the login's form be kept with it
    {"show_default", {"enableSaveWebform"}},
    // the vault of the login whose password the page changed
    {"update_password", {"secure_data.vault_uuid"}},
};

// Keys of the core's notifications that a program's recorded ones still lack, while the
// tests are brought to the core's shape: it may only shrink. One entry a line, each
// program's together and sorted; KELVRA_LIST_NOT_YET=1 prints what it must hold now.
// clang-format off
const NotYetInTheScripts kNotYetInTheScripts{
};
// clang-format on

// A notification a test gave the assistant as the channel's, as ScriptedReplyLog wrote it.
struct RecordedNote {
    QString program;
    QString core;
    QString name;
    bool client = false;
    QJsonValue data; // its shape
    bool deliberate = false;
};

QList<RecordedNote> readRecordedNotes()
{
    QList<RecordedNote> notes;
    const QDir folder(ScriptedReplyLog::folder());
    for (const QFileInfo& file : folder.entryInfoList({"*.jsonl"}, QDir::Files)) {
        QFile log(file.filePath());
        if (!log.open(QIODevice::ReadOnly))
            continue;
        while (!log.atEnd()) {
            const QJsonObject line = QJsonDocument::fromJson(log.readLine()).object();
            if (!line.contains("helper"))
                continue;
            const QJsonObject helper = line.value("helper").toObject();
            notes.append({file.completeBaseName(), line.value("core").toString(), helper.value("name").toString(),
                          helper.value("client").toBool(), line.value("data"), line.value("deliberate").toBool()});
        }
    }
    return notes;
}

QJsonObject parse(const std::string& text) { return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(); }

std::string dump(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// What the core told the assistant window, as it told it; each notification is also handed
// to the test's thread, where the stand-in for the user answers it. The core keeps its
// subscribers for the life of the process.
class HeardByTheAssistant : public Kelvra::INMSubscriber {
public:
    struct Note {
        std::string name;
        std::string data;
        std::string client;
    };
    std::function<void(const Note&)> answer;

    std::vector<Note> heard() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return heard_;
    }
    void notify(const std::string&, const std::string&, const std::string&, std::string) override {}
    void notifySecure(const std::string&, const std::string&, const Kelvra::SecureString&, std::string) override {}
    void notifyHelper(const std::string& name, const std::string& data, const std::string& client) override
    {
        const Note note{name, data, client};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            heard_.push_back(note);
        }
        QMetaObject::invokeMethod(
            qApp, [this, note] { answer(note); }, Qt::QueuedConnection);
    }

private:
    mutable std::mutex mutex_;
    std::vector<Note> heard_;
};

// The interpreter under the web filter's name, in a folder of its own: the core knows the
// filter by the name of the program that connects.
class RenamedInterpreter {
public:
    explicit RenamedInterpreter(const QString& folder)
    {
        path_ = folder + "/swi_fc.exe";
        const std::filesystem::path python = std::filesystem::canonical("/usr/bin/python3");
        std::error_code error;
        std::filesystem::copy_file(python, path_.toStdString(), error);
        if (error || !QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            path_.clear();
    }
    const QString& path() const { return path_; }

private:
    QString path_;
};

} // namespace

class ScriptedHelperNotesTest : public QObject {
    Q_OBJECT
    QTemporaryDir root_;
    CommandProcessorUI bridge_;
    std::shared_ptr<Shell::CoreEntry> core_ = Shell::makeKelvraCoreEntry();
    std::shared_ptr<HeardByTheAssistant> assistant_ = std::make_shared<HeardByTheAssistant>();
    int32_t port_ = 0;

    QJsonObject run(const char* type, const char* action, const QJsonObject& data = QJsonObject())
    {
        return bridge_.sendCommand({{"type", type}, {"action", action}, {"vault_uuid", "primary"}, {"data", data}});
    }
    static void answerTheChannel(const char* name, const QJsonObject& data, const std::string& client)
    {
        Kelvra::NotificationManager::instance().notifyHelper(name, dump(data), client);
    }
    // The login as the assistant's list hands it back when the user picks it.
    static QJsonObject theLogin()
    {
        return {{"uuid", kLogin}, {"vault_uuid", "primary"}, {"title", "Notes"}, {"subtitle", "nora"}};
    }

    // The user's answers in the assistant, sent back over the channel as its pages send them:
    // the browser allowed and the PIN typed; the stored login picked for a page of another site
    // and its site opened from the list without a page; a password change of a login that is
    // gone; the program locked from the list of the lock page and unlocked for a held save.
    void answer(const HeardByTheAssistant::Note& note)
    {
        const QJsonObject data = parse(note.data);
        const QString url = data.value("url").toString();
        if (note.name == "ask_browser_verification") {
            QJsonObject allowed = data;
            allowed["allowed"] = true;
            answerTheChannel("browser_verification_response", allowed, note.client);
        } else if (note.name == "ask_pin_user") {
            answerTheChannel("pin_entered", {{"pin", kPin}}, note.client);
        } else if (note.name == "show_logins" && url == kLockPage) {
            run("master", "lock_opened");
        } else if (note.name == "show_logins" && url.contains("elsewhere")) {
            answerTheChannel("autofill_login", {{"selectedItem", theLogin()}, {"payload", data}}, note.client);
        } else if (note.name == "show_default") {
            answerTheChannel("launch_login", {{"selectedItem", theLogin()}}, std::string());
        } else if (note.name == "update_password") {
            const QJsonObject gone{{"uuid", "0b000000-0000-4000-8000-00000000dead"}, {"vault_uuid", "primary"}};
            answerTheChannel(
                "update_item_selected",
                {{"selectedItem", gone}, {"payload", QJsonObject{{"secure_data", data.value("secure_data")}}}},
                note.client);
        } else if (note.name == "request_first_unlock" && data.contains("reason")) {
            unlockPrimaryVault(bridge_, kPassword);
            run("master", "unlock_opened");
            answerTheChannel("handle_unlock", {{"unlocked", true}}, note.client);
        }
    }

    // One scenario of the browser client, run by that interpreter; its standard error on failure.
    QString browse(const QStringList& arguments, const QString& interpreter = "/usr/bin/python3")
    {
        Kelvra::PairingThrottle::instance().reset();
        QProcess browser;
        browser.start(interpreter, QStringList{KELVRA_EXTENSION_CLIENT, QString::number(port_)} + arguments);
        if (!browser.waitForStarted(10000))
            return "the browser client did not start";
        for (int waited = 0; browser.state() != QProcess::NotRunning && waited < 60000; waited += 20)
            QTest::qWait(20);
        if (browser.state() != QProcess::NotRunning) {
            browser.kill();
            browser.waitForFinished();
            return "the browser client did not end";
        }
        // The answers the last notifications asked for.
        QTest::qWait(100);
        return browser.exitStatus() == QProcess::NormalExit && browser.exitCode() == 0
                   ? QString()
                   : QString::fromUtf8(browser.readAllStandardError());
    }

private slots:
    void initTestCase()
    {
        // The site icons of the login and the update checks of the unlock reach no server.
        Kelvra::NetworkConfig::getInstance().setEnabled(false);
        QVERIFY(root_.isValid());
        const QString data = root_.path() + "/data/";
        QVERIFY(QDir().mkpath(data + "temp"));
        QCOMPARE(SeedItems::newPrimaryVault(bridge_, data, kPassword, KELVRA_RESOURCES_DIR), 0);
        QVERIFY(unlockPrimaryVault(bridge_, kPassword).value("success").toBool());
        QVERIFY(
            SeedItems::add(bridge_, SeedItems::login(bridge_, {kLogin, "Notes", "nora", "s3cret",
                                                               "https://notes.example.net/", "", "JBSWY3DPEHPK3PXP"})));
        // The shortcut fills the only login of a site without asking.
        QVERIFY(run("settings", "set_int_for_key", {{"key", kNoPromptSingle}, {"value", 1}}).value("success").toBool());
        assistant_->answer = [this](const HeardByTheAssistant::Note& note) { answer(note); };
        Kelvra::NotificationManager::instance().addHelperUISubscriber(assistant_);
        // Five ports apart from the program's channel, of which the listener takes a free one.
        auto& server = Kelvra::ExtensionServer::getInstance();
        std::promise<int32_t> bound;
        server.startServer(
            kFirstPort, kFirstPort + 4, "127.0.0.1", [&bound](int32_t port) { bound.set_value(port); }, "127.0.0.1");
        auto started = bound.get_future();
        QVERIFY(started.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
        port_ = started.get();
    }

    void cleanupTestCase()
    {
        auto& server = Kelvra::ExtensionServer::getInstance();
        server.stopServer();
        for (int i = 0; i < 100 && server.listenerCount() > 0; ++i)
            QTest::qWait(50);
    }

    void everyRecordedNotificationHasTheShapeOfTheCoresOwn()
    {
        const QList<RecordedNote> recorded = readRecordedNotes();
        QVERIFY2(!recorded.isEmpty(), qPrintable("no notifications recorded in " + ScriptedReplyLog::folder()));

        // The browser pairs and asks for every page; then an old extension of the allowed browser
        // speaks; then the web filter, known by its name alone while only verified browsers are
        // not required.
        QString failed = browse({"notes", "notes-browser", kPin});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        failed = browse(
            {"old", QString::fromStdString(Kelvra::oldProtocolKey()), QString::fromStdString(Kelvra::oldProtocolIv())});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const RenamedInterpreter filter(root_.path());
        QVERIFY(!filter.path().isEmpty());
        QVERIFY(
            run("settings", "set_int_for_key", {{"key", kAllowOnlyVerified}, {"value", 0}}).value("success").toBool());
        failed = browse({"blocker", "1"}, filter.path());
        run("settings", "set_int_for_key", {{"key", kAllowOnlyVerified}, {"value", 1}});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));

        // What the core told: the distinct shapes of each name's data, and whether it named a connection.
        const ScriptedReplyLog::Unprotect real = protectedByTheCore(*core_);
        std::map<QString, QList<QJsonValue>> shapes;
        std::map<QString, std::set<bool>> clients;
        for (const HeardByTheAssistant::Note& note : assistant_->heard()) {
            const QString name = QString::fromStdString(note.name);
            const QJsonValue shape = ScriptedReplyLog::shapeOf(parse(note.data), real);
            if (!shapes[name].contains(shape))
                shapes[name].append(shape);
            clients[name].insert(!note.client.empty());
        }

        QStringList faults;
        QSet<QString> seen;
        std::set<QPair<QString, QString>> deliberate;
        std::set<QPair<QString, QString>> browsersOwn; // (name, path)
        int compared = 0;
        NotYetInTheScripts notYet = kNotYetInTheScripts;
        for (const RecordedNote& note : recorded) {
            const QString where = QString("%1 (%2, %3)").arg(note.name, note.program, note.core);
            if (note.deliberate) {
                deliberate.insert({note.program, note.name});
                if (!kDeliberate.contains({note.program, note.name}))
                    faults << where + ": given unlike the core on purpose, but not listed so";
                continue;
            }
            const QString shape = QJsonDocument::fromVariant(note.data.toVariant()).toJson(QJsonDocument::Compact);
            const QString key = note.program + " " + note.name + " " + shape + (note.client ? " client" : "");
            if (seen.contains(key))
                continue;
            seen.insert(key);
            const auto published = shapes.find(note.name);
            if (published == shapes.end()) {
                faults << where + ": the real core published no such notification";
                continue;
            }
            ++compared;
            if (!clients.at(note.name).count(note.client))
                faults << QString("%1: given %2 a connection, the real core gives it %3")
                              .arg(where, note.client ? "with" : "without", note.client ? "without" : "with");
            QStringList best;
            bool first = true;
            for (const QJsonValue& candidate : published->second) {
                const QStringList found = shapeDifferences(note.data, candidate);
                if (first || found.size() < best.size())
                    best = found;
                first = false;
            }
            for (const QString& difference : best) {
                const QString path = difference.section(':', 0, 0);
                if (difference.endsWith(QLatin1String(": not in the real reply")) &&
                    kBrowsersOwnKeys.value(note.name).contains(path)) {
                    browsersOwn.insert({note.name, path});
                    continue;
                }
                if (notYet.excuses(note.program, note.name, difference))
                    continue;
                faults << where + ": data." + difference;
            }
        }
        for (auto it = kBrowsersOwnKeys.begin(); it != kBrowsersOwnKeys.end(); ++it)
            for (const QString& path : it.value())
                if (!browsersOwn.count({it.key(), path}))
                    faults << QString("%1: %2 is listed as the browser's own key, but no recorded notification "
                                      "has it where the core's lacks it")
                                  .arg(it.key(), path);
        for (auto it = kDeliberate.begin(); it != kDeliberate.end(); ++it)
            if (!deliberate.count(it.key()))
                faults << QString("%1 (%2): listed as given unlike the core on purpose (%3), but no test gives it so")
                              .arg(it.key().second, it.key().first, it.value());
        faults << notYet.unneeded();
        notYet.listWhenAsked();
        faults.removeDuplicates();
        std::fprintf(stderr, "%d recorded notifications, %d compared with %d names the core published\n",
                     int(recorded.size()), compared, int(shapes.size()));
        for (const QString& fault : faults)
            std::fprintf(stderr, "  %s\n", qPrintable(fault));
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QString("%1 difference(s):\n%2").arg(faults.size()).arg(faults.join('\n'))));
    }
};

QTEST_GUILESS_MAIN(ScriptedHelperNotesTest)
#include "tst_ScriptedHelperNotes.moc"
