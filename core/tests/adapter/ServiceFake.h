#pragma once
// One of the cloud service fakes of cloud_fakes.py (--service NAME) over TLS, with the test CA
// installed for the requests of this process. The fake records every request and takes its
// settings (tokens, scripted failures under "inject") through configure().

#include "AdapterTestSupport.h"

#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/NetworkConfig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace AdapterTest {

class ServiceFake {
public:
    explicit ServiceFake(const std::string& service)
        : server_(std::make_unique<ScriptServer>("cloud_fakes.py",
                                                 std::vector<std::string>{"--service", service, "--tls", dir_.path()}))
    {
        Kelvra::NetworkConfig::getInstance().setFromJson(
            {{"proxy_info_object", {{"proxy_type", 0}}}, {"net_config_ca_cert_path", caPath()}});
    }

    // The test CA goes with the fake: later tests of the process see the system's trust again.
    ~ServiceFake()
    {
        Kelvra::NetworkConfig::getInstance().setFromJson(
            {{"proxy_info_object", {{"proxy_type", 0}}}, {"net_config_ca_cert_path", ""}});
    }
    ServiceFake(const ServiceFake&) = delete;
    ServiceFake& operator=(const ServiceFake&) = delete;

    std::string origin() const { return "https://127.0.0.1:" + std::to_string(server_->port()); }
    std::string caPath() const { return server_->ready().at("ca").get<std::string>(); }

    void configure(const nlohmann::json& settings) const
    {
        Kelvra::HttpRequest request;
        request.setUrl(origin() + "/_test/configure");
        request.setBody(settings.dump());
        ASSERT_EQ(Kelvra::HttpClient::performPost(request)->getStatusCode(), 200);
    }
    // Requests so far, optionally those whose path begins with `prefix` (and of one method).
    std::vector<nlohmann::json> requests(const std::string& prefix = "", const std::string& method = "") const
    {
        Kelvra::HttpRequest request;
        request.setUrl(origin() + "/_test/requests");
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& r : nlohmann::json::parse(Kelvra::HttpClient::performGet(request)->getBody()))
            if (r["path"].get<std::string>().rfind(prefix, 0) == 0 && (method.empty() || r["method"] == method))
                found.push_back(r);
        return found;
    }

private:
    TestSupport::TempDir dir_;
    std::unique_ptr<ScriptServer> server_;
};

// The redirect address that a browser sign-in came back with.
inline std::string signInRequest(const std::string& query, const nlohmann::json& client = nlohmann::json::object())
{
    nlohmann::json request = {{"auth_result_url", "kelvraauth://oauth?" + query},
                              {"cloud_client_id", "kelvra-client"},
                              {"cloud_client_sceret", "kelvra-secret"},
                              {"cloud_redirect_link", "kelvraauth://oauth"}};
    request.update(client);
    return request.dump();
}

} // namespace AdapterTest
