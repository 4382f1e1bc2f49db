#pragma once

#include "utils/SecureString.h"

#include <QByteArray>
#include <QString>

#include <memory>

class CommandProcessorUI;
class Preferences;

// The primary vault's derived key kept under a key that the platform's hello
// helper guards. The helper hands its key over the process-wide secret channel
// (an ECDH exchange), as hex of the ciphertext and its tag. The stored value is
// hex(ciphertext and tag) "," uuid, sealed with SHA-512 of the hello key.
namespace HelloKey {

using Secret = std::unique_ptr<Kelvra::SecureString>;

// This side's public key for a hello-key request (a new pair each time).
QByteArray publicKey();
// The helper's public key: derives the channel's shared key.
bool acceptPeerKey(const QByteArray& peerPem);
// The derived key from a successful prompt's key data and the stored value; empty on any failure.
Secret unlockSecret(const QString& hexData, const QString& storedValue);
// From a set-up result's key data: seals the primary vault's derived key and
// stores it in the preferences. False (nothing stored) on any failure.
bool storeVaultKey(const QString& hexData, const CommandProcessorUI& bridge, Preferences& preferences);

QString encryptSecret(const Kelvra::SecureString& secret, const Kelvra::SecureString& helloKey);
Secret decryptSecret(const QString& storedValue, const Kelvra::SecureString& helloKey);

} // namespace HelloKey
