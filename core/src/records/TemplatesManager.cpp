/*
 * Keeps a vault's custom categories and templates in two SQLite tables and consults the built-in
 * catalogue where both kinds matter, as for name clashes and the list of category uuids. Deleting
 * only marks a row: it stays with deleted=1, and the methods that return records select deleted=0.
 * A template's icon and field list are stored as JSON text and turned back into objects on
 * reading. The two fix methods repair existing rows once, each recording its success in a version
 * flag. The tables must exist before the other methods are used.
 */
#include "records/TemplatesManager.h"

#include "db/Statement.h"
#include "db/VersionFlags.h"
#include "records/Category.h"
#include "records/Template.h"
#include "records/TemplateCatalog.h"
#include "utils/Clock.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace Kelvra {

namespace {

constexpr const char* kTag = "TemplatesManager";
// Version-flag keys of the two repairs; any value but 0 means the repair is done.
constexpr const char* kOrphanedFlag = "fix-orphaned-templates";
constexpr const char* kWrongOrderFlag = "fix-wrong-ordered-templates";
constexpr const char* kCategoryUuidEmpty = "Error: UUID of category can not be empty.";
constexpr const char* kTemplateUuidEmpty = "Error: UUID of template can not be empty.";
constexpr const char* kCategoryMissing = "Category uuid does not exist in database.";
constexpr const char* kTemplateMissing = "Template uuid does not exist in database.";

bool isBuiltInCategory(const std::string& uuid)
{
    for (const auto& category : TemplateCatalog::instance().getCategories())
        if (category->uuid == uuid)
            return true;
    return false;
}

// A template row read from the columns the select named; the icon text falls back to the
// default icon, the field list throws when it is not what this class writes.
std::unique_ptr<Template> templateFromRow(const std::string& uuid, const std::string& title,
                                          const std::string& categoryUuid, const std::string& iconText,
                                          const std::string& fieldJson, int64_t updatedAt)
{
    // The selects that feed this leave out deleted rows, so the record is built as not deleted,
    // and writing it back keeps it that way.
    auto record =
        std::make_unique<Template>(uuid, title, Icon::fromJSONString(iconText), categoryUuid, updatedAt, false);
    record->fields = parseTemplateFields(fieldJson);
    return record;
}

} // namespace

// The pointer is kept as given, so the connection has to stay open for as long as this object runs
// statements on it.
TemplatesManager::TemplatesManager(sqlite3* connection) : connection_(connection) {}

// Can be run on every opening, since existing tables are left alone. Both statements are tried
// even if the first fails, and lastError_ then holds the text of the last failure. The template
// table enforces unique uuids; the category table does not, so there uniqueness rests on the
// lookup in addOrUpdateCategory.
bool TemplatesManager::createTables()
{
    // "cateogry_uuid" is the stored column name.
    const struct {
        const char* sql;
        const char* message;
    } statements[] = {
        {"CREATE TABLE IF NOT EXISTS template(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT UNIQUE NOT NULL,title "
         "TEXT,cateogry_uuid TEXT,icon TEXT,field_json TEXT,updated_at INTEGER,deleted INTEGER,extra TEXT DEFAULT "
         "'');",
         "Error creating template table."},
        {"CREATE TABLE IF NOT EXISTS category(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT,title TEXT,icon "
         "TEXT,updated_at INTEGER,deleted INTEGER,extra TEXT DEFAULT '');",
         "Error creating category table."},
    };
    bool ok = true;
    for (const auto& statement : statements) {
        std::string error;
        if (!db::exec(connection_, statement.sql, &error)) {
            KLOG(LogDebug, kTag) << statement.message << error;
            lastError_ = error;
            ok = false;
        }
    }
    return ok;
}

