#include "sync/adapter/WlanClientAdaptor.h"

#include "utils/JsonText.h"

#include <nlohmann/json.hpp>

std::string WlanClientAdaptor::getUserInformation(const std::string& request)
{
    nlohmann::json record = nlohmann::json::parse(Kelvra::WebDAVAdaptor::getUserInformation(request), nullptr, false);
    if (!record.is_object())
        record = nlohmann::json::object();
    record["cloud_id"] = Kelvra::RemoteWlanClient;
    record["cloud"] = "wlanclient";
    return Kelvra::compactJson(record);
}
