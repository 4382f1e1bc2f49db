// Reads one JSON object per line from standard input, hands it to one of the
// core's command entries and prints the reply and every event it caused.
//
//   {"entry":"process","request":{...}}                 main entry
//   {"entry":"secret","request":{...},"secret":"..."}   entry with a secret
//   either may add "protected" and "mask" (see DriverReveal.h)
//   {"entry":"native","action":"...","data":{...},"vault":"..."}
//   {"entry":"secure","action":"...","vault":"...","hide":true}   the answer, or its length;
//                                  a later {"entry":"secret","secret_from":"last_secure",...} sends it
//   {"entry":"share","request":{...},"vault":"..."}
//   {"entry":"cloud","request":{...}}                   the cloud command entry (sync, common, restore)
//   {"entry":"cloud_secret","request":{...},"secret":"..."}   the remote copy's password check of the
//                                  sync's password prompt ("secret_from" as for "secret")
//   {"entry":"encrypt","text":"..."}   then {"entry":"decrypt"} opens the last protected text,
//                                  and "$PROTECTED" in a "process" request stands for it
//   {"entry":"after_unlock","first":true}, {"entry":"settings_open"}
//   {"entry":"write_file","path":"...","text":"..."}, {"entry":"read_file","path":"..."},
//   {"entry":"file_exists","path":"..."}, {"entry":"make_folder","path":"..."}
//   {"entry":"wait_event","name":"..."}   waits (up to 60 s) for an event of work on another
//                                  thread or of a delayed call
//
// While the driver waits, for the next line or in "wait_event", the application's
// event loop runs: the core's delayed calls (a scheduled sync), work queued for
// the application thread and delayed result deliveries run then, as in the program.
// A command runs alone, so a scenario waits for the event it expects.
//
// A request given as a JSON string is passed as it is (text that is not JSON,
// bytes that are not UTF-8 via "request_hex"). "$ROOT" in a line stands for
// the data folder named by the first argument, "$SHARED" for the folder that
// KELVRA_DRIVER_SHARED names (one that the drivers of several data folders share,
// such as a sync remote), "$RESOURCES" for the source tree's resources/ folder
// (the shipped catalogue files). Every input line is echoed with "> "; replies
// start with "< "; blank lines and lines starting with "#" are only echoed.

#include "DriverHooks.h"
#include "DriverInput.h"
#include "DriverOutput.h"
#include "DriverReveal.h"
#include "DriverSubscriber.h"
#include "cmd/CommandProcessor.h"
#include "cmd/TemplateServices.h"
#include "notify/NotificationManager.h"
#include "settings/SecureSettings.h"
#include "sync/CloudCommandProcessor.h"
#include "sync/SyncTasks.h"
#include "utils/Hex.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "vault/VaultManager.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

using Kelvra::CommandProcessor;
using Kelvra::compactJson;

namespace {

std::string substituteRoot(std::string line)
{
    const std::string resources = KELVRA_RESOURCES_DIR "/";
    for (size_t at = line.find("$RESOURCES"); at != std::string::npos; at = line.find("$RESOURCES", at))
        line.replace(at, 10, resources);
    for (size_t at = line.find("$ROOT"); at != std::string::npos; at = line.find("$ROOT", at))
        line.replace(at, 5, Driver::root());
    for (size_t at = line.find("$SHARED"); at != std::string::npos; at = line.find("$SHARED", at))
        line.replace(at, 7, Driver::shared());
    return line;
}

std::string requestText(const nlohmann::json& command)
{
    if (command.contains("request_hex")) {
        const std::string hex = command.at("request_hex").get<std::string>();
        const auto bytes = Kelvra::hexToByteArray(hex.c_str(), static_cast<int32_t>(hex.size()), false);
        return std::string(reinterpret_cast<const char*>(bytes->data), static_cast<size_t>(bytes->length));
    }
    const nlohmann::json& request = command.at("request");
    return request.is_string() ? request.get<std::string>() : compactJson(request);
}

std::string readWhole(const std::string& path, bool& found)
{
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string nativeResultText(const Kelvra::NativeListResult& r)
{
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& row : r.rows)
        rows.push_back({{"uuid", row.uuid},
                        {"vault_uuid", row.vault_uuid},
                        {"title", row.title},
                        {"category", row.category},
                        {"initial", row.initial},
                        {"trashed", row.trashed}});
    nlohmann::json text = {
        {"error", r.error}, {"errorMessage", r.errorMessage}, {"rows", rows}, {"allitems", r.summary.allitems}};
    if (!r.error) {
        text["categories"] = r.summary.categories;
        text["folders"] = r.summary.folders;
        text["favorites"] = r.summary.favorites;
        text["trash"] = r.summary.trash;
    }
    return compactJson(text);
}

class CommandRunner {
public:
    void run(const nlohmann::json& command)
    {
        const std::string entry = command.at("entry").get<std::string>();
        const auto handler = kEntries.find(entry);
        if (handler == kEntries.end())
            reply("unknown entry " + entry);
        else
            (this->*handler->second)(command);
    }

private:
    using Entry = void (CommandRunner::*)(const nlohmann::json&);
    static const std::map<std::string, Entry> kEntries;

