// Share links and card files against an independent reader and writer
// (data/share/share_peer.py, python3-cryptography).
#include "share/ShareCardFile.h"
#include "share/ShareConfig.h"
#include "share/ShareCrypto.h"
#include "share/ShareLink.h"
#include "utils/Url.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace Kelvra;

namespace {

// Builds the shell command line for the peer. The single quotes keep the shell from splitting
// "correct horse" at the blank or acting on the "?" and "&" of a link, so no argument may contain
// a single quote itself.
std::string peerCommand(const std::string& command, const std::string& passphrase, const std::string& target)
{
    // An unset and an empty variable are treated alike. The default "data" is relative to the
    // working directory of the test run.
    const char* base = std::getenv("KELVRA_TEST_DATA");
    const char* python = std::getenv("KELVRA_PYTHON");
    return std::string(python && *python ? python : "/usr/bin/python3") + " " + (base && *base ? base : "data") +
           "/share/share_peer.py " + command + " '" + passphrase + "' '" + target + "'";
}

// Runs the peer, feeding `input`; its output, or "<failed>" when it fails.
std::string runPeer(const std::string& command, const std::string& passphrase, const std::string& target,
                    const std::string& input = "")
{
    // mkstemp writes the final name over the X characters, so this must be a writable array and
    // not a string literal.
    char outName[] = "/tmp/kelvra-share-peer-XXXXXX";
    const int fd = mkstemp(outName);
    if (fd < 0)
        return "<failed>";
    close(fd);
    const std::string full = peerCommand(command, passphrase, target) + " > " + outName + " 2>/dev/null";
    // popen gives a pipe in one direction only. It is used for the peer's input, which is why the
    // output takes the way through a file.
    FILE* pipe = popen(full.c_str(), "w");
    if (!pipe)
        return "<failed>";
    fwrite(input.data(), 1, input.size(), pipe);
    // Closes the peer's input, so it sees the end of the data, and waits for it to exit. Only then
    // is the output file complete, so the read must come after this.
    const int rc = pclose(pipe);
    std::ifstream in(outName, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    std::remove(outName);
    // Standard error is discarded, so a failing peer shows up only as this marker, which is
    // neither JSON nor a link.
    return rc == 0 ? out.str() : "<failed>";
}

// Null and empty bytes both become "", so a test that cares about the difference has to check the
// pointer itself.
std::string textOf(const SecureMemory::ByteArray* bytes)
{
    if (!bytes || bytes->empty())
        return "";
    return std::string(reinterpret_cast<const char*>(bytes->data), static_cast<size_t>(bytes->length));
}

// Callers dereference the result inside a call. The temporary lives until the end of that full
// expression, which is long enough for the callee.
std::unique_ptr<SecureString> secure(const char* text) { return makeSecureString(text); }

// Only reserves a name; whoever uses the path creates the file. The process id separates parallel
// runs, and the object's address separates instances alive at the same time.
struct TempFile {
    std::string path = std::filesystem::temp_directory_path().string() + "/kelvra-card-" + std::to_string(getpid()) +
                       "-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".kelvracard";
    ~TempFile() { std::remove(path.c_str()); }
};

} // namespace

TEST(ShareLinkFormat, OurLinksOpenInTheIndependentReader)
{
    const std::string payload = R"({"title":"Mail","uuid":"0000000a-0000-4000-8000-00000000000a"})";
    for (const char* passphrase : {"correct horse", ""}) {
        const std::string link = ShareLink::make(ShareLink::kShareAddress, payload, *secure(passphrase));
        ASSERT_EQ(link.rfind("kelvracard://share?data=", 0), 0u) << link;
        // A link made with an empty passphrase is sealed under the fallback one. The peer knows
        // nothing of that rule and has to be told the fallback explicitly.
        const std::string key = *passphrase ? passphrase : ShareConfig::fallbackPassphrase();
        EXPECT_EQ(runPeer("open-link", key, link), payload) << passphrase;
    }
    const std::string qr = ShareLink::make(ShareLink::kQrAddress, payload, *secure("p"));
    EXPECT_EQ(qr.rfind("kelvracard://qrcode?data=", 0), 0u);
    EXPECT_EQ(runPeer("open-link", "p", qr), payload);
    EXPECT_EQ(ShareConfig::fallbackPassphrase().size(), 100u);
}

TEST(ShareLinkFormat, LinkLayoutTagsAndBase64Escapes)
{
    // Enough links that "+" and "/" both turn up in the Base64 text.
    bool sawPlus = false;
    // Holds the tag of the first link, against which all later ones are compared. In the first
    // round it is still empty, so the comparison passes trivially.
    std::string firstTag;
    for (int i = 0; i < 40; ++i) {
        const std::string link =
            ShareLink::make(ShareLink::kShareAddress, "payload " + std::to_string(i), *secure("k"));
        // queryValue undoes the percent escapes, so data may contain "+" again although the raw
        // link must not.
        Url url(link);
        const std::string data = url.queryValue("data");
        const std::string tag = url.queryValue("tag");
        EXPECT_EQ(tag.size(), 36u);
        EXPECT_NE(tag, firstTag);
        if (firstTag.empty())
            firstTag = tag;
        // Many query parsers read a bare "+" as a blank, which would damage the Base64 text. It
        // has to travel as %2B.
        EXPECT_EQ(link.find('+'), std::string::npos) << link;
        if (data.find('+') != std::string::npos) {
            sawPlus = true;
            EXPECT_NE(link.find("%2B"), std::string::npos);
        }
        const std::string query = link.substr(link.find('?') + 1);
        // In "data=AB&tag=x" the "&" is at 7 and "tag=" at 8, so equality means the tag follows
        // the first separator directly.
        EXPECT_EQ(query.find("tag="), query.find('&') + 1) << "data comes first";
        // "/" and "=" stand unescaped.
        EXPECT_EQ(link.find("%2F"), std::string::npos);
        EXPECT_EQ(link.find("%3D"), std::string::npos);
        // Sealed length = plaintext + 16.
        EXPECT_EQ(ShareCrypto::base64Decode(data, -1)->length,
                  static_cast<int32_t>(("payload " + std::to_string(i)).size() + 16));
    }
    // Without this the %2B check could go unexercised and the test would still pass.
    EXPECT_TRUE(sawPlus);
}

TEST(ShareLinkFormat, IndependentLinksDecryptAndWrongPassphrasesDoNot)
{
    const std::string payload = R"({"title":"T\u00e9","fields":[]})";
    std::string link = runPeer("make-link", "pass phrase", ShareLink::kQrAddress, payload);
    ASSERT_NE(link, "<failed>");
    // The peer's output may end in a line break, which is not part of the link.
    link.erase(link.find_last_not_of("\n") + 1);
    EXPECT_EQ(textOf(ShareLink::decrypt(link, *secure("pass phrase")).get()), payload);
    auto wrong = ShareLink::decrypt(link, *secure("other"));
    // A wrong passphrase gives a valid pointer to empty bytes, not null, so callers must test for
    // emptiness.
    ASSERT_TRUE(wrong);
    EXPECT_TRUE(wrong->empty());
    std::string fallbackLink =
        runPeer("make-link", ShareConfig::fallbackPassphrase(), ShareLink::kShareAddress, payload);
    fallbackLink.erase(fallbackLink.find_last_not_of("\n") + 1);
    EXPECT_EQ(textOf(ShareLink::decrypt(fallbackLink, *secure("")).get()), payload);
    // No data at all, or a short one, fits nothing.
    EXPECT_TRUE(ShareLink::decrypt("kelvracard://share?tag=x", *secure(""))->empty());
    // AAAA decodes to three bytes, fewer than the 16 that sealing adds even to an empty text.
    EXPECT_TRUE(ShareLink::decrypt("kelvracard://share?data=AAAA&tag=0000000a-0000-4000-8000-00000000000a", *secure(""))
                    ->empty());
}

TEST(ShareCardFormat, CardsOpenBothWays)
{
    const std::string content = R"([{"title":"A","uuid":"u"}])";
    TempFile ours;
    ASSERT_TRUE(ShareCardFile::write(ours.path, content, *secure("pw")));
    EXPECT_EQ(runPeer("open-card", "pw", ours.path), content);
    {
        std::ifstream in(ours.path);
        const nlohmann::json card = nlohmann::json::parse(in);
        ASSERT_EQ(card.size(), 2u);
        // Cards store the sealed bytes as hex, unlike the Base64 of links: 26 bytes of content
        // seal to 42 and take 84 characters.
        EXPECT_EQ(card.at("e-data").get<std::string>().size(), 2 * (content.size() + 16));
        EXPECT_EQ(card.at("e-tag").get<std::string>().size(), 36u);
    }
    TempFile theirs;
    // The peer writes the card to the target path itself and prints nothing, so "" means success
    // and "<failed>" would not match.
    ASSERT_EQ(runPeer("make-card", "pw", theirs.path, content), "");
    ShareFileContent read = ShareCardFile::readAndDecrypt(theirs.path, *secure("pw"));
    EXPECT_EQ(read.errorCode, 0);
    EXPECT_EQ(read.content, nlohmann::json::parse(content));
    ShareFileContent wrong = ShareCardFile::readAndDecrypt(theirs.path, *secure("nope"));
    // A wrong passphrase is not reported through errorCode. It shows only as an empty object where
    // the content would be, so checking the code alone is not enough.
    EXPECT_EQ(wrong.errorCode, 0);
    EXPECT_EQ(wrong.content, nlohmann::json::object());
}

TEST(ShareCardFormat, UnusableCardFiles)
{
    TempFile file;
    // Fields that are present but empty count as unusable, just like text that is no JSON or holds
    // no fields at all.
    struct Case {
        const char* text;
        int code;
    } cases[] = {{"not json", -979},
                 {"{}", -979},
                 {"[]", -979},
                 {R"({"e-data":"","e-tag":"t"})", -979},
                 {R"({"e-data":"00","e-tag":""})", -979}};
    for (const auto& c : cases) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read.
        std::ofstream(file.path, std::ios::trunc) << c.text;
        EXPECT_EQ(ShareCardFile::readAndDecrypt(file.path, *secure("")).errorCode, c.code) << c.text;
    }
    EXPECT_EQ(ShareCardFile::readAndDecrypt("/nonexistent/card", *secure("")).errorCode, -979);
    std::ofstream(file.path, std::ios::trunc) << R"({"e-data":"00"})";
    // With e-data present but e-tag missing, the reader throws instead of returning -979. Callers
    // have to handle both ways of failing.
    EXPECT_THROW(ShareCardFile::readAndDecrypt(file.path, *secure("")), nlohmann::json::exception);
}
