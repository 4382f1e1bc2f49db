/*
 * Turns secrets into protected text and back through a bridge that setBridge() must supply first;
 * until then protect() gives an empty text and open() an empty secret. It also hands out random
 * numbers from a source that can be swapped.
 */
#include "unlock/secret/ProtectedText.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/device/DesktopUtils.h"

namespace {

const CommandProcessorUI* gBridge = nullptr;

std::function<int()>& randomSource()
{
    static std::function<int()> source = secureRandomInt;
    return source;
}

} // namespace

namespace ProtectedText {

void setBridge(const CommandProcessorUI* bridge) { gBridge = bridge; }

QString protect(const Kelvra::SecureString& secret)
{
    if (!gBridge || secret.empty())
        return {};
    return gBridge->encryptToProtectedText(secret);
}

std::unique_ptr<Kelvra::SecureString> open(const QString& protectedText)
{
    std::unique_ptr<Kelvra::SecureString> secret;
    if (gBridge && !protectedText.isEmpty())
        secret = gBridge->decryptToSecureString(protectedText);
    // A null result from the bridge is replaced by an empty secret.
    return secret ? std::move(secret) : Kelvra::makeSecureString("");
}

void setRandomSource(std::function<int()> source) { randomSource() = source ? std::move(source) : secureRandomInt; }

int randomNumber()
{
    const int value = randomSource()();
    // A source value of -7 becomes 1 while 0 stays 0, so the result is never negative.
    return value < 0 ? 1 : value;
}

} // namespace ProtectedText
