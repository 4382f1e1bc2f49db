/*
 * Gives the importer one view of a document that comes either parsed or as text. A set parsed_
 * means members are looked up in the borrowed JSON value; otherwise the results of a first scan
 * are served and the text is read again for the items.
 */
#include "import/ImportDocument.h"

#include "import/DocumentScanner.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

using json = nlohmann::json;

namespace {

// A static, because the accessors return references that must outlive the call.
const json& emptyArray()
{
    static const json empty = json::array();
    return empty;
}

const json& arrayOr(const json& value) { return value.is_array() ? value : emptyArray(); }

const json& memberArray(const json& document, const char* key)
{
    if (!document.is_object())
        return emptyArray();
    const auto it = document.find(key);
    return it != document.end() ? arrayOr(*it) : emptyArray();
}

} // namespace

ImportDocument::ImportDocument() = default;

ImportDocument::ImportDocument(const json& parsed)
    : parsed_(&parsed), null_(parsed.is_null()), hasItems_(!memberArray(parsed, "items").empty())
{
}

ImportDocument ImportDocument::fromText(const std::string& text)
{
    DocumentScanner::Parts parts = DocumentScanner::scan(text);
    ImportDocument document;
    document.text_ = &text;
    document.null_ = parts.null;
    document.hasItems_ = parts.hasItems;
    document.itemsKey_ = parts.itemsKeys;
    // Kept in whatever kind the scan found; the accessors turn anything but an array into the
    // empty one.
    document.icons_ = std::make_unique<json>(std::move(parts.customIcons));
    document.folders_ = std::make_unique<json>(std::move(parts.folders));
    return document;
}

// Defined here because the header only forward-declares the JSON type, which the unique_ptr
// members need complete to destroy it.
ImportDocument::~ImportDocument() = default;
ImportDocument::ImportDocument(ImportDocument&&) noexcept = default;

bool ImportDocument::isNull() const { return null_; }

const json& ImportDocument::customIcons() const
{
    return parsed_ ? memberArray(*parsed_, "custom_icons") : arrayOr(*icons_);
}

const json& ImportDocument::folders() const { return parsed_ ? memberArray(*parsed_, "folders") : arrayOr(*folders_); }

bool ImportDocument::hasItems() const { return hasItems_; }

void ImportDocument::forEachItem(const std::function<void(const json&)>& take) const
{
    // Spares the second reading of the text when there is nothing to hand out.
    if (!hasItems_)
        return;
    if (parsed_) {
        for (const auto& item : memberArray(*parsed_, "items"))
            take(item);
        return;
    }
    DocumentScanner::readItems(*text_, itemsKey_, take);
}

} // namespace Kelvra
