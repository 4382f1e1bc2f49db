/*
 * Fills the shared service hooks with lambdas that forward to the vault's attachment manager and
 * to the secure settings, then has the template services add theirs. A repair that fails is only
 * logged, not reported to the caller.
 */
#include "cmd/RepairHooks.h"

#include "cmd/TemplateServices.h"
#include "notify/ServiceHooks.h"
#include "records/AttachmentManager.h"
#include "settings/SecureSettings.h"
#include "utils/Log.h"
#include "vault/Vault.h"

namespace Kelvra {

namespace {
constexpr const char* kTag = "RepairHooks";
} // namespace

void installRepairHooks()
{
    // Bound by reference so that the assignments reach the shared hooks and not a local copy.
    auto& hooks = serviceHooks();
    // Captures nothing, so it stays valid after this function has returned.
    hooks.fixAttachmentsWithNullUpdatedAt = [](Vault& vault) {
        AttachmentManager* attachments = vault.attachmentManager();
        if (!attachments) {
            KLOG(LogDebug, kTag) << "fixAttachmentsWithNullUpdatedAt skipped: the vault is not open" << vault.getUUID();
            return;
        }
        if (!attachments->fixAttachmentsWithNullUpdatedAt()) {
            KLOG(LogDebug, kTag) << "fixAttachmentsWithNullUpdatedAt failed for" << vault.getUUID()
                                 << "; it runs again next time";
        }
    };
    hooks.rebuildIdenticalPasswords = [](const std::vector<std::string>& vaultUuids) {
        if (!SecureSettings::instance().rebuildIdenticalPasswords(vaultUuids)) {
            KLOG(LogDebug, kTag) << "the identical-password index was not rebuilt; it is tried again next time";
        }
    };
    installTemplateRepairHooks();
}

} // namespace Kelvra
