#pragma once

#include <string>
#include <string_view>

namespace ImportHelper {

// The MIME type of attachment content: "inode/x-empty" for no bytes,
// "application/octet-stream" when nothing more specific is recognised.
std::string mimeTypeOf(std::string_view content);

} // namespace ImportHelper
