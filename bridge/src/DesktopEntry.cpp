/*
 * Handles the text of desktop entries for autostart: one function turns a file's content into a
 * key map, another judges such a map, and a third quotes a program argument for an Exec line. They
 * work on strings alone and keep no state, so reading and writing the files is up to the caller.
 */
#include "DesktopEntry.h"

namespace Kelvra::Bridge {
namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

std::map<std::string, std::string> readDesktopEntry(const std::string& content)
{
    std::map<std::string, std::string> keys;
    bool inEntry = false;
    std::size_t start = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = trimmed(content.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Another group's header turns collecting off until a matching header comes again.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inEntry || equals == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, equals));
        // Localised keys such as Name[de] carry a bracket.
        if (key.find('[') != std::string::npos)
            continue;
        keys[key] = trimmed(line.substr(equals + 1));
    }
    return keys;
}

// Missing keys leave the entry enabled, and Hidden=true wins whatever the other key says.
bool isAutostartEnabled(const std::map<std::string, std::string>& keys)
{
    const auto hidden = keys.find("Hidden");
    if (hidden != keys.end() && hidden->second == "true")
        return false;
    const auto enabled = keys.find("X-GNOME-Autostart-enabled");
    return enabled == keys.end() || enabled->second != "false";
}

std::optional<std::string> quoteExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        switch (c) {
        case '\n':
        case '\r':
        case '\0':
            return std::nullopt;
        // Reserved inside a quoted argument: escaped with a backslash, and that backslash is
        // itself escaped in the string value.
        case '"':
        case '`':
        case '$':
            // This adds two backslashes: $ becomes \\$, which the string value reduces to \$ and
            // the quoting to $.
            quoted += "\\\\";
            quoted += c;
            break;
        case '\\':
            // One backslash becomes four, since both levels of reading halve them.
            quoted += "\\\\\\\\";
            break;
        case '%':
            // A single % would start a field code in an Exec line.
            quoted += "%%";
            break;
        default:
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

} // namespace Kelvra::Bridge
