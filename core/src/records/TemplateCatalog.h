#pragma once

#include "records/Icon.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kelvra {

class Category;
class Template;

// The built-in categories and templates of the interface language, the same in every vault,
// and the login templates of well-known sites. Process-wide. A reload builds the new list
// completely before it replaces the old one, so readers on other threads see either list
// whole; records handed out stay valid for their holders.
class TemplateCatalog {
public:
    static TemplateCatalog& instance();

    // Replaces the categories from a catalogue file. A missing, unreadable or empty file gives
    // false and keeps the catalogue. An entry that lacks a required key or holds a value of
    // the wrong kind throws (the JSON library's type error, or the integer conversion's
    // invalid-argument or out-of-range error); the catalogue is then kept as it was.
    bool load(const std::string& path);

    std::vector<std::shared_ptr<Category>> getCategories() const;
    std::shared_ptr<Category> getCategory(const std::string& uuid) const;
    std::vector<std::shared_ptr<Template>> getTemplatesOfCategory(const std::string& categoryUuid) const;
    std::shared_ptr<Template> getTemplate(const std::string& uuid) const;
    // The label of that field of that built-in template; "" when not found.
    std::string labelForField(const std::string& templateUuid, int32_t uid) const;
    // A copy of the icon of the category's last template; none for an unknown category.
    std::shared_ptr<Icon> iconOfCategory(const std::string& uuid) const;
    // One category record ("icon", "title", "uuid") per category, in catalogue order.
    nlohmann::json toJSON() const;

    // The login-template list, read from the configured file on the first call that finds it
    // empty. A document of the wrong kind throws the JSON library's type error.
    nlohmann::json loginTemplates();
    // The cached login template with that title, or null; never reads the file itself.
    nlohmann::json findLoginTemplate(const std::string& title) const;

    TemplateCatalog() = default;
    TemplateCatalog(const TemplateCatalog&) = delete;
    TemplateCatalog& operator=(const TemplateCatalog&) = delete;

private:
    std::vector<std::shared_ptr<Category>> snapshot() const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Category>> categories_;
    nlohmann::json loginTemplates_;
};

} // namespace Kelvra
