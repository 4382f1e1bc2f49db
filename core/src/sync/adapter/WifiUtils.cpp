/*
 * Fetches the vault list of a peer on the local network over HTTPS, with the connection tied to a
 * pinned public key. getWifiSyncedVaults() normalises the address with peerUrl(), takes the
 * caller's pin or lets peerKeyPin() read the key the host shows now, and then has curl accept only
 * that key. peerKeyPin() opens its own short TLS connection for this, driven by runUntil() under a
 * single deadline. No state is kept between calls, so a caller that wants the same key next time
 * must store the reported pin.
 */
#include "sync/adapter/WifiUtils.h"

#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/Log.h"
#include "utils/Url.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <vector>

#ifndef KELVRA_WLAN_SYNC_USER
#define KELVRA_WLAN_SYNC_USER ""
#endif
#ifndef KELVRA_WLAN_SYNC_PASSWORD
#define KELVRA_WLAN_SYNC_PASSWORD ""
#endif

namespace Kelvra {
namespace WifiUtils {

namespace {

constexpr const char* kTag = "WifiUtils";

struct SslCtxFree {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
// BIO_new_ssl_connect() gives a chain of a TLS BIO and a connect BIO. BIO_free_all releases both,
// where BIO_free would release only the first.
struct BioFree {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};

// A host that takes the connection and never answers must not hold the caller.
constexpr auto kPinTimeout = std::chrono::seconds(5);

bool startsWithHttps(const std::string& address)
{
    static const std::string scheme = "https://";
    // The size test must come first, as std::equal reads eight characters of the address. The
    // scheme is compared without regard to case, and the cast keeps negative char values away from
    // tolower, which is undefined for them.
    return address.size() >= scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), address.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

// Repeats one non-blocking step of the BIO until it is done, fails or the deadline passes.
template <typename Step>
bool runUntil(BIO* bio, std::chrono::steady_clock::time_point deadline, Step step)
{
    // The BIO must be non-blocking, or a step could outlast the deadline. A failed step is
    // repeated only when OpenSSL asks for a retry; any other failure ends the loop.
    while (step() <= 0) {
        if (!BIO_should_retry(bio))
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd waiting{static_cast<int>(BIO_get_fd(bio, nullptr)), 0, 0};
        // A step that does not want to read is waiting to write or for the connection to open, and
        // both show as writability.
        waiting.events = BIO_should_read(bio) ? POLLIN : POLLOUT;
        const int wait = static_cast<int>(std::min<long long>(left.count(), 100));
        // Without a socket yet there is nothing to poll, so this only pauses for 10 ms. A poll
        // that times out gives 0 and leads to another step, while a negative result gives up.
        if (waiting.fd < 0 ? poll(nullptr, 0, 10) < 0 : poll(&waiting, 1, wait) < 0)
            return false;
    }
    return true;
}

std::string base64(const unsigned char* data, size_t size)
{
    // Each started group of 3 bytes takes 4 characters, plus one for the terminating zero that
    // EVP_EncodeBlock writes. A 32-byte digest needs 4 * 11 + 1 = 45 bytes, and the returned count
    // of 44 leaves the zero out.
    std::vector<unsigned char> out(4 * ((size + 2) / 3) + 1);
    const int written = EVP_EncodeBlock(out.data(), data, static_cast<int>(size));
    return std::string(reinterpret_cast<const char*>(out.data()), written > 0 ? written : 0);
}

} // namespace

std::string peerUrl(const std::string& address)
{
    if (address.find("://") == std::string::npos)
        return "https://" + address;
    return startsWithHttps(address) ? address : std::string();
}

HostPort hostAndPort(const std::string& address)
{
    const std::string url = peerUrl(address);
    if (url.empty())
        return {};
    try {
        Url parsed(url);
        HostPort result{parsed.host(), parsed.port().empty() ? "443" : parsed.port()};
        // Host and port are emptied together, so callers need to test only the host.
        return result.host.empty() ? HostPort{} : result;
    } catch (const std::exception&) {
        return {};
    }
}

std::string peerKeyPin(const std::string& address)
{
    const HostPort peer = hostAndPort(address);
    if (peer.host.empty())
        return {};
    const std::string& host = peer.host;
    // A colon in the host marks a v6 literal. It needs brackets in the connect target so that the
    // colon before the port stands apart.
    const bool literalV6 = host.find(':') != std::string::npos;
    std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx)
        return {};
    // Only the key is read here; whether it is the right one is what the pin decides.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
    std::unique_ptr<BIO, BioFree> bio(BIO_new_ssl_connect(ctx.get()));
    if (!bio)
        return {};
    const std::string target = (literalV6 ? "[" + host + "]" : host) + ":" + peer.port;
    BIO_set_conn_hostname(bio.get(), target.c_str());
    // Must be set before the connect below, as runUntil() can keep its deadline only with
    // non-blocking steps.
    BIO_set_nbio(bio.get(), 1);
    // This pointer is borrowed from the BIO chain, which frees it; it must not be freed or used
    // after bio is gone.
    SSL* ssl = nullptr;
    BIO_get_ssl(bio.get(), &ssl);
    if (!ssl)
        return {};
    if (!literalV6)
        SSL_set_tlsext_host_name(ssl, host.c_str());
    // One deadline covers both connect and handshake, so a slow connect leaves less time for the
    // handshake.
    const auto deadline = std::chrono::steady_clock::now() + kPinTimeout;
    BIO* io = bio.get();
    if (!runUntil(io, deadline, [io] { return BIO_do_connect(io); }) ||
        !runUntil(io, deadline, [io] { return BIO_do_handshake(io); }))
        return {};
    // The get1 call returns a reference of its own, hence the owning pointer.
    std::unique_ptr<X509, X509Free> cert(SSL_get1_peer_certificate(ssl));
    if (!cert)
        return {};
    // The first call only measures the encoded key. The second writes it and moves the pointer it
    // is given, so it gets a separate cursor.
    const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert.get()), nullptr);
    if (length <= 0)
        return {};
    std::vector<unsigned char> der(static_cast<size_t>(length));
    unsigned char* cursor = der.data();
    i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert.get()), &cursor);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(der.data(), der.size(), digest, &digestLength, EVP_sha256(), nullptr) != 1)
        return {};
    // The digest covers the DER form of the whole public key structure, as curl's pinning option
    // expects. With SHA-256 the pin has 8 + 44 = 52 characters.
    return "sha256//" + base64(digest, digestLength);
}

