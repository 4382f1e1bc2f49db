#pragma once

#include "unlock/auth/BioAuthResult.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class Hostbridge;
class Preferences;

// The platform biometric prompt as the unlock screen sees it: starts the
// consent prompt, or the hello-key request when a protected key is stored, and
// turns each of the platform's results into authenticateResult.
class TouchIdHandler : public QObject {
    Q_OBJECT
public:
    TouchIdHandler(Hostbridge* bridge, Preferences* preferences, QObject* parent = nullptr);

    // The process-wide handler of the shell's own texts, made on first use.
    static TouchIdHandler* instance();

signals:
    void authenticateResult(BioAuthResult result, QByteArray data);
    void macDockIconClicked();

public slots:
    // The argument has no meaning on this platform. A prompt that cannot be
    // started is reported as an error result at once.
    void authenticate(bool unlockWithAppleWatch);

private slots:
    void handleHelloResult(const QString& result, const QString& data);

private:
    bool start();

    QPointer<Hostbridge> bridge_;
    QPointer<Preferences> preferences_;
};
