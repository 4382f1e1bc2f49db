/*
 * Answers generator requests along three ways in: processUnchecked for actions that work without a
 * vault, processEstimateStrength for a typed secret, and processCommand for the recipe and history
 * kept in the primary vault. Expected failures come back as error or success-false replies, while
 * a JSON value of the wrong type throws out to the caller. The vault helpers at the top take no
 * lock and test no manager; processCommand does both before it calls them. Passwords and
 * passphrases come from separate recipe parsers and generators, chosen by the "diceware" value of
 * the options.
 */
#include "cmd/PwGenerateProcessor.h"

#include "cmd/KeyFile.h"
#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "generator/GeneratorRecords.h"
#include "generator/PassphraseRecipe.h"
#include "generator/RandomPasswordRecipe.h"
#include "notify/NotificationManager.h"
#include "strength/PasswordStrengthEstimator.h"
#include "strength/StrengthEstimate.h"
#include "utils/Crypto.h"
#include "utils/FormatString.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Random.h"
#include "vault/PasswordGenerator.h"
#include "vault/PasswordHistoryRecord.h"
#include "vault/Vault.h"
#include "vault/VaultSettings.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

constexpr const char* kTag = "PwGenerateProcessor";
constexpr const char* kRecipeKey = "pw_recipe";
constexpr const char* kNoOptions = "data does not contain Recipe Options object.";
constexpr const char* kBadDiceware = "Diceware Recipe Options are inappropriate";
constexpr const char* kGenerateFailed = "Error while generating password with the options.";
constexpr const char* kNoPath = "Path not found in data.";
constexpr const char* kBadRecipe = "Recipe Options are missing or inappropriate";
constexpr const char* kNoRecipe = "Recipe not found.";
constexpr const char* kBadHistory = "History attributes are inappropriate.";
constexpr const char* kPrimaryMissing = "Primary Vault is not opened.";

// A boolean as it is, a number by its whole value; anything else, or no key,
// asks for a passphrase.
bool wantsDiceware(const nlohmann::json& options)
{
    // The default leans to a passphrase, so an options object without the key takes the diceware
    // branch of generate.
    const auto it = options.find("diceware");
    if (it == options.end())
        return true;
    if (it->is_boolean())
        return it->get<bool>();
    // The conversion to a whole number drops the fraction: 0.5 becomes 0 and asks for a random
    // password, while 1 or -1 asks for a passphrase.
    if (it->is_number())
        return it->get<int64_t>() != 0;
    // Null and text end here, so even the text "false" asks for a passphrase.
    return true;
}

// Needs the lock and the non-null generator that processCommand has secured. An empty history is a
// success with an empty array.
nlohmann::json getHistory(Vault& vault)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& record : vault.passwordGenerator()->getPasswordHistory())
        list.push_back(Parser::passwordHistoryToJSON(*record));
    return {{"history", list}, {"success", true}};
}

nlohmann::json getRecipe(Vault& vault)
{
    const auto text = vault.vaultSettings()->getPreference(kRecipeKey, Vault::kPrimaryUuid, "", true);
    // An empty text is answered like a missing one, because the parse below would throw on it.
    if (!text || text->empty())
        return makeErrorResult(kNoRecipe, ErrorCode::kFailed);
    // A stored text that is not JSON throws: the entry's exception reply.
    return {{"success", true}, {"recipe", nlohmann::json::parse(text->c_str())}};
}

nlohmann::json updateRecipe(Vault& vault, const nlohmann::json& data)
{
    const auto recipe = data.find("recipe");
    // The same object has to pass both parsers, since its "diceware" value may select either kind.
    // The parsed forms serve only as a test; what gets stored is the JSON text of the object
    // itself.
    if (recipe == data.end() || !recipe->is_object() || !Parser::parseDicewareOptions(*recipe) ||
        !Parser::parsePasswordGeneratorOptions(*recipe))
        return makeErrorResult(kBadRecipe, ErrorCode::kFailed);
    const SecureString text(compactJson(*recipe).c_str());
    return {{"success", vault.vaultSettings()->setPreference(kRecipeKey, text, Vault::kPrimaryUuid)}};
}

// The listeners hear of a record only once it is stored, and they receive the request's own JSON,
// not a form rebuilt from the parsed record.
nlohmann::json addHistory(Vault& vault, const nlohmann::json& data)
{
    const auto record = Parser::parsePasswordHistory(data);
    if (!record)
        return makeErrorResult(kBadHistory, ErrorCode::kFailed);
    const bool stored = vault.passwordGenerator()->addPasswordHistory(*record);
    if (stored)
        NotificationManager::instance().notify("generator_history_added", "generator", compactJson(data),
                                               vault.getUUID());
    return {{"success", stored}};
}

} // namespace

nlohmann::json PwGenerateProcessor::processUnchecked(const std::string& action, const nlohmann::json& data)
{
    if (action == "generate")
        return generate(data);
    if (action == "check_filesize")
        return checkFileSize(data);
    // This line has no test of its own and serves "generate_keyfile", so the test for a new action
    // has to stand above it.
    return generateKeyFile(data);
}

