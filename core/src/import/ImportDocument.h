#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>

namespace Kelvra {

// An import document as the importer reads it: its custom icons and tags
// whole, its items one at a time. Made from a parsed document, or from the
// document's text without ever holding all its items: the text is read once
// here (every key in any order; the last of a repeated key counts, as for a
// parsed document) and once more for the items. Either source is borrowed and
// must outlive the document.
class ImportDocument {
public:
    explicit ImportDocument(const nlohmann::json& parsed);
    // Throws the JSON library's parse error for text that is no JSON, before
    // anything has been read into a vault.
    static ImportDocument fromText(const std::string& text);
    ~ImportDocument();
    ImportDocument(ImportDocument&&) noexcept;
    ImportDocument& operator=(ImportDocument&&) = delete;

    // The document is JSON null.
    bool isNull() const;
    // The "custom_icons" and "folders" arrays; empty when missing, of another kind, or the document is no object.
    const nlohmann::json& customIcons() const;
    const nlohmann::json& folders() const;
    // Whether the "items" array has an entry.
    bool hasItems() const;
    // Each entry of "items" in document order. An exception of `take` ends the reading.
    void forEachItem(const std::function<void(const nlohmann::json&)>& take) const;

private:
    ImportDocument();

    const nlohmann::json* parsed_ = nullptr;
    const std::string* text_ = nullptr;
    bool null_ = false;
    bool hasItems_ = false;
    // Which "items" key of the text holds the items (the last one, counted from 1).
    size_t itemsKey_ = 0;
    std::unique_ptr<nlohmann::json> icons_;
    std::unique_ptr<nlohmann::json> folders_;
};

} // namespace Kelvra