    void process(const nlohmann::json& command)
    {
        reply(Driver::revealReply(core().process(withProtected(requestText(command))), command));
    }
    void secret(const nlohmann::json& command)
    {
        reply(Driver::revealReply(core().processWithSecret(requestText(command), secretOf(command)), command));
    }
    void cloud(const nlohmann::json& command)
    {
        reply(Kelvra::CloudCommandProcessor::getInstance().processCommand(requestText(command)));
    }
    // The sync's password prompt: the remote copy's password checked, and taken, with the secret.
    void cloudSecret(const nlohmann::json& command)
    {
        reply(Kelvra::CloudCommandProcessor::getInstance().validateCloudMasterPassword(requestText(command),
                                                                                       secretOf(command)));
    }
    void native(const nlohmann::json& command)
    {
        const nlohmann::json& data = command.at("data");
        reply("native " +
              nativeResultText(core().processNativeList(command.at("action").get<std::string>(),
                                                        data.is_string() ? data.get<std::string>() : compactJson(data),
                                                        command.value("vault", "primary"))));
    }
    void secure(const nlohmann::json& command)
    {
        try {
            const auto secret = core().processSecure(command.at("action").get<std::string>(), nullptr,
                                                     command.value("vault", "primary"));
            if (!secret) {
                reply("secure null");
                return;
            }
            lastSecure_ = *secret;
            reply(command.value("hide", false) ? "secure " + std::to_string(secret->size()) + " characters"
                                               : "secure " + compactJson(std::string(secret->data(), secret->size())));
        } catch (const std::exception& error) {
            reply(std::string("secure threw ") + compactJson(error.what()));
        }
    }
    void share(const nlohmann::json& command)
    {
        reply(core().processShare(requestText(command), command.value("vault", "primary")));
    }
    void encrypt(const nlohmann::json& command)
    {
        lastProtected_ = core().encryptSecret(Kelvra::SecureString(command.at("text").get<std::string>().c_str()));
        reply("protected " + std::to_string(lastProtected_.size()) + " characters");
    }
    void decrypt(const nlohmann::json&)
    {
        reply("plain " + compactJson(std::string(core().decryptSecret(lastProtected_)->c_str())));
    }
    void settingsOpen(const nlohmann::json&)
    {
        reply(Kelvra::SecureSettings::instance().isOpen() ? "settings open" : "settings closed");
    }
    void afterUnlock(const nlohmann::json& command)
    {
        core().afterUnlock(command.value("first", false));
        reply("after_unlock done");
    }
    void writeFile(const nlohmann::json& command)
    {
        std::ofstream out(command.at("path").get<std::string>(), std::ios::binary | std::ios::trunc);
        out << command.at("text").get<std::string>();
        reply(out ? "written" : "not written");
    }
    void readFile(const nlohmann::json& command)
    {
        bool found = false;
        const std::string text = readWhole(command.at("path").get<std::string>(), found);
        reply(found ? "file " + std::to_string(text.size()) + " bytes " + compactJson(text) : "file missing");
    }
    void makeFolder(const nlohmann::json& command)
    {
        std::error_code ec;
        std::filesystem::create_directories(command.at("path").get<std::string>(), ec);
        reply(ec ? "not made" : "made");
    }
    void fileExists(const nlohmann::json& command)
    {
        bool found = false;
        readWhole(command.at("path").get<std::string>(), found);
        reply(found ? "exists" : "missing");
    }
    void waitEvent(const nlohmann::json& command)
    {
        const std::string name = command.at("name").get<std::string>();
        reply(::Driver::waitForEvent(name, 60000) ? "event " + name + " arrived" : "no event " + name);
    }

