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
//   {"entry":"encrypt","text":"..."}   then {"entry":"decrypt"} opens the last protected text,
//                                  and "$PROTECTED" in a "process" request stands for it
//   {"entry":"after_unlock","first":true}, {"entry":"settings_open"}
//   {"entry":"write_file","path":"...","text":"..."}, {"entry":"read_file","path":"..."},
//   {"entry":"file_exists","path":"..."}, {"entry":"make_folder","path":"..."}
//   {"entry":"wait_event","name":"..."}   waits (up to 60 s) for an event of work on another thread
//
// A request given as a JSON string is passed as it is (text that is not JSON,
// bytes that are not UTF-8 via "request_hex"). "$ROOT" in a line stands for
// the data folder named by the first argument, "$RESOURCES" for the source
// tree's resources/ folder (the shipped catalogue files). Every input line is echoed
// with "> "; replies start with "< "; blank lines and lines starting with "#"
// are only echoed.

#include "DriverHooks.h"
#include "DriverOutput.h"
#include "DriverReveal.h"
#include "DriverSubscriber.h"
#include "cmd/CommandProcessor.h"
#include "cmd/TemplateServices.h"
#include "notify/NotificationManager.h"
#include "settings/SecureSettings.h"
#include "sync/CloudCommandProcessor.h"
#include "utils/Hex.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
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
        auto& core = CommandProcessor::instance();
        if (entry == "process") {
            reply(Driver::revealReply(core.process(withProtected(requestText(command))), command));
        } else if (entry == "secret") {
            const Kelvra::SecureString secret =
                command.value("secret_from", "") == "last_secure"
                    ? lastSecure_
                    : Kelvra::SecureString(command.at("secret").get<std::string>().c_str());
            reply(Driver::revealReply(core.processWithSecret(requestText(command), secret), command));
        } else if (entry == "cloud") {
            reply(Kelvra::CloudCommandProcessor::getInstance().processCommand(requestText(command)));
        } else if (entry == "native") {
            const nlohmann::json& data = command.at("data");
            reply("native " + nativeResultText(
                                  core.processNativeList(command.at("action").get<std::string>(),
                                                         data.is_string() ? data.get<std::string>() : compactJson(data),
                                                         command.value("vault", "primary"))));
        } else if (entry == "secure") {
            try {
                const auto secret = core.processSecure(command.at("action").get<std::string>(), nullptr,
                                                       command.value("vault", "primary"));
                if (!secret) {
                    reply("secure null");
                    return;
                }
                lastSecure_ = *secret;
                reply(command.value("hide", false)
                          ? "secure " + std::to_string(secret->size()) + " characters"
                          : "secure " + compactJson(std::string(secret->data(), secret->size())));
            } catch (const std::exception& error) {
                reply(std::string("secure threw ") + compactJson(error.what()));
            }
        } else if (entry == "share") {
            reply(core.processShare(requestText(command), command.value("vault", "primary")));
        } else if (entry == "encrypt") {
            lastProtected_ = core.encryptSecret(Kelvra::SecureString(command.at("text").get<std::string>().c_str()));
            reply("protected " + std::to_string(lastProtected_.size()) + " characters");
        } else if (entry == "decrypt") {
            reply("plain " + compactJson(std::string(core.decryptSecret(lastProtected_)->c_str())));
        } else if (entry == "settings_open") {
            reply(Kelvra::SecureSettings::instance().isOpen() ? "settings open" : "settings closed");
        } else if (entry == "after_unlock") {
            core.afterUnlock(command.value("first", false));
            reply("after_unlock done");
        } else if (entry == "write_file") {
            std::ofstream out(command.at("path").get<std::string>(), std::ios::binary | std::ios::trunc);
            out << command.at("text").get<std::string>();
            reply(out ? "written" : "not written");
        } else if (entry == "read_file") {
            bool found = false;
            const std::string text = readWhole(command.at("path").get<std::string>(), found);
            reply(found ? "file " + std::to_string(text.size()) + " bytes " + compactJson(text) : "file missing");
        } else if (entry == "make_folder") {
            std::error_code ec;
            std::filesystem::create_directories(command.at("path").get<std::string>(), ec);
            reply(ec ? "not made" : "made");
        } else if (entry == "file_exists") {
            bool found = false;
            readWhole(command.at("path").get<std::string>(), found);
            reply(found ? "exists" : "missing");
        } else if (entry == "wait_event") {
            const std::string name = command.at("name").get<std::string>();
            reply(::Driver::waitForEvent(name, 60000) ? "event " + name + " arrived" : "no event " + name);
        } else {
            reply("unknown entry " + entry);
        }
    }

private:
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: kelvra_cmd_driver DATA_FOLDER < commands\n";
        return 2;
    }
    std::string root = argv[1];
    if (root.empty() || root.back() != '/')
        root += '/';
    Driver::setRoot(root);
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
    std::string line;
    int failures = 0;
    while (std::getline(std::cin, line)) {
        std::cout << "> " << line << '\n' << std::flush;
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
    // The vaults go while everything they use is still there: their background cache
    // refreshes must not run into the exit's teardown.
    Kelvra::VaultManager::instance().reset();
    return failures == 0 ? 0 : 1;
}
