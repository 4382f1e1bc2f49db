#pragma once

#include "cmd/NativeListResult.h"
#include "utils/SecureString.h"

#include <QJsonObject>
#include <QJsonValue>

#include <functional>
#include <memory>
#include <string>

// What the scripted cores of the tests answered, kept so that a test can send the
// same requests to the real core and hold the two replies' shapes side by side.
// Each test program writes its own file, one JSON line per reply, into one folder:
// the core's name, the entry, the request (protected texts in it as
// {"protected": plain}), the reply's "success" and "result", and the
// reply's shape.
namespace ScriptedReplyLog {

// A core's own reading of a protected text: null when the text is not one.
using Unprotect = std::function<std::unique_ptr<Kelvra::SecureString>(const std::string&)>;

// Records one reply of a scripted core; replies that are not a JSON object are
// test traffic of the bridge itself and are left out.
void record(const char* core, const char* entry, const std::string& request, const std::string& reply,
            const Unprotect& unprotect);

// Records one answer of the native list entry, as the request
// {"type": "native_list", "action", "data", "vault_uuid"} and the reply
// {"success", "rows": [each row's texts]}.
void recordList(const char* core, const std::string& action, const std::string& data, const std::string& vaultUuid,
                const Kelvra::NativeListResult& result, const Unprotect& unprotect);

// Records one answer of the secure entry, as the request
// {"type": "secure", "action", "vault_uuid"} and the reply {"success", "secret"}:
// whether a secret came back, and whether it was empty. The secret itself is not written.
void recordSecure(const char* core, const std::string& action, const std::string& vaultUuid,
                  const Kelvra::SecureString* secret);

// What a scripted core answers a request that its test did not script: the real
// core's refusal ({"success": false, "error", "error_code"}), so that no
// unscripted request reads as granted. It is recorded like any other reply.
std::string unscripted(const std::string& request);

// The answer of the native list entry to a request that its test did not script:
// the real core's error.
Kelvra::NativeListResult unscriptedList(const std::string& action);

// Records one event that a test published to the program as the core's: its name,
// type, whether it came as a secure event, and the shape of its data, as the line
// {"core", "event": {"name", "type", "secure"}, "data": shape}. An event that departs from
// the core on purpose, to show how the program copes with it, is marked "deliberate": the
// comparison lists it rather than taking it for the core's.
void recordEvent(const char* core, const QString& name, const QString& type, const QJsonValue& data, bool secure,
                 const Unprotect& unprotect, bool deliberate = false);

// Records one notification that a test gave the assistant as the browser channel's: its
// name, whether it named a connection, and the shape of its data, as the line
// {"core", "helper": {"name", "client"}, "data": shape}, marked "deliberate" as above.
void recordHelper(const char* core, const QString& name, const QJsonValue& data, bool client,
                  const Unprotect& unprotect, bool deliberate = false);

// A secure answer as a reply object, as recordSecure writes it.
QJsonObject secureReply(const Kelvra::SecureString* secret);

// The texts of a native list's answer as a reply object, as recordList writes it.
QJsonObject listReply(const Kelvra::NativeListResult& result);

// Starts the program's file afresh, once per process, without a reply: a program
// whose replies are not recorded leaves no earlier run's replies behind.
void start();

// A value's shape: each text becomes "text", "protected" or "empty" (which shows
// no protection either way), each number "number",
// each truth value "bool", null "null"; objects keep their keys, arrays hold the
// distinct shapes of their elements.
QJsonValue shapeOf(const QJsonValue& value, const Unprotect& unprotect);

// The folder the programs write into.
QString folder();

// The line this program wrote last, or an empty object.
QJsonObject lastRecorded();

} // namespace ScriptedReplyLog
