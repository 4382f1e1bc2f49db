// Share links and card files from outside: whatever the bytes, reading them
// must return or throw the JSON library's error, never crash. The first byte
// picks the form: the bytes as they came, or sealed under the passphrase so
// that the reader of the decrypted content is reached too.
#include "share/ShareCardFile.h"
#include "share/ShareHelper.h"
#include "share/ShareLink.h"
#include "utils/SecureString.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <exception>
#include <fstream>
#include <string>

#if !defined(FUZZ_SHARE_LINK) && !defined(FUZZ_SHARE_CARD)
#error "FUZZ_SHARE_LINK or FUZZ_SHARE_CARD names the reader under test"
#endif

using namespace Kelvra;

namespace {

const SecureString& passphrase()
{
    static const SecureString text("fuzz passphrase");
    return text;
}

#ifdef FUZZ_SHARE_LINK
void readLink(bool sealed, const std::string& bytes)
{
    const bool qr = !bytes.empty() && (bytes[0] & 1);
    const std::string link =
        sealed ? ShareLink::make(qr ? ShareLink::kQrAddress : ShareLink::kShareAddress, bytes, passphrase()) : bytes;
    ShareHelper::instance().getShareFromLink(link, passphrase());
}
#else
void readCard(bool sealed, const std::string& bytes)
{
    const std::string path = Fuzz::scratchFolder() + "card.kelvracard";
    if (sealed) {
        if (!ShareCardFile::write(path, bytes, passphrase()))
            return;
    } else {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    ShareHelper::instance().getShareFromFile(path, passphrase());
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool sealed = data[0] & 0x80;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
#ifdef FUZZ_SHARE_LINK
        readLink(sealed, bytes);
#else
        readCard(sealed, bytes);
#endif
    } catch (const std::exception&) {
        // The command entry answers these as its error reply.
    }
    return 0;
}
