/*
 * Drives SRPAuth, the message side of pairing a browser, by passing it JSON envelopes and
 * answering with the test client. A new browser sends srp_step1, the PIN arrives through
 * handlePin(), and srp_step2 to srp_step4 exchange the proofs; a stored browser starts with
 * srp_paired and needs no PIN. State 1, and with it encryption, is reached only by srp_success
 * after a good proof. The pairing store, the throttle and the settings are singletons shared by
 * all connections, so the fixture has to put them back between tests.
 */
#include "ChannelTestSupport.h"
#include "SrpTestSupport.h"

#include "extension/BrowserSRPStore.h"
#include "extension/PairingThrottle.h"
#include "extension/SRPAuth.h"
#include "utils/Crypto.h"
#include "utils/Hex.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <regex>

using Kelvra::SRPAuth;
using nlohmann::json;

namespace {

// Handed to process() with each message; it comes back unchanged in the PIN request and in the
// stored pairing.
constexpr const char* kInfo = R"({"name":"browser","path":"/usr/bin/browser","pid":7})";

std::string envelope(const std::string& command, const json& payload)
{
    return json{{"command", command}, {"payload", payload}}.dump();
}

// The tests compare this with the raw answer, so the key order and the missing spaces count as
// well.
std::string plainReply(const std::string& command)
{
    return R"({"command":")" + command + R"(","encrypted":false,"payload":{}})";
}

// Opens a sealed message the way the browser would: the key is the SHA-512 digest of the raw
// session key bytes, the payload is hex, and adata goes in as the text it arrived as.
json decryptWith(const std::vector<unsigned char>& kBytes, const json& sealed)
{
    const auto digest = Kelvra::Crypto::sha512(kBytes.data(), static_cast<int32_t>(kBytes.size()), false);
    const std::string payload = sealed.at("payload");
    const auto bytes = Kelvra::hexToByteArray(payload.c_str(), static_cast<int32_t>(payload.size()), false);
    const std::string adata = sealed.at("adata");
    const auto plain =
        Kelvra::Crypto::decrypt(bytes->data, bytes->length, digest->data, digest->length, adata.c_str(), false);
    // A failure shows as a null pointer or as a length that is not positive. Both become a JSON
    // null, so the caller's comparison fails instead of parse() throwing on empty text.
    if (!plain || plain->length <= 0)
        return nullptr;
    return json::parse(std::string(reinterpret_cast<const char*>(plain->data), static_cast<size_t>(plain->length)));
}

// Adds a clean PairingThrottle to the settings fixture. The throttle counts across connections, so
// failures left by one test would block the next. Some tests also give it a clock that refers to a
// local variable of theirs, which must not be used once the test body has returned; hence the
// reset on both sides.
class SRPAuthTest : public ChannelTest::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        Kelvra::PairingThrottle::instance().reset();
    }
    void TearDown() override
    {
        Kelvra::PairingThrottle::instance().reset();
        SettingsFixture::TearDown();
    }

    // step1 and the PIN; the step2 payload.
    json startWithPin(SRPAuth& auth, SrpTest::Client& client, const std::string& id, const char* pin)
    {
        // The answer to step1 is empty because the server cannot form step2 before it knows the
        // PIN; handlePin() returns it instead.
        EXPECT_EQ(auth.process(envelope("srp_step1", {{"A", client.hexA()}, {"id", id}}), kInfo), "");
        const json step2 = json::parse(auth.handlePin(*Kelvra::makeSecureString(pin)));
        // ASSERT_ macros need a function returning void, so this helper can only use EXPECT_.
        EXPECT_EQ(step2["command"], "srp_step2");
        return step2["payload"];
    }
};

} // namespace

