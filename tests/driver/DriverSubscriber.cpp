#include "DriverSubscriber.h"

#include "DriverOutput.h"
#include "DriverReveal.h"
#include "utils/JsonText.h"

#include <nlohmann/json.hpp>

namespace Driver {

void DriverSubscriber::notify(const std::string& name, const std::string& type, const std::string& data,
                              std::string vaultUuid)
{
    printLine("event ", Kelvra::compactJson(
                            {{"name", name}, {"type", type}, {"data", revealEventData(data)}, {"vault", vaultUuid}}));
}

// Secure data stays out of the transcript; its length shows that it came.
void DriverSubscriber::notifySecure(const std::string& name, const std::string& type,
                                    const Kelvra::SecureString& data, std::string vaultUuid)
{
    printLine("secure-event ", Kelvra::compactJson({{"name", name},
                                                    {"type", type},
                                                    {"data_length", data.size()},
                                                    {"vault", vaultUuid}}));
}

void DriverSubscriber::notifyHelper(const std::string& name, const std::string& data, const std::string& clientUuid)
{
    printLine("helper-event ", Kelvra::compactJson({{"name", name}, {"data", data}, {"client", clientUuid}}));
}

} // namespace Driver