// With update set, the row is taken to exist and a missing one is an error. Without it, a lookup
// chooses between changing a row and inserting one.
bool TemplatesManager::addOrUpdateCategory(const Category& category, bool update)
{
    if (category.uuid.empty()) {
        lastError_ = kCategoryUuidEmpty;
        return false;
    }
    // Built-in categories belong to the catalogue and are not edited here. lastError_ is left as
    // it was.
    if (isBuiltInCategory(category.uuid))
        return false;

    bool exists = update;
    if (!update) {
        // The lookup does not filter on deleted, so adding a category under the uuid of a deleted
        // one rewrites that row, its deleted mark included, instead of inserting a second row.
        db::Statement lookup(connection_, "select ID from category where uuid=?;");
        if (lookup) {
            lookup.bind(1, category.uuid);
            exists = lookup.step() == db::Statement::Step::Row;
        }
    }
    db::Statement s(connection_, exists
                                     ? "update category set uuid=?,title=?,icon=?,updated_at=?,deleted=? where "
                                       "uuid=?;"
                                     : "INSERT INTO category(uuid,title,icon,updated_at,deleted) VALUES(?,?,?,?,?);");
    if (!s) {
        lastError_ = s.errorText();
        KLOG(LogDebug, kTag) << "Error executing query of adding/updating category." << lastError_;
        return false;
    }
    s.bind(1, category.uuid);
    s.bind(2, category.title);
    s.bind(3, category.icon);
    // The time of writing is stored, not one from the record. As getCategories sorts by this
    // column, an edited category moves to the end of its list.
    s.bind(4, currentTimeSeconds());
    s.bind(5, category.deleted);
    // The first five parameters stand in the same order in both statements; the sixth is the where
    // clause that only the update has.
    if (exists)
        s.bind(6, category.uuid);
    if (!s.run()) {
        lastError_ = s.errorText();
        KLOG(LogDebug, kTag) << "Error executing query of adding/updating category." << lastError_;
        return false;
    }
    // An edit of a category that no row carries changed nothing: not a success.
    if (exists && db::changes(connection_) == 0) {
        lastError_ = kCategoryMissing;
        return false;
    }
    return true;
}

// Tells whether another category bears this title. Built-in titles clash whatever ownUuid is;
// among the custom ones the category's own row is passed over, so saving "Work" under its
// unchanged name is no clash, while a second category named "Work" is. Deleted categories do not
// block a title.
bool TemplatesManager::checkIfCategoryNameAlreadyExists(const std::string& title, const std::string& ownUuid)
{
    for (const auto& category : TemplateCatalog::instance().getCategories())
        if (category->title == title)
            return true;
    db::Statement s(connection_, "select uuid from category where title=? and deleted=0;");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of checkIfCategoryNameAlreadyExistss from database."
                             << s.errorText();
        return false;
    }
    s.bind(1, title);
    while (s.step() == db::Statement::Step::Row)
        if (s.text(0) != ownUuid)
            return true;
    return false;
}

// Shared by deleteCategory and deleteTemplate. The row is kept and gets deleted=1 and the current
// time. For an empty uuid or one without a row, lastError_ gets the text the caller supplied;
// other failures go to the log.
bool TemplatesManager::markDeleted(const char* table, const std::string& uuid, const char* emptyText,
                                   const char* missingText, const char* prepareMessage, const char* executeMessage)
{
    if (uuid.empty()) {
        lastError_ = emptyText;
        return false;
    }
    // SQL parameters can stand for values but not for table names, so the name is joined into the
    // text. The two callers pass literals.
    db::Statement s(connection_, std::string("update ") + table + " set updated_at=?,deleted=? where uuid=?;");
    if (!s) {
        KLOG(LogDebug, kTag) << prepareMessage << s.errorText();
        return false;
    }
    s.bind(1, currentTimeSeconds());
    s.bind(2, 1);
    s.bind(3, uuid);
    if (!s.run()) {
        KLOG(LogDebug, kTag) << executeMessage << s.errorText();
        // Emptied so that the message of an earlier failure is not taken for this one.
        lastError_.clear();
        return false;
    }
    // SQLite counts the rows the where clause matched, even if their values stay the same.
    // Deleting an already deleted record therefore succeeds again and renews its time; zero means
    // that no row has this uuid.
    if (db::changes(connection_) == 0) {
        lastError_ = missingText;
        return false;
    }
    return true;
}

