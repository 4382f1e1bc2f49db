// Process set-up for the network tests: the transfer library's global start (the application
// does it first thing in main), and no proxy from the surrounding shell.
#include "NetTestSupport.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

class NetEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        curl_global_init(CURL_GLOBAL_ALL);
        KelvraTest::clearProxyEnvironment();
    }
    void TearDown() override { curl_global_cleanup(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new NetEnvironment);

} // namespace
