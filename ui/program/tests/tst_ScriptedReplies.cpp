// What the scripted cores of the tests answered, held against the program's own
// core: every recorded request is sent again to the real core on a temporary
// vault that holds an item of every category, and the shapes of the two replies
// must agree in their keys, their value types and in which texts are protected.
#include "CoreConfigCommand.h"
#include "FormerDatabaseTool.h"
#include "IconService.h"
#include "LoopbackDav.h"
#include "LoopbackHttp.h"
#include "NotYetInTheScripts.h"
#include "ReplyShapes.h"
#include "ScriptedReplyLog.h"

#include "audit/AuditConfig.h"
#include "extension/BrowserSRPStore.h"
#include "favicon/FaviconFetcher.h"
#include "favicon/FaviconService.h"
#include "shell/bridge/CoreEntry.h"
#include "sync/CloudCommandProcessor.h"
#include "sync/adapter/CloudServiceSettings.h"
#include "updatechecker/UpdateChecker.h"
#include "utils/Config.h"
#include "utils/NetworkConfig.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

namespace {

constexpr const char* kPassword = "scripted-replies-master";
// The vault that items are moved and copied to, and whose secrets the secure entry gives.
constexpr const char* kSecondVault = "5ec0bd00-0000-4000-8000-000000000002";

// A request is asked again with the vault's uuid, the vault's password and an
// item of the vault in place of the ones its test made up.
struct Recorded {
    QString program;
    QString core;
    QString entry;
    QJsonObject request;
    QJsonValue success;
    QJsonValue result;
    QJsonObject reply;
    QString key() const { return request.value("type").toString() + "/" + request.value("action").toString(); }
};

// The requests that the real core cannot be brought to answer as scripted on a vault in
// a temporary folder, with the reason. Each is still sent; one that the real core
// answers as scripted after all is a difference, so that the list can only shrink.
const QMap<QString, QString> kNotReplayed{};

// A scripted success is held against a real success and a scripted refusal against a
// real refusal: a program that is told both must be told each as the core tells it.
enum class Outcome { Success, Refusal };

QString nameOf(Outcome outcome) { return outcome == Outcome::Success ? "success" : "refusal"; }

using Asked = std::tuple<QString, QString, Outcome>;

// A program's request whose scripted success or refusal the real core cannot give on
// the replay's vault: (program, request, outcome) to the reason. It is not held against
// the real reply; one that the real core answers as scripted after all is a difference,
// so that the list can only shrink.
const std::map<Asked, QString> kNotReproduced{};

// The key of a request's data without which the core refuses an action that it grants in
// every state of the replay: a scripted refusal of it is held against that refusal.
const QMap<QString, QString> kRefusedWithout{
    {"backup/backup_all_vault", "path"}, {"backup/autobackup_all_vault", "path"},
    {"common/get_auth_url", "cloud_id"}, {"sync/get_sync", "vault_uuid"},
    {"sync/disable_sync", "vault_uuid"}, {"sync/clear_data_from_cloud", "vault_uuid"},
};

// What every refusal of the core holds, whatever its cause; the rest of a refusal
// depends on its cause.
const QStringList kEveryRefusalHas{"error", "error_code"};

// Keys that the real core writes only in a state that a vault in a temporary
// folder does not reach, or only in the replay's state and not in the one that
// the scripted reply stands for.
const QMap<QString, QStringList> kKeysOfOtherStates{
    // a cloud that answered with an error
    {"event cloud/restore_db_download_fail", {"error_code"}},
    // an advisory that the update server gives without a priority
    {"event alert/alert_advisory", {"p"}},
    // the strength of a password field with a value, which the replay's item asked for may
    // not hold
    {"item/get_item",
     {"item.fields[].strength",
      // an expired card's finding, which carries no date and no strength as an expired
      // password's does, where the replay's item holds a password that is due
      "item.audit.expired[].expiry_date", "item.audit.expired[].strength"}},
    // a vault whose sync is on, which the replay's vaults are not: the core tells of no
    // error then
    {"sync/clear_data_from_cloud", {"error", "error_code"}},
    // a shared item that no vault holds
    {"share/share_link", {"vault_uuid"}},
    {"share/share_file", {"items[].vault_uuid"}},
    // a range service's answer that cannot be read, which the replay's service does not give
    {"event audit/pwnd_result", {"error_code", "error_message"}},
    {"event audit/pwnd_partial_result", {"error_code", "error_message"}},
};

// Arrays and maps that the real core leaves empty in the replay where the scripted reply
// holds elements: what the replay's vault cannot hold. A native list is listed with its
// filter. A request's path that the real core fills after all is a difference, so that
// the list can only shrink.
const QMap<QString, QStringList> kEmptyInTheReplay{
    // the lists' search counts name the tests' own tags, which the replay's vault does not hold
    {"item/search_count", {"folders"}},
};

// The request as kEmptyInTheReplay lists it.
QString emptyKeyOf(const QJsonObject& request)
{
    const QString key = request.value("type").toString() + "/" + request.value("action").toString();
    const QString filter = request.value("data").toObject().value("filter").toString();
    return request.value("type") == QLatin1String("native_list") && !filter.isEmpty() ? key + " " + filter : key;
}

// Replies that depart from the real core on purpose, to show what the program
// does with a reply the core should not give: (program, request) to the keys.
const QMap<QPair<QString, QString>, QStringList> kDeliberate{
    // a count given as text is not counted
    {{"ui_lists_model_tests", "sync/get_sync"}, {"sync_enabled"}},
    // a "success" that is no truth value is no success
    {{"ui_items_custom_icons_tests", "icon/delete_icon"}, {"success"}},
    {{"ui_items_template_models_tests", "template/delete_template"}, {"success"}},
    // a key the program did not ask for, and a value that is no text, leave the default
    {{"ui_unlock_secure_preferences_tests", "settings/get_security_settings"}, {"value"}},
    // a value without "success" is no value
    {{"ui_shell_command_builders_tests", "item/get_first_field_value"}, {"success"}},
    // an icon whose path is no text is listed without one
    {{"ui_items_custom_icons_tests", "icon/get_all_custom_icons"}, {"icons[]"}},
};

// Keys of the real core's replies and events ("event type/name") that a program's scripted
// ones still lack, while the scripts are brought to the core's shape: it may only shrink.
// One entry a line, each program's together and sorted; KELVRA_LIST_NOT_YET=1 prints what it
// must hold now.
// clang-format off
const NotYetInTheScripts kNotYetInTheScripts{
    {"ui_items_detail_model_tests", "event icon/favicon_finished", "fav_domain_url_list.own-site.example.net"},

    {"ui_items_icons_tests", "event icon/favicon_finished", "fav_domain_url_list.own-site.example.net"},

    {"ui_items_web_form_tests", "item/get_webform", "webform.fields[].htmlID"},
    {"ui_items_web_form_tests", "item/get_webform", "webform.fields[].htmlLabel"},
    {"ui_items_web_form_tests", "item/get_webform", "webform.fields[].htmlPlaceholder"},
    {"ui_items_web_form_tests", "item/get_webform", "webform.fields[].htmlValue"},
    {"ui_items_web_form_tests", "item/get_webform", "webform.fields[].item_field_uid"},
    {"ui_items_web_form_tests", "item/get_webform", "webform.location"},
    {"ui_items_web_form_tests", "item/get_webform", "webform[].fields"},
    {"ui_items_web_form_tests", "item/get_webform", "webform[].fields[].htmlID"},
    {"ui_items_web_form_tests", "item/get_webform", "webform[].fields[].htmlLabel"},
    {"ui_items_web_form_tests", "item/get_webform", "webform[].fields[].htmlName"},
    {"ui_items_web_form_tests", "item/get_webform", "webform[].fields[].htmlPlaceholder"},
    {"ui_items_web_form_tests", "item/get_webform", "webform[].fields[].htmlValue"},
    {"ui_items_web_form_tests", "item/get_webform", "webform[].fields[].item_field_uid"},
    {"ui_items_web_form_tests", "item/get_webform", "webform[].location"},

    {"ui_lists_model_tests", "event backup/notification_autobackup_all_vaults", "meta.refreshModel"},
    {"ui_lists_model_tests", "sync/disable_sync", "error"},
    {"ui_lists_model_tests", "sync/disable_sync", "error_code"},

    {"ui_setup_sync_handler_tests", "common/get_auth_url", "error"},
    {"ui_setup_sync_handler_tests", "sync/enable_sync", "error"},

    {"ui_unlock_prompts_tests", "master/estimate", "strength.cracktime"},
    {"ui_unlock_prompts_tests", "master/estimate", "strength.cracktimedisplay"},
    {"ui_unlock_prompts_tests", "master/estimate", "strength.suggestions"},
    {"ui_unlock_prompts_tests", "master/estimate", "strength.type"},
    {"ui_unlock_prompts_tests", "master/estimate", "strength.warning"},

    {"ui_unlock_settings_screens_tests", "master/erase_all", "error"},
    {"ui_unlock_settings_screens_tests", "master/erase_all", "error_code"},
};
// clang-format on

// The events ("type/name") that tests publish as the core's but that the real core does
// not publish during the replay, with the reason. One that the real core publishes after
// all, or that no test publishes, is a difference, so that the list can only shrink.
const QString kOverTheNetwork = "it comes of a server over the network, which the replay does not reach";
const QString kOfAnotherType =
    "on purpose: the event under a type the core does not publish it with, which the program ignores";
const QMap<QString, QString> kEventsNotPublished{
    {"cloud/restore_db_downloaded", "the vault to restore " + kOverTheNetwork},
    {"sync/pwnd_partial_result", kOfAnotherType},
    {"vault/something_else", kOfAnotherType},
    {"vault/sync_started", kOfAnotherType},
    {"master/favicon_finished", kOfAnotherType},
    {"folder/trashed", kOfAnotherType},
    {"sync/nextcloud_open_url", kOfAnotherType},
    {"item/alert_advisory", kOfAnotherType},
    {"alert/alert_setup_quickunlock",
     "told once the master password was typed five times over five days, which the replay does not span"},
    {"master/alert_update_manual", kOfAnotherType},
};

// Events that tests publish as the core's on purpose unlike the core, to show how the
// program copes, by (program, "type/name"). They are not held against the core's; one
// that no test marks so any more is a difference, so that the list can only shrink.
const QMap<QPair<QString, QString>, QString> kDeliberateEvents{
    {{"ui_shell_unit_tests", "utils/nextcloud_open_url"},
     "an empty address and a file's, where the core sends the server's sign-in page"},
    {{"ui_shell_update_tests", "alert/alert_update"},
     "the result of a failed check or of no update under the name of an offer, and an offer as text"},
    {{"ui_shell_update_tests", "alert/alert_update_manual"}, "an offer as text, and a version code as a number"},
    {{"ui_assistant_alerts_browsers_tests", "alert/alert_other"}, "an alert of a name the core does not publish"},
    {{"ui_assistant_alerts_browsers_tests", "alert/alert_advisory"}, "a priority that is no whole number"},
    {{"ui_assistant_list_tests", "master/Reload"}, "a name that differs from the core's in its capitals alone"},
};

bool missing(const QString& difference) { return difference.endsWith(kNotInTheRealReply); }

bool lacking(const QString& difference) { return difference.endsWith(kNotInTheScriptedReply); }

QString firstKey(const QString& difference) { return difference.section(':', 0, 0).section('.', 0, 0); }

// A map whose keys the request lists ("folders": [...] asks for a count of each):
// a key that only one reply has was asked for by one side alone (the replay asks
// with uuids of its own), and says nothing of the other map.
bool keyedByTheRequest(const QJsonObject& request, const QString& difference)
{
    const QStringList path = difference.section(':', 0, 0).split('.');
    if (path.size() < 2)
        return false;
    QJsonValue asked = request.value("data");
    for (int i = 0; i + 1 < path.size(); ++i)
        asked = asked.toObject().value(path.at(i));
    return asked.isArray();
}

// The listed key of another state that a difference is, or an empty text.
QString ofAnotherState(const QString& key, const QString& difference)
{
    if (!missing(difference) && !lacking(difference))
        return QString();
    const QStringList keys = kKeysOfOtherStates.value(key);
    for (const QString& listed : {firstKey(difference), difference.section(':', 0, 0)})
        if (keys.contains(listed))
            return listed;
    return QString();
}

// The entries of the two lists of exceptions that excused a difference: an entry that
// excuses none is one the list must no longer hold.
struct Excused {
    std::set<std::pair<QString, QString>> otherStates;          // (request, key)
    std::set<std::pair<QString, QString>> emptyInTheReplay;     // (request, path)
    std::set<std::tuple<QString, QString, QString>> deliberate; // (program, request, key)
};

QStringList unneededExceptions(const Excused& excused)
{
    QStringList faults;
    for (auto it = kKeysOfOtherStates.begin(); it != kKeysOfOtherStates.end(); ++it)
        for (const QString& key : it.value())
            if (!excused.otherStates.count({it.key(), key}))
                faults << QString("%1: %2 is listed as a key of another state, but no scripted reply and real "
                                  "one differ in it")
                              .arg(it.key(), key);
    for (auto it = kEmptyInTheReplay.begin(); it != kEmptyInTheReplay.end(); ++it)
        for (const QString& path : it.value())
            if (!excused.emptyInTheReplay.count({it.key(), path}))
                faults << QString("%1: %2 is listed as left empty in the replay, but the real core fills it or no "
                                  "scripted reply fills it")
                              .arg(it.key(), path);
    for (auto it = kDeliberate.begin(); it != kDeliberate.end(); ++it)
        for (const QString& key : it.value())
            if (!excused.deliberate.count({it.key().first, it.key().second, key}))
                faults << QString("%1 %2: %3 is listed as departing on purpose, but the scripted replies agree "
                                  "with the real ones there")
                              .arg(it.key().first, it.key().second, key);
    return faults;
}

// Requests that would leave the vault unusable for the ones after them go last, the
// ones that leave the least of it latest. An upgrade and a restore at the welcome are
// asked in a data folder of their own, and the change of folders stops the syncs, as a
// change of the data folder does.
const QStringList kEndingTheVault{"item/move_trash",        "vault/empty_trash",
                                  "master/change_password", "sync/clear_data_from_cloud",
                                  "master/erase_vault",     "master/lock",
                                  "master/upgrade_db5",     "/restore_backup",
                                  "config/change_rootpath", "config/update_rootpath",
                                  "master/erase_all"};

// A data folder moved or changed to one of the test's own leaves the core without the vault.
bool endsTheVault(const QString& key) { return kEndingTheVault.contains(key); }

QJsonObject parse(const std::string& text) { return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(); }

std::string dump(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

bool isUuidKey(const QString& key)
{
    const QString lower = key.toLower();
    return (lower.contains("uuid") || lower == "id" || lower == "item") && !lower.contains("vault");
}

bool isVaultKey(const QString& key) { return key.toLower().contains("vault") && key.toLower().contains("uuid"); }

// An event that a test published to its program as the core's.
struct RecordedEvent {
    QString program;
    QString core;
    QString name;
    QString type;
    bool secure = false;
    QJsonValue data; // its shape
    bool deliberate = false;
    QString key() const { return type + "/" + name; }
};

QList<Recorded> readRecordings(QStringList& programs, QList<RecordedEvent>& events)
{
    QList<Recorded> recorded;
    const QDir folder(ScriptedReplyLog::folder());
    for (const QFileInfo& file : folder.entryInfoList({"*.jsonl"}, QDir::Files)) {
        QFile log(file.filePath());
        if (!log.open(QIODevice::ReadOnly))
            continue;
        programs << file.completeBaseName();
        while (!log.atEnd()) {
            const QJsonObject line = QJsonDocument::fromJson(log.readLine()).object();
            // The assistant's notifications are held against the core's by a test of their own.
            if (line.contains("helper"))
                continue;
            if (line.contains("event")) {
                const QJsonObject event = line.value("event").toObject();
                events.append({file.completeBaseName(), line.value("core").toString(), event.value("name").toString(),
                               event.value("type").toString(), event.value("secure").toBool(), line.value("data"),
                               line.value("deliberate").toBool()});
                continue;
            }
            recorded.append({file.completeBaseName(), line.value("core").toString(), line.value("entry").toString(),
                             line.value("request").toObject(), line.value("success"), line.value("result"),
                             line.value("reply").toObject()});
        }
    }
    return recorded;
}

QString failures(const QStringList& faults)
{
    for (const QString& fault : faults)
        std::fprintf(stderr, "  %s\n", qPrintable(fault));
    return QString("%1 difference(s):\n%2").arg(faults.size()).arg(faults.join('\n'));
}

} // namespace

class ScriptedRepliesTest : public QObject {
    Q_OBJECT
    QTemporaryDir root_;
    std::shared_ptr<Shell::CoreEntry> core_ = Shell::makeKelvraCoreEntry();
    std::map<QString, QString> itemOfCategory_;
    QSet<QString> knownIds_;
    QString attachmentUuid_;
    QString loginTemplate_;
    QString lastAdded_;
    int folders_ = 0;
    // The vault a request is asked of: the open one, or one the core does not have.
    QString vaultOfReplay_ = "primary";
    // The password a request with a secret is sent with.
    const char* password_ = kPassword;
    bool creates_ = false;    // the request makes something new
    bool namesItems_ = false; // the request's uuids name items
    // The data folder the core keeps its vaults in; a move takes them to another one.
    QString dataRoot_;
    int moves_ = 0;
    int ownFolders_ = 0; // the data folders that a primary vault was made anew in
    // A backup of the vaults as the core made it, and a custom icon of the primary vault.
    QString backup_;
    QString customIcon_;
    int categories_ = 0;
    // What the scripted lists and audits show: the folder every item is in, a category of
    // the vault's own with an item, and a login the audit has findings for.
    QString workFolder_;
    QString ownCategory_;
    QString auditedLogin_;
    QString inAFolder_; // an item of the folder that no request changes
    // What a preparation puts in place of the request's own: the secret, the vault it is
    // asked of, and what is done once the core answered.
    std::unique_ptr<Kelvra::SecureString> secret_;
    QString askedVault_;
    std::function<void(const QJsonObject&)> afterwards_;
    // What a refusal changes in the prepared request: a key of its data, or all of it.
    std::function<void(QJsonObject& request)> refusedAs_;
    // The request is asked of the program locked as it is, not opened first.
    bool locked_ = false;
    QString syncingVault_;
    // The services that the OAuth sign-ins exchange a code with, for the whole replay.
    LoopbackHttp accounts_;
    LoopbackDav dav_{QUrl(QString::fromStdString(accounts_.url(""))).port()};
    // The backups of all vaults that the core told the end of, and whether the last one was
    // made; shared with the core's event sink, which outlives the test.
    struct BackupEnds {
        std::mutex mutex;
        std::condition_variable ended;
        int count = 0;
        bool made = false;
    };
    const std::shared_ptr<BackupEnds> backupEnds_ = std::make_shared<BackupEnds>();
    // The events the real core published, as it published them, until the test reads
    // their shapes between two requests (while the vault that protected them is open);
    // shared with the core's event sinks, which outlive the test.
    struct Published {
        std::mutex mutex;
        std::vector<std::tuple<QString, bool, std::string>> pending; // "type/name", secure, data
        std::map<QString, int> counts;                               // of all published, by "type/name"
    };
    const std::shared_ptr<Published> published_ = std::make_shared<Published>();
    // The distinct shapes of each event's data, by "type/name", and whether it came secure.
    std::map<QString, QList<QJsonValue>> publishedShapes_;
    std::map<QString, bool> publishedSecure_;

