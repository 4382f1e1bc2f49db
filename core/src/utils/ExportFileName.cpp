/*
 * Turns a text into a single file name by working on its bytes, and separately tests a path
 * against a folder by resolving both on disk.
 */
#include "utils/ExportFileName.h"

#include <filesystem>

namespace Kelvra {

namespace {

constexpr size_t kMaxNameBytes = 255;

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

std::string exportFileName(const std::string& name)
{
    std::string result;
    result.reserve(name.size());
    for (unsigned char c : name)
        result.push_back(c == '/' || c == '\\' || c < 0x20 || c == 0x7F ? '_' : static_cast<char>(c));
    const size_t first = result.find_first_not_of(' ');
    const size_t last = result.find_last_not_of(' ');
    result = first == std::string::npos ? std::string() : result.substr(first, last - first + 1);
    // Runs after the trimming, which can bring a dot to the front; "..a" becomes "__a".
    for (size_t i = 0; i < result.size() && result[i] == '.'; ++i)
        result[i] = '_';
    if (result.size() > kMaxNameBytes) {
        // Steps back to the start of a UTF-8 character: if one fills bytes 254 to 256, the cut
        // moves from 255 to 254.
        size_t cut = kMaxNameBytes;
        while (cut > 0 && isContinuationByte(static_cast<unsigned char>(result[cut])))
            --cut;
        result.resize(cut);
    }
    return result.empty() ? "_" : result;
}

bool isInsideFolder(const std::string& path, const std::string& folder)
{
    std::error_code ec;
    const auto base = std::filesystem::weakly_canonical(folder, ec);
    if (ec)
        return false;
    const auto target = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        return false;
    // Comparing whole components keeps /a/bc from counting as inside /a/b. The folder itself is
    // not inside either.
    auto b = base.begin();
    auto t = target.begin();
    for (; b != base.end() && !b->empty(); ++b, ++t)
        if (t == target.end() || *t != *b)
            return false;
    return t != target.end();
}

} // namespace Kelvra
