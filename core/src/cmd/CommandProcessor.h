#pragma once

#include "cmd/NativeListResult.h"
#include "utils/SecureString.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <mutex>
#include <string>

namespace Kelvra {

class ImportDocument;

// The single door through which the user interface drives the core: a command
// object {"type", "action", "data", "vault_uuid"} as JSON text in, compact
// JSON text out. Secrets travel beside the JSON, never inside it. The main
// entry, the entry with a secret and the native list hold one command mutex
// for the whole command (the strength estimate, which reads no shared state,
// excepted), so commands run one at a time whatever thread calls;
// no core code calls these entries, so a handler never re-enters them.
class CommandProcessor {
public:
    static CommandProcessor& instance();

    CommandProcessor(const CommandProcessor&) = delete;
    CommandProcessor& operator=(const CommandProcessor&) = delete;

    std::string process(const std::string& request);
    // Commands whose secret (a master password, a password to estimate, a
    // derived key) must not travel inside the JSON.
    std::string processWithSecret(const std::string& request, const SecureString& secret);
    NativeListResult processNativeList(const std::string& action, const std::string& data,
                                       const std::string& vaultUuid);
    // Secrets the primary vault keeps, handed to the user interface without
    // JSON; null when there is none. Throws std::runtime_error on misuse.
    std::unique_ptr<SecureString> processSecure(const std::string& action, const nlohmann::json& data,
                                                const std::string& vaultUuid);
    std::string processShare(const std::string& request, const std::string& vaultUuid);

    // Protected text (lower-case hex of the memory cipher) and back.
    std::string encryptSecret(const SecureString& secret);
    std::unique_ptr<SecureString> decryptSecret(const std::string& hexText);

    void setActiveVault(const std::string& vaultUuid);
    // After every successful unlock, on the user interface's thread pool and
    // without the command mutex.
    void afterUnlock(bool firstUnlock);

    std::unique_ptr<SecureString> getMasterPasswordForVault(const std::string& vaultUuid);
    std::unique_ptr<SecureString> getKeyFileForVault(const std::string& vaultUuid);

private:
    CommandProcessor() = default;

    std::string route(const std::string& type, const std::string& action, const std::string& vaultUuid,
                      const nlohmann::json& data);
    std::string processUtils(const std::string& action, const nlohmann::json& data);
    // Own export documents and imports (CommandProcessorImportExport.cpp).
    nlohmann::json processImportExport(const std::string& action, const nlohmann::json& data,
                                       const std::string& vaultUuid);
    std::string exportVault(const std::string& vaultUuid, bool onlyItems, bool includeTrashed, bool includeArchived);
    nlohmann::json processImport(const ImportDocument& document, const std::string& vaultUuid,
                                 const std::string& folderName);
    std::string matchAppLogins(const nlohmann::json& data);
    // The error reply to a request nested too deep to be parsed safely.
    static std::string refusalOfDeepRequest();

    std::mutex mutex_;
};

} // namespace Kelvra
