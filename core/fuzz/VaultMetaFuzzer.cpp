// vault.json from outside (a copied folder, a synced file): reading it must
// give the values or an error, and an unlock of a vault whose file was refused
// must stop before any key is derived.
#include "utils/JsonText.h"
#include "utils/SecureString.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"
#include "vault/VaultMeta.h"

#include "FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace Kelvra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (jsonNestsDeeperThan(text))
        return 0;
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    VaultMeta meta;
    std::string error;
    if (VaultMeta::fromJson(parsed, meta, &error))
        compactJson(meta.toJson("primary"));

    // A database file of one page beside it: the vault object reads the file as at start-up.
    const std::string folder = Fuzz::scratchFolder();
    {
        std::ofstream(folder + "vault.kelvradb", std::ios::binary | std::ios::trunc) << std::string(1024, 'k');
        std::ofstream out(folder + "vault.json", std::ios::binary | std::ios::trunc);
        out << text;
    }
    Vault vault(folder, "vault", "primary");
    compactJson(vault.getMetaJson());
    if (!vault.metaError().empty()) {
        const auto started = std::chrono::steady_clock::now();
        if (vault.unlock(SecureString("pw"), nullptr, -1) == OpenResult::Ready)
            std::abort();
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(1)) {
            std::fprintf(stderr, "a refused vault.json still derived a key\n");
            std::abort();
        }
    }
    return 0;
}
