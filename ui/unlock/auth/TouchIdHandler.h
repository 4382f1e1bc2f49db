#pragma once

#include "unlock/auth/BioAuthResult.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <deque>

class Hostbridge;
class Preferences;

// The platform biometric prompt as the unlock screen sees it: starts the
// consent prompt, or the hello-key request when a protected key is stored, and
// turns each of the platform's results into authenticateResult.
//
// Every prompt gets an id. The platform answers each started prompt once but
// names none, so an answer belongs to the oldest prompt still unanswered; one
// that arrives with none outstanding carries id 0.
class TouchIdHandler : public QObject {
    Q_OBJECT
public:
    TouchIdHandler(Hostbridge* bridge, Preferences* preferences, QObject* parent = nullptr);

    // The process-wide handler of the shell's own texts, made on first use.
    static TouchIdHandler* instance();

signals:
    void authenticateResult(BioAuthResult result, QByteArray data, quint64 prompt);
    void macDockIconClicked();

public slots:
    // The argument has no meaning on this platform. Returns the new prompt's
    // id; a prompt that cannot be started is reported as an error result at once.
    quint64 authenticate(bool unlockWithAppleWatch);

private slots:
    void handleHelloResult(const QString& result, const QString& data);

private:
    bool start();

    QPointer<Hostbridge> bridge_;
    QPointer<Preferences> preferences_;
    quint64 lastPrompt_ = 0;
    std::deque<quint64> unanswered_;
};
