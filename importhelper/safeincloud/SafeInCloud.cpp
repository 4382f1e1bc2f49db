/*
 * Turns an XML export of labels and cards into items and folder records. Parse decodes and parses
 * the text, reads the labels, converts the cards and writes the folder records last. The labels
 * must come before the cards, because each card swaps its label ids for the uuids made while
 * reading them. The category detected from a card's field names then steers the types and uids of
 * its fields. Label state is held in members and cleared at the start of Parse, so one object can
 * read several exports.
 */
#include "safeincloud/SafeInCloud.h"

#include "importer/ImportDocument.h"
#include "utils/Attachments.h"
#include "utils/Base64.h"
#include "utils/ImportFailure.h"
#include "utils/InputDecoding.h"
#include "utils/JsonInput.h"
#include "utils/MimeType.h"
#include "utils/Strings.h"
#include "utils/TemplateDetection.h"
#include "utils/TextCase.h"
#include "utils/Uuid.h"

#include <charconv>

namespace ImportHelper {

namespace {

// Drops blanks everywhere, not just at the ends: "QUJD", a line feed and "REVG" become "QUJDREVG".
std::string withoutAsciiSpace(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

std::string trimAsciiSpace(std::string_view text)
{
    const char* space = " \t\r\n";
    const size_t begin = text.find_first_not_of(space);
    // A text of blanks alone has nothing to keep, and substr would throw std::out_of_range for a
    // start of npos.
    if (begin == std::string_view::npos)
        return {};
    // For " 12\n" the first kept index is 1 and the last is 2, so the length is 2 + 1 - 1 = 2 and
    // the result is "12".
    return std::string(text.substr(begin, text.find_last_not_of(space) + 1 - begin));
}

// A decimal 64-bit integer with an optional sign and nothing else.
std::optional<int64_t> parseInt64(std::string_view text)
{
    // std::from_chars takes a leading minus but no plus, so a plus is removed by hand.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow shows up in ec, and trailing characters leave ptr short of the end: "12a" stops at
    // the "a" and is refused.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Removes quotes first and blanks second, so a blank just inside the quotes goes too.
std::string trimQuotesThenSpace(std::string_view text)
{
    while (!text.empty() && text.front() == '"')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '"')
        text.remove_suffix(1);
    return trimSpace(text);
}

// The history written loosely: pieces split at every comma, time and value at
// the first colons.
nlohmann::json looseHistory(std::string_view text)
{
    nlohmann::json records = nlohmann::json::array();
    while (!text.empty() && text.front() == '{')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '}')
        text.remove_suffix(1);
    // With the braces gone, {"100":"old",} leaves one usable piece, which gives the value old at
    // time 100. The empty rest after the last comma has no colon and is skipped.
    for (const std::string& piece : split(text, ",")) {
        const std::vector<std::string> parts = split(piece, ":");
        if (parts.size() < 2)
            continue;
        const std::string value = trimQuotesThenSpace(parts[1]);
        if (value.empty())
            continue;
        // A time that is not a whole number drops this piece alone; the others are still read.
        const std::optional<int64_t> time = parseInt64(trimQuotesThenSpace(parts[0]));
        if (!time)
            continue;
        records.push_back({{"value", value}, {"updated_at", *time}});
    }
    return records;
}

} // namespace

const TemplateTable& SafeInCloud::templateTable() { return genericTemplateTable(); }

ParseResult SafeInCloud::Parse(const std::string& file, const std::string&)
{
    // Labels of an earlier run on the same object would otherwise appear as folders of this one.
    m_labels.clear();
    m_labelOrder.clear();
    ImportDocument document;
    return document.run([&] {
        const std::string text = DecodeHtmlXML(file);
        XmlTree tree;
        std::string error;
        if (!tree.parse(text, error))
            throw ImportFailure::text(error);
        // Has to run before the loop below, since card() resolves label ids through m_labels.
        generateFoldersMap(allElements(tree.root(), "label"));
        for (const XmlElement* card : allElements(tree.root(), "card")) {
            // The loop variable hides the method of the same name, hence the this->.
            if (!attribute(card, "time_stamp").empty())
                document.addItem(this->card(card));
        }
        nlohmann::json& records = document.folderRecords();
        // The map is sorted by id, so the separate order list is what keeps the folders in file
        // order. Each id in that list has an entry in the map, so at() finds it.
        for (const std::string& id : m_labelOrder) {
            const Label& label = m_labels.at(id);
            records.push_back({{"title", label.title}, {"uuid", label.uuid}, {"parent_uuid", ""}});
        }
    });
}

// Gives each label a fresh uuid. A repeated id keeps its first place but takes the last name and
// uuid: ids 1, 2, 1 give the order 1, 2 with the name of the third element.
void SafeInCloud::generateFoldersMap(const std::vector<const XmlElement*>& labels)
{
    for (const XmlElement* label : labels) {
        const std::string id = attribute(label, "id");
        // The test must come before the assignment below, which creates the entry.
        if (!m_labels.count(id))
            m_labelOrder.push_back(id);
        m_labels[id] = {attribute(label, "name"), freshUuid()};
    }
}

// Collects the names of all fields before anything else, because the template is detected from the
// whole set and fields() needs the resulting category.
nlohmann::json SafeInCloud::card(const XmlElement* card) const
{
    const std::vector<const XmlElement*> fieldElements = allElements(card, "field");
    std::vector<std::string> names;
    for (const XmlElement* field : fieldElements)
        names.push_back(attribute(field, "name"));
    const auto [templateUid, category] = DetectTemplate(names);

    nlohmann::json item = {{"template_type", templateUid}, {"category", category}};
    item["title"] = attribute(card, "title");
    const XmlElement* notes = firstElement(card, "notes");
    // A card without notes gets an empty note, so the key is present on every item.
    item["note"] = notes ? elementText(notes) : std::string();
    item["fields"] = fields(fieldElements, category);

    // Images come first and other files after them; both kinds go through the same conversion.
    std::vector<const XmlElement*> files = allElements(card, "image");
    for (const XmlElement* element : allElements(card, "file"))
        files.push_back(element);
    item["attachments"] = attachments(files);

    nlohmann::json folders = nlohmann::json::array();
    for (const XmlElement* labelId : allElements(card, "label_id")) {
        // The map keys are bare attribute values, while element text may carry line breaks from
        // the layout, so it is trimmed first. An id without a label adds an empty string.
        const auto found = m_labels.find(trimAsciiSpace(elementText(labelId)));
        folders.push_back(found == m_labels.end() ? std::string() : found->second.uuid);
    }
    item["folders"] = std::move(folders);
    return item;
}

nlohmann::json SafeInCloud::fields(const std::vector<const XmlElement*>& elements, const std::string& category) const
{
    // The generic table has one entry per category; licences sit under their template.
    const std::string entry = category == "license" ? "license.software" : category;
    nlohmann::json list = nlohmann::json::array();
    for (const XmlElement* element : elements) {
        const std::string label = attribute(element, "name");
        const std::string type = typeOfField(element, category);
        // The four listed types are sensitive whatever the label says; for other types isSecret
        // decides from type and label. The result is stored as 1 or 0, not as a boolean.
        const bool secret =
            type == "pin" || type == "password" || type == "ccPin" || type == "ccCvc" || isSecret(type, label);
        nlohmann::json field = {{"label", toTitle(label)},
                                {"value", elementText(element)},
                                {"type", type},
                                {"sensitive", secret ? 1 : 0},
                                {"history", history(element)}};
        // The lookup uses the lower-case label, while the item shows the title-case one. A field
        // not found in the table simply has no uid.
        const FieldUidResult uid = FieldUid(toLower(label), entry);
        if (uid.found)
            field["uid"] = uid.uid;
        list.push_back(std::move(field));
    }
    return list;
}

// On credit cards a known autofill hint beats the declared type: "cc-exp" gives ccExpiry whatever
// the type attribute says. An unknown hint, or another category, falls back to the type attribute.
std::string SafeInCloud::typeOfField(const XmlElement* field, const std::string& category) const
{
    if (category == "creditcard") {
        static const std::map<std::string, std::string> autofill = {
            {"cc-csc", "ccCvc"}, {"cc-exp", "ccExpiry"}, {"cc-name", "ccName"}, {"cc-number", "ccNumber"}};
        const auto found = autofill.find(attribute(field, "autofill"));
        if (found != autofill.end())
            return found->second;
    }
    return FieldType(attribute(field, "type"));
}

// The attribute holds a JSON object from times to earlier values. Read as
// JSON, a value keeps every character (commas, colons and blanks included);
// text that is not JSON is read piece by piece.
nlohmann::json SafeInCloud::history(const XmlElement* field)
{
    const std::string text = attribute(field, "history");
    if (text.empty())
        return nlohmann::json::array();
    // The ordered type keeps the records in file order; the plain one sorts keys as text and would
    // put "1000" before "200".
    nlohmann::ordered_json parsed;
    try {
        // Runs before the parser and inside the try, so an exception from the depth check also
        // leads to the loose reading.
        checkJsonDepth(text);
        parsed = nlohmann::ordered_json::parse(text);
    } catch (const std::exception&) {
        return looseHistory(text);
    }
    // Text such as a bare number or an array is valid JSON but has no times as keys.
    if (!parsed.is_object())
        return looseHistory(text);
    nlohmann::json records = nlohmann::json::array();
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        // The type test must come first, since get_ref throws for a value that is not a string.
        // Empty values are skipped, as in the loose reading.
        if (!it.value().is_string() || it.value().get_ref<const std::string&>().empty())
            continue;
        const std::optional<int64_t> time = parseInt64(trimSpace(it.key()));
        if (!time)
            continue;
        records.push_back({{"value", it.value().get<std::string>()}, {"updated_at", *time}});
    }
    return records;
}

nlohmann::json SafeInCloud::attachments(const std::vector<const XmlElement*>& elements)
{
    nlohmann::json list = nlohmann::json::array();
    for (const XmlElement* element : elements) {
        std::string name = attribute(element, "name");
        if (name.empty())
            name = "image.jpg";
        // The content is base64 already; line breaks and blanks of the export's
        // layout are no part of it.
        std::string data = withoutAsciiSpace(elementText(element));
        // The type is judged from the decoded bytes, not from the name. It must be found before
        // the next line moves the base64 text away; the decoded bytes are not kept.
        std::string kind = mimeTypeOf(decodeBase64(data).bytes);
        list.push_back(attachmentRecord(name, std::move(data), std::move(kind)));
    }
    return list;
}

} // namespace ImportHelper
