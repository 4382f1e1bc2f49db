/*
 * Turns a command into request text, hands it to one core entry and makes an object of the text
 * that comes back. The calls share guarded, so an exception leaves by the same path as a reply and
 * callers handle one result form.
 */
#include "shell/bridge/CoreCalls.h"

#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CoreEntry.h"

#include <exception>

namespace Shell {

namespace {

// A standard exception keeps its message, and anything else thrown is reported as "unknown".
template <typename Call>
std::string guarded(Call&& call)
{
    try {
        return call();
    } catch (const std::exception& e) {
        return exceptionReply(e.what());
    } catch (...) {
        return exceptionReply("unknown");
    }
}

} // namespace

QJsonObject callProcess(CoreEntry& core, const QJsonObject& command)
{
    const std::string request = requestText(command);
    return replyObject(guarded([&] { return core.process(request); }));
}

QJsonObject callProcessWithSecret(CoreEntry& core, const std::string& request, const Kelvra::SecureString& secret)
{
    return replyObject(guarded([&] { return core.processWithSecret(request, secret); }));
}

QJsonObject callCloud(CoreEntry& core, const QJsonObject& command)
{
    return replyObject(guarded([&] {
        const std::string plain = requestText(command);
        // Built inside the guarded lambda, so a failure while copying the request also becomes an
        // error reply.
        const Kelvra::SecureString request(plain.begin(), plain.end());
        const auto reply = core.processCloud(request);
        // A null reply becomes empty text and still goes through replyObject.
        return reply ? std::string(reply->begin(), reply->end()) : std::string();
    }));
}

QJsonObject callShare(CoreEntry& core, const QJsonObject& command, const QString& vaultUuid)
{
    const std::string request = requestText(command);
    const std::string vault = vaultUuid.toStdString();
    return replyObject(guarded([&] { return core.processShare(request, vault); }));
}

} // namespace Shell
