/*
 * Provides the lookups that the importers build items with: field types from labels, uids from the
 * template table, the sensitive flag and folder maps. Init must run first, since it fills the
 * tables the lookups read. FieldType is the centre: isSecret and, through it, markSensitive depend
 * on its result.
 */
#include "importer/DefaultImporter.h"

#include "utils/FieldVocabulary.h"
#include "utils/Strings.h"
#include "utils/TextCase.h"

namespace ImportHelper {

void DefaultImporter::Init(const std::string& language, const TemplateTable& templateTable)
{
    Language = language;
    TemplateMap = templateTable;
    FieldTypeMap.clear();
    // Cached types belong to the previous synonym map and must go with it.
    m_fieldTypeCache.clear();
    for (const Synonym& synonym : synonymTable())
        FieldTypeMap[synonym.label] = synonym.type;
}

std::string DefaultImporter::FieldType(const std::string& label) const
{
    const auto cached = m_fieldTypeCache.find(label);
    if (cached != m_fieldTypeCache.end())
        return cached->second;
    std::string type = "text";
    const std::string lowered = toLower(label);
    const auto exact = FieldTypeMap.find(lowered);
    if (exact != FieldTypeMap.end()) {
        type = exact->second;
    } else {
        // With no exact entry, the first synonym contained in the label decides, so the search
        // order matters when several fit. A label matching none stays "text".
        for (const Synonym& synonym : synonymSearchOrder()) {
            if (contains(lowered, synonym.label)) {
                type = synonym.type;
                break;
            }
        }
    }
    // Labels taken from values (typed-note lines, custom fields) are unbounded in number.
    if (m_fieldTypeCache.size() < 4096)
        m_fieldTypeCache.emplace(label, type);
    return type;
}

std::string DefaultImporter::exactFieldType(const std::string& label) const
{
    const auto exact = FieldTypeMap.find(toLower(label));
    return exact == FieldTypeMap.end() ? "text" : exact->second;
}

FieldUidResult DefaultImporter::FieldUid(const std::string& label, const std::string& category) const
{
    if (category.empty())
        return {};
    const TemplateEntry* entry = templateEntry(category);
    if (!entry)
        return {};
    // Matches the label as given, case included; a caller wanting a looser match must adapt it
    // first.
    const auto field = entry->fields.find(label);
    if (field == entry->fields.end())
        return {};
    return {true, field->second};
}

const TemplateEntry* DefaultImporter::templateEntry(const std::string& category) const
{
    const auto found = TemplateMap.find(category);
    return found == TemplateMap.end() ? nullptr : &found->second;
}

bool DefaultImporter::IsSensitive(const std::string& type) const
{
    return type == "password" || type == "pin" || type == "cvc" || type == "ccCvc" || type == "ccPin" ||
           type == "ccTxnpassword";
}

bool DefaultImporter::isSecret(const std::string& type, const std::string& label) const
{
    // Either one is enough: a field typed "text" still counts as secret when its label resolves to
    // a sensitive type.
    return IsSensitive(type) || IsSensitive(FieldType(label));
}

void DefaultImporter::markSensitive(nlohmann::json& field, const nlohmann::json& flag) const
{
    // A flag set earlier by the importer wins, whatever its value.
    if (field.contains("sensitive"))
        return;
    const auto text = [&](const char* member) {
        const auto found = field.find(member);
        // A missing or non-text member reads as empty text instead of failing.
        return found != field.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    if (isSecret(text("type"), text("label")))
        field["sensitive"] = flag;
}

FolderMap DefaultImporter::GenerateFoldersMap(const std::vector<FolderPath>& paths) const
{
    FolderMap folders;
    for (const FolderPath& path : paths)
        folders.addPath(path);
    return folders;
}

} // namespace ImportHelper
