#include "utils/FileUtils.h"

#include "utils/Log.h"
#include "utils/Utility.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace Kelvra {
namespace FileUtils {

nlohmann::json readJSONFromFilePath(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        KLOG(LogDebug, "FileUtils") << "file could not be opened" << path;
        return nullptr;
    }
    nlohmann::json value;
    try {
        in >> value; // reads one value and leaves the rest of the stream alone
    } catch (const nlohmann::json::exception& e) {
        KLOG(LogDebug, "readJSONFromFilePath") << e.what();
        return nullptr;
    }
    return value;
}

} // namespace FileUtils

bool writeJSONToFilePath(const std::string& path, const nlohmann::json& value)
{
    const std::string text = value.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    // The file format has CR LF line ends on every platform; strings are escaped by dump, so
    // each raw line feed here is a line break of the layout.
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    out += "\r\n";
    return writeDataToFilePath(path, out.data(), static_cast<int64_t>(out.size()));
}

} // namespace Kelvra