// Marks the category alone. Its templates keep pointing at it until setCategoryOfTemplates or the
// orphan repair moves them.
bool TemplatesManager::deleteCategory(const std::string& uuid)
{
    return markDeleted("category", uuid, kCategoryUuidEmpty, kCategoryMissing,
                       "Error while preparing query of deleting category.",
                       "Error executing query of deleting category.");
}

bool TemplatesManager::deleteTemplate(const std::string& uuid)
{
    return markDeleted("template", uuid, kTemplateUuidEmpty, kTemplateMissing,
                       "Error while preparing query of deleting template.",
                       "Error executing query of deleting template.");
}

// Moves deleted templates as well and leaves updated_at alone. It is also true when no template
// matched, and the target uuid is not checked.
bool TemplatesManager::setCategoryOfTemplates(const std::string& fromUuid, const std::string& toUuid)
{
    db::Statement s(connection_, "UPDATE template SET cateogry_uuid=? WHERE cateogry_uuid=?");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of setCategoryOfTemplates." << s.errorText();
        return false;
    }
    s.bind(1, toUuid);
    s.bind(2, fromUuid);
    if (!s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of setCategoryOfTemplates." << s.errorText();
        return false;
    }
    return true;
}

// The order matters: if the category cannot be marked, for instance because the uuid is unknown,
// no template is moved. If the move itself fails, the result is false although the category is
// already marked deleted.
bool TemplatesManager::deleteCategoryMovingTemplates(const std::string& categoryUuid,
                                                     const std::string& targetCategoryUuid)
{
    return deleteCategory(categoryUuid) && setCategoryOfTemplates(categoryUuid, targetCategoryUuid);
}

// Writes the whole record, replacing a row with the same uuid. Unlike a category, a template keeps
// the updatedAt it carries, so the caller decides whether an edit counts as new.
bool TemplatesManager::addOrUpdateCustomTemplate(const Template& record)
{
    static constexpr const char* kLookup = "select ID from template where uuid=?;";
    if (record.uuid.empty()) {
        lastError_ = kTemplateUuidEmpty;
        return false;
    }
    bool exists = false;
    {
        // Deleted rows are found too, and have to be: the uuid column is unique, so inserting
        // beside a deleted row would fail. The braces end the lookup before the write is prepared.
        db::Statement lookup(connection_, kLookup);
        if (lookup) {
            lookup.bind(1, record.uuid);
            exists = lookup.step() == db::Statement::Step::Row;
        } else {
            KLOG(LogDebug, kTag) << "Error executing query of adding/updating template item." << kLookup
                                 << lookup.errorText();
        }
    }
    KLOG(LogDebug, kTag) << "TemplatesManager::addOrUpdateCustomTemplate" << record.uuid << "exists:" << exists;
    db::Statement s(connection_, exists ? "update template set uuid=?,title=?,cateogry_uuid=?,icon=?,field_json=?,"
                                          "updated_at=?,deleted=? where uuid=?;"
                                        : "INSERT INTO template(uuid,title,cateogry_uuid,icon,field_json,updated_at,"
                                          "deleted) VALUES(?,?,?,?,?,?,?);");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error preparing query of adding/updating template item3." << s.errorText();
        return false;
    }
    s.bind(1, record.uuid);
    s.bind(2, record.title);
    s.bind(3, record.categoryUuid);
    s.bind(4, record.icon.toJSONString());
    s.bind(5, record.fieldsToJSONString());
    s.bind(6, record.updatedAt);
    s.bind(7, record.deleted ? 1 : 0);
    // Both statements take the first seven values in the same order; the update needs the uuid
    // once more for its where clause.
    if (exists)
        s.bind(8, record.uuid);
    if (!s.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of adding/updating template item1." << s.errorText();
        return false;
    }
    if (!s.reset()) {
        KLOG(LogDebug, kTag) << "Error executing query of adding/updating template item2." << s.errorText();
        return false;
    }
    return true;
}