    void readPublished()
    {
        std::vector<std::tuple<QString, bool, std::string>> pending;
        {
            std::lock_guard<std::mutex> lock(published_->mutex);
            pending.swap(published_->pending);
        }
        const ScriptedReplyLog::Unprotect real = protectedByTheCore(*core_);
        for (const auto& [key, secure, data] : pending) {
            const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(data));
            const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
            const QJsonValue shape = ScriptedReplyLog::shapeOf(value, real);
            QList<QJsonValue>& shapes = publishedShapes_[key];
            if (!shapes.contains(shape))
                shapes.append(shape);
            publishedSecure_[key] = secure;
        }
    }

    // Waits, with the events delivered, until the core has published the event ("type/name").
    bool publishedWithin(const QString& key, int ms)
    {
        const auto seen = [&] {
            std::lock_guard<std::mutex> lock(published_->mutex);
            return std::any_of(published_->pending.begin(), published_->pending.end(),
                               [&](const auto& event) { return std::get<0>(event) == key; });
        };
        for (int waited = 0; !seen() && waited < ms; waited += 20)
            QTest::qWait(20);
        return seen();
    }

    // The breach check of every login and of the audited one alone, against a range service
    // on 127.0.0.1 that knows the audited login's password; the network is on.
    bool checkedForBreaches()
    {
        LoopbackHttp ranges;
        if (!ranges.listening())
            return false;
        const QByteArray hash = QCryptographicHash::hash("123456", QCryptographicHash::Sha1).toHex().toUpper();
        ranges.answer("/range/", "0018A45C4D1DEF81644B54AB7F969B88D65:0\r\n" + hash.mid(5).toStdString() + ":42\r\n");
        const std::string base = Kelvra::AuditConfig::firstRangeServiceBase();
        Kelvra::AuditConfig::setFirstRangeServiceBase(ranges.url(""));
        send("audit", "check_pwned_all", {{"vault_uuid", "primary"}, {"pwned_checker_type", "HIBP"}});
        const bool all = publishedWithin("audit/pwnd_partial_finish", 20000) && publishedWithin("item/item_pwned", 0);
        int uid = -1;
        const QJsonObject item = send("item", "get_item", {{"uuid", auditedLogin_}, {"vault_uuid", "primary"}});
        for (const QJsonValue& field : item.value("item").toObject().value("fields").toArray())
            if (field.toObject().value("type") == QLatin1String("password") && uid < 0)
                uid = field.toObject().value("item_field_uid").toInt(-1);
        send("audit", "check_pwned",
             {{"vault_uuid", "primary"},
              {"uuid", auditedLogin_},
              {"item_field_uid", uid},
              {"pwned_checker_type", "HIBP"}});
        const bool one = publishedWithin("audit/pwnd_result", 10000);
        // A service that does not know the range answers with an error.
        readPublished();
        Kelvra::AuditConfig::setFirstRangeServiceBase(ranges.url("/gone"));
        send("audit", "check_pwned",
             {{"vault_uuid", "primary"},
              {"uuid", auditedLogin_},
              {"item_field_uid", uid},
              {"pwned_checker_type", "HIBP"}});
        const bool failed = publishedWithin("audit/pwnd_result", 10000);
        Kelvra::AuditConfig::setFirstRangeServiceBase(base);
        return all && one && failed;
    }

    // The site icon of one domain and, once site icons are switched on, of the vault's sites,
    // from the items tests' favicon service on 127.0.0.1; the network is on.
    bool siteIconsLookedUp()
    {
        IconService service(root_.path() + "/icons");
        if (service.port() <= 0)
            return false;
        Kelvra::NetworkConfig::getInstance().setEnabled(true);
        const std::string base = Kelvra::FaviconService::baseUrl();
        Kelvra::FaviconService::setBaseUrl((service.origin() + "/").toStdString());
        // As the item's editor asks for the icon of the site its field names.
        send("icon", "get_fav_url_for_domain",
             {{"domain", "www.example.com"},
              {"field_name", "Website"},
              {"uuid", auditedLogin_},
              {"vault_uuid", "primary"},
              {"replace_prev_favicon", true}});
        const bool single = publishedWithin("icon/favicon_single_downloaded", 10000);
        const auto switched = [this](int on) {
            send("settings", "set_int_for_key", {{"key", "SP_USE_FAV_URL_ICONS_NEW"}, {"value", on}});
        };
        switched(1);
        const bool all = publishedWithin("icon/favicon_finished", 10000);
        // A login of a site that no other item names is looked up for that item.
        Kelvra::FaviconFetcher::instance().waitForIdle();
        readPublished();
        const bool added = addItem(loginTemplate_, "Site of its own", {{"url", "https://own-site.example.net/"}});
        const bool ofTheItem = added && publishedWithin("icon/favicon_finished", 10000);
        switched(0);
        Kelvra::FaviconFetcher::instance().waitForIdle();
        Kelvra::FaviconService::setBaseUrl(base);
        return single && all && ofTheItem;
    }

