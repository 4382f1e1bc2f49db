// The share command's actions: which vault they reach, and that the helper
// gets the plain passphrase only for the length of its call.
#include "RegistrySupport.h"

#include "cmd/ShareProcessor.h"
#include "share/ShareHelper.h"
#include "utils/Config.h"
#include "utils/MemoryCipher.h"
#include "utils/Utility.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace Kelvra;
using namespace RegistryTest;

namespace {

// The block of the plain passphrase, seen as it goes back to the heap.
const void* watched = nullptr;
// Taken while the block is still in use, because the release function is handed a pointer and no
// size.
size_t watchedSize = 0;
// Means something only together with watchedReleased: both are false as long as the block hasn't
// been given back.
bool watchedWiped = false;
bool watchedReleased = false;

// Takes the place of the heap's release function. The bytes have to be looked at before the free,
// since reading them afterwards is undefined.
void watchingRelease(void* pointer)
{
    if (pointer && pointer == watched) {
        const auto* bytes = static_cast<const unsigned char*>(pointer);
        watchedWiped = std::all_of(bytes, bytes + watchedSize, [](unsigned char b) { return b == 0; });
        watchedReleased = true;
    }
    // Every block passes through here while the function is installed, watched or not, so each
    // must be freed or it would leak.
    std::free(pointer);
}

// Starts a new watch and clears both results, so that an earlier block can't make the test pass.
void watchBlock(const void* pointer)
{
    watched = pointer;
    watchedSize = SecureMemory::registeredBlock(pointer).size;
    watchedWiped = watchedReleased = false;
}

// Records what the processor hands over; answers true and a small value.
class RecordingHelper : public ShareHelper {
public:
    nlohmann::json generateShareCard(const nlohmann::json& options, const SecureString& passphrase) override
    {
        record("card", std::string(passphrase.c_str()), nullptr);
        return {{"card", options}};
    }
    nlohmann::json generateQRShareCard(const nlohmann::json& options, const SecureString& passphrase) override
    {
        record("qr card", std::string(passphrase.c_str()), nullptr);
        return {{"qr", options}};
    }
    nlohmann::json getShareFromFile(const std::string& path, const SecureString& passphrase) override
    {
        record("file " + path, std::string(passphrase.c_str()), nullptr);
        // Watching starts inside the call, where the processor's decrypted passphrase is known to
        // be alive, so its release after the return is noticed. The strings made for the record
        // are separate blocks and don't count.
        watchBlock(passphrase.data());
        return {{"items", nlohmann::json::array()}};
    }
    nlohmann::json getShareFromLink(const std::string& link, const SecureString& passphrase) override
    {
        record("link " + link, std::string(passphrase.c_str()), nullptr);
        return {{"items", nlohmann::json::array()}};
    }
    // The import methods answer true, so a false from the processor can't have come from the
    // helper.
    bool importShareFromFile(const std::string& path, const nlohmann::json&, std::shared_ptr<Vault> vault,
                             const SecureString& passphrase) override
    {
        record("import file " + path, std::string(passphrase.c_str()), vault);
        return true;
    }
    bool importShareFromShareLink(const std::string& link, const nlohmann::json&, std::shared_ptr<Vault> vault,
                                  const SecureString& passphrase) override
    {
        record("import link " + link, std::string(passphrase.c_str()), vault);
        return true;
    }
    bool importShareFromLink(const std::string& link, const nlohmann::json&, std::shared_ptr<Vault> vault,
                             const SecureString& passphrase) override
    {
        record("import qr " + link, std::string(passphrase.c_str()), vault);
        return true;
    }

    std::vector<std::string> calls;
    std::vector<std::string> passphrases;
    std::vector<std::string> vaults;

private:
    // The three lists grow together, so the same index in each describes the same call. A call
    // that has no vault is recorded with an empty uuid.
    void record(const std::string& call, const std::string& passphrase, const std::shared_ptr<Vault>& vault)
    {
        calls.push_back(call);
        passphrases.push_back(passphrase);
        vaults.push_back(vault ? vault->getUUID() : "");
    }
};

class ShareActions : public ::testing::Test {
protected:
    // The manager is shared by the whole process, so it is reset first to drop what an earlier
    // test left. The second vault is created and then closed: it stays registered but is locked,
    // which is a different case from a uuid nobody knows.
    void SetUp() override
    {
        manager.reset();
        manager.loadPrimaryVault(root.path());
        // The last argument is the iteration count. With 2 the key derivation costs next to
        // nothing, and no test here depends on its strength.
        primary = manager.createPrimaryVault("Main", *secure("pw"), "", nullptr, 2);
        ASSERT_TRUE(primary);
        locked = manager.createNewVault("Locked", uuidN(0xb), "vault/v3", *secure("b"), "", nullptr, 2);
        ASSERT_TRUE(locked);
        auto guard = locked->lock();
        locked->close();
    }
    void TearDown() override
    {
        manager.reset();
        Config::getInstance().setRootPath("");
    }
    // Gives a passphrase the form in which the reading and importing actions expect it, encrypted
    // by the process's memory cipher.
    std::string protect(const std::string& text) { return MemoryCipher::instance().encryptText(*secure(text)); }

