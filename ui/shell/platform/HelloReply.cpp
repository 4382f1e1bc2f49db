/*
 * Turns the helper's text reply, a number and an optional second part split by a colon, into an
 * action for Hostbridge. The hundreds digit picks the group and the group's function judges the
 * exact code. What fits no group gives Action::None, on which Hostbridge does nothing and goes on
 * waiting.
 */
#include "shell/platform/HelloReply.h"

#include <QStringList>

namespace {

HelloReply resultReply(const QString& result, const QString& data = QString())
{
    HelloReply reply;
    reply.action = HelloReply::Action::Result;
    reply.result = result;
    reply.data = data;
    return reply;
}

HelloReply actionReply(HelloReply::Action action, int code, const QString& data = QString())
{
    HelloReply reply;
    reply.action = action;
    reply.code = code;
    reply.data = data;
    return reply;
}

HelloReply consentReply(int code, bool hasSecond, const QString& second)
{
    // Without a second part there is no secret to hand on, so the reply counts as None rather than
    // as an unlock.
    if (code == 102)
        return hasSecond ? resultReply("Result_Unlocked", second) : HelloReply();
    if (code == 101 && hasSecond && second == "UserCanceled")
        return resultReply("Result_Cancelled");
    return resultReply("Result_Error");
}

HelloReply enableReply(int code, bool hasSecond, const QString& second)
{
    if (code == 202 && hasSecond)
        return actionReply(HelloReply::Action::StoreSecret, code, second);
    if (code == 203 && hasSecond && second == "Signing_Success")
        return actionReply(HelloReply::Action::EnableBiometric, code);
    // Any other 2xx code, and also 202 or 203 without the expected second part, ends as a failure
    // that carries the code.
    return actionReply(HelloReply::Action::EnableFailed, code);
}

} // namespace

HelloReply parseHelloReply(const QString& reply)
{
    if (reply.isEmpty())
        return {};
    // The bridge's own failure texts begin with "_"; a helper's reply may hold
    // one later ("203:Signing_Success").
    if (reply.startsWith('_'))
        return resultReply("Result_Error");
    QStringList parts = reply.split(':');
    // Text that is not a number gives 0 and so falls to the default case. "202:abc" gives code 202
    // and second "abc", and 202 / 100 selects enableReply.
    const int code = parts.takeFirst().toInt();
    const bool hasSecond = !parts.isEmpty();
    const QString second = hasSecond ? parts.first() : QString();
    switch (code / 100) {
    case 1:
        return consentReply(code, hasSecond, second);
    case 2:
        return enableReply(code, hasSecond, second);
    case 3:
        return actionReply(HelloReply::Action::ForgetSecret, code);
    case 4:
        return code == 402 && hasSecond ? actionReply(HelloReply::Action::PeerKey, code, second) : HelloReply();
    default:
        return {};
    }
}
