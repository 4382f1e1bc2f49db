// The "import_export" commands: the own JSON document out of a vault or a
// selection, and an import document into one vault.
#include "cmd/CommandProcessor.h"

#include "cmd/VaultProcessor.h"
#include "codec/ErrorResult.h"
#include "export/VaultExport.h"
#include "import/ImportDocument.h"
#include "import/Importer.h"
#include "notify/NotificationManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

bool flag(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_boolean() && it->get<bool>();
}

std::string text(const nlohmann::json& data, const char* key, const char* fallback)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

// Every refusal is an empty "result" beside "success" true: callers read an
// empty or "{}" result as nothing to write.
nlohmann::json exportReply(std::string document) { return {{"result", std::move(document)}, {"success", true}}; }

} // namespace

std::string CommandProcessor::exportVault(const std::string& vaultUuid, bool onlyItems, bool includeTrashed,
                                          bool includeArchived)
{
    if (vaultUuid == "all" || VaultProcessor::instance().state() != StateOpen)
        return {};
    const auto vault = VaultManager::instance().getVault(vaultUuid);
    if (!vault || !vault->isOpen())
        return {};
    return exportVaultToJSON(vault, onlyItems, includeTrashed, includeArchived);
}

nlohmann::json CommandProcessor::processImport(const ImportDocument& document, const std::string& vaultUuid,
                                               const std::string& folderName)
{
    nlohmann::json reply;
    const auto vault = vaultUuid == "all" ? nullptr : VaultManager::instance().getVault(vaultUuid);
    if (vaultUuid == "all")
        reply = makeErrorResult("You need to specify in which vault you want to import.", ErrorCode::kFailed);
    else if (!vault || !vault->isOpen())
        reply = makeErrorResult("Vault is not opened. Open or Create vault first.", ErrorCode::kFailed);
    else if (VaultProcessor::instance().state() != StateOpen)
        reply = makeErrorResult("App is locked please unlock app first.", ErrorCode::kFailed);
    else
        reply = {{"success", Importer().importDocument(document, vault, folderName)}};
    NotificationManager::instance().notify("reload", "master", vaultUuid, Vault::kPrimaryUuid);
    return reply;
}

nlohmann::json CommandProcessor::processImportExport(const std::string& action, const nlohmann::json& data,
                                                     const std::string& vaultUuid)
{
    if (action == "export_selected") {
        const auto selection = nlohmann::json::parse(text(data, "import_export_data_selected", "{}"));
        // A locked application hands out no vault content.
        if (VaultProcessor::instance().state() != StateOpen)
            return exportReply(std::string());
        return exportReply(exportSelectedItemsToJSON(selection, flag(data, "import_export_data_only_items")));
    }
    if (action == "export")
        return exportReply(exportVault(vaultUuid, flag(data, "import_export_data_only_items"),
                                       flag(data, "import_export_data_include_trashed"),
                                       flag(data, "import_export_data_include_archived")));
    if (action == "import") {
        // The document is read from the request's own text, never copied or parsed whole;
        // text that is no JSON throws here, before any check or change.
        static const std::string kEmptyDocument = "{}";
        const auto it = data.find("import_export_data");
        const std::string& documentText =
            it != data.end() && it->is_string() ? it->get_ref<const std::string&>() : kEmptyDocument;
        const ImportDocument document = ImportDocument::fromText(documentText);
        return processImport(document, vaultUuid, text(data, "import_export_data_folder_name", ""));
    }
    return makeErrorResult("Invalid Command-Action passed", ErrorCode::kFailed);
}

} // namespace Kelvra
