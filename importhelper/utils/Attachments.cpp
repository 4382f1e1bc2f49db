/*
 * Charges attachment bytes against a budget for the whole import and builds the JSON records that
 * carry attachments. The overload for raw content encodes it, takes the kind from the bytes rather
 * than the name, and passes both on.
 */
#include "utils/Attachments.h"

#include "utils/Base64.h"
#include "utils/ImportFailure.h"
#include "utils/MimeType.h"

namespace ImportHelper {

void AttachmentBudget::charge(size_t bytes)
{
    // Comparing before subtracting keeps the unsigned remainder from wrapping, and a refused
    // charge leaves it unchanged.
    if (bytes > m_left)
        throw ImportFailure::text("The attachments are too large to import (more than " +
                                  std::to_string(m_total >> 20) + " MiB in all)");
    m_left -= bytes;
}

nlohmann::json attachmentRecord(const std::string& name, std::string_view content)
{
    return attachmentRecord(name, encodeBase64(content), mimeTypeOf(content));
}

nlohmann::json attachmentRecord(const std::string& name, std::string base64, std::string kind)
{
    // Member by member: a braced list would copy the data once more.
    nlohmann::json record = nlohmann::json::object();
    record["name"] = name;
    record["kind"] = std::move(kind);
    record["format"] = "base64";
    record["compressed"] = false;
    record["data"] = std::move(base64);
    return record;
}

} // namespace ImportHelper
