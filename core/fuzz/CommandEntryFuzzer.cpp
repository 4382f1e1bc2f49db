// One JSON line into the main and the secret command entries of a configured
// core with an open primary vault in a temporary folder. Whatever the line,
// each entry must answer a JSON reply (or, for a few families, an empty one).
#include "audit/AuditConfig.h"
#include "cmd/CommandProcessor.h"
#include "cmd/VaultProcessor.h"
#include "utils/SecureString.h"

#include "FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

using namespace Kelvra;

namespace {

constexpr const char* kPassword = "fuzz password";

std::string command(const char* type, const char* action, nlohmann::json data)
{
    return nlohmann::json{{"type", type}, {"action", action}, {"data", std::move(data)}, {"vault_uuid", "primary"}}
        .dump();
}

void mustBeJson(const std::string& reply, const std::string& request)
{
    if (!reply.empty() && nlohmann::json::parse(reply, nullptr, false).is_discarded()) {
        std::fprintf(stderr, "reply is not JSON: %s\nrequest: %s\n", reply.c_str(), request.c_str());
        std::abort();
    }
}

// Every request runs against an open vault: one that a request locked is opened again.
void openVault()
{
    auto& core = CommandProcessor::instance();
    const int state = VaultProcessor::instance().state();
    if (state == StateOpen)
        return;
    if (state == StateNoPrimary) {
        core.processWithSecret(command("master", "create", {{"vault_name", "Fuzz"}}), SecureString(kPassword));
        return;
    }
    core.processWithSecret(command("master", "open", nlohmann::json::object()), SecureString(kPassword));
    core.processWithSecret(command("master", "unlock_password", nlohmann::json::object()), SecureString(kPassword));
}

void configure()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Relative paths in a request stay inside the scratch folder; every HTTP
    // request goes to a closed port on this machine.
    const std::string root = Fuzz::scratchFolder();
    if (chdir(root.c_str()) != 0)
        std::abort();
    AuditConfig::setFirstRangeServiceBase("http://127.0.0.1:9");
    AuditConfig::setSecondRangeServiceBase("http://127.0.0.1:9");
    const nlohmann::json proxy = {
        {"proxy_hostname", "127.0.0.1"}, {"proxy_port", 9}, {"proxy_type", 2}, {"proxy_protocol", 0}};
    const nlohmann::json config = {{"root_path", root},
                                   {"asset_path", root + "assets/"},
                                   {"temp_path", root + "temp/"},
                                   {"device_name", "fuzz"},
                                   {"template_path", root + "t.json"},
                                   {"logintemplate_path", root + "l.json"},
                                   {"legacyicon_path", root + "i.json"},
                                   {"net_config", {{"proxy_info_object", proxy}}},
                                   {"update_and_analytics_config", nlohmann::json::object()}};
    auto& core = CommandProcessor::instance();
    core.process(command("master", "config", config));
    core.processWithSecret(command("master", "create", {{"vault_name", "Fuzz"}}), SecureString(kPassword));
    if (VaultProcessor::instance().state() != StateOpen) {
        std::fprintf(stderr, "the fuzz vault did not open\n");
        std::abort();
    }
}

// Requests that could leave the scratch folder or reach the network are not run.
bool mayRun(const std::string& request)
{
    for (const char* word : {"/", "..", "~", "proxy", "http", "root_path", "net_config"})
        if (request.find(word) != std::string::npos)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    configure();
    const std::string request(reinterpret_cast<const char*>(data), size);
    if (!mayRun(request))
        return 0;
    openVault();
    auto& core = CommandProcessor::instance();
    mustBeJson(core.process(request), request);
    openVault();
    mustBeJson(core.processWithSecret(request, SecureString(kPassword)), request);
    return 0;
}
