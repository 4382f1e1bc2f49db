/*
 * Writes what a core answered, one compact JSON object per line, to a file named after the running
 * program. Requests are kept with their protected texts made plain, while replies, events and
 * helper data are reduced to shapes that name the kind of each value. The record functions all end
 * in write(), which shares one mutex and one started flag with start() and lastRecorded(). The
 * unscripted functions build the refusals for calls that have no scripted answer.
 */
#include "ScriptedReplyLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace ScriptedReplyLog {

namespace {

// Null means "not protected", whether unprotect returned null or threw, so callers need only one
// test.
std::unique_ptr<Kelvra::SecureString> readProtected(const QString& text, const Unprotect& unprotect)
{
    try {
        return unprotect(text.toStdString());
    } catch (...) {
        // A core that throws on a text does not take it as protected.
        return nullptr;
    }
}

// The request with each protected text replaced by its plain form, so that the
// real core can be given its own protection of it.
QJsonValue plainRequest(const QJsonValue& value, const Unprotect& unprotect)
{
    if (value.isString()) {
        const auto plain = readProtected(value.toString(), unprotect);
        if (!plain)
            return value;
        // The wrapping object marks the text as one to protect again: a protected "abc" becomes
        // {"protected": "abc"}, while an ordinary string stays a string.
        return QJsonObject{{"protected", QString::fromUtf8(plain->data(), static_cast<int>(plain->size()))}};
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& element : value.toArray())
            out.append(plainRequest(element, unprotect));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), plainRequest(it.value(), unprotect));
        return out;
    }
    return value;
}

QString programName()
{
    // On Linux this link names the running executable, whatever argv[0] says.
    QFile self("/proc/self/exe");
    QString name = QFileInfo(self.symLinkTarget()).fileName();
    // A program rebuilt while it runs reads as "name (deleted)"; its replies are still its own.
    if (name.endsWith(QLatin1String(" (deleted)")))
        name.chop(10);
    return name;
}

// Each program starts its file afresh on its first reply, so the folder holds the
// last run of every program.
std::mutex fileMutex;
// True once this run owns the file. Read and changed only with fileMutex held.
bool started = false;