TEST_F(SRPAuthTest, APinPairingIsProvedStoredAndHandsOutALongTermKey)
{
    SRPAuth auth("conn-1");
    SrpTest::Client client("ext-1", "4711");
    const json step2 = startWithPin(auth, client, "ext-1", "4711");
    const auto notes = ChannelTest::AssistantRecorder::instance().notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].name, "ask_pin_user");
    EXPECT_EQ(notes[0].data, kInfo);
    EXPECT_EQ(notes[0].clientUuid, "conn-1");
    const std::string salt = step2["s"];
    // 32 bytes as lower-case hex. The store below keeps the number's form, in upper case and
    // without leading zero bytes, which is why its pattern fixes no length.
    EXPECT_TRUE(std::regex_match(salt, std::regex("[0-9a-f]{64}")));

    const std::string proof = client.proof(step2["B"], salt);
    const json step4 = json::parse(auth.process(envelope("srp_step3", {{"M1", proof}}), kInfo));
    EXPECT_EQ(
        step4,
        (json{{"command", "srp_step4"}, {"encrypted", false}, {"payload", {{"M2", client.expectedServerProof()}}}}));
    // The proof alone does not pair: the browser first has to check M2 and confirm with
    // srp_success.
    EXPECT_EQ(auth.state(), 0);

    const json configured = json::parse(auth.process(envelope("srp_success", json::object()), kInfo));
    EXPECT_EQ(auth.state(), 1);
    EXPECT_EQ(configured["command"], "srp_success_configured");
    EXPECT_EQ(configured["encrypted"], true);
    // Opening this with the client's own key bytes shows that both sides arrived at the same
    // session key.
    const json inner = decryptWith(client.keyBytes(), configured);
    EXPECT_EQ(inner["id"], "ext-1");
    EXPECT_TRUE(std::regex_match(inner["key"].get<std::string>(), std::regex("[0-9a-f]{64}")));

    auto& store = Kelvra::BrowserSRPStore::instance();
    ASSERT_TRUE(store.hasUser("ext-1"));
    EXPECT_TRUE(std::regex_match(store.getSalt("ext-1"), std::regex("[0-9A-F]+")));
    EXPECT_EQ(store.getPairedBrowsers()[0].info, kInfo);

    // The long-term key opens the next connection without a PIN.
    SRPAuth again("conn-2");
    // The long-term key takes the place of the PIN as the SRP password; the exchange is otherwise
    // the same.
    SrpTest::Client returning("ext-1", inner["key"]);
    const json step2b =
        json::parse(again.process(envelope("srp_paired", {{"A", returning.hexA()}, {"id", "ext-1"}}), kInfo));
    ASSERT_EQ(step2b["command"], "srp_step2");
    EXPECT_EQ(step2b["payload"]["s"], store.getSalt("ext-1"));
    const std::string proof2 = returning.proof(step2b["payload"]["B"], step2b["payload"]["s"]);
    ASSERT_EQ(json::parse(again.process(envelope("srp_step3", {{"M1", proof2}}), kInfo))["command"], "srp_step4");
    // A stored browser gets srp_success_confirmed, with an empty plain payload: it has its key
    // already, and no new one is handed out.
    EXPECT_EQ(again.process(envelope("srp_success", json::object()), kInfo), plainReply("srp_success_confirmed"));
    EXPECT_EQ(again.state(), 1);

    // Both directions use the session key: what one side seals the other opens.
    const json sealed = json::parse(again.encrypt("fill_item", {{"a", 1}}));
    EXPECT_EQ(decryptWith(returning.keyBytes(), sealed), (json{{"a", 1}}));
    const auto opened = again.decrypt(sealed["payload"], sealed["adata"]);
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(opened->data), static_cast<size_t>(opened->length)),
              R"({"a":1})");
    std::string tampered = sealed["payload"];
    // Picks a digit that surely differs, so the payload stays valid hex of the same length and
    // only its content is changed.
    tampered[0] = tampered[0] == '0' ? '1' : '0';
    // The two failures look different to a caller: changed content gives an object of length -1,
    // while adata cut to 30 characters gives null.
    EXPECT_EQ(again.decrypt(tampered, sealed["adata"])->length, -1);
    EXPECT_FALSE(again.decrypt(sealed["payload"], std::string(sealed["adata"]).substr(0, 30)));
}

TEST_F(SRPAuthTest, AWrongProofEndsTheExchangeAndNothingIsStored)
{
    SRPAuth auth("conn-1");
    SrpTest::Client client("ext-1", "1111");
    // The client computes with 1111 while the user typed 4711, so step2 still succeeds and the
    // difference shows only in the proof.
    const json step2 = startWithPin(auth, client, "ext-1", "4711");
    const std::string proof = client.proof(step2["B"], step2["s"]);
    EXPECT_EQ(auth.process(envelope("srp_step3", {{"M1", proof}}), kInfo), plainReply("srp_step3_fail"));
    EXPECT_TRUE(auth.mustClose());
    // The session key of the failed exchange does not pair.
    EXPECT_EQ(auth.process(envelope("srp_success", json::object()), kInfo), plainReply("srp_fail"));
    EXPECT_EQ(auth.state(), 0);
    EXPECT_FALSE(Kelvra::BrowserSRPStore::instance().hasUser("ext-1"));
    // Without a finished pairing there is nothing to seal with, and encrypt() answers with an
    // empty text.
    EXPECT_EQ(auth.encrypt("fill_item", json::object()), "");
}

