/*
 * Takes command text, picks a handler by type and sometimes action, and turns failures into error
 * replies. process() surrounds route() with a nesting check, the command mutex, a watch for
 * damaged reads and a catch for standard exceptions; the entries for secrets and native lists
 * apply the same guards in their own form. The nesting check comes before parsing in each of them.
 * instance() installs the core services before a command can reach any handler.
 */
#include "cmd/CommandProcessor.h"

#include "cmd/AlertProcessor.h"
#include "cmd/AppLoginMatcher.h"
#include "cmd/CommandTexts.h"
#include "cmd/CoreStartup.h"
#include "cmd/PwGenerateProcessor.h"
#include "cmd/SecuritySettingsProcessor.h"
#include "cmd/TemplateProcessor.h"
#include "cmd/VaultProcessor.h"
#include "codec/ErrorResult.h"
#include "db/DamagedReads.h"
#include "sync/adapter/WifiSyncProcessor.h"
#include "utils/FormatString.h"
#include "utils/JsonText.h"
#include "utils/MemoryCipher.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <set>
#include <stdexcept>

namespace Kelvra {

namespace {

// Families that the vault dispatcher answers after its state checks.
const std::set<std::string> kDispatchedTypes = {"item",   "folder", "attachment", "sharing", "template", "icon",
                                                "backup", "master", "vault",      "audit",   "config"};

// The four keys of a command object; absent ones are null.
struct Envelope {
    nlohmann::json action;
    nlohmann::json type;
    nlohmann::json data;
    // Stays in force when "vault_uuid" is absent or is not text; neither case is an error.
    std::string vaultUuid = "primary";
};

// A request that is valid JSON but no object, such as [1], gives an envelope of nulls, which
// callers then refuse for its missing keys.
Envelope readEnvelope(const nlohmann::json& request)
{
    Envelope e;
    if (!request.is_object())
        return e;
    auto read = [&request](const char* key) {
        const auto it = request.find(key);
        return it == request.end() ? nlohmann::json() : *it;
    };
    e.action = read("action");
    e.type = read("type");
    e.data = read("data");
    const auto vault = read("vault_uuid");
    if (vault.is_string())
        e.vaultUuid = vault.get<std::string>();
    return e;
}

// Carries a failure out of the locked block in process(), so that the error reply is built after
// the mutex is released.
struct Failure {
    bool failed = false;
    std::string message;
    int32_t code = 0;
    void set(std::string text, int32_t errorCode)
    {
        failed = true;
        message = std::move(text);
        code = errorCode;
    }
};

std::string missingKeys() { return formatString("Input must include -%s- and -%s- keys.", "action", "type"); }

constexpr const char* kDataNotObject = "Data is not valid object";
constexpr const char* kExceptionPrefix = "Exception occur.";

constexpr const char* kDamagedRead = "The vault file is damaged: a read of it failed.";

// Whether a read of an open vault failed while this thread ran the command:
// its reply would be an empty list or a count of 0, so it is replaced.
class DamagedReadWatch {
public:
    // Any change of the counter since construction counts: 3 before and 4 now means a read failed
    // in between.
    bool seen() const { return db::damagedReadCount() != before_; }

private:
    // The snapshot is taken when the watch is constructed, so it must be declared before the work
    // it is to cover.
    uint64_t before_ = db::damagedReadCount();
};

nlohmann::json tooDeepResult()
{
    return makeErrorResult(formatString("Input nests deeper than %d levels.", kMaxJsonDepth), ErrorCode::kFailed);
}

} // namespace

CommandProcessor& CommandProcessor::instance()
{
    // Initialization of a local static runs once even when several threads arrive together, and
    // the others wait for it. The object is never deleted, so it remains usable while the process
    // shuts down.
    static CommandProcessor* processor = [] {
        installCoreServices();
        return new CommandProcessor();
    }();
    return *processor;
}

std::string CommandProcessor::process(const std::string& request)
{
    // Done before the parse and before taking the mutex, so an over-deep request is refused
    // without waiting for a running command.
    if (jsonNestsDeeperThan(request))
        return compactJson(tooDeepResult());
    std::string reply;
    Failure failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            const Envelope e = readEnvelope(nlohmann::json::parse(request));
            // Null covers an absent key as well as a JSON null. A value of another type, such as
            // 5, passes this test and throws at get<std::string>() below, which gives the
            // exception code instead.
            if (e.type.is_null() || e.action.is_null())
                failure.set(missingKeys(), ErrorCode::kFailed);
            else if (!e.data.is_object())
                failure.set(kDataNotObject, ErrorCode::kFailed);
            else {
                // Starts after the request has been accepted and is consulted once the handler
                // returns; a finished reply is then discarded in favour of the error. If the
                // handler throws, the exception's message is reported instead.
                const DamagedReadWatch watch;
                reply = route(e.type.get<std::string>(), e.action.get<std::string>(), e.vaultUuid, e.data);
                if (watch.seen())
                    failure.set(kDamagedRead, ErrorCode::kFailed);
            }
        } catch (const std::exception& error) {
            failure.set(std::string(kExceptionPrefix) + error.what(), ErrorCode::kException);
        }
    }
    return failure.failed ? compactJson(makeErrorResult(failure.message, failure.code)) : reply;
}

