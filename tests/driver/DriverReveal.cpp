/*
 * Rewrites JSON text so that values that change from run to run compare equal: strings that
 * decrypt are replaced first, then the dotted paths are masked. A reply comes with its command,
 * while event data uses the command last stored by setRunningCommand, shared between threads under
 * a mutex.
 */
#include "DriverReveal.h"

#include "utils/Hex.h"
#include "utils/JsonText.h"
#include "utils/MemoryCipher.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <mutex>

namespace Driver {

namespace {

bool looksProtected(const std::string& text)
{
    // Only lower-case hex of whole 16-byte blocks qualifies: 64 digits pass, 40 do not, nor does a
    // uuid with its dashes.
    if (text.size() < 32 || text.size() % 32 != 0)
        return false;
    for (unsigned char c : text)
        if (!std::isxdigit(c) || std::isupper(c))
            return false;
    return true;
}

void revealStrings(nlohmann::json& value, bool lengthOnly)
{
    if (value.is_object() || value.is_array()) {
        for (auto& child : value)
            revealStrings(child, lengthOnly);
        return;
    }
    if (!value.is_string() || !looksProtected(value.get<std::string>()))
        return;
    const std::string hex = value.get<std::string>();
    const auto cipherText = Kelvra::hexToByteArray(hex.c_str(), static_cast<int32_t>(hex.size()), false);
    const auto plain = Kelvra::MemoryCipher::instance().decryptBuffer(*cipherText);
    // A string that merely looks like hex cipher text and does not decrypt stays as it is.
    if (!plain || plain->length < 0)
        return;
    const std::string secret(reinterpret_cast<const char*>(plain->data), static_cast<size_t>(plain->length));
    value = lengthOnly ? "protected(" + std::to_string(secret.size()) + " characters)"
                       : "protected(" + Kelvra::compactJson(secret) + ")";
}

void maskPath(nlohmann::json& value, const std::string& path)
{
    if (value.is_array()) {
        // The path is not shortened here, so "items.name" masks the name in each element of items.
        for (auto& element : value)
            maskPath(element, path);
        return;
    }
    if (!value.is_object())
        return;
    const size_t dot = path.find('.');
    const std::string step = path.substr(0, dot);
    const auto it = value.find(step);
    if (it == value.end())
        return;
    if (dot == std::string::npos)
        *it = "<masked>";
    else
        maskPath(*it, path.substr(dot + 1));
}

// Events of work on other threads (backups) read it while the next command is set.
std::mutex runningMutex;
const nlohmann::json* runningCommand = nullptr;

} // namespace

// Only the pointer is kept, so the command must live until another or null is set.
void setRunningCommand(const nlohmann::json* command)
{
    std::lock_guard<std::mutex> lock(runningMutex);
    runningCommand = command;
}

std::string revealReply(const std::string& reply, const nlohmann::json& command)
{
    if (!command.contains("protected") && !command.contains("mask"))
        return reply;
    // Parse exceptions are turned off; text that is not JSON comes back unchanged.
    nlohmann::json value = nlohmann::json::parse(reply, nullptr, false);
    if (value.is_discarded())
        return reply;
    if (command.contains("protected"))
        revealStrings(value, command.at("protected").get<std::string>() == "length");
    if (command.contains("mask"))
        for (const auto& path : command.at("mask"))
            maskPath(value, path.get<std::string>());
    return Kelvra::compactJson(value);
}

std::string revealEventData(const std::string& data)
{
    // Held through the whole rewrite, so setRunningCommand cannot return while an event still
    // reads the old command.
    std::lock_guard<std::mutex> lock(runningMutex);
    return runningCommand ? revealReply(data, *runningCommand) : data;
}

} // namespace Driver
