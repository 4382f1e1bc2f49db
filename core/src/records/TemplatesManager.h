#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

class Category;
class Template;

// The vault's custom templates and categories (tables template and category) and its
// one-shot flags in the versions table, on the vault's borrowed connection. Takes no lock:
// callers serialise per vault. Database failures give false, none or an empty list with a
// debug line; a stored field list that is not what this class writes makes a template read
// throw the JSON library's error.
class TemplatesManager {
public:
    explicit TemplatesManager(sqlite3* connection);

    bool createTables();

    // With `update` false a row of the uuid is looked up first; with it true the category
    // must exist: a uuid that no row carries is refused.
    bool addOrUpdateCategory(const Category& category, bool update);
    // True when a built-in category or another live custom category has this title.
    bool checkIfCategoryNameAlreadyExists(const std::string& title, const std::string& ownUuid);
    bool deleteCategory(const std::string& uuid);
    bool setCategoryOfTemplates(const std::string& fromUuid, const std::string& toUuid);
    bool deleteCategoryMovingTemplates(const std::string& categoryUuid, const std::string& targetCategoryUuid);

    bool addOrUpdateCustomTemplate(const Template& record);
    bool deleteTemplate(const std::string& uuid);

    std::vector<std::unique_ptr<Category>> getCategories();
    std::unique_ptr<Category> getCategory(const std::string& uuid);
    // Built-in category uuids in catalogue order, then the custom ones; repeats stay.
    std::vector<std::string> getAllCategoryUUIDs();
    std::vector<std::unique_ptr<Template>> getCustomTemplates();
    std::shared_ptr<Template> getTemplate(const std::string& uuid);
    std::vector<std::unique_ptr<Template>> getTemplatesOfCategory(const std::string& categoryUuid);

    int32_t getVersionForKey(const std::string& key);
    bool setVersionForKey(const std::string& key, int32_t value);

    // One-shot repairs after the first unlock, each recorded by its flag.
    bool fixOrphanedTemplatesAfterCatDeleted();
    bool fixWrongOrderedTemplates();

    // The text of the last failed operation; a later success does not clear it.
    const std::string& lastError() const { return lastError_; }

private:
    bool markDeleted(const char* table, const std::string& uuid, const char* emptyText, const char* missingText,
                     const char* prepareMessage, const char* executeMessage);

    sqlite3* connection_;
    std::string lastError_;
};

} // namespace Kelvra
