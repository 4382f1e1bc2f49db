/*
 * Prints each event as one line of JSON and counts those that come through notify, so that
 * waitForEvent can use them up by name. The counts are shared between the publishing threads and
 * the waiting one under a mutex, and an event that came before the wait began still ends it at
 * once.
 */
#include "DriverSubscriber.h"

#include "DriverEventLoop.h"
#include "DriverOutput.h"
#include "DriverReveal.h"
#include "utils/JsonText.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

namespace Driver {

namespace {

std::mutex eventsMutex;
std::map<std::string, int> unclaimedEvents;

void countEvent(const std::string& name)
{
    std::lock_guard<std::mutex> lock(eventsMutex);
    ++unclaimedEvents[name];
}

bool claimEvent(const std::string& name)
{
    std::lock_guard<std::mutex> lock(eventsMutex);
    auto found = unclaimedEvents.find(name);
    // With two events counted, two claims succeed and a third fails until another comes.
    if (found == unclaimedEvents.end() || found->second == 0)
        return false;
    --found->second;
    return true;
}

} // namespace

bool waitForEvent(const std::string& name, int timeoutMs)
{
    return runEventLoopUntil([&name] { return claimEvent(name); }, timeoutMs);
}

void DriverSubscriber::notify(const std::string& name, const std::string& type, const std::string& data,
                              std::string vaultUuid)
{
    printLine("event ", Kelvra::compactJson(
                            {{"name", name}, {"type", type}, {"data", revealEventData(data)}, {"vault", vaultUuid}}));
    // Counted after printing, so a wait ends only once the event's line is out.
    countEvent(name);
}

// Secure data stays out of the transcript; its length shows that it came.
void DriverSubscriber::notifySecure(const std::string& name, const std::string& type, const Kelvra::SecureString& data,
                                    std::string vaultUuid)
{
    // Not counted, so waitForEvent does not see it.
    printLine(
        "secure-event ",
        Kelvra::compactJson({{"name", name}, {"type", type}, {"data_length", data.size()}, {"vault", vaultUuid}}));
}

void DriverSubscriber::notifyHelper(const std::string& name, const std::string& data, const std::string& clientUuid)
{
    printLine("helper-event ", Kelvra::compactJson({{"name", name}, {"data", data}, {"client", clientUuid}}));
}

} // namespace Driver
