// The Mac layout: every table one entry, its kind given by "-ty".
#include "roboform/RoboForm.h"
#include "utils/ImportFailure.h"
#include "utils/TextCase.h"

namespace ImportHelper {

// Builds one entry from one table. The kind is settled first, because fields() further down takes
// its uids from the m_cardType set on the way. A table matching no template still gives an item,
// only without template and category.
nlohmann::json RoboForm::cardMac(const HtmlNode* table)
{
    nlohmann::json item = nlohmann::json::object();
    std::string category;
    if (m_ty == "login") {
        m_cardType = "Login";
        item["template_type"] = "login.default";
        item["category"] = category = "login";
    } else {
        const Template found = templateDetect(table);
        if (found.found) {
            item["template_type"] = found.templateUid;
            item["category"] = category = found.category;
        }
    }

    // The check also covers the note branch, which takes the last row without asking.
    const std::vector<const HtmlNode*> rows = allBelow(table, "tr");
    if (rows.empty())
        throw ImportFailure::text("Invalid file format: a table has no rows");

    std::string title;
    if (m_ty == "identity") {
        // The heading before the table names the identity; an element there
        // gives its text, not its tag name.
        const HtmlNode* before = previousSibling(table);
        title = trimSpace(isElement(before) ? fullText(before) : nodeText(before));
    }
    // Serves the kinds other than identity, and an identity whose heading is blank.
    if (title.empty()) {
        const HtmlNode* first = firstBelow(table, "td");
        if (!first)
            throw ImportFailure::text("Invalid file format: a table has no cells");
        title = ownText(first);
    }
    item["title"] = title;

    std::string note;
    // A note's text is the last cell of its last row. In other kinds it is the third cell of a row
    // labelled "Note" or "Note$"; if there are several, the last one counts.
    if (category == "note") {
        const std::vector<const HtmlNode*> cells = allBelow(rows.back(), "td");
        if (cells.empty())
            throw ImportFailure::text("Invalid file format: a note has no cells");
        note = ownText(cells.back());
    } else {
        for (const HtmlNode* row : rows) {
            const std::vector<const HtmlNode*> cells = allBelow(row, "td");
            if (cells.empty())
                throw ImportFailure::text("Invalid file format: a row has no cells");
            const std::string label = ownText(cells[0]);
            if ((label == "Note" || label == "Note$") && cells.size() > 2)
                note = ownText(cells[2]);
        }
    }
    item["note"] = note;

    nlohmann::json list = fields(table, Layout::Mac);
    // The address stands in a cell of class "subcaption", which fields() does not read. Its uid 13
    // is the one "Url" has in the login template, so both must change together.
    if (m_ty == "login") {
        if (const HtmlNode* address = firstBelow(table, "td", {{"class", "subcaption", AttributeMatch::Exact}}))
            list.push_back({{"label", "Url"}, {"value", ownText(address)}, {"type", "url"}, {"uid", "13"}});
    }
    item["fields"] = std::move(list);
    return item;
}

// The template whose labels match most field cells; keys of equal score are
// decided by their order in the table, so one file always gives one result.
RoboForm::Template RoboForm::templateDetect(const HtmlNode* table)
{
    std::vector<std::string> texts;
    for (const HtmlNode* cell : allBelow(table, "td", {{"class", "field", AttributeMatch::Word}}))
        texts.push_back(ownText(cell));
    // A table without field cells has nothing to compare and is taken to be a note.
    if (texts.empty())
        return {true, "note.default", "note"};

    const std::string* best = nullptr;
    size_t bestScore = 0;
    // Each cell text found among a template's labels adds one, and repeated texts count again.
    // Only a higher score replaces the best: with 2, 3 and 3 the second key wins, and a score of 0
    // never does.
    for (const auto& [key, entry] : TemplateMap) {
        size_t score = 0;
        for (const std::string& text : texts)
            score += entry.fields.count(text);
        if (score > bestScore) {
            bestScore = score;
            best = &key;
        }
    }
    if (!best)
        return {};
    m_cardType = *best;
    const std::string& templateUid = TemplateMap.at(*best).templateUid;
    // The category is the part before the dot, so "finance.bankaccount" gives "finance".
    return {true, templateUid, templateUid.substr(0, templateUid.find('.'))};
}

} // namespace ImportHelper
