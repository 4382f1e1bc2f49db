#pragma once

#include <QByteArray>
#include <QString>

// What a reply of the hello helper app asks for.
struct HelloReply {
    enum class Action {
        None,
        Result,          // windowsHelloResult with result and data
        StoreSecret,     // data: the protected secret
        EnableBiometric, // biometric unlock switched on
        EnableFailed,    // code: the failing code
        ForgetSecret,    // the protected secret is no longer valid
        PeerKey,         // data: the hello app's public key
    };
    Action action = Action::None;
    QString result;
    QString data;
    int code = 0;
};

HelloReply parseHelloReply(const QString& reply);
