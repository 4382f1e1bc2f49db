#pragma once

#include <atomic>
#include <sstream>
#include <string>
#include <type_traits>

namespace Kelvra {

enum LogLevel : int { LogError = 0, LogWarning = 1, LogInfo = 2, LogDebug = 3, LogVerbose = 4 };

using LogCallback = void (*)(const char* line);

void setLogLevel(int level);
int logLevel();
void setLogCallback(LogCallback callback);
// Closes the open log file, then opens `path` (appending unless `truncate`).
// An empty path only closes. Returns whether a file is open afterwards.
bool setLogFile(const std::string& path, bool truncate);
bool isLogLevelEnabled(int level);

// One log line under construction; the destructor writes it.
// Text parts are written as " text ", numbers as they are, booleans as true/false.
// Secure strings have no overload on purpose: secrets never reach a log line.
class LogMessage {
public:
    LogMessage(int level, const std::string& tag);
    ~LogMessage();
    LogMessage(const LogMessage&) = delete;
    LogMessage& operator=(const LogMessage&) = delete;

    LogMessage& operator<<(const char* text);
    LogMessage& operator<<(const std::string& text);
    LogMessage& operator<<(bool value);
    template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
    LogMessage& operator<<(T value)
    {
        // Byte-sized integers (std::uint8_t, std::int8_t) are numbers, not characters.
        if constexpr (std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>)
            stream_ << static_cast<int>(value);
        else
            stream_ << value;
        return *this;
    }
    // Any other string type (SecureString among them) is refused at compile time.
    template <typename C, typename Tr, typename A>
    LogMessage& operator<<(const std::basic_string<C, Tr, A>&) = delete;

private:
    std::ostringstream stream_;
};

} // namespace Kelvra

// Composes a line only when its level is enabled: KLOG(Kelvra::LogDebug, "Vault") << "text" << 3;
#define KLOG(level, tag)                                                                                               \
    if (!::Kelvra::isLogLevelEnabled(level)) {                                                                         \
    } else                                                                                                             \
        ::Kelvra::LogMessage((level), (tag))
