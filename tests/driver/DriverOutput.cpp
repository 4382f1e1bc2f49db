#include "DriverOutput.h"

#include <cctype>
#include <iostream>
#include <mutex>

namespace Driver {

namespace {
std::string& rootText()
{
    static std::string text;
    return text;
}
std::string& sharedText()
{
    static std::string text;
    return text;
}
std::mutex& outputMutex()
{
    static std::mutex output;
    return output;
}
void replaceAll(std::string& line, const std::string& text, const char* name)
{
    if (text.empty())
        return;
    for (size_t at = line.find(text); at != std::string::npos; at = line.find(text, at))
        line.replace(at, text.size(), name);
}
bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// A lower-case uuid text starts at `at`.
bool uuidAt(const std::string& text, size_t at)
{
    static const size_t kLength = 36;
    if (text.size() - at < kLength)
        return false;
    for (size_t i = 0; i < kLength; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[at + i] != '-' : !isLowerHex(text[at + i]))
            return false;
    }
    return true;
}

bool endsWith(const std::string& text, const char* end)
{
    const std::string tail(end);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// At a quote: the length of `"name_time":digits` or `"name_at":digits`, 0 when
// none starts there; the name is put in `name`.
size_t timeAt(const std::string& text, size_t at, std::string& name)
{
    size_t i = at + 1;
    while (i < text.size() && (std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '_'))
        ++i;
    name = text.substr(at + 1, i - at - 1);
    if (!endsWith(name, "_time") && !endsWith(name, "_at"))
        return 0;
    if (text.compare(i, 2, "\":") != 0)
        return 0;
    i += 2;
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    return i > digits ? i - at : 0;
}

// Uuids and times vary from run to run; a single pass, linear in the line
// (a backtracking pattern overflowed the stack on long runs of letters).
std::string masked(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (uuidAt(text, i)) {
            out += "<uuid>";
            i += 36;
        } else {
            out += text[i];
            ++i;
        }
    }
    std::string line;
    line.reserve(out.size());
    std::string name;
    for (size_t i = 0; i < out.size();) {
        const size_t length = out[i] == '"' ? timeAt(out, i, name) : 0;
        if (length > 0) {
            line += "\"" + name + "\":\"<time>\"";
            i += length;
        } else {
            line += out[i];
            ++i;
        }
    }
    return line;
}

} // namespace

void setRoot(const std::string& root) { rootText() = root; }

const std::string& root() { return rootText(); }

void setShared(const std::string& shared)
{
    sharedText() = shared.empty() || shared.back() == '/' ? shared : shared + '/';
}

const std::string& shared() { return sharedText(); }

void printLine(const std::string& prefix, const std::string& text)
{
    std::string line = text;
    // The longer of two nested folders first.
    if (sharedText().size() > rootText().size()) {
        replaceAll(line, sharedText(), "$SHARED");
        replaceAll(line, rootText(), "$ROOT");
    } else {
        replaceAll(line, rootText(), "$ROOT");
        replaceAll(line, sharedText(), "$SHARED");
    }
    line = masked(line);
    // Threads of background work print their events while the main thread prints replies: one line at a time.
    std::lock_guard<std::mutex> lock(outputMutex());
    std::cout << prefix << line << '\n' << std::flush;
}

void printEcho(const std::string& line)
{
    std::lock_guard<std::mutex> lock(outputMutex());
    std::cout << "> " << line << '\n' << std::flush;
}

} // namespace Driver
