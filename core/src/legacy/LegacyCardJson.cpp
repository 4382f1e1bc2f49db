// The card JSON of encrypted former-generation files and older share links.
#include "legacy/LegacyCard.h"

#include "utils/JsonText.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>

namespace Kelvra {

namespace {

// Maps type names found in the JSON to the ones other card code tests for, such as ccNumber in
// makeSubtitle. The lookup is by exact name, and types not listed pass through unchanged.
const std::map<std::string, std::string>& typeRenames()
{
    static const std::map<std::string, std::string> renames = {{"card_cvc", "ccCvc"},
                                                               {"card_number", "ccNumber"},
                                                               {"expiry_date", "ccExpiry"},
                                                               {"cardholder_name", "ccName"},
                                                               {"cardtype_options", "ccType"},
                                                               {"card_pin", "ccPin"},
                                                               {"txn_password", "ccTxnpassword"},
                                                               {"bank_name", "ccBankname"}};
    return renames;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Times arrive as numbers or as decimal text. An absent key gives 0, while null or non-numeric
// text throws, which readJson turns into false.
std::int64_t time64(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return 0;
    if (it->is_string())
        return std::stoll(it->get<std::string>());
    return it->get<std::int64_t>();
}

// Takes numbers as well as booleans, so 1 and true both set the flag; text or null throws.
bool flag(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    return value.get<double>() != 0;
}

// The last non-empty piece between "-" signs; the whole value without one.
std::string lastOptionPiece(const std::string& value)
{
    // "visa-master-" gives "master", because empty pieces do not replace the last one found. A
    // value made of dashes alone has no piece and comes back unchanged.
    std::string last;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find('-', start);
        if (end == std::string::npos)
            end = value.size();
        if (end > start)
            last = value.substr(start, end - start);
        start = end + 1;
    }
    return last.empty() ? value : last;
}

// The keys read with at() must be present, or the exception makes readJson give up on the whole
// card. A missing uid leaves -1, the uid the placeholder also has, and a missing time gives 0.
std::unique_ptr<LegacyCardField> readField(const nlohmann::json& object)
{
    auto field = std::make_unique<LegacyCardField>();
    const auto uid = object.find("uid");
    if (uid != object.end() && uid->is_number())
        field->uid = uid->get<std::int32_t>();
    else if (uid != object.end() && uid->is_string())
        field->uid = std::stoi(uid->get<std::string>());
    field->updateTime = time64(object, "updatetime");
    field->label = object.at("label").get<std::string>();
    std::string value = object.at("value").get<std::string>();
    field->type = object.at("type").get<std::string>();
    field->sensitive = flag(object.at("sensitive"));
    field->deleted = flag(object.at("isdeleted"));
    // History is kept for password types alone; an entry without a value throws like a missing key
    // of the field itself.
    if (endsWith(field->type, "password")) {
        const auto history = object.find("history");
        if (history != object.end() && !history->is_null()) {
            for (const auto& entry : *history) {
                auto record = std::make_unique<LegacyFieldHistoryEntry>();
                record->updateTime = time64(entry, "updatetime");
                record->value = entry.at("value").get<std::string>();
                field->history.push_back(std::move(record));
            }
        }
    }
    // This must come before the rename: cardtype_options turns into ccType, which no longer ends
    // in "options", and its value would then stay uncut.
    if (endsWith(field->type, "options"))
        value = lastOptionPiece(value);
    field->value = makeSecureString(value.c_str());
    std::fill(value.begin(), value.end(), '\0');
    const auto rename = typeRenames().find(field->type);
    if (rename != typeRenames().end())
        field->type = rename->second;
    // Runs after the value is set and the type renamed, since it reads the one and may replace the
    // other.
    field->markAndroidAutofill();
    return field;
}

} // namespace

// Expects a fresh card, as fields are appended to those already there. Parse errors, bad
// conversions and missing keys all end in the catch, so after false the card may be partly filled.
// Category and subtitle are not set here.
bool LegacyCard::readJson(const SecureMemory::ByteArray* bytes)
{
    if (!bytes || bytes->empty())
        return false;
    try {
        const auto* begin = reinterpret_cast<const char*>(bytes->data);
        const nlohmann::json card = nlohmann::json::parse(begin, begin + bytes->length);
        if (!card.is_object())
            return false;
        uuid = card.value("uuid", std::string());
        const auto time = card.find("updatetime");
        if (time != card.end())
            updateTime = time->is_string() ? std::stoll(time->get<std::string>()) : time->get<std::int32_t>();
        iconId = card.at("iconid").get<std::int32_t>();
        title = card.at("name").get<std::string>();
        note = card.at("note").get<std::string>();
        templateType = card.at("templatetype").get<std::string>();
        // Starts at the card's own time and drops to the oldest field that has a value. With the
        // card at 900 and fields at 700 and 500, the last one empty, the result is 700.
        createdTime = updateTime;
        const auto list = card.find("fields");
        if (list != card.end() && !list->is_null()) {
            for (const auto& object : *list) {
                auto field = readField(object);
                field->order = static_cast<std::int32_t>(fields.size()) + 1;
                if (!field->value->empty())
                    createdTime = std::min(createdTime, field->updateTime);
                fields.push_back(std::move(field));
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Writes the keys readJson looks for, with types under their present names: a card read with
// card_number goes out with ccNumber, which typeRenames leaves alone on the next read. The array
// keeps the field order; the order numbers themselves are not written.
std::unique_ptr<SecureMemory::ByteArray> LegacyCard::toJson() const
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& f : fields) {
        // Times go out unsigned, so a negative one is raised to 0 before the cast; -1 would
        // otherwise become 18446744073709551615.
        list.push_back({{"uid", f->uid},
                        {"updatetime", static_cast<std::uint64_t>(std::max<std::int64_t>(0, f->updateTime))},
                        {"label", f->label},
                        {"value", std::string(f->value->c_str(), f->value->size())},
                        {"type", f->type},
                        {"sensitive", f->sensitive},
                        {"isdeleted", f->deleted}});
    }
    const nlohmann::json card = {{"uuid", uuid},
                                 {"updatetime", static_cast<std::uint64_t>(std::max<std::int64_t>(0, updateTime))},
                                 {"templatetype", templateType},
                                 {"iconid", iconId},
                                 {"name", title},
                                 {"note", note},
                                 {"fields", std::move(list)}};
    const std::string text = compactJson(card);
    // If the buffer has no data, the caller still gets a non-null array, so it must check data and
    // not just the pointer.
    auto out = std::make_unique<SecureMemory::ByteArray>(static_cast<std::int32_t>(text.size()), true);
    if (out->data && !text.empty())
        std::memcpy(out->data, text.data(), text.size());
    return out;
}

} // namespace Kelvra
