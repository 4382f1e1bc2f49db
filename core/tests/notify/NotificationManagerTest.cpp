#include "notify/NotificationManager.h"
#include "notify/INMSubscriber.h"
#include "utils/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

struct Received {
    std::string channel;
    std::string name;
    std::string type;
    std::string data;
    std::string vault;
};

class Recorder : public INMSubscriber {
public:
    explicit Recorder(std::string label) : label_(std::move(label)) {}
    void notify(const std::string& name, const std::string& type, const std::string& data,
                std::string vaultUuid) override
    {
        add({label_ + ":notify", name, type, data, vaultUuid});
        vaultUuid += "-changed by " + label_; // each receiver has its own copy
    }
    void notifySecure(const std::string& name, const std::string& type, const SecureString& data,
                      std::string vaultUuid) override
    {
        add({label_ + ":secure", name, type, std::string(data.c_str()), vaultUuid});
    }
    void notifyHelper(const std::string& name, const std::string& data, const std::string& clientUuid) override
    {
        add({label_ + ":helper", name, "", data, clientUuid});
    }
    std::vector<Received> take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(received_);
    }

private:
    void add(Received r)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(std::move(r));
    }
    std::string label_;
    std::mutex mutex_;
    std::vector<Received> received_;
};

class Thrower : public INMSubscriber {
public:
    void notify(const std::string&, const std::string&, const std::string&, std::string) override
    {
        throw std::runtime_error("payload quoted in an exception: SECRET-IN-EXCEPTION");
    }
    void notifySecure(const std::string&, const std::string&, const SecureString&, std::string) override
    {
        throw 42; // not even a standard exception
    }
    void notifyHelper(const std::string&, const std::string&, const std::string&) override
    {
        throw std::logic_error("helper failed");
    }
};

// The lists never shrink, so the receivers are registered once for the whole
// program: first, a failing one, second on the ordinary list; one on each helper list.
struct Receivers {
    std::shared_ptr<Recorder> first = std::make_shared<Recorder>("first");
    std::shared_ptr<Recorder> second = std::make_shared<Recorder>("second");
    std::shared_ptr<Recorder> helper = std::make_shared<Recorder>("helper");
    std::shared_ptr<Recorder> helperUI = std::make_shared<Recorder>("helperUI");
    Receivers()
    {
        auto& manager = NotificationManager::instance();
        manager.addSubscriber(first);
        manager.addSubscriber(std::make_shared<Thrower>());
        manager.addSubscriber(second);
        manager.addHelperSubscriber(helper);
        manager.addHelperSubscriber(std::make_shared<Thrower>());
        manager.addHelperUISubscriber(helperUI);
    }
    void clear()
    {
        first->take();
        second->take();
        helper->take();
        helperUI->take();
    }
};

Receivers& receivers()
{
    static Receivers r;
    r.clear();
    return r;
}

std::vector<std::string>& capturedLog()
{
    static std::vector<std::string> lines;
    return lines;
}

void captureLine(const char* line) { capturedLog().push_back(line); }

} // namespace

TEST(NotificationManager, EveryReceiverGetsTheEventInOrderDespiteAFailingOne)
{
    auto& r = receivers();
    EXPECT_NO_THROW(NotificationManager::instance().notify("opened", "master", R"({"context":1})", "primary"));
    EXPECT_NO_THROW(NotificationManager::instance().notify("vault_created", "vault", "", "v-1"));

    for (auto* recorder : {r.first.get(), r.second.get()}) {
        const auto got = recorder->take();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].name, "opened");
        EXPECT_EQ(got[0].type, "master");
        EXPECT_EQ(got[0].data, R"({"context":1})");
        EXPECT_EQ(got[0].vault, "primary"); // the first receiver's change did not reach the second
        EXPECT_EQ(got[1].name, "vault_created");
        EXPECT_EQ(got[1].data, "");
        EXPECT_EQ(got[1].vault, "v-1");
    }
    EXPECT_TRUE(r.helper->take().empty());
    EXPECT_TRUE(r.helperUI->take().empty());
}

TEST(NotificationManager, ChannelsStayApart)
{
    auto& r = receivers();
    auto& manager = NotificationManager::instance();
    manager.notifyHelperUI("show_logins", R"({"n":1})", "client-1");
    manager.notifyHelper("fill_item", R"({"n":2})", "client-2");
    manager.notifySecure("webdav_auth", "sync", SecureString("token"), "v-2");
    manager.notifyLocalVaultChanged("v-3");

    const auto ui = r.helperUI->take();
    ASSERT_EQ(ui.size(), 1u);
    EXPECT_EQ(ui[0].channel, "helperUI:helper");
    EXPECT_EQ(ui[0].name, "show_logins");
    EXPECT_EQ(ui[0].vault, "client-1");
    const auto helper = r.helper->take();
    ASSERT_EQ(helper.size(), 1u);
    EXPECT_EQ(helper[0].name, "fill_item");

    const auto first = r.first->take();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].channel, "first:secure");
    EXPECT_EQ(first[0].data, "token");
    EXPECT_EQ(first[1].channel, "first:notify");
    EXPECT_EQ(first[1].name, "local_vault_changed");
    EXPECT_EQ(first[1].type, "sync");
    EXPECT_EQ(first[1].data, "{}");
    EXPECT_EQ(first[1].vault, "v-3");
    EXPECT_EQ(r.second->take().size(), 2u);
}

TEST(NotificationManager, NoEventDataReachesTheLog)
{
    receivers();
    auto& manager = NotificationManager::instance();
    const int level = logLevel();
    setLogLevel(LogVerbose);
    setLogCallback(captureLine);
    capturedLog().clear();
    manager.notify("itemchanged", "item", R"({"title":"PLAIN-DATA"})", "v-1");
    manager.notifySecure("nextcloud_auth", "sync", SecureString("SECURE-DATA"), "v-1");
    manager.notifyHelperUI("copy_to_clipboard", R"({"text":"HELPER-DATA"})", "c-1");
    manager.notifyHelper("save_update_item", R"({"password":"HELPER-DATA"})", "c-1");
    setLogCallback(nullptr);
    setLogLevel(level);

    std::string all;
    for (const auto& line : capturedLog())
        all += line;
    EXPECT_NE(all.find("itemchanged"), std::string::npos); // names are logged
    EXPECT_NE(all.find("copy_to_clipboard"), std::string::npos);
    for (const char* secret : {"PLAIN-DATA", "SECURE-DATA", "HELPER-DATA", "SECRET-IN-EXCEPTION"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}
