/*
 * Checks that a password strength estimate is answered while another command is still running. A
 * subscriber blocks inside the event that add_folder publishes, which keeps that command
 * unfinished; the estimate then runs on a second thread and has five seconds to answer. The main
 * thread opens the gate afterwards and collects both results.
 */
#include "ProcessorFixture.h"

#include <atomic>
#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;

// Holds the first "folder" event it hears until released: the command that published it
// keeps the command mutex all that time.
class Gate : public Kelvra::INMSubscriber {
public:
    std::promise<void> entered;
    std::shared_future<void> release;

    void notify(const std::string&, const std::string& type, const std::string&, std::string) override
    {
        // The type is tested first so that other events do not use up armed_. The exchange lets
        // one call through: a second set_value on the promise would throw.
        if (type != "folder" || !armed_.exchange(false))
            return;
        entered.set_value();
        release.wait();
    }
    void notifySecure(const std::string&, const std::string&, const Kelvra::SecureString&, std::string) override {}
    void notifyHelper(const std::string&, const std::string&, const std::string&) override {}

private:
    std::atomic<bool> armed_{true};
};

} // namespace

TEST(StrengthWhileBusy, AnEstimateDoesNotWaitForARunningCommand)
{
    auto gate = std::make_shared<Gate>();
    Kelvra::NotificationManager::instance().addSubscriber(gate);
    std::promise<void> release;
    // Set before the command starts, because notify reads it on the command's thread.
    gate->release = release.get_future().share();
    auto busy = std::async(std::launch::async, [] {
        return ProcTest::run("folder", "add_folder",
                             {{"uuid", "6f1c9d3e-8a2b-4c5d-9e0f-112233445566"},
                              {"title", "Busy"},
                              {"icon", "tag"},
                              {"parent_uuid", ""},
                              {"parent_vault_uuid", "primary"}});
    });
    ASSERT_EQ(gate->entered.get_future().wait_for(10s), std::future_status::ready);

    auto estimate = std::async(std::launch::async, [] {
        return nlohmann::json::parse(Kelvra::CommandProcessor::instance().processWithSecret(
            ProcTest::command("master", "estimate", {{"isVaultPassword", false}}),
            Kelvra::SecureString("Tr0ub4dor&3")));
    });
    const bool answered = estimate.wait_for(5s) == std::future_status::ready;
    // Opened before the assertion: leaving early would make the destructor of busy wait for a
    // command that cannot end.
    release.set_value();
    busy.get();
    ASSERT_TRUE(answered) << "the estimate waited for the command mutex";
    const nlohmann::json reply = estimate.get();
    EXPECT_TRUE(reply.value("success", false)) << reply.dump();
    EXPECT_TRUE(reply.contains("strength"));
}
