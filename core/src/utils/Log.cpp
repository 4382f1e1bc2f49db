/*
 * Builds log lines in memory and writes each one when its LogMessage is destroyed. The level is an
 * atomic, so the check before composing a line takes no lock, while the file and callback share
 * one mutex that keeps lines whole. An open file takes precedence over the callback; with neither,
 * the line is dropped.
 */
#include "utils/Log.h"

#include <fstream>
#include <mutex>

namespace Kelvra {
namespace {

struct LoggerState {
    std::mutex mutex;
    std::ofstream file;
    LogCallback callback = nullptr;
};

LoggerState& state()
{
    // Created on first use, so logging from another static's constructor finds it ready.
    static LoggerState s;
    return s;
}

std::atomic<int>& currentLevel()
{
    static std::atomic<int> level{LogVerbose};
    return level;
}

const char* prefixFor(int level)
{
    switch (level) {
    case LogError:
        return "Error: ";
    case LogWarning:
        return "Warning: ";
    case LogInfo:
        return "Info: ";
    case LogDebug:
        return "Debug: ";
    case LogVerbose:
        return "Verbose: ";
    default:
        return "";
    }
}

} // namespace

void setLogLevel(int level)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    currentLevel().store(level);
}

int logLevel() { return currentLevel().load(); }

void setLogCallback(LogCallback callback)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().callback = callback;
}

bool setLogFile(const std::string& path, bool truncate)
{
    LoggerState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file.is_open())
        s.file.close();
    // With the file closed, later lines go to the callback if one is set.
    if (path.empty())
        return false;
    s.file.open(path, std::ios::out | std::ios::binary | (truncate ? std::ios::trunc : std::ios::app));
    if (s.file.is_open())
        s.file.clear();
    return s.file.is_open();
}

// At level LogInfo (2), a LogWarning (1) line passes and a LogDebug (3) line does not.
bool isLogLevelEnabled(int level) { return currentLevel().load(std::memory_order_relaxed) >= level; }

LogMessage::LogMessage(int level, const std::string& tag)
{
    stream_ << prefixFor(level);
    if (!tag.empty())
        stream_ << '[' << tag << "] ";
}

LogMessage::~LogMessage()
{
    stream_ << '\n';
    const std::string line = stream_.str();
    LoggerState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file.is_open()) {
        s.file << line;
        s.file.flush();
    } else if (s.callback) {
        // The mutex is still held here, so a callback that logs or changes the log settings would
        // deadlock.
        s.callback(line.c_str());
    }
}

LogMessage& LogMessage::operator<<(const char* text)
{
    // Null is replaced because streaming a null char pointer is undefined.
    stream_ << ' ' << (text ? text : "(null)") << ' ';
    return *this;
}

LogMessage& LogMessage::operator<<(const std::string& text)
{
    stream_ << ' ' << text << ' ';
    return *this;
}

LogMessage& LogMessage::operator<<(bool value)
{
    stream_ << (value ? "true" : "false");
    return *this;
}

} // namespace Kelvra
