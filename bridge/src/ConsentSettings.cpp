/*
 * Reads the authenticator choice from a small key=value file into settings that start out with no
 * provider. load() checks the file's owner and mode before parse() sees the text, and parse()
 * gathers the raw values first and interprets them after the last line, so the order of the keys
 * does not matter. Nothing is reported on the way: an unreadable file or an unknown value leaves
 * defaults that usable() then turns down.
 */
#include "ConsentSettings.h"

#include "Files.h"
#include "PackageFolders.h"
#include "XdgFolders.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Kelvra::Bridge {
namespace {

constexpr std::size_t MaxSettingsSize = 16 * 1024;

// Also strips the carriage return that a CRLF file leaves at the end of a line.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

std::optional<std::string> ConsentSettings::settingsPath()
{
    const auto config = configHome();
    if (!config)
        return std::nullopt;
    return *config + "/" + PackageName + "/consent.conf";
}

ConsentSettings ConsentSettings::load()
{
    const auto path = settingsPath();
    if (!path)
        return {};
    struct stat info {};
    const auto content = readSmallFile(*path, MaxSettingsSize, &info);
    // Mode 0644 passes, as 0644 & 022 is 0; 0664 leaves 020 and is refused.
    if (!content || info.st_uid != geteuid() || (info.st_mode & 022) != 0)
        return {};
    return parse(*content);
}

ConsentSettings ConsentSettings::parse(const std::string& content)
{
    std::string provider, answer, command;
    std::size_t start = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = trimmed(content.substr(start, end - start));
        // For a last line without a newline this lands past the end, which stops the loop.
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        // The first '=' splits the line, so "command=/bin/x --a=b" keeps "--a=b" within the value.
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key == "provider")
            provider = value;
        else if (key == "answer")
            answer = value;
        else if (key == "command")
            command = value;
    }

    ConsentSettings settings;
    if (provider == "scripted") {
        settings.provider = Provider::Scripted;
        if (answer == "approve")
            settings.scriptedAnswer = ConsentAnswer::Approved;
        else if (answer == "cancel")
            settings.scriptedAnswer = ConsentAnswer::Cancelled;
        else if (answer == "deny")
            settings.scriptedAnswer = ConsentAnswer::Denied;
    } else if (provider == "command") {
        settings.provider = Provider::Command;
        // An open quote leaves the command empty, and so unusable.
        if (auto words = splitCommandLine(command))
            settings.command = std::move(*words);
    }
    return settings;
}

bool ConsentSettings::usable() const
{
    switch (provider) {
    case Provider::Scripted:
        return scriptedAnswer != ConsentAnswer::Failed;
    case Provider::Command:
        // The emptiness test must come first. A quoted empty word passes it, but its first
        // character is then NUL and not '/'.
        return !command.empty() && command[0][0] == '/' && ::access(command[0].c_str(), X_OK) == 0;
    case Provider::None:
        break;
    }
    return false;
}

// `inWord` is kept apart from the text so that an empty pair of quotes still yields a word: a "b
// c"d "" splits into a, b cd and an empty string.
std::optional<std::vector<std::string>> splitCommandLine(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                word += line[++i];
            else if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(std::move(word));
            // A moved-from string has unspecified content, so it is cleared before the next word.
            word.clear();
            inWord = false;
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

} // namespace Kelvra::Bridge
