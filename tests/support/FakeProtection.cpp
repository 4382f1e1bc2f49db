/*
 * Turns a text into prefixed hex and back without any key, so "ab" becomes "enc:6162" and comes
 * back as "ab".
 */
#include "FakeProtection.h"

#include <QByteArray>

namespace FakeProtection {

std::string protect(const Kelvra::SecureString& secret)
{
    return "enc:" + QByteArray(secret.data(), static_cast<int>(secret.size())).toHex().toStdString();
}

std::unique_ptr<Kelvra::SecureString> unprotect(const std::string& protectedText)
{
    // Searching backwards from position 0 matches the prefix only at the start.
    if (protectedText.rfind("enc:", 0) != 0)
        return Kelvra::makeSecureString("");
    const QByteArray plain = QByteArray::fromHex(QByteArray::fromStdString(protectedText.substr(4)));
    return Kelvra::makeSecureString(plain.constData());
}

} // namespace FakeProtection
