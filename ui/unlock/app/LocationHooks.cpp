/*
 * Builds the callbacks that the preferences run when the data location or the primary vault's
 * status changes, out of plain functions and guarded pointers to the objects concerned.
 */
#include "unlock/app/LocationHooks.h"

#include "unlock/auth/LoginAuthManager.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QPointer>

Preferences::LocationHooks makeLocationHooks(const LocationHookServices& services)
{
    Preferences::LocationHooks hooks;
    hooks.choosePortableFolder = services.choosePortableFolder;
    hooks.isFixedLocalDrive = services.isFixedLocalDrive;
    hooks.openExternalUrl = services.openExternalUrl;
    // A QPointer turns null when its object is destroyed, so a hook that outlives the vault,
    // manager or bridge skips that object instead of touching freed memory.
    QPointer<PrimaryVault> primary = services.primaryVault;
    hooks.updatePrimaryVault = [primary](const QJsonObject& status) {
        if (primary)
            primary->updateFromStatus(status);
    };
    QPointer<LoginAuthManager> manager = services.manager;
    QPointer<CommandProcessorUI> bridge = services.bridge;
    const auto activate = services.activateVault;
    hooks.portableFolderChanged = [manager, bridge, activate] {
        if (activate)
            activate("primary");
        if (manager)
            manager->hardlock();
        if (bridge)
            bridge->resetFirstUnlock();
    };
    return hooks;
}