    // Declared first and so destroyed last, after the vault pointers below have let go of their
    // vaults.
    DataRoot root;
    VaultManager& manager = VaultManager::instance();
    VaultManager::VaultPtr primary;
    VaultManager::VaultPtr locked;
    RecordingHelper helper;
    // Works on the helper above and must come after it, so that the helper is already built and
    // outlives the processor.
    ShareProcessor processor{helper};
};

} // namespace

TEST_F(ShareActions, ImportsReachOnlyOpenVaults)
{
    const nlohmann::json options = {{"addDuplicate", true}};
    struct Case {
        const char* name;
        std::string vault;
        bool expected;
    } cases[] = {
        {"the primary vault", "primary", true},
        {"a locked vault", uuidN(0xb), false},
        {"no such vault", uuidN(0xc), false},
    };
    // Kept outside the loop because the next case clears the helper's lists.
    std::vector<std::string> callsIntoThePrimary;
    for (const auto& c : cases) {
        helper.calls.clear();
        helper.passphrases.clear();
        helper.vaults.clear();
        EXPECT_EQ(processor.processShareImportFile("/tmp/card.kelvracard", options, c.vault, protect("secret")),
                  c.expected)
            << c.name;
        EXPECT_EQ(processor.processShareImportLink("kelvra://share?x", options, c.vault, protect("secret")), c.expected)
            << c.name;
        EXPECT_EQ(processor.processShareImportQR("kelvracard://qrcode?x", options, c.vault, protect("secret")),
                  c.expected)
            << c.name;
        // Three calls or none: for a locked or unknown vault, the processor must refuse before the
        // helper sees the passphrase.
        EXPECT_EQ(helper.calls.size(), c.expected ? 3u : 0u) << c.name;
        if (c.vault == "primary") {
            EXPECT_EQ(helper.passphrases, (std::vector<std::string>(3, "secret")));
            EXPECT_EQ(helper.vaults, (std::vector<std::string>(3, "primary")));
            callsIntoThePrimary = helper.calls;
        }
    }
    EXPECT_EQ(callsIntoThePrimary,
              (std::vector<std::string>{"import file /tmp/card.kelvracard", "import link kelvra://share?x",
                                        "import qr kelvracard://qrcode?x"}));
}

TEST_F(ShareActions, GeneratingTakesThePassphraseAsItArrivesReadingDecryptsIt)
{
    // The same sealed text goes to both kinds of action. Generating hands it on unchanged, so the
    // helper records the sealed form, while reading a link gives the helper "open sesame".
    const std::string sealed = protect("open sesame");
    EXPECT_EQ(processor.processShareGenerate({{"items", 1}}, *makeSecureString(sealed.c_str()), false),
              (nlohmann::json{{"card", {{"items", 1}}}}));
    // The last argument selects the QR card instead of the plain one.
    EXPECT_EQ(processor.processShareGenerate({{"items", 2}}, *makeSecureString("as typed"), true),
              (nlohmann::json{{"qr", {{"items", 2}}}}));
    processor.processShareLink("kelvra://share?y", sealed);
    processor.processShareLink("kelvra://share?z", "");
    EXPECT_EQ(helper.passphrases, (std::vector<std::string>{sealed, "as typed", "open sesame", ""}));
}

TEST_F(ShareActions, NoPlainPassphraseIsLeftAfterAReadingAction)
{
    const auto previous = SecureMemory::setHeapRelease(&watchingRelease);
    processor.processShareFile("/tmp/card.kelvracard", protect("wipe me please"));
    // Put back before the first assertion, because a failing ASSERT leaves the test at once and
    // the function would stay installed for the tests after it.
    SecureMemory::setHeapRelease(previous);
    ASSERT_EQ(helper.passphrases.back(), "wipe me please");
    // A check for zeros over no bytes at all would succeed, so the size must be above zero for the
    // last expectation to prove anything.
    EXPECT_GT(watchedSize, 0u);
    EXPECT_TRUE(watchedReleased);
    EXPECT_TRUE(watchedWiped);
}