TEST_F(SRPAuthTest, MessagesOutOfOrderOrMalformedGetTheirFixedAnswers)
{
    SRPAuth auth("conn-1");
    struct Case {
        std::string request;
        std::string reply;
    };
    // The cases run in this order on one SRPAuth, so none of them may leave it in a state that
    // changes the next answer. A request that lacks a field it needs gets an empty reply, a step
    // that comes too early gets its failure reply, and an action command from an unpaired browser
    // is told to begin with srp_start.
    const Case cases[] = {
        {envelope("srp_success", json::object()), plainReply("srp_fail")},
        {envelope("srp_step3", {{"M1", "ABCD"}}), plainReply("srp_step3_fail")},
        {envelope("srp_step3", json::object()), ""},
        {envelope("srp_step1", {{"id", "x"}}), ""},
        {envelope("srp_step1", {{"A", "05"}}), ""},
        {envelope("srp_start", json::object()), ""},
        {envelope("kelvra_browser_action_click", json::object()), plainReply("srp_start")},
        {envelope("shortcut_pressed", json::object()), plainReply("srp_start")},
        {envelope("srp_paired", {{"A", "05"}, {"id", "unknown"}}), plainReply("srp_not_paired")},
        {"not json", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(auth.process(c.request, kInfo), c.reply) << c.request;
    // A PIN nobody asked for answers nothing; an empty one cancels.
    EXPECT_EQ(auth.handlePin(*Kelvra::makeSecureString("4711")), "");
    // The cancel reply is given even though no PIN page is open.
    EXPECT_EQ(auth.handlePin(*Kelvra::makeSecureString("")), plainReply("srp_user_cancelled"));
    // An unusable A after the PIN: srp_fail instead of a step2.
    EXPECT_EQ(auth.process(envelope("srp_step1", {{"A", "0"}, {"id", "x"}}), kInfo), "");
    EXPECT_EQ(auth.handlePin(*Kelvra::makeSecureString("4711")), plainReply("srp_fail"));
}

TEST_F(SRPAuthTest, AskingAlwaysMakesAStoredBrowserPairWithAPinAndStoresNothingNew)
{
    // With this setting on, a stored pairing does not count: ext-1 is answered as if unknown, and
    // ext-2 pairs for this connection only, so it gets no long-term key.
    ASSERT_TRUE(
        Kelvra::SecureSettings::instance().setIntForKey("SP_BROWSER_KEY_ASK_FOR_AUTHORIZATION_ALWAYS", 1, "primary"));
    ASSERT_TRUE(
        Kelvra::BrowserSRPStore::instance().addSRPAuth("ext-1", "AB", Kelvra::makeSharedSecureString("CD"), "{}"));
    SRPAuth auth("conn-1");
    EXPECT_EQ(auth.process(envelope("srp_paired", {{"A", "05"}, {"id", "ext-1"}}), kInfo),
              plainReply("srp_not_paired"));
    SrpTest::Client client("ext-2", "4711");
    const json step2 = startWithPin(auth, client, "ext-2", "4711");
    const std::string proof = client.proof(step2["B"], step2["s"]);
    ASSERT_EQ(json::parse(auth.process(envelope("srp_step3", {{"M1", proof}}), kInfo))["command"], "srp_step4");
    // "confirmed" rather than "configured", since no key is handed out that the store would have
    // to remember.
    EXPECT_EQ(auth.process(envelope("srp_success", json::object()), kInfo), plainReply("srp_success_confirmed"));
    EXPECT_FALSE(Kelvra::BrowserSRPStore::instance().hasUser("ext-2"));
}

TEST_F(SRPAuthTest, RepeatedWrongProofsStopNewAttemptsForAWhile)
{
    auto now = std::chrono::steady_clock::now();
    // The clock reads the local variable by reference, so adding to `now` moves the throttle's
    // time without waiting.
    Kelvra::PairingThrottle::instance().reset([&now] { return now; });
    for (int attempt = 0; attempt < Kelvra::PairingThrottle::kMaxFailures; ++attempt) {
        // Each attempt is a new connection: the failures are counted in the throttle, not in
        // SRPAuth, and reconnecting does not clear them.
        SRPAuth auth("conn");
        SrpTest::Client client("ext-1", "0000");
        const json step2 = startWithPin(auth, client, "ext-1", "4711");
        ASSERT_EQ(auth.process(envelope("srp_step3", {{"M1", client.proof(step2["B"], step2["s"])}}), kInfo),
                  plainReply("srp_step3_fail"));
    }
    // This connection has failed nothing itself, yet both ways of starting are refused.
    SRPAuth blocked("conn");
    EXPECT_EQ(blocked.process(envelope("srp_step1", {{"A", "05"}, {"id", "ext-1"}}), kInfo), plainReply("srp_fail"));
    EXPECT_EQ(blocked.process(envelope("srp_paired", {{"A", "05"}, {"id", "ext-1"}}), kInfo), plainReply("srp_fail"));
    // Exactly one window later is already enough.
    now += Kelvra::PairingThrottle::kWindow;
    EXPECT_EQ(blocked.process(envelope("srp_step1", {{"A", "05"}, {"id", "ext-1"}}), kInfo), "");
}

TEST_F(SRPAuthTest, PinPagesAreBoundedLikeWrongProofs)
{
    auto now = std::chrono::steady_clock::now();
    Kelvra::PairingThrottle::instance().reset([&now] { return now; });
    SRPAuth auth("conn");
    const std::string step1 = envelope("srp_step1", {{"A", "05"}, {"id", "ext-1"}});
    // Each request that shows the PIN page answers nothing until the user typed it.
    for (int page = 0; page < Kelvra::PairingThrottle::kMaxFailures; ++page)
        ASSERT_EQ(auth.process(step1, kInfo), "");
    EXPECT_EQ(auth.process(step1, kInfo), plainReply("srp_fail"));
    now += Kelvra::PairingThrottle::kWindow;
    EXPECT_EQ(auth.process(step1, kInfo), "");
}

TEST_F(SRPAuthTest, APairingRemovedWhileItsBrowserProvesItComesBackOnlyWithAPin)
{
    auto& store = Kelvra::BrowserSRPStore::instance();
    // The pairing's stored credentials for the long-term key, as a first PIN pairing leaves them.
    const std::string key = std::string(64, 'a');
    // Stores a verifier for ext-1 as the server would compute it. The username is set first
    // because it enters the verifier, and a client using the same key can then prove itself.
    const auto storeWithKey = [&store](const std::string& longTermKey, const std::string& salt) {
        Kelvra::KelvraSRPServer engine;
        engine.setUsername("ext-1");
        ASSERT_TRUE(store.addSRPAuth(
            "ext-1", salt, engine.generateVerifier(salt, *Kelvra::makeSecureString(longTermKey.c_str())), kInfo));
    };
    // The user removes the pairing, or removes it and pairs that browser again, between the proof and srp_success.
    const std::function<void()> changes[] = {
        [&store] { ASSERT_TRUE(store.removeUser("ext-1")); },
        [&] {
            ASSERT_TRUE(store.removeUser("ext-1"));
            storeWithKey(std::string(64, 'b'), "C0FFEE");
        },
    };
    for (const auto& change : changes) {
        // The second round would otherwise start with the pairing the first one left behind.
        ASSERT_TRUE(store.removeAllUsers());
        storeWithKey(key, "ABCDEF");
        SRPAuth auth("conn-1");
        SrpTest::Client client("ext-1", key);
        const json step2 =
            json::parse(auth.process(envelope("srp_paired", {{"A", client.hexA()}, {"id", "ext-1"}}), kInfo));
        ASSERT_EQ(step2["command"], "srp_step2");
        const std::string proof = client.proof(step2["payload"]["B"], step2["payload"]["s"]);
        ASSERT_EQ(json::parse(auth.process(envelope("srp_step3", {{"M1", proof}}), kInfo))["command"], "srp_step4");
        // From here on the connection depends on this stored pairing, which the change below takes
        // away.
        EXPECT_EQ(auth.storedPairing(), "ext-1");
        change();
        // Read after the change, so the comparison below shows what srp_success itself does to the
        // store.
        const std::string before = store.getSalt("ext-1");
        EXPECT_EQ(auth.process(envelope("srp_success", json::object()), kInfo), plainReply("srp_fail"));
        EXPECT_EQ(auth.state(), 0);
        EXPECT_TRUE(auth.mustClose());
        EXPECT_EQ(auth.encrypt("fill_item", json::object()), "");
        // Nothing new was stored for it.
        EXPECT_EQ(store.getSalt("ext-1"), before);
        // None is left after the removal, one after pairing again.
        EXPECT_LE(store.getPairedBrowsers().size(), 1u);
    }
}