std::vector<std::unique_ptr<Category>> TemplatesManager::getCategories()
{
    std::vector<std::unique_ptr<Category>> categories;
    db::Statement s(connection_, "select uuid,title,icon from category where deleted=0 order by updated_at;");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get categories from database." << s.errorText();
        return categories;
    }
    while (s.step() == db::Statement::Step::Row)
        categories.push_back(std::make_unique<Category>(s.text(0), s.text(1), s.text(2), 0));
    return categories;
}

std::unique_ptr<Category> TemplatesManager::getCategory(const std::string& uuid)
{
    db::Statement s(connection_, "select title,icon from category where uuid=? and deleted=0;");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get category for uuid from database." << s.errorText();
        return nullptr;
    }
    s.bind(1, uuid);
    std::unique_ptr<Category> category;
    // The table does not enforce unique uuids; should several rows match, the last one read is
    // returned. No row gives null.
    while (s.step() == db::Statement::Step::Row)
        category = std::make_unique<Category>(uuid, s.text(0), s.text(1), 0);
    return category;
}

// Built-in categories come first in catalogue order, then the custom ones from the least to the
// most recently changed.
std::vector<std::string> TemplatesManager::getAllCategoryUUIDs()
{
    std::vector<std::string> uuids;
    for (const auto& category : TemplateCatalog::instance().getCategories())
        uuids.push_back(category->uuid);
    for (const auto& category : getCategories())
        uuids.push_back(category->uuid);
    return uuids;
}

// The order of the result is not specified. A stored field list that cannot be parsed throws out
// of this method, and the templates read so far are lost with it.
std::vector<std::unique_ptr<Template>> TemplatesManager::getCustomTemplates()
{
    std::vector<std::unique_ptr<Template>> templates;
    db::Statement s(
        connection_,
        "select distinct uuid,title,cateogry_uuid,icon,field_json,updated_at from template where deleted=0;");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get templates from database." << s.errorText();
        return templates;
    }
    while (s.step() == db::Statement::Step::Row)
        templates.push_back(templateFromRow(s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.integer64(5)));
    return templates;
}

// Looks at custom templates only, so a built-in uuid gives null. A damaged field list throws, as
// in getCustomTemplates.
std::shared_ptr<Template> TemplatesManager::getTemplate(const std::string& uuid)
{
    db::Statement s(connection_,
                    "select cateogry_uuid,title,icon,field_json,updated_at from template where deleted=0 and uuid=?;");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get templates from database." << s.errorText();
        return nullptr;
    }
    s.bind(1, uuid);
    std::shared_ptr<Template> record;
    // This select names the category before the title, the reverse of what templateFromRow takes,
    // so columns 1 and 0 are swapped here.
    while (s.step() == db::Statement::Step::Row)
        record = templateFromRow(uuid, s.text(1), s.text(0), s.text(2), s.text(3), s.integer64(4));
    return record;
}

// Sorted by title in SQLite's default byte order, so "Zoo" comes before "apple". An unknown
// category gives an empty list; a damaged field list throws.
std::vector<std::unique_ptr<Template>> TemplatesManager::getTemplatesOfCategory(const std::string& categoryUuid)
{
    std::vector<std::unique_ptr<Template>> templates;
    db::Statement s(connection_, "select distinct uuid,title,icon,field_json,updated_at from template where "
                                 "deleted=0 and cateogry_uuid=? order by title");
    if (!s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get templates from database." << s.errorText();
        return templates;
    }
    s.bind(1, categoryUuid);
    while (s.step() == db::Statement::Step::Row) {
        const std::string iconText = s.text(2);
        KLOG(LogDebug, kTag) << "icon:" << iconText;
        KLOG(LogDebug, kTag) << s.text(0) << s.text(1) << s.integer64(4);
        templates.push_back(templateFromRow(s.text(0), s.text(1), categoryUuid, iconText, s.text(3), s.integer64(4)));
    }
    return templates;
}

