#pragma once

#include "FakeBridge.h"

#include "unlock/auth/AuthServices.h"
#include "unlock/auth/BaseLoginAuth.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/secret/SecureInput.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/prefs/Preferences.h"

#include <QTemporaryDir>

#include <memory>

// The services of the authenticators over the scripted core and a manual clock.
struct AuthFixture {
    AuthFixture()
        : preferences(std::make_unique<Preferences>(dir.path())),
          secure(std::make_unique<SecurePreferences>(&fake.bridge)),
          primary(std::make_unique<PrimaryVault>(preferences.get()))
    {
        fake.core->reply("settings/set_string_for_key", QJsonObject{{"success", true}});
        // The core locks and reopens whenever it is asked.
        for (const char* lock : {"master/lock_closed", "master/lock_pin", "master/lock_opened", "master/unlock_opened"})
            fake.core->reply(lock, QJsonObject{{"success", true}});
        services.bridge = &fake.bridge;
        services.preferences = preferences.get();
        services.securePreferences = secure.get();
        services.primaryVault = primary.get();
        services.clock = &clock;
        services.capsLockOn = [this] { return capsLock; };
        services.playLoginSound = [this](bool success) { sounds.append(success); };
        services.biometricAvailable = [this] { return biometricAvailable; };
    }

    // Puts `text` into a secure input as typing over a selected field would.
    static void type(SecureInput& input, const QString& text)
    {
        QString field = text;
        input.append(field, field.size(), true);
    }

    QTemporaryDir dir;
    FakeBridge fake;
    ManualClock clock;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<SecurePreferences> secure;
    std::unique_ptr<PrimaryVault> primary;
    AuthServices services;
    bool capsLock = false;
    bool biometricAvailable = false;
    QList<bool> sounds;
};

// A stand-in for the platform's biometric prompt: an external authenticator
// that records its calls.
class ExternalAuth : public BaseLoginAuth {
    Q_OBJECT
public:
    explicit ExternalAuth(QObject* parent = nullptr) : BaseLoginAuth(parent)
    {
        setExternal(true);
        setQmlUiPath("Hello.qml");
        setQmlStandbyPath("HelloStandby.qml");
    }
    void lock() override { ++locks; }
    void activate() override { ++activations; }
    int locks = 0;
    int activations = 0;
};