    static CommandProcessor& core() { return CommandProcessor::instance(); }
    // The line's "secret", or the answer of the last "secure" with "secret_from":"last_secure".
    Kelvra::SecureString secretOf(const nlohmann::json& command) const
    {
        return command.value("secret_from", "") == "last_secure"
                   ? lastSecure_
                   : Kelvra::SecureString(command.at("secret").get<std::string>().c_str());
    }
    // "$PROTECTED" in a request stands for the protected text of the last "encrypt".
    std::string withProtected(std::string text) const
    {
        for (size_t at = text.find("$PROTECTED"); at != std::string::npos; at = text.find("$PROTECTED", at))
            text.replace(at, 10, lastProtected_);
        return text;
    }
    static void reply(const std::string& text) { ::Driver::printLine("< ", text); }
    std::string lastProtected_;
    Kelvra::SecureString lastSecure_;
};

const std::map<std::string, CommandRunner::Entry> CommandRunner::kEntries = {
    {"process", &CommandRunner::process},
    {"secret", &CommandRunner::secret},
    {"cloud", &CommandRunner::cloud},
    {"cloud_secret", &CommandRunner::cloudSecret},
    {"native", &CommandRunner::native},
    {"secure", &CommandRunner::secure},
    {"share", &CommandRunner::share},
    {"encrypt", &CommandRunner::encrypt},
    {"decrypt", &CommandRunner::decrypt},
    {"settings_open", &CommandRunner::settingsOpen},
    {"after_unlock", &CommandRunner::afterUnlock},
    {"write_file", &CommandRunner::writeFile},
    {"read_file", &CommandRunner::readFile},
    {"make_folder", &CommandRunner::makeFolder},
    {"file_exists", &CommandRunner::fileExists},
    {"wait_event", &CommandRunner::waitEvent},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: kelvra_cmd_driver DATA_FOLDER < commands\n";
        return 2;
    }
    // The core's delayed calls, scheduled syncs and result deliveries run on the
    // application thread's event loop, as in the program.
    QCoreApplication app(argc, argv);
    std::string root = argv[1];
    if (root.empty() || root.back() != '/')
        root += '/';
    Driver::setRoot(root);
    Driver::setShared(std::getenv("KELVRA_DRIVER_SHARED") ? std::getenv("KELVRA_DRIVER_SHARED") : "");
    // With KELVRA_DRIVER_LOG the whole core logs at its most detailed level
    // into that file, so a scenario can check that no secret reaches the log.
    const char* logPath = std::getenv("KELVRA_DRIVER_LOG");
    if (logPath && *logPath) {
        Kelvra::setLogLevel(Kelvra::LogVerbose);
        Kelvra::setLogFile(logPath, false);
    } else {
        Kelvra::setLogLevel(Kelvra::LogError);
    }
    Driver::installPrintingHooks();
    Kelvra::installCatalogueLoaders();
    Kelvra::NotificationManager::instance().addSubscriber(std::make_shared<Driver::DriverSubscriber>());
    Kelvra::NotificationManager::instance().addHelperUISubscriber(std::make_shared<Driver::DriverSubscriber>());

    CommandRunner runner;
    Driver::DriverInput input;
    std::string line;
    int failures = 0;
    while (input.next(line)) {
        Driver::printEcho(line);
        if (line.empty() || line[0] == '#')
            continue;
        nlohmann::json command;
        try {
            command = nlohmann::json::parse(substituteRoot(line));
            Driver::setRunningCommand(&command);
            runner.run(command);
            Driver::setRunningCommand(nullptr);
        } catch (const std::exception& error) {
            // Cleared before the command goes: backup threads may still report.
            Driver::setRunningCommand(nullptr);
            ++failures;
            Driver::printLine("! driver: ", error.what());
        }
    }
    // Sync runs end before the vaults go, and the vaults go while everything they
    // use is still there: their background work must not run into the exit's teardown.
    Kelvra::CloudCommandProcessor::getInstance().resetSyncManagers();
    Kelvra::waitForSyncTasks();
    Kelvra::VaultManager::instance().reset();
    return failures == 0 ? 0 : 1;
}
