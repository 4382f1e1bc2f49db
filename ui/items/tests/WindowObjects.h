#pragma once

#include "lists/services/ListServices.h"
#include "lists/sidebar/SidebarModel.h"
#include "lists/vaults/VaultModel.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/device/DeviceInfo.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// What the main window gives the item screens beside the item models, made as the program
// makes it over the test's core: the preferences, the device, the primary vault, the secure
// preferences, the vault list and the sidebar over it.
struct WindowObjects {
    WindowObjects(CommandProcessorUI* bridge, NotificationManagerUI* events, const QString& folder)
        : preferences(std::make_unique<Preferences>(folder)),
          device(std::make_unique<DeviceInfo>(KelvraStyle::styleName())),
          primary(std::make_unique<PrimaryVault>(preferences.get())),
          secure(std::make_unique<SecurePreferences>(bridge))
    {
        ListServices lists;
        lists.bridge = bridge;
        lists.events = events;
        lists.preferences = preferences.get();
        lists.securePreferences = secure.get();
        lists.primaryVault = primary.get();
        lists.clock = &Clock::system();
        vaults = std::make_unique<VaultModel>(lists);
        vaults->refresh();
        sidebar = std::make_unique<SidebarModel>(lists, vaults.get());
    }

    // Under the names the screens reach them by.
    QList<QPair<QString, QObject*>> contextObjects() const
    {
        return {{"cPreferences", preferences.get()},  {"cDeviceInfo", device.get()}, {"cPrimaryVault", primary.get()},
                {"cSecurePreferences", secure.get()}, {"gVaultModel", vaults.get()}, {"gSidebarModel", sidebar.get()}};
    }

    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<DeviceInfo> device;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<SecurePreferences> secure;
    std::unique_ptr<VaultModel> vaults;
    std::unique_ptr<SidebarModel> sidebar;
};