nlohmann::json PwGenerateProcessor::generate(const nlohmann::json& data)
{
    const auto options = data.find("options");
    if (options == data.end() || !options->is_object())
        return makeErrorResult(kNoOptions, ErrorCode::kFailed);
    // The two kinds part here and do not meet again: each has its own parser, result type and JSON
    // form.
    if (!wantsDiceware(*options)) {
        const auto recipe = Parser::parsePasswordGeneratorOptions(*options);
        const auto result = generateRandomPassword(*recipe);
        // A null result, a negative length and an absent text all count as failure, so the JSON
        // form is built only from a result that holds a password.
        if (!result || result->length < 0 || !result->password)
            return makeErrorResult(kGenerateFailed, ErrorCode::kFailed);
        return {{"generated", Parser::generatedPasswordToJSON(*result)}, {"success", true}};
    }
    const auto recipe = Parser::parseDicewareOptions(*options);
    if (!recipe)
        return makeErrorResult(kBadDiceware, ErrorCode::kFailed);
    const auto result = generatePassphrase(*recipe);
    if (!result || result->nwords < 0 || !result->passphrase)
        return makeErrorResult(kGenerateFailed, ErrorCode::kFailed);
    return {{"generated", Parser::generatedPassphraseToJSON(*result)}, {"success", true}};
}

nlohmann::json PwGenerateProcessor::checkFileSize(const nlohmann::json& data)
{
    // Only a missing key gets the error reply; a path that is present but not text throws at the
    // get below.
    if (!data.contains("path"))
        return makeErrorResult(kNoPath, ErrorCode::kFailed);
    // Starts as a failure code, so the reply is a success only if the read sets kOk. The key that
    // was read is dropped.
    int code = KeyFileCode::kInvalid;
    readKeyFileFromPath(data.at("path").get<std::string>(), code);
    return {{"success", code == KeyFileCode::kOk}};
}

nlohmann::json PwGenerateProcessor::generateKeyFile(const nlohmann::json& data)
{
    const auto path = data.find("path");
    // Null counts as missing here, whereas a number passes this test and throws at the get below.
    if (path == data.end() || path->is_null())
        return makeErrorResult(kNoPath, ErrorCode::kFailed);
    const std::string target = path->get<std::string>();
    const auto seed = randomBytes(32);
    // A missing or short seed stops the command before hashing; the hash of a short seed would
    // still be 32 bytes long and hide the shortfall.
    if (!seed || seed->length != 32)
        return {{"success", false}};
    const auto key = Crypto::sha256(seed->data, seed->length, true);
    // SHA-256 yields 32 bytes, so any other length means the hash failed and no file is written.
    if (!key || key->length != 32)
        return {{"success", false}};
    return {{"success", writeKeyFile(key.get(), target)}};
}

nlohmann::json PwGenerateProcessor::processEstimateStrength(const nlohmann::json& data, const SecureString& secret)
{
    std::vector<std::string> dictionary;
    // The user's words are optional: a missing or non-array value leaves the dictionary empty, but
    // a non-text element in the array throws.
    const auto words = data.find("userdict");
    if (words != data.end() && words->is_array())
        for (const auto& word : *words)
            dictionary.push_back(word.get<std::string>());
    const auto flag = data.find("isVaultPassword");
    // A missing flag means false; one that is present but not a boolean throws.
    const bool vaultPassword = flag != data.end() && flag->get<bool>();
    KLOG(LogDebug, kTag) << __func__ << "ismp:" << vaultPassword;
    const auto estimate = PasswordStrengthEstimator::estimate(secret, dictionary, vaultPassword);
    if (!estimate)
        return makeErrorResult("Unknown error", ErrorCode::kFailed);
    return {{"strength", Parser::strengthEstimateToJSON(*estimate)}, {"success", true}};
}

nlohmann::json PwGenerateProcessor::processCommand(const std::string& action, const nlohmann::json& data,
                                                   const std::shared_ptr<Vault>& primary)
{
    if (!primary || !primary->isOpen())
        return makeErrorResult(kPrimaryMissing, ErrorCode::kFailed);
    // Held until the reply is built, so each helper below reads and writes the vault under this
    // one lock.
    auto lock = primary->lock();
    // The open test above ran without the lock, and the vault may have been closed since, so the
    // managers are tested again under it.
    if (!primary->passwordGenerator() || !primary->vaultSettings())
        return makeErrorResult(kPrimaryMissing, ErrorCode::kFailed);
    if (action == "get_history")
        return getHistory(*primary);
    if (action == "delete_history")
        return {{"success", primary->passwordGenerator()->clearPasswordHistory()}};
    if (action == "get_recipe")
        return getRecipe(*primary);
    if (action == "update_recipe")
        return updateRecipe(*primary, data);
    if (action == "add_history")
        return addHistory(*primary, data);
    return makeErrorResult(formatString("Unknown action:'%s' for type 'Generate'.", action.c_str()),
                           ErrorCode::kFailed);
}

} // namespace Kelvra