// The order of the tests matters: single actions of "generator", "template" and "item" are picked
// out before the test that sends the rest of those families to the vault dispatcher. Moving that
// test up would put them behind the dispatcher's state checks.
std::string CommandProcessor::route(const std::string& type, const std::string& action, const std::string& vaultUuid,
                                    const nlohmann::json& data)
{
    if (type == "generator" && (action == "generate" || action == "check_filesize" || action == "generate_keyfile"))
        return compactJson(PwGenerateProcessor::processUnchecked(action, data));
    if (type == "settings")
        return SecuritySettingsProcessor::processCommand(action, data);
    if (type == "template" && action == "get_standard_categories")
        return compactJson(TemplateProcessor::getStandardCategories(data));
    if (type == "alert")
        return AlertProcessor::processCommand(action, data);
    // Handlers of these families join the core with their own subsystems;
    // until then a command for them is refused like an unknown action.
    if (type == "import_export")
        return compactJson(processImportExport(action, data, vaultUuid));
    if (type == "wifisyncserver_type")
        return WifiSyncProcessor::processCommand(action, data);
    if (type == "item" && action == "match_item_pkg_sha_username_password")
        return matchAppLogins(data);
    // "generator" is named separately because it is not in the set; what arrives here are its
    // actions other than the three answered at the top.
    if (type == "generator" || kDispatchedTypes.count(type))
        return VaultProcessor::instance().processCommand(action, type, vaultUuid, data);
    if (type == "utils")
        return processUtils(action, data);
    return compactJson(
        makeErrorResult(formatString("Unknown Value:'%s' for key -%s-.", type.c_str(), "type"), ErrorCode::kFailed));
}

// Whether a user name and password are stored is no question for a locked
// application to answer.
std::string CommandProcessor::matchAppLogins(const nlohmann::json& data)
{
    // route() sends this action past the dispatcher, so the state has to be tested here; the
    // refusal ends with the state's number.
    const int state = VaultProcessor::instance().state();
    if (state != StateOpen)
        return compactJson(makeErrorResult(CommandText::kNotOpened + std::to_string(state), ErrorCode::kFailed));
    return compactJson(AppLoginMatcher::matchItemPackageSha(data));
}

std::string CommandProcessor::processWithSecret(const std::string& request, const SecureString& secret)
{
    if (jsonNestsDeeperThan(request))
        return compactJson(tooDeepResult());
    // The estimate reads no vault or other shared state, so it does not wait for the command
    // mutex: a screen estimating while the user types never waits for a long command.
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    try {
        const Envelope e = readEnvelope(nlohmann::json::parse(request));
        // Only the action is required here; the type is read into the envelope but not consulted.
        if (e.action.is_null())
            return compactJson(makeErrorResult(missingKeys(), ErrorCode::kFailed));
        if (!e.data.is_object())
            return compactJson(makeErrorResult(kDataNotObject, ErrorCode::kFailed));
        const std::string action = e.action.get<std::string>();
        if (action == "estimate")
            return compactJson(PwGenerateProcessor::processEstimateStrength(e.data, secret));
        // Everything past the estimate runs under the mutex. The lock object was declared outside
        // the try block, so after an exception the mutex is held until the error reply has been
        // built.
        lock.lock();
        auto& vaults = VaultProcessor::instance();
        const DamagedReadWatch watch;
        // "open_derived" uses the secret alone; the vault uuid and data matter only to the other
        // master commands.
        std::string reply = action == "open_derived"
                                ? compactJson(vaults.openDerived(secret))
                                : vaults.processMasterCommandWithSecret(action, e.vaultUuid, e.data, secret);
        return watch.seen() ? compactJson(makeErrorResult(kDamagedRead, ErrorCode::kFailed)) : reply;
    } catch (const std::exception& error) {
        return compactJson(makeErrorResult(std::string(kExceptionPrefix) + error.what(), ErrorCode::kException));
    }
}

NativeListResult CommandProcessor::processNativeList(const std::string& action, const std::string& data,
                                                     const std::string& vaultUuid)
{
    NativeListResult result;
    // This refusal happens outside the try block and the mutex; its text is taken out of the JSON
    // error so that both kinds of entry word it alike.
    if (jsonNestsDeeperThan(data)) {
        result.errorMessage = tooDeepResult().value("error", std::string());
        result.error = true;
        return result;
    }
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        const DamagedReadWatch watch;
        VaultProcessor::instance().processNativeList(result, action, nlohmann::json::parse(data), vaultUuid);
        // Throwing sends this case through the catch below, so rows already written to the result
        // are not returned with the error.
        if (watch.seen())
            throw std::runtime_error(kDamagedRead);
    } catch (const std::exception& error) {
        // The lock is released before the failed result is built.
        NativeListResult failed;
        // A fresh result is filled because the first may be partly built when the handler throws.
        // The message goes out without the prefix the JSON entries add.
        failed.errorMessage = error.what();
        failed.error = true;
        return failed;
    }
    return result;
}

std::string CommandProcessor::refusalOfDeepRequest() { return compactJson(tooDeepResult()); }

// Neither this nor its counterpart below takes the command mutex.
std::string CommandProcessor::encryptSecret(const SecureString& secret)
{
    return MemoryCipher::instance().encryptText(secret);
}

std::unique_ptr<SecureString> CommandProcessor::decryptSecret(const std::string& hexText)
{
    return MemoryCipher::instance().decrypt(hexText);
}

// Passed straight to the vault dispatcher without the command mutex, so it is not ordered against
// a command already running.
void CommandProcessor::setActiveVault(const std::string& vaultUuid)
{
    VaultProcessor::instance().setActiveVault(vaultUuid);
}

} // namespace Kelvra
