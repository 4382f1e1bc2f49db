#pragma once

#include "utils/Attachments.h"

#include <nlohmann/json.hpp>

#include <string>

namespace ImportHelper {

// The files kept beside an export for one item: below
// <export folder>/attachments/<uuid>/, at any depth, in byte order of their
// names. The uuid must be a plain name (letters, digits, '-'), and no
// symbolic link is followed on the way or inside, so nothing outside that
// folder is ever read. Hidden files and files that cannot be read are passed
// over; a file over the size limit, or more than the budget allows, fails.
nlohmann::json attachmentsOfItem(const std::string& exportFolder, const std::string& uuid, AttachmentBudget& budget);

// True for a uuid that may name a folder: 1 to 64 ASCII letters, digits or '-'.
bool isAttachmentFolderName(const std::string& uuid);

} // namespace ImportHelper