    // What the core publishes of servers' answers, from a server on 127.0.0.1: the update
    // check's result, asked for by the user and on its own, with an advisory and the vault's
    // breached sites, and the Nextcloud sign-in, whose poll one server refuses and another grants.
    void publishWhatServersAnswer()
    {
        LoopbackHttp server;
        QVERIFY(server.listening());
        server.answer(
            "/alert/",
            dump({{"update", true},
                  {"version", "6.7.0"},
                  {"version_code", "801"},
                  {"release_note", "Fixes."},
                  {"download_url", "https://dl.invalid/setup"},
                  {"checksum", "ab12"},
                  {"tag", "adv-1"},
                  {"advisory",
                   QJsonObject{{"title", "Notice"}, {"brief", "In short"}, {"description", "At length"}, {"p", 5}}}}));
        server.answer(
            "/index.php/login/v2",
            dump({{"poll", QJsonObject{{"token", "t0ken"}, {"endpoint", server.url("/login/v2/poll").c_str()}}},
                  {"login", server.url("/login/v2/flow/abc").c_str()}}));
        // A second login flow grants the account of the WebDAV server that passes it on.
        QVERIFY(!dav_.origin().isEmpty());
        accounts_.answer(
            "/index.php/login/v2",
            dump({{"poll", QJsonObject{{"token", "t0ken"}, {"endpoint", accounts_.url("/login/v2/poll").c_str()}}},
                  {"login", accounts_.url("/login/v2/flow/abc").c_str()}}));
        accounts_.answer("/login/v2/poll",
                         dump({{"server", dav_.origin()}, {"loginName", "alice"}, {"appPassword", "app-password"}}));
        // The network is on for these requests alone: the site icons that the items asked for
        // have failed before it is.
        Kelvra::FaviconFetcher::instance().waitForIdle();
        Kelvra::NetworkConfig::getInstance().setEnabled(true);
        auto& checker = Kelvra::UpdateChecker::getInstance();
        const Kelvra::UpdateConfiguration configured = checker.configuration();
        Kelvra::UpdateConfiguration asking = configured;
        asking.appPackageId = "io.kelvra.replay";
        asking.serverUrl = server.url("/alert/");
        checker.setConfiguration(asking);
        checker.checkForUpdate(true);
        const bool manual = publishedWithin("alert/alert_update_manual", 10000);
        checker.checkForUpdate(false);
        const bool automatic = publishedWithin("alert/alert_update", 10000) &&
                               publishedWithin("alert/alert_advisory", 0) &&
                               publishedWithin("alert/alert_breach_item", 0);
        checker.setConfiguration(configured);
        for (const QString& flow : {QString::fromStdString(server.url("")), dav_.origin()})
            cloud("sync", "poll_auth_details",
                  {{"url", flow},
                   {"bypass_SSL_cert", true},
                   {"no_of_attempts", 1},
                   {"attempt_delay", 0},
                   {"vault_uuid", "primary"}});
        const bool granted = publishedWithin("sync/nextcloud_auth_rcvd", 5000);
        const bool signIn = publishedWithin("utils/nextcloud_open_url", 0);
        const bool breaches = checkedForBreaches();
        const bool icons = siteIconsLookedUp();
        Kelvra::NetworkConfig::getInstance().setEnabled(false);
        QVERIFY(manual && automatic && granted);
        QVERIFY(signIn);
        QVERIFY(breaches);
        QVERIFY(icons);
        // Asked for without a service to ask, the check is answered as failed.
        checker.checkForUpdate(true);
    }

    bool backedUp(const QString& path)
    {
        std::unique_lock<std::mutex> lock(backupEnds_->mutex);
        const int before = backupEnds_->count;
        lock.unlock();
        if (!send("backup", "backup_all_vault", {{"path", path}}).value("success").toBool())
            return false;
        lock.lock();
        return backupEnds_->ended.wait_for(lock, std::chrono::minutes(1), [&] {
            return backupEnds_->count > before;
        }) && backupEnds_->made;
    }

    QJsonObject send(const char* type, const char* action, const QJsonObject& data)
    {
        return parse(
            core_->process(dump({{"type", type}, {"action", action}, {"vault_uuid", "primary"}, {"data", data}})));
    }
    QString protect(const QString& plain)
    {
        auto secret = Kelvra::makeSecureString(plain.toUtf8().constData());
        return QString::fromStdString(core_->encryptSecret(*secret));
    }

    void unlock()
    {
        auto secret = Kelvra::makeSecureString(kPassword);
        core_->processWithSecret(dump({{"type", "master"}, {"action", "unlock_password"}, {"data", QJsonObject()}}),
                                 *secret);
        // A lock with the vault kept open (for the PIN) ends as the program ends it.
        core_->process(dump({{"type", "master"}, {"action", "unlock_opened"}, {"data", QJsonObject()}}));
    }

    // An item of the template with every field filled in, under a title and with values
    // of the field types where they are given.
    bool addItem(const QString& templateUuid, const QString& title = QString(),
                 const QMap<QString, QString>& values = {})
    {
        const QJsonObject created = send("item", "create_item", {{"uuid", templateUuid}, {"vault_uuid", "primary"}});
        QJsonObject item = created.value("item").toObject();
        if (item.isEmpty())
            return false;
        QJsonArray fields;
        for (const QJsonValue& value : item.value("fields").toArray()) {
            QJsonObject field = value.toObject();
            const QString type = field.value("type").toString();
            field["value"] = protect(values.value(type, "value of " + type));
            fields.append(field);
        }
        item["fields"] = fields;
        item["note"] = protect("note of " + templateUuid);
        item["title"] = title.isEmpty() ? "A " + templateUuid : title;
        const QJsonObject added = send("item", "add", {{"item", item}, {"tags", QJsonArray{QJsonArray{"Work"}}}});
        if (!added.value("success").toBool())
            return false;
        const QString category = item.value("category").toString();
        lastAdded_ = item.value("uuid").toString();
        if (category == QLatin1String("login") && loginTemplate_.isEmpty())
            loginTemplate_ = templateUuid;
        if (!itemOfCategory_.count(category))
            itemOfCategory_[category] = item.value("uuid").toString();
        knownIds_ << category << templateUuid << item.value("uuid").toString();
        return true;
    }

