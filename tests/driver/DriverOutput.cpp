#include "DriverOutput.h"

#include <iostream>
#include <mutex>
#include <regex>

namespace Driver {

namespace {
std::string& rootText()
{
    static std::string text;
    return text;
}
} // namespace

void setRoot(const std::string& root) { rootText() = root; }

const std::string& root() { return rootText(); }

void printLine(const std::string& prefix, const std::string& text)
{
    static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    static const std::regex time("\"([A-Za-z_]*(_time|_at))\":[0-9]+");
    std::string line = text;
    if (!rootText().empty())
        for (size_t at = line.find(rootText()); at != std::string::npos; at = line.find(rootText(), at))
            line.replace(at, rootText().size(), "$ROOT");
    line = std::regex_replace(line, uuid, "<uuid>");
    line = std::regex_replace(line, time, "\"$1\":\"<time>\"");
    // Backup threads print their events while the main thread prints replies: one line at a time.
    static std::mutex output;
    std::lock_guard<std::mutex> lock(output);
    std::cout << prefix << line << '\n' << std::flush;
}

} // namespace Driver
