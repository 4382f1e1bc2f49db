/*
 * Answers Parse by throwing inside run(), so the caller gets an ordinary error document that names
 * the format.
 */
#include "importer/UnavailableImporter.h"

#include "importer/ImportDocument.h"
#include "utils/ImportFailure.h"

namespace ImportHelper {

ParseResult UnavailableImporter::Parse(const std::string&, const std::string&)
{
    ImportDocument document;
    return document.run([&] { throw ImportFailure::text("The " + m_name + " importer is not available in this build"); });
}

}  // namespace ImportHelper