    // The request with the vault's own protection, uuids and items.
    QJsonValue adapted(const QJsonValue& value, const QString& key)
    {
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            if (object.size() == 1 && object.contains("protected"))
                return protect(object.value("protected").toString());
            QJsonObject out;
            for (auto it = object.begin(); it != object.end(); ++it)
                out.insert(it.key(), adapted(it.value(), it.key()));
            return out;
        }
        if (value.isArray()) {
            QJsonArray out;
            for (const QJsonValue& element : value.toArray())
                out.append(adapted(element, key));
            return out;
        }
        // A new thing without a uuid of the test's core gets one, as the program's core gives it.
        if (value.isString() && value.toString().isEmpty() && creates_ && isUuidKey(key))
            return QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!value.isString() || value.toString().isEmpty())
            return value;
        if (isVaultKey(key))
            return vaultOfReplay_;
        if (isUuidKey(key) && !knownIds_.contains(value.toString())) {
            if (creates_)
                return QUuid::createUuid().toString(QUuid::WithoutBraces);
            if (namesItems_)
                return itemOfCategory_.at("login");
        }
        return value;
    }

    // What the vault must hold before a request of these is sent again, put in the
    // request in place of the test's own: an attachment, a tag, a field's history,
    // a second vault.
    using Preparation = void (ScriptedRepliesTest::*)(QJsonObject& data, const Recorded& recorded);
    const std::map<QString, Preparation> preparations_{
        {"attachment/get_data", &ScriptedRepliesTest::withAttachment},
        {"item/get_webform", &ScriptedRepliesTest::withWebform},
        {"generator/get_recipe", &ScriptedRepliesTest::withRecipe},
        {"master/erase_vault", &ScriptedRepliesTest::withVaultToErase},
        {"master/unlock_pin", &ScriptedRepliesTest::lockedWithPin},
        {"generator/check_filesize", &ScriptedRepliesTest::ofTheSecondVaultsKeyFile},
        {"attachment/add_attachment", &ScriptedRepliesTest::ofAFileOfTheReplay},
        {"icon/save_icon", &ScriptedRepliesTest::ofAPictureOfTheReplay},
        {"share/share_link", &ScriptedRepliesTest::ofACardOfTheLogin},
        {"share/share_import_link", &ScriptedRepliesTest::ofACardOfTheLogin},
        {"share/share_file", &ScriptedRepliesTest::ofACardFileOfTheLogin},
        {"item/get_item_field_history", &ScriptedRepliesTest::withFieldHistory},
        {"template/delete_template", &ScriptedRepliesTest::ofATemplateOfItsOwn},
        {"attachment/fetch_attachment", &ScriptedRepliesTest::withAttachment},
        {"master/enable_pin", &ScriptedRepliesTest::lockedForARefusal},
        {"generator/generate_keyfile", &ScriptedRepliesTest::writtenInTheReplaysFolder},
        {"backup/autobackup_all_vault", &ScriptedRepliesTest::writtenInTheReplaysFolder},
        {"vault/export_keyfile_for_vault", &ScriptedRepliesTest::writtenInTheReplaysFolder},
        {"folder/delete_folder", &ScriptedRepliesTest::withNewFolder},
        {"item/restore_history_field", &ScriptedRepliesTest::withFieldHistory},
        {"item/move_items_to_vault", &ScriptedRepliesTest::movedToSecondVault},
        {"item/copy_items_to_vault", &ScriptedRepliesTest::toSecondVault},
        {"item/add_or_update_totp_field", &ScriptedRepliesTest::ofALoginOfItsOwn},
        {"backup/backup_vault", &ScriptedRepliesTest::writtenInTheReplaysFolder},
        {"backup/get_backupinfo", &ScriptedRepliesTest::ofTheReplaysBackup},
        {"backup/restore_backup", &ScriptedRepliesTest::oneVaultOfTheReplaysBackup},
        {"/restore_backup", &ScriptedRepliesTest::ofTheReplaysBackupAtTheWelcome},
        {"master/validate_restore_vault", &ScriptedRepliesTest::ofAVaultFolderToRestore},
        {"icon/copy_icon_vault", &ScriptedRepliesTest::withCustomIcon},
        {"icon/get_icon", &ScriptedRepliesTest::withCustomIcon},
        {"master/open_derived", &ScriptedRepliesTest::closedForTheStoredKey},
        {"template/add_category", &ScriptedRepliesTest::namedForTheReplay},
        {"template/update_category", &ScriptedRepliesTest::ofACategoryOfItsOwn},
        {"template/delete_category", &ScriptedRepliesTest::ofACategoryOfItsOwn},
        {"template/get_template", &ScriptedRepliesTest::ofATemplateOfItsOwn},
        {"config/change_rootpath", &ScriptedRepliesTest::toAFolderOfTheReplay},
        {"config/update_rootpath", &ScriptedRepliesTest::movedFromTheReplaysFolder},
        {"master/change_password", &ScriptedRepliesTest::withTheReplaysKeyFile},
        {"master/open", &ScriptedRepliesTest::openedWithTheReplaysKeyFile},
        {"master/validate_master_password", &ScriptedRepliesTest::ofAVaultThatSyncs},
        {"folder/get_matching_tags", &ScriptedRepliesTest::matchingTheItemsTag},
        {"native_list/list_native", &ScriptedRepliesTest::ofTheReplaysGroups},
        {"native_list/search_native", &ScriptedRepliesTest::ofTheReplaysGroups},
        {"folder/get_folder_names", &ScriptedRepliesTest::ofAnItemInAFolder},
        {"item/get_first_field_value", &ScriptedRepliesTest::ofTheLoginThatKeepsItsFields},
        {"item/get_item", &ScriptedRepliesTest::withTheFindingsOfTheAudit},
        {"sync/get_sync", &ScriptedRepliesTest::withTheAccountItSyncsWith},
        {"master/upgrade_db5", &ScriptedRepliesTest::ofAFormerDatabaseInADataFolderOfItsOwn},
        {"common/get_user_info", &ScriptedRepliesTest::signedInOnTheLoopback},
        {"sync/enable_sync", &ScriptedRepliesTest::disabledAfterwards},
        {"restore/check_vault", &ScriptedRepliesTest::refusedOfTheFolderAVaultSyncsWith},
        {"sync/overwrite_cloud", &ScriptedRepliesTest::ofAVaultWhoseSyncFailed},
    };

    // The former generation's database, written by the core tests' fixture tool with the
    // replay's password; empty when the tool failed.
    QString formerDatabase()
    {
        const QString path = root_.path() + "/former/tarnova.db";
        if (QFileInfo::exists(path))
            return path;
        QDir().mkpath(QFileInfo(path).path());
        const QJsonObject record{{"uuid", "6f1c2a9e-4b73-4d08-9e5a-2c7b0d4e8f31"},
                                 {"updatetime", 1500},
                                 {"iconid", 21},
                                 {"name", "Harbour mail"},
                                 {"note", ""},
                                 {"templatetype", "login.default"},
                                 {"fields", QJsonArray{QJsonObject{{"uid", 11},
                                                                   {"updatetime", 1500},
                                                                   {"name", "Password"},
                                                                   {"value", "former secret"},
                                                                   {"type", "password"},
                                                                   {"sensitive", 1},
                                                                   {"isdeleted", 0}}}}};
        const QJsonObject card{{"uuid", record.value("uuid")},
                               {"record", QString(QJsonDocument(record).toJson(QJsonDocument::Compact))},
                               {"category", "login"},
                               {"update_time", 1500}};
        const QJsonObject description{
            {"kind", "encrypted"}, {"password", kPassword}, {"version", 5}, {"cards", QJsonArray{card}}};
        if (!writeFormerDatabase(path, description))
            return QString();
        return path;
    }
    // A request that makes the primary vault anew is asked in an empty data folder of its
    // own, from which the core goes back to the replay's vaults once it answered.
    void inADataFolderOfItsOwn()
    {
        send("config", "change_rootpath", {{"new_path", QString("%1/own %2/").arg(root_.path()).arg(++ownFolders_)}});
        afterwards_ = [this](const QJsonObject&) {
            send("config", "change_rootpath", {{"new_path", dataRoot_}});
            unlock();
        };
    }
    // The upgrade makes the primary vault anew. A refusal is asked of the test's own path,
    // which is gone.
    void ofAFormerDatabaseInADataFolderOfItsOwn(QJsonObject& data, const Recorded& recorded)
    {
        if (refused(recorded))
            return;
        data["path"] = formerDatabase();
        data.remove("path_cloud");
        secret_ = Kelvra::makeSecureString(kPassword);
        inADataFolderOfItsOwn();
    }
    // A restore at the welcome makes the primary vault of the replay's archive, which only a
    // core without one takes. A refusal is asked of the test's archive, which is gone.
    void ofTheReplaysBackupAtTheWelcome(QJsonObject& data, const Recorded& recorded)
    {
        if (refused(recorded))
            return;
        const QJsonObject info = send("backup", "get_backupinfo", {{"path", backup_}});
        data["backup_info"] = info.value("backup_info");
        data["backup_temp_path"] = info.value("backup_temp_path");
        inADataFolderOfItsOwn();
    }
    // The password is checked with a vault's folder as the core takes it down to restore it:
    // the primary vault of the replay's archive, as the core extracts it. A refusal is asked
    // of the test's folder, which is gone.
    void ofAVaultFolderToRestore(QJsonObject& data, const Recorded& recorded)
    {
        if (refused(recorded))
            return;
        const QJsonObject info = send("backup", "get_backupinfo", {{"path", backup_}});
        data["path"] = info.value("backup_temp_path").toString() + "primary/";
    }

    // A folder or category of the test's own is one of the vault that holds items.
    void ofTheReplaysGroups(QJsonObject& data, const Recorded&)
    {
        const QString filter = data.value("filter").toString();
        if (filter == QLatin1String("folder")) {
            data["uuid"] = workFolder_;
            data["vault_uuid"] = "primary";
        } else if (filter == QLatin1String("category") && !knownIds_.contains(data.value("uuid").toString())) {
            data["uuid"] = ownCategory_;
        }
    }
    // Every item of the vault is in a folder; the item the test made up is in none.
    void ofAnItemInAFolder(QJsonObject& data, const Recorded&)
    {
        data["uuid"] = inAFolder_;
        data["vault_uuid"] = "primary";
    }
    // The fields of the login that the other requests name are changed by them; the one in
    // the folder keeps its site and password.
    void ofTheLoginThatKeepsItsFields(QJsonObject& data, const Recorded&) { data["uuid"] = inAFolder_; }
    // An item that the scripted reply gives findings of the audit for is the audited login.
    void withTheFindingsOfTheAudit(QJsonObject& data, const Recorded& recorded)
    {
        const QJsonObject audit = recorded.reply.value("item").toObject().value("audit").toObject();
        for (auto it = audit.begin(); it != audit.end(); ++it)
            if (it.value().isArray() && !it.value().toArray().isEmpty())
                data["uuid"] = auditedLogin_;
    }

    // A search for tags finds the one every item of the replay's vault has.
    void matchingTheItemsTag(QJsonObject& data, const Recorded&) { data["search_text"] = "Wo"; }

    // The data is written to a file of the replay's own, as the test's folder is gone.
    void withAttachment(QJsonObject& data, const Recorded&)
    {
        data["uuid"] = attachmentUuid_;
        data["vault_uuid"] = "primary";
        if (data.contains("path"))
            data["path"] = root_.path() + "/out " + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    // The login keeps a form of one input that has all that a page's input may have; the
    // form is stored as one object where the scripted reply gives one.
    void withWebform(QJsonObject& data, const Recorded& recorded)
    {
        const QJsonObject input{{"htmlLabel", "User"}, {"htmlName", "user"},        {"htmlID", "user-id"},
                                {"htmlValue", "on"},   {"htmlPlaceholder", "Name"}, {"kelvraType", "username"},
                                {"item_field_uid", 1}};
        const QJsonArray forms{
            QJsonObject{{"location", "https://shop.example.com/login"}, {"fields", QJsonArray{input}}}};
        const QJsonValue stored = recorded.reply.value("webform").isObject() ? forms.first() : QJsonValue(forms);
        send("item", "update_webform",
             {{"uuid", itemOfCategory_.at("login")}, {"vault_uuid", "primary"}, {"form_data", stored}});
        data["uuid"] = itemOfCategory_.at("login");
    }
    // The generator's recipe as its page saves it.
    void withRecipe(QJsonObject&, const Recorded&)
    {
        const QJsonObject recipe{
            {"diceware", true},   {"d_digits", false},     {"excludeChars", ""}, {"forceall", false},
            {"includeChars", ""}, {"isExcludeChar", true}, {"length", 32},       {"listname", ""},
            {"ndigits", 1},       {"noambiguity", false},  {"norepeat", false},  {"nsymbols", 1},
            {"nuppercases", 1},   {"nwords", 7},           {"r_digits", true},   {"separators", "-"},
            {"symbols", true},    {"symbolsHistory", ""},  {"uppercase", false}, {"uppercases", true}};
        send("generator", "update_recipe", {{"recipe", recipe}});
    }
    // A vault of its own is erased, as the primary one never is and the others are needed;
    // a refusal is asked of a vault the core does not have.
    void withVaultToErase(QJsonObject& data, const Recorded& recorded)
    {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        data["vault_uuid"] = uuid;
        if (recorded.success == QJsonValue(false))
            return;
        auto secret = Kelvra::makeSecureString(kPassword);
        core_->processWithSecret(dump({{"type", "master"},
                                       {"action", "create"},
                                       {"vault_uuid", uuid},
                                       {"data", QJsonObject{{"vault_name", "To erase"}}}}),
                                 *secret);
    }
    // A file is written in a folder of the replay's own; a refusal is asked of a folder
    // below the attached file, which no one can make.
    void writtenInTheReplaysFolder(QJsonObject& data, const Recorded& recorded)
    {
        const QString folder = recorded.success == QJsonValue(false) ? "/scan.txt/" : "/";
        data["path"] = root_.path() + folder + QFileInfo(data.value("path").toString()).fileName();
    }
    // The program is locked with the request's PIN, or with another one for a refusal.
    void lockedWithPin(QJsonObject& data, const Recorded& recorded)
    {
        unlock();
        const QString pin = data.value("pin").toString();
        send("master", "enable_pin", {{"pin", recorded.success == QJsonValue(false) ? "another " + pin : pin}});
        send("master", "lock_pin", {});
        afterwards_ = [this](const QJsonObject&) { unlock(); };
    }
    // What the core writes when it shares the login with the passphrase: a link, and a
    // card file when the login is importable.
    QJsonObject sharedLogin(const QString& passphrase, bool importable)
    {
        const QJsonObject item{
            {"uuid", itemOfCategory_.at("login")}, {"vault_uuid", "primary"}, {"fields", QJsonArray()},
            {"attachments", QJsonArray()},         {"note", false},           {"plain", false},
            {"importable", importable ? "1" : "0"}};
        return parse(core_->processShare(
            dump({{"type", "share"},
                  {"action", "share_generate"},
                  {"data", QJsonObject{{"share_data_key", passphrase},
                                       {"share_data_options", QJsonObject{{"items", QJsonArray{item}}}}}}}),
            "primary"));
    }
    static QString passphraseOf(const Recorded& recorded)
    {
        const QJsonValue asked = recorded.request.value("data").toObject().value("share_data_key");
        return asked.toObject().value("protected").toString();
    }
    // A card the core wrote of the login, with the request's passphrase; the items to
    // take from it are the login.
    void ofACardOfTheLogin(QJsonObject& data, const Recorded& recorded)
    {
        const QString passphrase = passphraseOf(recorded);
        const QString login = itemOfCategory_.at("login");
        data["share_data_link"] = sharedLogin(passphrase, false).value("links").toArray().first();
        data["share_data_key"] = passphrase.isEmpty() ? QString() : protect(passphrase);
        QJsonArray taken = data.value("share_data_options").toArray();
        for (int i = 0; i < taken.size(); ++i)
            taken[i] = QJsonObject{{"uuid", login}};
        if (data.contains("share_data_options"))
            data["share_data_options"] = taken;
    }
    // The card file the core wrote of the login; a refusal is asked of the test's file,
    // which is gone.
    void ofACardFileOfTheLogin(QJsonObject& data, const Recorded& recorded)
    {
        if (refused(recorded))
            return;
        const QString passphrase = passphraseOf(recorded);
        data["share_data_file"] = sharedLogin(passphrase, true).value("importable");
        data["share_data_key"] = passphrase.isEmpty() ? QString() : protect(passphrase);
    }
    // The key file is the one the second vault was made with; a refusal is asked of one
    // that is not there.
    void ofTheSecondVaultsKeyFile(QJsonObject& data, const Recorded& recorded)
    {
        data["path"] = root_.path() + (recorded.success == QJsonValue(false) ? "/none.kelvrakey" : "/second.kelvrakey");
    }
    // The files named are the replay's own: the test's folder is gone.
    void ofAFileOfTheReplay(QJsonObject& data, const Recorded&)
    {
        QJsonArray attachments = data.value("attachments").toArray();
        for (int i = 0; i < attachments.size(); ++i) {
            QJsonObject attachment = attachments.at(i).toObject();
            attachment["path"] = root_.path() + "/scan.txt";
            attachment["item_uuid"] = itemOfCategory_.at("login");
            attachments[i] = attachment;
        }
        data["attachments"] = attachments;
    }
    void ofAPictureOfTheReplay(QJsonObject& data, const Recorded&)
    {
        data["path"] = KELVRA_RESOURCES_DIR "/images/emptystate/light-theme/empty_like_light.png";
    }
    void withNewFolder(QJsonObject& data, const Recorded&)
    {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        send("folder", "add_folder",
             {{"uuid", uuid},
              {"title", QString("To delete %1").arg(++folders_)},
              {"icon", "tag"},
              {"parent_uuid", ""},
              {"parent_vault_uuid", "primary"}});
        data["uuid"] = uuid;
        data["vault_uuid"] = "primary";
    }
    // A login of its own whose password changed once, so that its old value is in
    // its history: the requests before have changed the other login's fields.
    void withFieldHistory(QJsonObject& data, const Recorded&)
    {
        if (!addItem(loginTemplate_))
            return;
        const QString login = lastAdded_;
        const QJsonObject item =
            send("item", "get_item", {{"uuid", login}, {"vault_uuid", "primary"}}).value("item").toObject();
        int uid = -1;
        for (const QJsonValue& field : item.value("fields").toArray())
            if (uid < 0 && field.toObject().value("type").toString() == QLatin1String("password"))
                uid = field.toObject().value("item_field_uid").toInt();
        const QJsonObject changed{{"item_field_uid", uid}, {"value", protect("changed password")}};
        send("item", "update_fields_only", {{"item", QJsonObject{{"uuid", login}, {"fields", QJsonArray{changed}}}}});
        data["uuid"] = login;
        data["vault_uuid"] = "primary";
        data["item_field_uid"] = uid;
        data["history_index"] = 0;
    }
    // A failure is asked of a vault the core does not have, which is how it fails.
    void toSecondVault(QJsonObject& data, const Recorded& recorded)
    {
        data["vault_uuid"] = recorded.success == QJsonValue(false) ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                                   : QString(kSecondVault);
    }
    // A login of its own is moved, so the one that the other requests name stays.
    void movedToSecondVault(QJsonObject& data, const Recorded& recorded)
    {
        toSecondVault(data, recorded);
        if (!addItem(loginTemplate_))
            return;
        QJsonArray metas = data.value("item_meta_list").toArray();
        for (int i = 0; i < metas.size(); ++i) {
            QJsonObject meta = metas.at(i).toObject();
            meta["uuid"] = lastAdded_;
            meta["vault_uuid"] = "primary";
            metas[i] = meta;
        }
        data["item_meta_list"] = metas;
    }

    static bool refused(const Recorded& recorded) { return recorded.success == QJsonValue(false); }

    // A login of its own takes the code, so the one the other requests name keeps its fields.
    void ofALoginOfItsOwn(QJsonObject& data, const Recorded&)
    {
        if (!addItem(loginTemplate_))
            return;
        data["uuid"] = lastAdded_;
    }
    // The archive is one the core made of the replay's vaults; a refusal is asked of the
    // test's own path, which names no archive.
    void ofTheReplaysBackup(QJsonObject& data, const Recorded& recorded)
    {
        if (!refused(recorded))
            data["path"] = backup_;
    }
    // One vault of the replay's backup, the second one with its key file, becomes a new
    // vault; a refusal is asked of a vault that the backup does not hold. A restore of all
    // vaults would replace the ones the other requests name.
    void oneVaultOfTheReplaysBackup(QJsonObject& data, const Recorded& recorded)
    {
        if (data.value("welcome") != QJsonValue(false))
            return;
        const QJsonObject info = send("backup", "get_backupinfo", {{"path", backup_}});
        data["backup_info"] = info.value("backup_info");
        data["backup_temp_path"] = info.value("backup_temp_path");
        data["keyfile"] = root_.path() + "/second.kelvrakey";
        askedVault_ = refused(recorded) ? QUuid::createUuid().toString(QUuid::WithoutBraces) : QString(kSecondVault);
    }
    // A custom icon of the primary vault, copied to the second one; a refusal is asked of
    // an icon that no vault holds.
    void withCustomIcon(QJsonObject& data, const Recorded& recorded)
    {
        const QString key = data.contains("icon_uuid") ? "icon_uuid" : "uuid";
        data[key] = refused(recorded) ? QUuid::createUuid().toString(QUuid::WithoutBraces) : customIcon_;
        if (data.contains("target_vault_uuid") && !refused(recorded)) {
            data["src_vault_uuid"] = "primary";
            data["target_vault_uuid"] = kSecondVault;
        }
    }
    // The program opens with the stored key only after a lock that closed the vaults, and
    // sends a key that opens nothing as no key at all.
    void closedForTheStoredKey(QJsonObject&, const Recorded& recorded)
    {
        std::unique_ptr<Kelvra::SecureString> key;
        try {
            key = core_->processSecure("get_derived_key_for_vault", "primary");
        } catch (const std::exception&) {
        }
        send("master", "lock_closed", {});
        secret_ = refused(recorded) || !key ? Kelvra::makeSecureString("") : std::move(key);
        afterwards_ = [this](const QJsonObject&) { unlock(); };
    }
    QString ownCategory(const QString& title, const QString& icon)
    {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        send("template", "add_category",
             {{"uuid", uuid}, {"title", title}, {"icon", icon}, {"updated_at", 1}, {"vault_uuid", "primary"}});
        return uuid;
    }
    // A new category takes a name of the replay's own; a refusal is asked of a name that a
    // category of the vault already has.
    void namedForTheReplay(QJsonObject& data, const Recorded& recorded)
    {
        const QString title = QString("%1 %2").arg(data.value("title").toString()).arg(++categories_);
        if (refused(recorded))
            ownCategory(title, "1");
        data["title"] = title;
    }
    // A category of the replay's own is changed or deleted; a renaming is refused for a
    // name that another category of the vault has.
    void ofACategoryOfItsOwn(QJsonObject& data, const Recorded& recorded)
    {
        const QString title = QString("Own %1").arg(++categories_);
        data["uuid"] = ownCategory(title, data.value("icon") == QJsonValue("1") ? "2" : "1");
        if (!data.contains("title"))
            return;
        data["title"] = refused(recorded) ? QString("Taken %1").arg(categories_) : title + " renamed";
        if (refused(recorded))
            ownCategory(data.value("title").toString(), "1");
    }
    // A template the vault's owner made of the login's, under a title of its own; a
    // refusal is asked of the test's template, which no vault holds.
    void ofATemplateOfItsOwn(QJsonObject& data, const Recorded& recorded)
    {
        if (refused(recorded))
            return;
        QJsonObject own = send("template", "get_template", {{"uuid", loginTemplate_}, {"vault_uuid", "primary"}})
                              .value("template")
                              .toObject();
        own["uuid"] = QUuid::createUuid().toString(QUuid::WithoutBraces);
        own["title"] = QString("Own template %1").arg(++categories_);
        own["vault_uuid"] = "primary";
        send("template", "add_template", own);
        data["uuid"] = own.value("uuid");
    }
    // The program changes to a data folder that holds a vault: the replay's own. A refusal
    // is asked of a folder below the attached file, which no one can make.
    void toAFolderOfTheReplay(QJsonObject& data, const Recorded& recorded)
    {
        data["new_path"] = refused(recorded) ? root_.path() + "/scan.txt/KelvraData" : dataRoot_;
    }
    // The vaults move from the core's data folder to a new one beside it; a refusal is
    // asked of a folder inside the current one, which the move would delete with it.
    void movedFromTheReplaysFolder(QJsonObject& data, const Recorded& recorded)
    {
        data["old_path"] = dataRoot_;
        if (refused(recorded)) {
            data["new_path"] = dataRoot_ + "Inside/Kelvra/";
            return;
        }
        // The program names a folder below the one the user chose, which is there.
        const QString chosen = QString("%1/moved %2/").arg(root_.path()).arg(++moves_);
        QDir().mkpath(chosen);
        const QString moved = chosen + "Kelvra/";
        data["new_path"] = moved;
        afterwards_ = [this, moved](const QJsonObject& answer) {
            if (grants(answer))
                dataRoot_ = moved;
        };
    }

    // The primary vault takes the key file the core wrote for the replay, or gives it up.
    bool rekeyPrimary(bool withKeyFile)
    {
        QJsonObject data{{"have_keyfile", withKeyFile}};
        if (withKeyFile)
            data["keyfile"] = root_.path() + "/primary.kelvrakey";
        auto secret = Kelvra::makeSecureString(kPassword);
        return parse(core_->processWithSecret(dump({{"type", "master"},
                                                    {"action", "change_password"},
                                                    {"vault_uuid", "primary"},
                                                    {"data", data}}),
                                              *secret))
            .value("success")
            .toBool();
    }
    // A login with the title, its site's address and a password that the searches of
    // passwords find.
    QString addLogin(const QString& title, const QString& url)
    {
        return addItem(loginTemplate_, title, {{"url", url}, {"password", "kit of " + title}}) ? lastAdded_ : QString();
    }
    static QJsonArray metaOf(const QString& uuid) { return {QJsonObject{{"uuid", uuid}, {"vault_uuid", "primary"}}}; }

    // A login taken in as the core imports its own export, with passwords of long ago:
    // one that expired, one that expires within days, both from before the site's breach,
    // on a site that offers a second factor the login has none of.
    QString importedAuditedLogin()
    {
        if (!addItem(loginTemplate_))
            return QString();
        const QString source = lastAdded_;
        const QJsonObject exported = send(
            "import_export", "export_selected",
            {{"import_export_data_selected", QString(QJsonDocument(metaOf(source)).toJson(QJsonDocument::Compact))},
             {"import_export_data_only_items", true}});
        QJsonObject document = QJsonDocument::fromJson(exported.value("result").toString().toUtf8()).object();
        QJsonObject item = document.value("items").toArray().first().toObject();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const qint64 longAgo = 1262304000; // 2010, before the site's breach
        const qint64 day = 86400;
        QJsonArray fields;
        for (const QJsonValue& value : item.value("fields").toArray()) {
            QJsonObject field = value.toObject();
            const QString type = field.value("type").toString();
            if (type == QLatin1String("totp"))
                continue;
            if (type == QLatin1String("url"))
                field["value"] = "https://adobe.com/login";
            if (type == QLatin1String("password")) {
                field["value"] = "123456";
                field["value_updated_at"] = longAgo;
                field["expiry"] = 30 * day;
                // A second password of four months ago that expires in three days.
                QJsonObject expiring = field;
                expiring.remove("uid");
                expiring["value"] = "abcdef";
                expiring["value_updated_at"] = now - 120 * day;
                expiring["expiry"] = 123 * day;
                fields.append(expiring);
            }
            fields.append(field);
        }
        item["fields"] = fields;
        item["title"] = "Audited";
        document["items"] = QJsonArray{item};
        const QJsonObject imported =
            send("import_export", "import",
                 {{"import_export_data", QString(QJsonDocument(document).toJson(QJsonDocument::Compact))}});
        if (!imported.value("success").toBool())
            return QString();
        // The core gives an imported item a uuid of its own: the one whose password expires soon.
        const auto expiring = core_->processNativeList(
            "list_native", dump({{"filter", "expiring"}, {"expiryuuid", "expiring-soon"}}), "primary");
        return expiring.rows.size() == 1 ? QString::fromStdString(expiring.rows.front().uuid) : QString();
    }

    // What the scripted lists show: logins of the sites the tests ask about, titled as their
    // searches ask, one used lately and a favourite, one in the trash, one of a category of
    // the vault's own; the folder they are all in; a login with findings of the audit.
    void addWhatTheListsShow()
    {
        const QString shop = addLogin("item1", "https://shop.example.com:8443/login");
        const QString org = addLogin("item099", "https://www.example.org");
        const QString trashed = addLogin("Trashed", "https://example.com");
        const QString own = addLogin("Of its own category", "https://other.org");
        QVERIFY(!shop.isEmpty() && !org.isEmpty() && !trashed.isEmpty() && !own.isEmpty());
        inAFolder_ = shop;
        ownCategory_ = ownCategory("Listed", "1");
        auditedLogin_ = importedAuditedLogin();
        QVERIFY(!auditedLogin_.isEmpty());
        knownIds_ << auditedLogin_;
        const QJsonArray tags =
            send("folder", "get_matching_tags", {{"search_text", "Work"}}).value("folders").toArray();
        QVERIFY(!tags.isEmpty());
        workFolder_ = tags.first().toObject().value("uuid").toString();
        const auto granted = [this](const char* action, const QJsonObject& data) {
            const QJsonObject answer = send("item", action, data);
            return answer.value("success").toBool() ? QString()
                                                    : QString(action) + ": " + QJsonDocument(answer).toJson();
        };
        for (const QString& failed :
             {granted("add_recent", {{"uuid", org}, {"vault_uuid", "primary"}}),
              granted("update_fav", {{"item_meta_list", metaOf(shop)}, {"favorite", 1}}),
              granted("move_trash", {{"item_meta_list", metaOf(trashed)}}),
              granted("change_item_category", {{"item_meta_list", metaOf(own)}, {"uuid", ownCategory_}})})
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // A new key file is one the core wrote; the vault that took it gives it up again, as the
    // other requests open the vaults with the password alone.
    void withTheReplaysKeyFile(QJsonObject& data, const Recorded&)
    {
        if (!data.contains("keyfile"))
            return;
        data["keyfile"] = root_.path() + "/primary.kelvrakey";
        afterwards_ = [this](const QJsonObject& answer) {
            if (grants(answer))
                rekeyPrimary(false);
        };
    }
    // A vault opened with a key file has one: the primary vault takes the replay's for the
    // request and gives it up after it. A refusal names the test's file, which is not there.
    void openedWithTheReplaysKeyFile(QJsonObject& data, const Recorded& recorded)
    {
        if (!data.contains("keyfile") || refused(recorded) || !rekeyPrimary(true))
            return;
        data["keyfile"] = root_.path() + "/primary.kelvrakey";
        afterwards_ = [this](const QJsonObject&) { rekeyPrimary(false); };
    }

    // A vault of its own syncs with a folder: the cloud's entry checks the password with
    // the copy that the sync took of it. A refusal is asked with another password.
    void ofAVaultThatSyncs(QJsonObject& data, const Recorded& recorded)
    {
        if (syncingVault_.isEmpty())
            syncingVault_ = vaultSyncingWithAFolder();
        data["vault_uuid"] = syncingVault_;
        if (refused(recorded))
            secret_ = Kelvra::makeSecureString("not the vault's password");
    }
    // The state of a sync that names the account or an error is asked of the vault that
    // syncs with a folder.
    void withTheAccountItSyncsWith(QJsonObject& data, const Recorded& recorded)
    {
        if (recorded.reply.contains("isError") || recorded.reply.contains("userinfo"))
            ofAVaultThatSyncs(data, recorded);
    }
    QJsonObject cloud(const char* type, const char* action, const QJsonObject& data)
    {
        const auto request =
            Kelvra::makeSecureString(dump({{"type", type}, {"action", action}, {"data", data}}).c_str());
        const auto reply = core_->processCloud(*request);
        return reply ? parse(std::string(reply->data(), reply->size())) : QJsonObject();
    }
    // The OAuth services answer on 127.0.0.1, with a client of the replay's own: a code is
    // exchanged there for an account. Sync runs of those services reach no further either.
    void signInsOnTheLoopback()
    {
        QVERIFY(accounts_.listening());
        accounts_.answer("/oauth2/token", dump({{"access_token", "replay-token"}, {"account_id", "dbid:replay"}}));
        accounts_.answer("/2/users/get_current_account",
                         dump({{"email", "replay@127.0.0.1"}, {"name", QJsonObject{{"display_name", "Replay"}}}}));
        accounts_.answer(
            "/oauth2/v4/token",
            dump({{"access_token", "replay-token"}, {"refresh_token", "replay-renewal"}, {"expires_in", 3600}}));
        accounts_.answer(
            "/drive/v3/about",
            dump({{"user", QJsonObject{{"displayName", "Replay"}, {"emailAddress", "replay@127.0.0.1"}}}}));
        namespace Services = Kelvra::CloudServiceSettings;
        const std::string base = accounts_.url("");
        Services::setDropboxHosts({base, base, base});
        Services::setEndpoint(Services::Endpoint::GoogleApis, base);
        Services::setEndpoint(Services::Endpoint::GoogleAccounts, base);
        for (const int remote : {2, 4})
            Services::setBuiltInClient(remote, {"replay-client", "replay-client-word", "kelvraauth://oauth"});
    }
    // A sign-in that the service took: the redirect brings the state of a sign-in that the
    // core began, and its code is exchanged on 127.0.0.1 with the network on for it alone.
    void signedInOnTheLoopback(QJsonObject& data, const Recorded& recorded)
    {
        if (data.contains("webdav_json")) {
            onTheLoopbackDav(data);
            return;
        }
        if (recorded.result != QJsonValue(true) || !data.contains("auth_result_url"))
            return;
        const QJsonObject link = cloud("common", "get_auth_url", {{"cloud_id", data.value("cloud_id")}});
        const QString state = QUrlQuery(QUrl(link.value("auth_url").toString())).queryItemValue("state");
        QUrl redirect(data.value("auth_result_url").toString());
        QUrlQuery query(redirect);
        query.removeAllQueryItems("state");
        query.addQueryItem("state", state);
        redirect.setQuery(query);
        data["auth_result_url"] = redirect.toString();
        Kelvra::NetworkConfig::getInstance().setEnabled(true);
        afterwards_ = [](const QJsonObject&) { Kelvra::NetworkConfig::getInstance().setEnabled(false); };
    }
    int publishedCount(const QString& key)
    {
        std::lock_guard<std::mutex> lock(published_->mutex);
        return published_->counts[key];
    }
    // A WebDAV sign-in without a pinned key asks the server on 127.0.0.1 under the test's
    // account, with the network on until the core has told the check's result.
    void onTheLoopbackDav(QJsonObject& data)
    {
        QJsonObject account = QJsonDocument::fromJson(data.value("webdav_json").toString().toUtf8()).object();
        if (data.value("cloud_id") != QJsonValue(9) || account.contains("wifisync_pin") || dav_.url().isEmpty())
            return;
        account["url"] = dav_.url();
        account["bypass_SSL_cert"] = false;
        data["webdav_json"] = QString::fromUtf8(QJsonDocument(account).toJson(QJsonDocument::Compact));
        const int before = publishedCount("sync/webdav_auth");
        Kelvra::NetworkConfig::getInstance().setEnabled(true);
        afterwards_ = [this, before](const QJsonObject&) {
            for (int waited = 0; publishedCount("sync/webdav_auth") == before && waited < 10000; waited += 20)
                QTest::qWait(20);
            Kelvra::NetworkConfig::getInstance().setEnabled(false);
        };
    }
    // Waits until the vault's sync run, as the first upload, has ended.
    void untilIdle(const QString& vault)
    {
        for (int waited = 0;
             cloud("sync", "get_sync", {{"vault_uuid", vault}}).value("running").toBool() && waited < 10000;
             waited += 20)
            QTest::qWait(20);
    }
    // Runs the vault's sync until the core has published the event ("type/name") once more.
    bool ranUntil(const QString& vault, const QString& event)
    {
        const int before = publishedCount(event);
        cloud("sync", "sync_now", {{"vault_uuid", vault}});
        for (int waited = 0; publishedCount(event) == before && waited < 10000; waited += 20)
            QTest::qWait(20);
        return publishedCount(event) > before;
    }
    // What the core tells of the runs of a vault that syncs with a folder: an item added to
    // it goes up and the run ends; a run that finds the folder's copy gone tells so; an
    // earlier copy put back is merged into the vault.
    void publishWhatSyncRunsTell()
    {
        const QString vault = vaultSyncingWithAFolder("/runs");
        // The first upload ends before the runs are asked for, which would abort it.
        untilIdle(vault);
        // The folder's copy before the item is added: another device's, which lacks it.
        std::map<QString, QByteArray> before;
        for (QDirIterator it(root_.path() + "/runs", QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            before[file.fileName()] = file.readAll();
        }
        const QJsonObject created =
            parse(core_->process(dump({{"type", "item"},
                                       {"action", "create_item"},
                                       {"vault_uuid", vault},
                                       {"data", QJsonObject{{"uuid", loginTemplate_}, {"vault_uuid", vault}}}})));
        QJsonObject item = created.value("item").toObject();
        item["title"] = "Synced login";
        const QJsonObject added = parse(core_->process(
            dump({{"type", "item"}, {"action", "add"}, {"vault_uuid", vault}, {"data", QJsonObject{{"item", item}}}})));
        QVERIFY2(added.value("success").toBool(), QJsonDocument(added).toJson().constData());
        const auto ran = [this, &vault](const QString& event) { return ranUntil(vault, event); };
        QVERIFY(ran("sync/sync_done"));
        QStringList copies;
        for (QDirIterator it(root_.path() + "/runs", QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            copies << it.next();
        QVERIFY(!copies.isEmpty());
        for (const QString& copy : copies)
            QVERIFY(QFile::rename(copy, copy + ".away"));
        QVERIFY(ran("sync/sync_cloud_empty"));
        // The other device's copy comes back, which the vault has not merged yet.
        for (const QString& copy : copies) {
            QFile file(copy);
            const auto earlier = before.find(copy);
            QVERIFY(file.open(QIODevice::WriteOnly) &&
                    file.write(earlier != before.end() ? earlier->second : QByteArray()) >= 0);
        }
        QVERIFY(ran("sync/sync_done"));
        QVERIFY(publishedCount("sync/local_vault_changed") > 0);
        // The replay's requests find only the vault that syncs with the other folder.
        cloud("sync", "disable_sync", {{"vault_uuid", vault}});
    }
    // The core overwrites the cloud's copy only after a run found it differing from the vault
    // or failed: a vault of its own syncs with a folder whose copy another device left
    // unreadable, and its run fails. A refusal is asked of a vault that does not sync.
    void ofAVaultWhoseSyncFailed(QJsonObject& data, const Recorded& recorded)
    {
        if (refused(recorded))
            return;
        const QString vault = vaultSyncingWithAFolder("/unreadable");
        untilIdle(vault);
        for (QDirIterator it(root_.path() + "/unreadable", QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile file(it.next());
            if (!file.open(QIODevice::WriteOnly) || file.write("no vault") < 0)
                return;
        }
        ranUntil(vault, "sync/sync_error");
        data["vault_uuid"] = vault;
        afterwards_ = [this, vault](const QJsonObject&) { cloud("sync", "disable_sync", {{"vault_uuid", vault}}); };
    }
    // The core refuses a restore from an account that another vault syncs with: the folder
    // that the replay's vault syncs with.
    void refusedOfTheFolderAVaultSyncsWith(QJsonObject& data, const Recorded& recorded)
    {
        if (!refused(recorded))
            return;
        if (syncingVault_.isEmpty())
            syncingVault_ = vaultSyncingWithAFolder();
        data["cloud_id"] = 8;
        data["userinfo"] = QJsonObject{{"auth_result_url", root_.path() + "/cloud"}, {"cloud_id", 8}};
    }
    // A vault syncs with one account at a time: an account that a request enabled is given up
    // before the next one is.
    void disabledAfterwards(QJsonObject& data, const Recorded& recorded)
    {
        if (refused(recorded))
            return;
        const QString vault = data.value("vault_uuid").toString();
        afterwards_ = [this, vault](const QJsonObject& answer) {
            if (answer.value("success").toBool())
                cloud("sync", "disable_sync", {{"vault_uuid", vault}});
        };
    }
    // The core takes a new PIN only while the program is open.
    void lockedForARefusal(QJsonObject&, const Recorded& recorded)
    {
        if (!refused(recorded))
            return;
        send("master", "lock_closed", {});
        afterwards_ = [this](const QJsonObject&) { unlock(); };
    }
    QString vaultSyncingWithAFolder(const QString& folder = "/cloud")
    {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto secret = Kelvra::makeSecureString(kPassword);
        core_->processWithSecret(dump({{"type", "master"},
                                       {"action", "create"},
                                       {"vault_uuid", uuid},
                                       {"data", QJsonObject{{"vault_name", "Synced"}}}}),
                                 *secret);
        const QJsonObject account{{"auth_result_url", root_.path() + folder}, {"cloud_id", 8}};
        const auto request = Kelvra::makeSecureString(
            dump({{"type", "sync"},
                  {"action", "enable_sync"},
                  {"data",
                   QJsonObject{
                       {"vault_uuid", uuid}, {"cloud_id", 8}, {"userinfo", account}, {"sync_force_upload", true}}}})
                .c_str());
        core_->processCloud(*request);
        const QString copy =
            QString::fromStdString(Kelvra::Config::getInstance().getSyncPathForVault(uuid.toStdString())) +
            "folder.kelvradb";
        for (int waited = 0; waited < 300 && !QFile::exists(copy); ++waited)
            QTest::qWait(100);
        return uuid;
    }

    static bool grants(const QJsonObject& answer)
    {
        return answer.value("success") == QJsonValue(true) || answer.value("result") == QJsonValue(true);
    }

    // A scripted refusal stands for the core's refusal of a vault it cannot act on, or of
    // a locked program: the request that the open vault grants is asked again of a vault
    // the core does not have, and then while the program is locked. An action that the core
    // grants in every state is asked without the key it needs (kRefusedWithout), or else with
    // data that is no object, which the core's dispatchers refuse before any action runs.
    QJsonObject refusal(const Recorded& recorded)
    {
        // A password that is checked is refused when it is another one.
        static const QStringList checks{"open", "verify_password", "unlock_password"};
        if (recorded.entry == "processWithSecret" && checks.contains(recorded.request.value("action").toString())) {
            password_ = "not the vault's password";
            QJsonObject answer = realReply(recorded);
            // An open program takes any password; the program asks for one only while locked.
            if (grants(answer)) {
                send("master", "lock_closed", {});
                locked_ = true;
                answer = realReply(recorded);
                locked_ = false;
                unlock();
            }
            password_ = kPassword;
            if (!grants(answer))
                return answer;
        }
        vaultOfReplay_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QJsonObject answer = realReply(recorded);
        vaultOfReplay_ = "primary";
        const QString needed = kRefusedWithout.value(recorded.key());
        if (grants(answer) && !needed.isEmpty()) {
            refusedAs_ = [needed](QJsonObject& request) {
                QJsonObject data = request.value("data").toObject();
                data.remove(needed);
                request["data"] = data;
            };
            return realReply(recorded);
        }
        // Locked with its vaults closed, or with the security settings closed as well.
        for (const char* lock : {"lock_closed", "lock_all"}) {
            if (!grants(answer))
                return answer;
            send("master", lock, {});
            locked_ = true;
            answer = realReply(recorded);
            locked_ = false;
            unlock();
        }
        if (grants(answer)) {
            refusedAs_ = [](QJsonObject& request) { request["data"] = QJsonArray(); };
            answer = realReply(recorded);
        }
        return answer;
    }

    QJsonObject realReply(const Recorded& recorded)
    {
        const QString type = recorded.request.value("type").toString();
        const QString action = recorded.request.value("action").toString();
        creates_ = action.startsWith(QLatin1String("add")) || action.startsWith(QLatin1String("create"));
        namesItems_ = type == QLatin1String("item") || type == QLatin1String("attachment") ||
                      type == QLatin1String("audit") || type == QLatin1String("utils") ||
                      type == QLatin1String("share");
        QJsonObject adaptedRequest = adapted(recorded.request, QString()).toObject();
        // A vault command of an earlier request may have closed the vault; a preparation
        // may close it again.
        if ((type == QLatin1String("master") || endsTheVault(recorded.key())) && !locked_)
            unlock();
        const auto preparation = preparations_.find(recorded.key());
        if (preparation != preparations_.end()) {
            QJsonObject data = adaptedRequest.value("data").toObject();
            (this->*preparation->second)(data, recorded);
            adaptedRequest["data"] = data;
        }
        if (!askedVault_.isEmpty())
            adaptedRequest["vault_uuid"] = std::exchange(askedVault_, QString());
        if (const auto refusedAs = std::exchange(refusedAs_, nullptr))
            refusedAs(adaptedRequest);
        // A vault is created under a uuid of its own, as the program makes one up for it; it
        // is refused under the uuid of a vault the core has.
        if (action == QLatin1String("create") && recorded.entry == "processWithSecret")
            adaptedRequest["vault_uuid"] = vaultOfReplay_ == QLatin1String("primary")
                                               ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                               : QString("primary");
        // The secure entry gives the secrets of a vault the primary one keeps them for.
        if (recorded.entry == "processSecure" && recorded.request.value("vault_uuid") != QLatin1String("primary"))
            adaptedRequest["vault_uuid"] = kSecondVault;
        // Of the replay's vaults only the second one has a key file to export.
        if (recorded.key() == QLatin1String("vault/export_keyfile_for_vault") &&
            vaultOfReplay_ == QLatin1String("primary"))
            adaptedRequest["vault_uuid"] = kSecondVault;
        const QJsonObject answer = askedOfTheCore(recorded, dump(adaptedRequest));
        secret_.reset();
        readPublished();
        if (const auto afterwards = std::exchange(afterwards_, nullptr))
            afterwards(answer);
        return answer;
    }

    QJsonObject askedOfTheCore(const Recorded& recorded, const std::string& request)
    {
        const QString action = recorded.request.value("action").toString();
        try {
            if (recorded.entry == "processWithSecret") {
                const auto secret = secret_ ? std::move(secret_) : Kelvra::makeSecureString(password_);
                // The program asks the cloud's own entry whether the password opens a cloud's copy.
                if (action == QLatin1String("validate_master_password"))
                    return parse(
                        Kelvra::CloudCommandProcessor::getInstance().validateCloudMasterPassword(request, *secret));
                return parse(core_->processWithSecret(request, *secret));
            }
            if (recorded.entry == "processNativeList") {
                const QJsonObject asked = parse(request);
                const auto result = core_->processNativeList(asked.value("action").toString().toStdString(),
                                                             dump(asked.value("data").toObject()),
                                                             asked.value("vault_uuid").toString().toStdString());
                return ScriptedReplyLog::listReply(result);
            }
            if (recorded.entry == "processSecure") {
                const QJsonObject asked = parse(request);
                try {
                    const auto secret =
                        core_->processSecure(action.toStdString(), asked.value("vault_uuid").toString().toStdString());
                    return ScriptedReplyLog::secureReply(secret.get());
                } catch (const std::exception&) {
                    // The program's bridge takes a refusal as no secret.
                    return ScriptedReplyLog::secureReply(nullptr);
                }
            }
            if (recorded.entry == "processShare")
                return parse(core_->processShare(request, "primary"));
            if (recorded.entry == "processCloud") {
                auto secret = Kelvra::makeSecureString(request.c_str());
                const auto reply = core_->processCloud(*secret);
                return reply ? parse(std::string(reply->data(), reply->size())) : QJsonObject();
            }
            return parse(core_->process(request));
        } catch (const std::exception& e) {
            return {{"thrown", e.what()}};
        }
    }

    // Each event a test published as the core's, held against the events of that type and
    // name that the real core published during the replay: the same way of publishing,
    // and the data in the shape of one of theirs.
    QStringList eventDifferences(const QList<RecordedEvent>& events, Excused& excused, int& compared,
                                 NotYetInTheScripts& notYet) const
    {
        QStringList faults;
        QSet<QString> seen;
        std::set<QString> notPublished;
        std::set<std::pair<QString, QString>> deliberate;
        for (const RecordedEvent& event : events) {
            const QString key = event.key();
            if (event.deliberate) {
                deliberate.insert({event.program, key});
                if (!kDeliberateEvents.contains({event.program, key}))
                    faults << QString("event %1 (%2, %3): published unlike the core on purpose, but not listed so")
                                  .arg(key, event.program, event.core);
                continue;
            }
            const QString shape = QJsonDocument::fromVariant(event.data.toVariant()).toJson(QJsonDocument::Compact);
            if (seen.contains(event.program + " " + key + " " + shape))
                continue;
            seen.insert(event.program + " " + key + " " + shape);
            const auto published = publishedShapes_.find(key);
            const QString where = QString("event %1 (%2, %3)").arg(key, event.program, event.core);
            if (kEventsNotPublished.contains(key)) {
                notPublished.insert(key);
                if (published != publishedShapes_.end())
                    faults << QString("%1: listed as not published (%2), but the real core publishes it")
                                  .arg(where, kEventsNotPublished.value(key));
                continue;
            }
            if (published == publishedShapes_.end()) {
                faults << where + ": the real core published no such event";
                continue;
            }
            if (publishedSecure_.at(key) != event.secure)
                faults << QString("%1: published %2 secure event, the real core publishes it %3")
                              .arg(where, event.secure ? "as a" : "as no",
                                   publishedSecure_.at(key) ? "secure" : "plain");
            ++compared;
            // KELVRA_SHOW_REPLIES="event type/name" prints the event's shapes, the test's and the core's.
            if (qEnvironmentVariable("KELVRA_SHOW_REPLIES") == "event " + key)
                for (const QJsonValue& real : published->second)
                    std::fprintf(
                        stderr, "%s %s\n  scripted %s\n  real %s\n", qPrintable(event.program), qPrintable(key),
                        qPrintable(shape),
                        QJsonDocument::fromVariant(real.toVariant()).toJson(QJsonDocument::Compact).constData());
            QStringList best;
            bool first = true;
            for (const QJsonValue& real : published->second) {
                QStringList found;
                for (const QString& difference : shapeDifferences(event.data, real)) {
                    const QString otherState = ofAnotherState("event " + key, difference);
                    if (otherState.isEmpty())
                        found << difference;
                    else
                        excused.otherStates.insert({"event " + key, otherState});
                }
                if (first || found.size() < best.size())
                    best = found;
                first = false;
            }
            for (const QString& difference : best)
                if (!notYet.excuses(event.program, "event " + key, difference))
                    faults << where + ": data." + difference;
        }
        for (auto it = kEventsNotPublished.begin(); it != kEventsNotPublished.end(); ++it)
            if (!notPublished.count(it.key()))
                faults << QString("event %1: listed as not published (%2), but no test publishes it")
                              .arg(it.key(), it.value());
        for (auto it = kDeliberateEvents.begin(); it != kDeliberateEvents.end(); ++it)
            if (!deliberate.count({it.key().first, it.key().second}))
                faults << QString("event %1 (%2): listed as published unlike the core on purpose (%3), but no test "
                                  "publishes it so")
                              .arg(it.key().second, it.key().first, it.value());
        return faults;
    }

private slots:
    // The comparison itself, on shapes as ScriptedReplyLog writes them.
    void shapesAreComparedAsTheRealCoreGivesThem_data()
    {
        QTest::addColumn<QJsonObject>("scripted");
        QTest::addColumn<QJsonObject>("real");
        QTest::addColumn<QStringList>("differences");
        QTest::newRow("a key only the real reply has")
            << QJsonObject{{"success", "bool"}} << QJsonObject{{"success", "bool"}, {"n", "number"}}
            << QStringList{"n: not in the scripted reply"};
        QTest::newRow("a key only the real array's element has")
            << QJsonObject{{"rows", QJsonArray{QJsonObject{{"uuid", "text"}}}}}
            << QJsonObject{{"rows", QJsonArray{QJsonObject{{"uuid", "text"}, {"fields", QJsonArray()}}}}}
            << QStringList{"rows[].fields: not in the scripted reply"};
        QTest::newRow("no keys where the real data has some") << QJsonObject() << QJsonObject{{"vault_uuid", "text"}}
                                                              << QStringList{"vault_uuid: not in the scripted reply"};
        QTest::newRow("no keys where the real object has some")
            << QJsonObject{{"data", QJsonObject()}} << QJsonObject{{"data", QJsonObject{{"n", "number"}}}}
            << QStringList{"data.n: not in the scripted reply"};
        QTest::newRow("no keys on both sides") << QJsonObject() << QJsonObject() << QStringList();
        QTest::newRow("a key the real reply lacks")
            << QJsonObject{{"success", "bool"}, {"n", "number"}} << QJsonObject{{"success", "bool"}}
            << QStringList{"n: not in the real reply"};
        QTest::newRow("another type") << QJsonObject{{"n", "text"}} << QJsonObject{{"n", "number"}}
                                      << QStringList{"n: plain text in the scripted reply, a number in the real one"};
        QTest::newRow("an empty text is either")
            << QJsonObject{{"t", "empty"}} << QJsonObject{{"t", "protected"}} << QStringList();
        QTest::newRow("elements where the real array is empty")
            << QJsonObject{{"rows", QJsonArray{QJsonObject{{"uuid", "text"}}}}} << QJsonObject{{"rows", QJsonArray()}}
            << QStringList{"rows" + kEmptyInTheRealReply};
        QTest::newRow("keys where the real object is empty")
            << QJsonObject{{"userinfo", QJsonObject{{"cloud_id", "number"}}}}
            << QJsonObject{{"userinfo", QJsonObject()}} << QStringList{"userinfo" + kEmptyInTheRealReply};
        QTest::newRow("an array where the real reply has an object")
            << QJsonObject{{"userinfo", QJsonArray()}} << QJsonObject{{"userinfo", QJsonObject()}}
            << QStringList{"userinfo: an array in the scripted reply, an object in the real one"};
        QTest::newRow("empty on both sides")
            << QJsonObject{{"rows", QJsonArray()}} << QJsonObject{{"rows", QJsonArray()}} << QStringList();
        QTest::newRow("an element held against the real one it matches best")
            << QJsonObject{{"rows", QJsonArray{QJsonObject{{"a", "text"}}}}}
            << QJsonObject{{"rows", QJsonArray{QJsonObject{{"b", "text"}}, QJsonObject{{"a", "text"}}}}}
            << QStringList();
        const QJsonObject protectedOrEmpty{
            {"fields", QJsonArray{QJsonObject{{"value", "protected"}}, QJsonObject{{"value", "empty"}}}}};
        QTest::newRow("plain text where the real elements are protected or empty")
            << QJsonObject{{"fields", QJsonArray{QJsonObject{{"value", "text"}}}}} << protectedOrEmpty
            << QStringList{"fields[].value: plain text in the scripted reply, protected text in the real one"};
        QTest::newRow("an empty text where the real elements are protected or empty")
            << QJsonObject{{"fields", QJsonArray{QJsonObject{{"value", "empty"}}}}} << protectedOrEmpty
            << QStringList();
        QTest::newRow("plain text where the real elements hold plain text too")
            << QJsonObject{{"fields", QJsonArray{QJsonObject{{"value", "text"}}}}}
            << QJsonObject{{"fields", QJsonArray{QJsonObject{{"value", "protected"}}, QJsonObject{{"value", "text"}}}}}
            << QStringList();
    }
    void shapesAreComparedAsTheRealCoreGivesThem()
    {
        QFETCH(QJsonObject, scripted);
        QFETCH(QJsonObject, real);
        QFETCH(QStringList, differences);
        QCOMPARE(shapeDifferences(scripted, real), differences);
    }

    void initTestCase()
    {
        const QString path = root_.path() + "/";
        // The replayed requests start syncs with clouds, breach checks and favicon updates
        // and name the tests' proxies; none of them may reach past this machine.
        Kelvra::NetworkConfig::getInstance().setEnabled(false);
        signInsOnTheLoopback();
        // The data folder is one of its own, so that a move of it leaves the replay's files.
        dataRoot_ = path + "data/";
        QDir().mkpath(dataRoot_ + "temp");
        // With the breaches and the sites of a second factor that the program gives its core.
        QJsonObject config = coreConfigData(dataRoot_, KELVRA_RESOURCES_DIR);
        config["auditdata_path"] = KELVRA_RESOURCES_DIR "/auditTowerData.json";
        QVERIFY(parse(core_->process(dump({{"type", "master"}, {"action", "config"}, {"data", config}})))
                    .value("success")
                    .toBool());
        const std::shared_ptr<BackupEnds> ends = backupEnds_;
        const std::shared_ptr<Published> published = published_;
        core_->subscribeEvents([ends, published](const std::string& name, const std::string& type,
                                                 const std::string& data, const std::string&) {
            {
                std::lock_guard<std::mutex> lock(published->mutex);
                published->pending.emplace_back(QString::fromStdString(type + "/" + name), false, data);
                ++published->counts[QString::fromStdString(type + "/" + name)];
            }
            if (name != "notification_backup_all_vaults")
                return;
            std::lock_guard<std::mutex> lock(ends->mutex);
            ++ends->count;
            ends->made = parse(data).value("success").toBool();
            ends->ended.notify_all();
        });
        core_->subscribeSecureEvents([published](const std::string& name, const std::string& type,
                                                 const Kelvra::SecureString& data, const std::string&) {
            std::lock_guard<std::mutex> lock(published->mutex);
            published->pending.emplace_back(QString::fromStdString(type + "/" + name), true,
                                            std::string(data.begin(), data.end()));
            ++published->counts[QString::fromStdString(type + "/" + name)];
        });
        auto secret = Kelvra::makeSecureString(kPassword);
        const QJsonObject created =
            parse(core_->processWithSecret(dump({{"type", "master"},
                                                 {"action", "create"},
                                                 {"vault_uuid", "primary"},
                                                 {"data", QJsonObject{{"vault_name", "Main"}}}}),
                                           *secret));
        QVERIFY2(created.value("success").toBool(), QJsonDocument(created).toJson().constData());
        // Opened as a person opens it, so that what an open vault keeps is there.
        const QJsonObject opened = parse(core_->processWithSecret(
            dump({{"type", "master"}, {"action", "unlock_password"}, {"data", QJsonObject()}}), *secret));
        QVERIFY2(opened.value("success").toBool(), QJsonDocument(opened).toJson().constData());
        // An item of every template of every category.
        QFile templates(KELVRA_RESOURCES_DIR "/templates_en.json");
        QVERIFY(templates.open(QIODevice::ReadOnly));
        for (const QJsonValue& category : QJsonDocument::fromJson(templates.readAll()).array())
            for (const QJsonValue& entry : category.toObject().value("items").toArray())
                QVERIFY2(addItem(entry.toObject().value("uid").toString()),
                         qPrintable(entry.toObject().value("uid").toString()));
        // A second vault with a key file, both of which the primary one keeps.
        const QString keyFile = path + "second.kelvrakey";
        QVERIFY(send("generator", "generate_keyfile", {{"path", keyFile}}).value("success").toBool());
        // A key file for the primary vault to take when a request names one.
        QVERIFY(
            send("generator", "generate_keyfile", {{"path", path + "primary.kelvrakey"}}).value("success").toBool());
        const QJsonObject second = parse(
            core_->processWithSecret(dump({{"type", "master"},
                                           {"action", "create"},
                                           {"vault_uuid", kSecondVault},
                                           {"data", QJsonObject{{"vault_name", "Second"}, {"keyfile", keyFile}}}}),
                                     *secret));
        QVERIFY2(second.value("success").toBool(), QJsonDocument(second).toJson().constData());
        // A file attached to the login.
        QFile file(path + "scan.txt");
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("scanned") > 0);
        file.close();
        attachmentUuid_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject attached =
            send("attachment", "add_attachment",
                 {{"vault_uuid", "primary"},
                  {"attachments", QJsonArray{QJsonObject{{"name", "scan.txt"},
                                                         {"uuid", attachmentUuid_},
                                                         {"mime", "text/plain"},
                                                         {"item_uuid", itemOfCategory_.at("login")},
                                                         {"updated_at", 1},
                                                         {"orde", 0},
                                                         {"size", 0},
                                                         {"path", path + "scan.txt"}}}}});
        QVERIFY2(attached.value("success").toBool(), QJsonDocument(attached).toJson().constData());
        // A custom icon of the primary vault, and an archive of every vault as the core makes it.
        const QString icon = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(send("icon", "save_icon",
                     {{"icon_uuid", icon},
                      {"path", KELVRA_RESOURCES_DIR "/images/emptystate/light-theme/empty_like_light.png"},
                      {"type", 2}})
                    .value("success")
                    .toBool());
        customIcon_ = icon;
        // A custom icon of the kind the item's pages offer.
        QVERIFY(send("icon", "save_icon",
                     {{"icon_uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                      {"path", KELVRA_RESOURCES_DIR "/images/emptystate/light-theme/empty_like_light.png"},
                      {"type", 1}})
                    .value("success")
                    .toBool());
        addWhatTheListsShow();
        if (QTest::currentTestFailed())
            return;
        // A browser that paired with the core and one the user turned away, as the core keeps them.
        const QJsonObject browser{{"name", "Browser"}, {"path", "/usr/bin/browser"}};
        const QString info = QJsonDocument(browser).toJson(QJsonDocument::Compact);
        QVERIFY(Kelvra::BrowserSRPStore::instance().addSRPAuth(
            "paired-browser", "00ff", std::shared_ptr<Kelvra::SecureString>(Kelvra::makeSecureString("verifier")),
            info.toStdString()));
        QVERIFY(Kelvra::BrowserSRPStore::instance().addFailBrowser(info.toStdString(), "/usr/bin/browser"));
        QVERIFY(backedUp(path + "vaults.kelvrabackup"));
        backup_ = path + "vaults.kelvrabackup";
        const QJsonObject categories = send("template", "get_categories", {{"hidden_categories", QJsonArray()}});
        for (const QJsonValue& category : categories.value("categories").toArray())
            QVERIFY2(itemOfCategory_.count(category.toObject().value("uuid").toString()),
                     qPrintable(category.toObject().value("uuid").toString()));
        // With the audited login on a breached site in the vault.
        publishWhatServersAnswer();
        if (QTest::currentTestFailed())
            return;
        publishWhatSyncRunsTell();
    }

    void everyScriptedReplyHasTheShapeOfTheRealOne()
    {
        QStringList programs;
        QList<RecordedEvent> events;
        QList<Recorded> recorded = readRecordings(programs, events);
        QVERIFY2(!recorded.isEmpty(), qPrintable("no scripted replies recorded in " + ScriptedReplyLog::folder()));
        std::stable_sort(recorded.begin(), recorded.end(), [](const Recorded& a, const Recorded& b) {
            return kEndingTheVault.indexOf(a.key()) < kEndingTheVault.indexOf(b.key());
        });
        QSet<QString> asked;
        QMap<QString, QString> unanswered;
        QSet<QString> compared;
        QSet<QString> answeredAsScripted;
        std::set<Asked> notReproduced;
        Excused excused;
        NotYetInTheScripts notYet = kNotYetInTheScripts;
        QStringList faults;
        const ScriptedReplyLog::Unprotect real = protectedByTheCore(*core_);
        QSet<QString> keys;
        for (const Recorded& one : recorded) {
            const QString key = one.key();
            keys.insert(key);
            const QString request = QJsonDocument(one.request).toJson(QJsonDocument::Compact);
            // A success and a refusal of the same shape are two replies.
            const QString seen =
                one.entry + " " + request + " " +
                QJsonDocument(QJsonObject{{"success", one.success}, {"result", one.result}, {"reply", one.reply}})
                    .toJson(QJsonDocument::Compact);
            if (asked.contains(seen))
                continue;
            asked.insert(seen);
            QJsonObject answer = realReply(one);
            const bool refused = one.success == QJsonValue(false) || one.result == QJsonValue(false);
            const Outcome outcome = refused ? Outcome::Refusal : Outcome::Success;
            if (refused && grants(answer))
                answer = refusal(one);
            // KELVRA_SHOW_REPLIES=type/action prints both replies of that request.
            if (qEnvironmentVariable("KELVRA_SHOW_REPLIES") == key)
                std::fprintf(stderr, "%s %s\n  scripted %s\n  real %s\n", qPrintable(one.program), qPrintable(request),
                             QJsonDocument(one.reply).toJson(QJsonDocument::Compact).constData(),
                             QJsonDocument(answer).toJson(QJsonDocument::Compact).constData());
            const QJsonObject shape = ScriptedReplyLog::shapeOf(answer, real).toObject();
            // A failure stands beside a success only when both are failures.
            const auto disagree = [](const QJsonValue& ours, const QJsonValue& theirs) {
                return (ours.isBool() && theirs.isBool() && ours != theirs) ||
                       (theirs == QJsonValue(false) && !ours.isBool());
            };
            // A program's request that the real core answers as scripted at one time is
            // answered; another program's answer to the same action, or a refusal for a
            // success, says nothing of it.
            const QString asking = one.program + " " + nameOf(outcome) + " " + request;
            if (disagree(one.success, answer.value("success")) || disagree(one.result, answer.value("result"))) {
                if (kNotReproduced.count({one.program, key, outcome})) {
                    notReproduced.insert({one.program, key, outcome});
                    continue;
                }
                if (kNotReplayed.contains(key))
                    continue;
                if (!answeredAsScripted.contains(asking))
                    unanswered[asking] = key + " (" + one.program + ", " + one.entry + "): scripted " +
                                         QJsonDocument(QJsonObject{{"success", one.success}, {"result", one.result}})
                                             .toJson(QJsonDocument::Compact) +
                                         " to " + request.left(300) + ", real " +
                                         QJsonDocument(answer).toJson(QJsonDocument::Compact).left(300);
                continue;
            }
            // No reply at all is no shape that any scripted reply has.
            QStringList found;
            if (answer.isEmpty() && !one.reply.isEmpty())
                found << QString("%1 %2 (%3, %4): the real core gives no reply")
                             .arg(one.core, key, one.program, one.entry);
            // Two failures may have different causes, and a failure says more or less by its cause.
            const bool failures = one.success == QJsonValue(false) || one.result == QJsonValue(false);
            for (const QString& difference : found.isEmpty() ? shapeDifferences(one.reply, shape) : QStringList()) {
                const bool oneSided = missing(difference) || lacking(difference);
                if ((failures && missing(difference)) ||
                    (failures && lacking(difference) && !kEveryRefusalHas.contains(difference.section(':', 0, 0))) ||
                    (oneSided && keyedByTheRequest(one.request, difference)))
                    continue;
                const QString otherState = ofAnotherState(key, difference);
                if (!otherState.isEmpty()) {
                    excused.otherStates.insert({key, otherState});
                    continue;
                }
                const QString path = difference.section(':', 0, 0);
                const QString emptyKey = emptyKeyOf(one.request);
                if (difference.endsWith(kEmptyInTheRealReply) && kEmptyInTheReplay.value(emptyKey).contains(path)) {
                    excused.emptyInTheReplay.insert({emptyKey, path});
                    continue;
                }
                if (kDeliberate.value({one.program, key}).contains(firstKey(difference))) {
                    excused.deliberate.insert({one.program, key, firstKey(difference)});
                    continue;
                }
                if (notYet.excuses(one.program, key, difference))
                    continue;
                found << QString("%1 %2 (%3, %4): %5").arg(one.core, key, one.program, one.entry, difference);
            }
            // A request listed as not replayed that the real core answers in the scripted shape is
            // one the list must no longer hold.
            if (kNotReplayed.contains(key)) {
                if (found.isEmpty())
                    faults << QString("%1 (%2): listed as not replayed (%3), but the real core answers as scripted")
                                  .arg(key, one.program, kNotReplayed.value(key));
                continue;
            }
            answeredAsScripted.insert(asking);
            unanswered.remove(asking);
            compared.insert(key);
            faults << found;
        }
        faults.removeDuplicates();
        for (auto it = unanswered.begin(); it != unanswered.end(); ++it)
            faults << QString("the real core does not answer as scripted: %1").arg(it.value());
        for (const auto& [asked, reason] : kNotReproduced)
            if (!notReproduced.count(asked))
                faults << QString("%1 %2 %3: listed as not reproduced (%4), but the real core answers as scripted")
                              .arg(std::get<0>(asked), std::get<1>(asked), nameOf(std::get<2>(asked)), reason);
        readPublished();
        int eventsCompared = 0;
        faults << eventDifferences(events, excused, eventsCompared, notYet);
        faults << unneededExceptions(excused);
        faults << notYet.unneeded();
        notYet.listWhenAsked();
        for (auto it = kNotReplayed.begin(); it != kNotReplayed.end(); ++it)
            if (!keys.contains(it.key()))
                faults << QString("%1: listed as not replayed, but no scripted core answers it").arg(it.key());
        std::fprintf(stderr, "%d recorded replies and %d events from %d programs, %d requests and %d events compared\n",
                     int(recorded.size()), int(events.size()), int(programs.size()), int(compared.size()),
                     eventsCompared);
        QVERIFY2(faults.isEmpty(), qPrintable(failures(faults)));
    }
};

QTEST_GUILESS_MAIN(ScriptedRepliesTest)
#include "tst_ScriptedReplies.moc"