void write(const QJsonObject& line)
{
    std::lock_guard<std::mutex> lock(fileMutex);
    QDir().mkpath(folder());
    QFile file(folder() + "/" + programName() + ".jsonl");
    // The first line of a run truncates the file and later ones append. If opening fails, started
    // keeps its value, so a failed first write leaves the next one to begin the file. The file is
    // closed before the lock is released, so lastRecorded() finds the whole line.
    if (!file.open(started ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    started = true;
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

} // namespace

QString folder() { return QStringLiteral(KELVRA_SCRIPTED_REPLIES_DIR); }

// Keeps the structure and the keys but replaces each value by the name of its kind. For example
// {"success": true, "tags": ["a", "b", ""]} becomes {"success": "bool", "tags": ["text",
// "empty"]}.
QJsonValue shapeOf(const QJsonValue& value, const Unprotect& unprotect)
{
    switch (value.type()) {
    case QJsonValue::String:
        // Tested before unprotect is asked, so an empty string is "empty" whatever the core makes
        // of it.
        if (value.toString().isEmpty())
            return "empty";
        return readProtected(value.toString(), unprotect) ? "protected" : "text";
    case QJsonValue::Double:
        return "number";
    case QJsonValue::Bool:
        return "bool";
    case QJsonValue::Array: {
        QJsonArray shapes;
        for (const QJsonValue& element : value.toArray()) {
            const QJsonValue shape = shapeOf(element, unprotect);
            // An array keeps each distinct shape once, in order of first appearance, so its length
            // does not matter: ten rows of the same form give one shape.
            if (!shapes.contains(shape))
                shapes.append(shape);
        }
        return shapes;
    }
    case QJsonValue::Object: {
        QJsonObject shapes;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            shapes.insert(it.key(), shapeOf(it.value(), unprotect));
        return shapes;
    }
    // Null and undefined both end here.
    default:
        return "null";
    }
}

void record(const char* core, const char* entry, const std::string& request, const std::string& reply,
            const Unprotect& unprotect)
{
    const QJsonDocument answer = QJsonDocument::fromJson(QByteArray::fromStdString(reply));
    const QJsonDocument asked = QJsonDocument::fromJson(QByteArray::fromStdString(request));
    // A request or reply that is not a JSON object is left out without a sign, and lastRecorded()
    // then still returns the line before it.
    if (!answer.isObject() || !asked.isObject())
        return;
    // success and result are stored as values, the reply as a whole only as its shape. A key the
    // answer lacks is undefined, and QJsonObject leaves such an entry out.
    const QJsonObject line{{"core", core},
                           {"entry", entry},
                           {"request", plainRequest(asked.object(), unprotect)},
                           {"success", answer.object().value("success")},
                           {"result", answer.object().value("result")},
                           {"reply", shapeOf(answer.object(), unprotect)}};
    write(line);
}

void recordEvent(const char* core, const QString& name, const QString& type, const QJsonValue& data, bool secure,
                 const Unprotect& unprotect, bool deliberate)
{
    QJsonObject line{{"core", core},
                     {"event", QJsonObject{{"name", name}, {"type", type}, {"secure", secure}}},
                     {"data", shapeOf(data, unprotect)}};
    // Written only when true, so a reader has to take a missing key as false.
    if (deliberate)
        line["deliberate"] = true;
    write(line);
}

void recordHelper(const char* core, const QString& name, const QJsonValue& data, bool client,
                  const Unprotect& unprotect, bool deliberate)
{
    // The same line as an event's, but under "helper", which tells the two kinds apart.
    QJsonObject line{{"core", core},
                     {"helper", QJsonObject{{"name", name}, {"client", client}}},
                     {"data", shapeOf(data, unprotect)}};
    if (deliberate)
        line["deliberate"] = true;
    write(line);
}

std::string unscripted(const std::string& request)
{
    // Text that does not parse gives an empty object, so the refusal then reads "Not scripted: /".
    // With type "item" and action "get" it reads "Not scripted: item/get".
    const QJsonObject asked = QJsonDocument::fromJson(QByteArray::fromStdString(request)).object();
    const QString key = asked.value("type").toString() + "/" + asked.value("action").toString();
    const QJsonObject refusal{{"success", false}, {"error", "Not scripted: " + key}, {"error_code", -1}};
    return QJsonDocument(refusal).toJson(QJsonDocument::Compact).toStdString();
}

// The same refusal for the list call, which answers with a struct instead of JSON; its rows are
// not filled.
Kelvra::NativeListResult unscriptedList(const std::string& action)
{
    Kelvra::NativeListResult result;
    result.error = true;
    result.errorMessage = "Not scripted: " + action;
    return result;
}

// Gives the struct a JSON form that record() can take. Only success and the rows are carried over;
// the error message is not.
QJsonObject listReply(const Kelvra::NativeListResult& result)
{
    QJsonArray rows;
    for (const Kelvra::NativeListRow& row : result.rows) {
        const auto text = [](const std::string& value) { return QString::fromStdString(value); };
        rows.append(QJsonObject{{"uuid", text(row.uuid)},
                                {"vault_uuid", text(row.vault_uuid)},
                                {"title", text(row.title)},
                                {"category", text(row.category)},
                                {"subtitle", text(row.subtitle)},
                                {"fav_url", text(row.fav_url)},
                                {"icon", text(row.icon)},
                                {"url", text(row.url)},
                                {"totp", text(row.totp)},
                                {"initial", text(row.initial)}});
    }
    return {{"success", !result.error}, {"rows", rows}};
}

void recordList(const char* core, const std::string& action, const std::string& data, const std::string& vaultUuid,
                const Kelvra::NativeListResult& result, const Unprotect& unprotect)
{
    // The list call has no JSON request of its own, so one is put together from its arguments.
    // Data that is not a JSON object is recorded as an empty one.
    const QJsonObject request{{"type", "native_list"},
                              {"action", QString::fromStdString(action)},
                              {"data", QJsonDocument::fromJson(QByteArray::fromStdString(data)).object()},
                              {"vault_uuid", QString::fromStdString(vaultUuid)}};
    record(core, "processNativeList", QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString(),
           QJsonDocument(listReply(result)).toJson(QJsonDocument::Compact).toStdString(), unprotect);
}

QJsonObject secureReply(const Kelvra::SecureString* secret)
{
    if (!secret)
        return {{"success", false}};
    // The secret itself never reaches the file: a fixed text stands for any that is not empty, so
    // the shape is "text" or "empty".
    return {{"success", true}, {"secret", secret->empty() ? "" : "a secret"}};
}

void recordSecure(const char* core, const std::string& action, const std::string& vaultUuid,
                  const Kelvra::SecureString* secret)
{
    const QJsonObject request{{"type", "secure"},
                              {"action", QString::fromStdString(action)},
                              {"vault_uuid", QString::fromStdString(vaultUuid)},
                              {"data", QJsonObject()}};
    // This unprotect refuses everything, since neither the request nor the reply built here holds
    // a protected text.
    record(core, "processSecure", QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString(),
           QJsonDocument(secureReply(secret)).toJson(QJsonDocument::Compact).toStdString(),
           [](const std::string&) { return nullptr; });
}

QJsonObject lastRecorded()
{
    std::lock_guard<std::mutex> lock(fileMutex);
    QFile file(folder() + "/" + programName() + ".jsonl");
    // Before this run has started its file, one on disk would be from an earlier run, so nothing
    // is returned.
    if (!started || !file.open(QIODevice::ReadOnly))
        return {};
    // Without trimming, the newline that ends the file would make the last element empty.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

// Removes an earlier run's file even if this run never records anything. Setting started makes the
// first write() append, which creates the file again; a call after the first line changes nothing.
void start()
{
    std::lock_guard<std::mutex> lock(fileMutex);
    if (started)
        return;
    started = true;
    QFile::remove(folder() + "/" + programName() + ".jsonl");
}

} // namespace ScriptedReplyLog
