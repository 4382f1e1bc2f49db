#pragma once

#include "importer/FolderMap.h"
#include "utils/Templates.h"

#include <string>
#include <vector>

namespace ImportHelper {

// What Parse hands back to main: the document line, and whether it is the
// error document (main then writes one empty line after it).
struct ParseResult {
    std::string document;
    bool failed = false;
};

struct FieldUidResult {
    bool found = false;
    std::string uid;
};

// One import format. DefaultImporter answers everything but Parse.
class Importer {
public:
    virtual ~Importer() = default;

    virtual std::string FieldType(const std::string& label) const = 0;
    virtual FieldUidResult FieldUid(const std::string& label, const std::string& category) const = 0;
    virtual FolderMap GenerateFoldersMap(const std::vector<FolderPath>& paths) const = 0;
    virtual void Init(const std::string& language, const TemplateTable& templateTable) = 0;
    virtual bool IsSensitive(const std::string& type) const = 0;
    // Reads the export at `file`; never throws: failures become the error document.
    virtual ParseResult Parse(const std::string& file, const std::string& cardType) = 0;
};

} // namespace ImportHelper
