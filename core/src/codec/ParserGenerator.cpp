/*
 * Converts generator recipes, generated secrets and password-history records between JSON and the
 * program's own types. Recipes are read leniently: each lookup passes the current member as the
 * fallback, so a missing or mistyped key leaves the default-constructed value standing. History
 * records are read strictly, and one bad member rejects the whole record. On the way out a secret
 * passes through MemoryCipher before it enters the JSON; on the way in a history value is opened
 * with openProtectedText. The functions share no state of their own between calls.
 */
#include "codec/Parser.h"

#include "generator/GeneratorRecords.h"
#include "utils/MemoryCipher.h"
#include "utils/ProtectedText.h"
#include "vault/PasswordHistoryRecord.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace Kelvra {

namespace {

// A recipe number as a 32-bit count; anything that is not a number, or does
// not fit, keeps the default rather than wrapping into a surprising length.
int32_t countOr(const nlohmann::json& options, const char* key, int32_t fallback)
{
    const auto it = options.find(key);
    if (it == options.end() || !it->is_number())
        return fallback;
    const double value = it->get<double>();
    // The test is a negated conjunction so that NaN, which fails both comparisons, also takes the
    // fallback. 3000000000 is above 2147483647 and keeps the default, while 12.9 passes and the
    // cast cuts it to 12. It has to run before the cast, since converting an out-of-range double
    // to int32_t is undefined behaviour.
    if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()))
        return fallback;
    return static_cast<int32_t>(value);
}

// Only a JSON boolean counts: 1 or "true" leaves the fallback in place.
bool flagOr(const nlohmann::json& options, const char* key, bool fallback)
{
    const auto it = options.find(key);
    return it != options.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// A passphrase flag: a boolean, or a number that is true when it is not 0.
bool flagOrNumber(const nlohmann::json& options, const char* key, bool fallback)
{
    const auto it = options.find(key);
    if (it != options.end() && it->is_number())
        return it->get<double>() != 0;
    return flagOr(options, key, fallback);
}

// A present but empty string replaces the fallback; only a missing key or a non-string value keeps
// it.
std::string textOr(const nlohmann::json& options, const char* key, const std::string& fallback)
{
    const auto it = options.find(key);
    return it != options.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// A missing estimate is written as the number 0, so readers of "strength" must accept either a
// number or the estimate's JSON.
nlohmann::json strengthOrZero(const StrengthEstimate* estimate)
{
    return estimate ? Parser::strengthEstimateToJSON(*estimate) : nlohmann::json(0);
}

} // namespace

std::unique_ptr<PasswordGeneratorOptions> Parser::parsePasswordGeneratorOptions(const nlohmann::json& options)
{
    auto o = std::make_unique<PasswordGeneratorOptions>();
    // Input that is not an object gives a full set of defaults, so the result is non-null on both
    // paths, unlike parseDicewareOptions.
    if (!options.is_object())
        return o;
    o->length = countOr(options, "length", o->length);
    o->noambiguity = flagOr(options, "noambiguity", o->noambiguity);
    o->uppercases = flagOr(options, "uppercases", o->uppercases);
    o->nuppercases = countOr(options, "nuppercases", o->nuppercases);
    o->r_digits = flagOr(options, "r_digits", o->r_digits);
    o->ndigits = countOr(options, "ndigits", o->ndigits);
    o->symbols = flagOr(options, "symbols", o->symbols);
    o->nsymbols = countOr(options, "nsymbols", o->nsymbols);
    o->isExcludeChar = flagOr(options, "isExcludeChar", o->isExcludeChar);
    o->includeChars = textOr(options, "includeChars", o->includeChars);
    o->excludeChars = textOr(options, "excludeChars", o->excludeChars);
    o->forceall = flagOr(options, "forceall", o->forceall);
    return o;
}

std::unique_ptr<DicewareOptions> Parser::parseDicewareOptions(const nlohmann::json& options)
{
    if (!options.is_object())
        return nullptr;
    // "separators" is the one required key: without a string there the result is null instead of a
    // set of defaults. An empty string still passes.
    const auto separators = options.find("separators");
    if (separators == options.end() || !separators->is_string())
        return nullptr;
    auto o = std::make_unique<DicewareOptions>();
    o->separators = separators->get<std::string>();
    o->listname = textOr(options, "listname", o->listname);
    o->nwords = countOr(options, "nwords", o->nwords);
    o->uppercase = flagOrNumber(options, "uppercase", o->uppercase);
    o->d_digits = flagOrNumber(options, "d_digits", o->d_digits);
    o->diceware_random_digits = flagOrNumber(options, "diceware_random_digits", o->diceware_random_digits);
    o->diceware_random_uppercases = flagOrNumber(options, "diceware_random_uppercases", o->diceware_random_uppercases);
    return o;
}

nlohmann::json Parser::generatedPasswordToJSON(const GeneratedPassword& result)
{
    // With no password the member is a plain empty string that did not go through the cipher.
    const std::string password = result.password ? MemoryCipher::instance().encryptText(*result.password) : "";
    return {{"password", password}, {"length", result.length}, {"strength", strengthOrZero(result.estimate.get())}};
}

nlohmann::json Parser::generatedPassphraseToJSON(const GeneratedPassphrase& result)
{
    const std::string password = result.passphrase ? MemoryCipher::instance().encryptText(*result.passphrase) : "";
    return {{"password", password},
            {"listname", result.listname},
            {"listsize", result.listsize},
            {"nwords", result.nwords},
            {"nuppercases", result.nuppercases},
            {"ndigits", result.ndigits},
            {"strength", strengthOrZero(result.estimate.get())}};
}

std::unique_ptr<PasswordHistoryRecord> Parser::parsePasswordHistory(const nlohmann::json& data)
{
    if (!data.is_object())
        return nullptr;
    const auto value = data.find("value");
    const auto updatedAt = data.find("updated_at");
    const auto domain = data.find("domain");
    const auto uuid = data.find("uuid");
    // Each end() test stands before the type test on the same iterator, because dereferencing a
    // missing key's iterator is not allowed.
    if (value == data.end() || !value->is_string() || updatedAt == data.end() || !updatedAt->is_number() ||
        domain == data.end() || !domain->is_string() || uuid == data.end() || !uuid->is_string())
        return nullptr;
    // The value is opened before the record is built, so a value that cannot be opened gives null
    // and not a record without its password.
    auto password = openProtectedText(value->get<std::string>());
    if (!password)
        return nullptr;
    auto record = std::make_unique<PasswordHistoryRecord>();
    record->password = std::move(password);
    // "updated_at" maps to createdAt here and back again in passwordHistoryToJSON; change the pair
    // together.
    record->createdAt = updatedAt->get<int64_t>();
    record->domain = domain->get<std::string>();
    record->uuid = uuid->get<std::string>();
    return record;
}

nlohmann::json Parser::passwordHistoryToJSON(const PasswordHistoryRecord& record)
{
    const std::string value = record.password ? MemoryCipher::instance().encryptText(*record.password) : "";
    return {{"value", value}, {"updated_at", record.createdAt}, {"domain", record.domain}, {"uuid", record.uuid}};
}

} // namespace Kelvra
