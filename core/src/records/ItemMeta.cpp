/*
 * Copies the values of one item row into the members, without checks of its own.
 */
#include "records/ItemMeta.h"

namespace Kelvra {

// Neighbouring integers share a type, so a swapped pair compiles unnoticed. vaultUuid is the
// second argument but is initialised after the others, in the order of declaration; duplicateGroup
// is not set here and starts empty.
ItemMeta::ItemMeta(const std::string& uuid_, const std::string& vaultUuid_, int64_t createdAt_, int64_t metaUpdatedAt_,
                   int64_t fieldUpdatedAt_, const std::string& title_, const std::string& subtitle_, const Icon& icon_,
                   int32_t favorite_, int32_t trashed_, int32_t archived_, int32_t deleted_, int32_t autoSubmit_,
                   const std::string& category_, const std::string& templateType_, int32_t wearable_,
                   int32_t usageCount_, int64_t lastUsed_)
    : uuid(uuid_), createdAt(createdAt_), metaUpdatedAt(metaUpdatedAt_), fieldUpdatedAt(fieldUpdatedAt_), title(title_),
      subtitle(subtitle_), icon(icon_), favorite(favorite_), trashed(trashed_), archived(archived_), deleted(deleted_),
      autoSubmit(autoSubmit_), category(category_), templateType(templateType_), wearable(wearable_),
      usageCount(usageCount_), lastUsed(lastUsed_), vaultUuid(vaultUuid_)
{
}

} // namespace Kelvra
