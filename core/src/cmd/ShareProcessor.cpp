/*
 * Passes share requests on to the share helper after opening the protected passphrase. Generating
 * and reading a share need no vault and go straight to the helper; the three imports meet in
 * runImport, which finds the vault, tests it and picks the helper call by kind. The imports answer
 * a plain bool, so their caller cannot tell a missing vault from an import that failed.
 */
#include "cmd/ShareProcessor.h"

#include "share/ShareHelper.h"
#include "utils/MemoryCipher.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

namespace Kelvra {

namespace {

// Each value stands for one helper call in runImport; a new one needs its own case there, or the
// import ends in the final false.
enum class ImportKind { File, ShareLink, QRLink };

std::unique_ptr<SecureString> plainPassphrase(const std::string& protectedPassphrase)
{
    auto plain = MemoryCipher::instance().decrypt(protectedPassphrase);
    // The callers dereference the result untested. A text that does not decrypt is not reported
    // here: the helper receives this substitute and judges it.
    return plain ? std::move(plain) : makeSecureString(nullptr);
}

bool runImport(ShareHelper& helper, ImportKind kind, const std::string& source, const nlohmann::json& options,
               const std::string& vaultUuid, const std::string& protectedPassphrase)
{
    std::shared_ptr<Vault> vault = VaultManager::instance().getVault(vaultUuid);
    if (!vault || !vault->isReady())
        return false;
    auto passphrase = plainPassphrase(protectedPassphrase);
    switch (kind) {
    case ImportKind::File:
        // The local reference to the vault is handed over, so it must not be used after this call.
        return helper.importShareFromFile(source, options, std::move(vault), *passphrase);
    case ImportKind::ShareLink:
        return helper.importShareFromShareLink(source, options, std::move(vault), *passphrase);
    case ImportKind::QRLink:
        // A link from a QR code has its own helper call, distinct from the share link above.
        return helper.importShareFromLink(source, options, std::move(vault), *passphrase);
    }
    // Reached only with a value outside the enumeration; it gives every path a return value.
    return false;
}

} // namespace

ShareProcessor& ShareProcessor::instance()
{
    // Built on first use, and C++ guarantees that this happens once even when threads race for it.
    static ShareProcessor processor(ShareHelper::instance());
    return processor;
}

// Keeps only a reference, so the helper must outlive the processor.
ShareProcessor::ShareProcessor(ShareHelper& helper) : helper_(helper) {}

nlohmann::json ShareProcessor::processShareGenerate(const nlohmann::json& options, const SecureString& passphrase,
                                                    bool qr)
{
    return qr ? helper_.generateQRShareCard(options, passphrase) : helper_.generateShareCard(options, passphrase);
}

nlohmann::json ShareProcessor::processShareFile(const std::string& filePath, const std::string& protectedPassphrase)
{
    auto passphrase = plainPassphrase(protectedPassphrase);
    return helper_.getShareFromFile(filePath, *passphrase);
}

nlohmann::json ShareProcessor::processShareLink(const std::string& link, const std::string& protectedPassphrase)
{
    auto passphrase = plainPassphrase(protectedPassphrase);
    return helper_.getShareFromLink(link, *passphrase);
}

bool ShareProcessor::processShareImportFile(const std::string& filePath, const nlohmann::json& options,
                                            const std::string& vaultUuid, const std::string& protectedPassphrase)
{
    return runImport(helper_, ImportKind::File, filePath, options, vaultUuid, protectedPassphrase);
}

bool ShareProcessor::processShareImportLink(const std::string& link, const nlohmann::json& options,
                                            const std::string& vaultUuid, const std::string& protectedPassphrase)
{
    return runImport(helper_, ImportKind::ShareLink, link, options, vaultUuid, protectedPassphrase);
}

bool ShareProcessor::processShareImportQR(const std::string& link, const nlohmann::json& options,
                                          const std::string& vaultUuid, const std::string& protectedPassphrase)
{
    return runImport(helper_, ImportKind::QRLink, link, options, vaultUuid, protectedPassphrase);
}

} // namespace Kelvra
