#pragma once

#include "RealCoreFixture.h"
#include "SetupStandIns.h"

#include "shell/version/VersionInfo.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

// What the main window gives the set-up pages beside the device, over the real core: its
// preferences, secure preferences and primary vault, the program's version facts and the
// window's state, with the checked stand-ins of the vault list, the sign-in choices and the
// backups.
struct SetupWindowObjects {
    VersionInfo versionInfo;
    SetupStandIns::TestVaults vaults;
    SetupStandIns::TestLoginAuth loginAuth;
    SetupStandIns::TestBackups backups;
    std::unique_ptr<QObject> uiState;

    // False when the window's state cannot be made.
    bool publish(QQmlEngine* engine, const RealCore& core)
    {
        QQmlContext* context = engine->rootContext();
        context->setContextProperty("cVersionInfo", &versionInfo);
        context->setContextProperty("cPreferences", core.preferences.get());
        context->setContextProperty("cSecurePreferences", core.secure.get());
        context->setContextProperty("cPrimaryVault", core.primary.get());
        context->setContextProperty("gVaultModel", &vaults);
        context->setContextProperty("cLoginAuthManager", &loginAuth);
        context->setContextProperty("cAutoBackupManager", &backups);
        QQmlComponent state(engine, QUrl("qrc:/qml/globals/UIState.qml"));
        uiState.reset(state.create());
        context->setContextProperty("gUIState", uiState.get());
        return uiState != nullptr;
    }
};
