#pragma once

#include "unlock/auth/AuthServices.h"
#include "unlock/auth/BaseLoginAuth.h"

// Lifts a PIN lock: the vaults stay open behind it and the core checks the
// PIN's digest. The third wrong PIN closes the vaults; the core counts too, so
// the master password is needed again whoever asks.
class PinAuth : public BaseLoginAuth {
    Q_OBJECT
public:
    static constexpr int kTries = 3;

    PinAuth(const AuthServices& services, QObject* parent = nullptr);

    Q_INVOKABLE void lock() override;
    Q_INVOKABLE void unlock() override;
    Q_INVOKABLE void checkActionEnabled() override;

    int failedAttempts() const { return failedAttempts_; }

private:
    bool coreClosedTheVaults() const;
    void closeAndFallBack();

    AuthServices services_;
    qint32 failedAttempts_ = 0;
};
