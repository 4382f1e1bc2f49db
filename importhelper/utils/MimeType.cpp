/*
 * Detects the MIME type of a buffer with libmagic, through one handle that is opened on the first
 * non-empty content and then reused.
 */
#include "utils/MimeType.h"

#include <magic.h>

#include <algorithm>
#include <memory>

namespace ImportHelper {

namespace {

// The signatures sit in the first bytes; a bounded prefix keeps detection fast
// on large files.
constexpr size_t kSniffLimit = 1 << 20;
constexpr char kUnknown[] = "application/octet-stream";

struct MagicClose {
    void operator()(magic_t cookie) const { magic_close(cookie); }
};
using MagicCookie = std::unique_ptr<std::remove_pointer_t<magic_t>, MagicClose>;

MagicCookie openMagic()
{
    MagicCookie cookie(magic_open(MAGIC_MIME_TYPE | MAGIC_NO_CHECK_COMPRESS));
    // A handle without a loaded database cannot recognise anything; dropping it leads mimeTypeOf
    // to its fallback.
    if (cookie && magic_load(cookie.get(), nullptr) != 0)
        cookie.reset();
    return cookie;
}

} // namespace

std::string mimeTypeOf(std::string_view content)
{
    if (content.empty())
        return "inode/x-empty";
    // A failed opening is kept as well: later calls then return kUnknown without trying again.
    static const MagicCookie cookie = openMagic();
    if (!cookie)
        return kUnknown;
    const char* type = magic_buffer(cookie.get(), content.data(), std::min(content.size(), kSniffLimit));
    if (!type || !*type)
        return kUnknown;
    return type;
}

} // namespace ImportHelper
