/*
 * Runs the unlock screen's choice between master password, PIN and biometrics. lock picks a pair,
 * current_ and standby_, from the preferences; only the current one's signals are connected, and
 * they lead to unlock, handleCancel or handleFallback. A switch follows one order: disconnectAll
 * while the old pointers are still set, arrange the new pair, announce it, then activate. unlock
 * clears both pointers, so no authenticator is current until a new pair is arranged.
 */
#include "unlock/auth/LoginAuthManager.h"

#include "unlock/auth/MasterPasswordAuth.h"
#include "unlock/auth/PinAuth.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/time/Clock.h"

#include "shell/prefs/Preferences.h"

#include <QCoreApplication>

LoginAuthManager::LoginAuthManager(const AuthServices& services, QObject* parent) : QObject(parent), services_(services)
{
    master_ = new MasterPasswordAuth(services_, this);
    pin_ = new PinAuth(services_, this);
    current_ = master_;
    connectCurrent();
}

LoginAuthManager::~LoginAuthManager() = default;

QString LoginAuthManager::standbyPath() const { return standby_ ? standby_->qmlStandbyPath() : QString(); }

QVariantMap LoginAuthManager::biometericInfo() const
{
    return {{"name", QCoreApplication::translate("TouchIdHandler", "Windows Hello")},
            {"description", QCoreApplication::translate(
                                "TouchIdHandler", "Unlocks Kelvra using the biometrics on your Windows system.")}};
}

bool LoginAuthManager::biometricAvailable() const
{
    // A missing or throwing callback counts as no biometrics.
    try {
        return services_.biometricAvailable && services_.biometricAvailable();
    } catch (...) {
        return false;
    }
}

bool LoginAuthManager::biometricsAllowed() const
{
    // A stored sealed key or the enable setting is enough by itself.
    if (services_.preferences && !services_.preferences->encryptedPassword().isEmpty())
        return true;
    return services_.securePreferences && services_.securePreferences->biometricEnable();
}

// Cuts only the connections towards this object. It must run before arrange, since connecting the
// same authenticator twice would run unlock twice for one signal.
void LoginAuthManager::disconnectAll()
{
    if (current_)
        current_->disconnect(this);
    if (standby_)
        standby_->disconnect(this);
}

void LoginAuthManager::connectCurrent()
{
    if (!current_)
        return;
    connect(current_, &BaseLoginAuth::unlocked, this, &LoginAuthManager::unlock);
    connect(current_, &BaseLoginAuth::cancelled, this, &LoginAuthManager::handleCancel);
    connect(current_, &BaseLoginAuth::fallback, this, &LoginAuthManager::handleFallback);
    connect(current_, &BaseLoginAuth::showCapsLockWarning, this, &LoginAuthManager::showCapsLockWarning);
}

void LoginAuthManager::arrange(BaseLoginAuth* current, BaseLoginAuth* standby)
{
    BaseLoginAuth* previous = current_;
    current_ = current;
    standby_ = standby;
    connectCurrent();
    // The new pair is already in place here; an authenticator that stays current is not
    // deactivated.
    if (previous && previous != current_)
        previous->deactivate();
}

void LoginAuthManager::announceAndActivate()
{
    emit authenticatorChanged();
    emit standbyChanged();
    current_->activate();
}

void LoginAuthManager::lock()
{
    disconnectAll();
    BaseLoginAuth* quick = nullptr;
    // The PIN wins when both are enabled. Only the chosen authenticator's lock runs: PinAuth sends
    // lock_pin and leaves the vaults open, while the master one sends lock_closed.
    if (services_.securePreferences && services_.securePreferences->quickPinEnable())
        quick = pin_;
    else if (biometric_ && biometricsAllowed() && biometricAvailable())
        quick = biometric_;
    chosenQuickAuth_ = quick;
    if (quick) {
        quick->lock();
        // An external authenticator waits as standby behind the master password; one that is not
        // external is shown first, with the master password as standby.
        if (quick->external())
            arrange(master_, quick);
        else
            arrange(quick, master_);
    } else {
        master_->lock();
        arrange(master_, nullptr);
    }
    emit authenticatorChanged();
    emit standbyChanged();
    emit locked(true);
    current_->activate();
}

void LoginAuthManager::hardlock()
{
    disconnectAll();
    master_->lock();
    arrange(master_, nullptr);
    emit authenticatorChanged();
    emit standbyChanged();
    emit locked(true);
    current_->activate();
}

void LoginAuthManager::unlock()
{
    if (services_.playLoginSound)
        services_.playLoginSound(true);
    setExternalWindowOpened(false);
    disconnectAll();
    BaseLoginAuth* previous = current_;
    current_ = nullptr;
    standby_ = nullptr;
    if (previous)
        previous->deactivate();
    emit locked(false);
}

void LoginAuthManager::handleCancel()
{
    BaseLoginAuth* old = current_;
    disconnectAll();
    // A cancelled quick prompt stays on offer: with biometric_ current, the pair becomes master_
    // and biometric_; with master_ current, the standby is empty.
    arrange(master_, old == master_ ? nullptr : old);
    setExternalWindowOpened(false);
    announceAndActivate();
}

// Sends lock_closed through master_ and leaves no standby, so a quick unlock is offered again only
// after another lock. Callers disconnect before it and announce after it.
void LoginAuthManager::masterOnly()
{
    master_->lock();
    arrange(master_, nullptr);
}

void LoginAuthManager::handleFallback()
{
    disconnectAll();
    masterOnly();
    setExternalWindowOpened(false);
    announceAndActivate();
}

void LoginAuthManager::activateStandby()
{
    if (!standby_)
        return;
    // Kept aside because arrange overwrites standby_.
    BaseLoginAuth* next = standby_;
    disconnectAll();
    if (next == master_)
        masterOnly();
    else
        arrange(next, master_);
    if (current_->external())
        setExternalWindowOpened(true);
    announceAndActivate();
}

void LoginAuthManager::activateStandByIfItisBioAuth()
{
    if (externalWindowOpened_ || !standby_ || standby_ != biometric_)
        return;
    if (!biometricAvailable()) {
        handleFallback();
        return;
    }
    // Set before the delay, so for an external standby a second call during the wait returns at
    // the first check.
    if (standby_->external())
        setExternalWindowOpened(true);
    services_.clock->singleShot(kStandbyDelayMillis, this, [this] { activateStandby(); });
}

bool LoginAuthManager::isStandByBioAuth() const { return standby_ && standby_ == biometric_; }

void LoginAuthManager::setExternalWindowOpened(bool externalWindowOpened)
{
    if (externalWindowOpened_ == externalWindowOpened)
        return;
    externalWindowOpened_ = externalWindowOpened;
    emit externalWindowOpenedChanged(externalWindowOpened_);
}
