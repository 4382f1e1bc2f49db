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
struct BioFree {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};

std::string withScheme(const std::string& address)
{
    return address.find("://") == std::string::npos ? "https://" + address : address;
}

std::string base64(const unsigned char* data, size_t size)
{
    std::vector<unsigned char> out(4 * ((size + 2) / 3) + 1);
    const int written = EVP_EncodeBlock(out.data(), data, static_cast<int>(size));
    return std::string(reinterpret_cast<const char*>(out.data()), written > 0 ? written : 0);
}

} // namespace

std::string peerKeyPin(const std::string& address)
{
    std::string host, port;
    try {
        Url url(withScheme(address));
        host = url.host();
        port = url.port().empty() ? "443" : url.port();
    } catch (const std::exception&) {
        return {};
    }
    std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx)
        return {};
    // Only the key is read here; whether it is the right one is what the pin decides.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
    std::unique_ptr<BIO, BioFree> bio(BIO_new_ssl_connect(ctx.get()));
    if (!bio)
        return {};
    const std::string target = host + ":" + port;
    BIO_set_conn_hostname(bio.get(), target.c_str());
    SSL* ssl = nullptr;
    BIO_get_ssl(bio.get(), &ssl);
    if (!ssl)
        return {};
    SSL_set_tlsext_host_name(ssl, host.c_str());
    if (BIO_do_connect(bio.get()) <= 0 || BIO_do_handshake(bio.get()) <= 0)
        return {};
    std::unique_ptr<X509, X509Free> cert(SSL_get1_peer_certificate(ssl));
    if (!cert)
        return {};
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
    return "sha256//" + base64(digest, digestLength);
}

std::string getWifiSyncedVaults(const std::string& address, const std::string& pin, std::string* seenPin)
{
    const std::string url = withScheme(address);
    const std::string key = pin.empty() ? peerKeyPin(url) : pin;
    if (seenPin)
        *seenPin = key;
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
