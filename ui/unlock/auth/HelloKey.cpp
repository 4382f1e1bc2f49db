/*
 * Seals the primary vault's derived key under a key delivered by the platform's hello helper, and
 * opens it again. Control goes through publicKey, then acceptPeerKey, then unlockSecret or
 * storeVaultKey, because the key data is decrypted with the channel's shared key. Both of the
 * latter recover the hello key through openHelloKey and pass it to decryptSecret or encryptSecret,
 * which share one stored format. Nothing is kept here between calls; the state lives in the secret
 * channel.
 */
#include "unlock/auth/HelloKey.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/Preferences.h"

#include "utils/Crypto.h"
#include "utils/Hex.h"
#include "utils/Uuid.h"
#include "utils/ecdhe.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace HelloKey {
namespace {

using Kelvra::SecureMemory::ByteArray;

std::unique_ptr<ByteArray> helloDigest(const Kelvra::SecureString& helloKey)
{
    return Kelvra::Crypto::sha512(helloKey.data(), static_cast<std::int32_t>(helloKey.size()), true);
}

// The hello key out of the helper's sealed hex text; the decoded bytes are
// overwritten as soon as the key is out.
Secret openHelloKey(const QString& hexData)
{
    const QByteArray hex = hexData.toLatin1();
    auto sealed = Kelvra::hexToByteArray(hex.constData(), hex.size(), true);
    constexpr auto tagLength = static_cast<std::int32_t>(Kelvra::SecretChannel::kTagLength);
    // Something must remain once the tag is taken off, so plain below has a length of at least
    // one.
    if (!sealed || sealed->empty() || sealed->length <= tagLength)
        return nullptr;
    ByteArray plain(sealed->length - tagLength, true);
    const int length =
        Kelvra::SecretChannel::instance().decrypt(sealed->data, static_cast<std::size_t>(sealed->length), plain.data);
    // Runs before the result is checked, so the ciphertext is overwritten after a failed
    // decryption too.
    std::memset(sealed->data, '0', static_cast<std::size_t>(sealed->length));
    if (length <= 0)
        return nullptr;
    const auto* begin = reinterpret_cast<const char*>(plain.data);
    // The key ends at the first zero byte or at the decrypted length: the bytes a, b, c, 0, 0 give
    // abc.
    const auto* end = std::find(begin, begin + length, '\0');
    auto key = std::make_unique<Kelvra::SecureString>(begin, end);
    std::memset(plain.data, '0', static_cast<std::size_t>(plain.length));
    // An empty key counts as a failure, which leaves callers a single null check.
    return key->empty() ? nullptr : std::move(key);
}

} // namespace

QByteArray publicKey()
{
    std::size_t length = 0;
    const char* pem = Kelvra::SecretChannel::instance().getPublicKey(length);
    return pem ? QByteArray(pem, static_cast<int>(length)) : QByteArray();
}

bool acceptPeerKey(const QByteArray& peerPem)
{
    return Kelvra::SecretChannel::instance().deriveSharedKey(peerPem.constData(),
                                                             static_cast<std::size_t>(peerPem.size()));
}

QString encryptSecret(const Kelvra::SecureString& secret, const Kelvra::SecureString& helloKey)
{
    const auto digest = helloDigest(helloKey);
    if (!digest || digest->empty())
        return QString();
    // A new uuid goes into each sealing and is stored beside the result, because decryptSecret
    // must hand the same string to decrypt.
    const std::string uuid = Kelvra::newUuidString();
    const auto sealed = Kelvra::Crypto::encrypt(secret.data(), static_cast<std::int32_t>(secret.size()), digest->data,
                                                digest->length, uuid.c_str());
    if (!sealed || sealed->empty())
        return QString();
    return QString::fromStdString(sealed->toHex()) + "," + QString::fromStdString(uuid);
}

Secret decryptSecret(const QString& storedValue, const Kelvra::SecureString& helloKey)
{
    const QStringList parts = storedValue.split(',');
    // Hex and uuid hold no comma, so a value written by encryptSecret splits into exactly two
    // parts; an empty value gives one part and is refused.
    if (parts.size() != 2)
        return std::make_unique<Kelvra::SecureString>();
    const QByteArray hex = parts.at(0).toLatin1();
    const QByteArray uuid = parts.at(1).toLatin1();
    const auto sealed = Kelvra::hexToByteArray(hex.constData(), hex.size(), false);
    const auto digest = helloDigest(helloKey);
    // Failure is an empty string here, not null as in openHelloKey.
    if (!sealed || sealed->empty() || !digest || digest->empty())
        return std::make_unique<Kelvra::SecureString>();
    const auto plain =
        Kelvra::Crypto::decrypt(sealed->data, sealed->length, digest->data, digest->length, uuid.constData(), true);
    if (!plain || plain->length <= 0)
        return std::make_unique<Kelvra::SecureString>();
    const auto* begin = reinterpret_cast<const char*>(plain->data);
    return std::make_unique<Kelvra::SecureString>(begin, begin + plain->length);
}

Secret unlockSecret(const QString& hexData, const QString& storedValue)
{
    const Secret helloKey = openHelloKey(hexData);
    if (!helloKey)
        return std::make_unique<Kelvra::SecureString>();
    return decryptSecret(storedValue, *helloKey);
}

bool storeVaultKey(const QString& hexData, const CommandProcessorUI& bridge, Preferences& preferences)
{
    const Secret helloKey = openHelloKey(hexData);
    if (!helloKey)
        return false;
    const CommandProcessorUI::Secret derived = bridge.getDerivedKeyForVault("primary");
    if (!derived || derived->empty())
        return false;
    const QString stored = encryptSecret(*derived, *helloKey);
    if (stored.isEmpty())
        return false;
    // Reached only when each step above has succeeded, so a failure leaves the earlier stored
    // value in place. A non-empty value makes TouchIdHandler::start ask for the hello key instead
    // of plain consent.
    preferences.setEncryptedPassword(stored);
    return true;
}

} // namespace HelloKey