std::string getWifiSyncedVaults(const std::string& address, const std::string& pin, std::string* seenPin)
{
    const std::string url = peerUrl(address);
    if (seenPin)
        seenPin->clear();
    if (url.empty()) {
        KLOG(LogDebug, kTag) << "vault list: a peer is asked over https only";
        return "{}";
    }
    const std::string key = pin.empty() ? peerKeyPin(url) : pin;
    // Reported before the request is made, so the caller learns the key even when the GET fails. A
    // pin passed in is reported back unchanged.
    if (seenPin)
        *seenPin = key;
    // Chain verification is off below, so the key is all that identifies the host; without one no
    // request is sent.
    if (key.empty()) {
        KLOG(LogDebug, kTag) << "vault list: the host showed no key";
        return "{}";
    }
    HttpRequest request;
    request.setUrl(url);
    // The host's certificate is its own, signed by no authority: the pinned key stands in
    // for the chain check.
    request.setVerifySsl(false);
    request.setCurlOptions({{CURLOPT_COOKIE, "WebDAVClient=TRUE", CurlOption::Text},
                            {CURLOPT_USERNAME, KELVRA_WLAN_SYNC_USER, CurlOption::Text},
                            {CURLOPT_PASSWORD, KELVRA_WLAN_SYNC_PASSWORD, CurlOption::Text},
                            {CURLOPT_TCP_KEEPALIVE, "1", CurlOption::Long},
                            {CURLOPT_PINNEDPUBLICKEY, key, CurlOption::Text}});
    const std::unique_ptr<HttpResponse> response = HttpClient::performGet(request);
    KLOG(LogDebug, kTag) << "vault list status" << response->getStatusCode();
    return response->isError() ? std::string("{}") : response->getBody();
}

} // namespace WifiUtils
} // namespace Kelvra