// A flag that was never written and one that could not be read both give 0, which the repairs take
// as not yet done.
int32_t TemplatesManager::getVersionForKey(const std::string& key)
{
    const db::VersionFlagRead read = db::readVersionFlag(connection_, key);
    if (read.failed)
        KLOG(LogDebug, kTag) << "Error while preparing query of getVersionForKey"
                             << "SELECT verison_value from versions where verison_key=?" << read.error;
    return read.value.value_or(0);
}

bool TemplatesManager::setVersionForKey(const std::string& key, int32_t value)
{
    const db::VersionFlagWrite written = db::writeVersionFlag(connection_, key, value);
    if (written == db::VersionFlagWrite::PrepareFailed)
        KLOG(LogDebug, kTag) << "Error while preparing query of setVersionForKey"
                             << "INSERT INTO versions(verison_key,verison_value) VALUES(?,?);"
                             << db::errorText(connection_);
    else if (written == db::VersionFlagWrite::RunFailed)
        KLOG(LogDebug, kTag) << "Error executing query of setVersionForKey" << db::errorText(connection_);
    return written == db::VersionFlagWrite::Written;
}

// Moves templates of deleted categories to 'misc'. If category c1 is marked deleted, a template
// pointing at c1 is moved; one whose category uuid has no row in the table is left alone. Once the
// flag is set the repair no longer runs, so templates of categories deleted later must be moved at
// the time of deletion.
bool TemplatesManager::fixOrphanedTemplatesAfterCatDeleted()
{
    if (getVersionForKey(kOrphanedFlag) != 0)
        return true;
    std::string error;
    if (!db::exec(connection_,
                  "UPDATE template SET cateogry_uuid = 'misc' where cateogry_uuid IN ( SELECT uuid from category "
                  "where deleted = 1 )",
                  &error)) {
        KLOG(LogDebug, kTag) << "Error executing query of fixOrphanedTemplatesAfterCatDeleted" << error;
        return false;
    }
    // Set only after the update has succeeded. If this write fails the repair runs again next
    // time, which does no harm, as a second run leaves the same rows.
    return setVersionForKey(kOrphanedFlag, 1);
}

// Renumbers the fields of the custom templates by their position in the stored list: orders 3, 3,
// 7 become 1, 2, 3. The list itself is not sorted. Deleted templates are not loaded and keep their
// numbers.
bool TemplatesManager::fixWrongOrderedTemplates()
{
    if (getVersionForKey(kWrongOrderFlag) != 0)
        return true;
    // Runs after the unlock beside later commands: a damaged stored field list must fail the
    // repair (it runs again next time), never escape from it.
    try {
        // The templates are all read before the first is written, so a damaged field list stops
        // the repair while the rows are still unchanged.
        auto templates = getCustomTemplates();
        for (auto& record : templates) {
            nlohmann::json list = nlohmann::json::parse(record->fieldsToJSONString());
            uint32_t order = 1;
            for (auto& element : list)
                element["orde"] = order++;
            record->fields = parseTemplateFields(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            // After a failed write the templates before it are already renumbered, but the flag
            // stays unset and the next run starts over; renumbering them again gives the same
            // numbers. The stored updated_at is written back unchanged, so the repair does not
            // make a template look newly edited.
            if (!addOrUpdateCustomTemplate(*record))
                return false;
        }
    } catch (const std::exception& e) {
        KLOG(LogDebug, kTag) << "A stored template could not be read:" << e.what();
        return false;
    }
    return setVersionForKey(kWrongOrderFlag, 1);
}

} // namespace Kelvra
