/*
 * Runs one HTTP request on a new libcurl handle and turns the outcome into a response.
 * performQuery sets the common options, lets setKindOptions choose verb, body source and
 * destination, and applies the caller's extra options last. During the transfer the callbacks fill
 * one Transfer, whose texts then go into the response. The status is an HTTP status after a
 * completed transfer, a CURLcode after a failed one and -1 at shutdown.
 */
#include "utils/HttpClient.h"

#include "utils/AppExiting.h"
#include "utils/CurlHandle.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/Log.h"
#include "utils/NetworkConfig.h"
#include "utils/ProxySelection.h"

#include <climits>
#include <cstdlib>
#include <exception>
#include <new>
#include <vector>

#include <sys/types.h>

namespace Kelvra {
namespace {

constexpr const char* kExitingText = "Exiting application";
// With the network switched off a request fails as an unresolvable host would.
constexpr const char* kNetworkOffText = "Couldn't resolve host name";
constexpr const char* kNullBody = "null";
constexpr long kReceiveBufferSize = 102400;

// What one call collects while its transfer runs.
struct Transfer {
    CURL* handle = nullptr;
    std::string headerText;
    std::string body;
    std::FILE* file = nullptr; // a GET's destination
};

// libcurl ends the transfer when the return value differs from size * count. Returning 0 on
// exhausted memory uses that and keeps the exception out of the library's C frames.
size_t collectHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    try {
        t->headerText.append(data, size * count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return size * count;
}

size_t collectText(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    try {
        t->body.append(data, size * count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return size * count;
}

// An error page is no part of the file the caller asked for: it goes to the response body,
// where the caller can read it next to the status.
size_t writeToFile(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    long status = 0;
    curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400)
        return collectText(data, size, count, user);
    // A short write, on a full disk for instance, returns fewer bytes than were offered, and
    // libcurl aborts the transfer.
    return std::fwrite(data, 1, size * count, t->file);
}

// Claims the bytes as consumed so that the transfer goes on. With no write function set, libcurl
// would print the body to standard output.
size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

size_t readFromFile(char* buffer, size_t size, size_t count, void* user)
{
    auto* file = static_cast<std::FILE*>(user);
    const size_t got = std::fread(buffer, 1, size * count, file);
    // A return of 0 means end of data to libcurl, so a read error needs the abort code or it would
    // pass for the end of the file.
    if (got == 0 && std::ferror(file))
        return CURL_READFUNC_ABORT;
    return got;
}

// libcurl calls this to rewind the upload when the body has to be sent again, for example after a
// redirect.
int seekFile(void* user, curl_off_t offset, int origin)
{
    auto* file = static_cast<std::FILE*>(user);
    return fseeko(file, static_cast<off_t>(offset), origin) == 0 ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// Length of an upload file, read from its start; -1 when it cannot be measured (a pipe).
curl_off_t uploadLength(std::FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    // The end position must be read before the rewind. That rewind also makes the upload start at
    // the first byte, wherever the caller had left the stream.
    const off_t end = ftello(file);
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return end < 0 ? -1 : static_cast<curl_off_t>(end);
}

const char* methodOf(HttpClient::RequestKind kind)
{
    switch (kind) {
    case HttpClient::Post:
        return "POST";
    case HttpClient::Put:
    case HttpClient::PutRaw:
        return "PUT";
    case HttpClient::Delete:
        return "DELETE";
    case HttpClient::Patch:
        return "PATCH";
    case HttpClient::Propfind:
        return "PROPFIND";
    case HttpClient::Mkcol:
        return "MKCOL";
    case HttpClient::Move:
        return "MOVE";
    default:
        return nullptr;
    }
}

// The body goes with its full length, zero bytes included; a file is streamed, not loaded.
void setRequestBody(CURL* handle, const HttpRequest& request, const std::string& body, HttpClient::RequestKind kind)
{
    // Text wins over a file. The explicit size keeps libcurl from measuring with strlen, which
    // would cut the body at its first zero byte. The data is not copied, so `body` must outlive
    // the transfer; performQuery holds it.
    if (!body.empty()) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
        return;
    }
    // Without text a raw PUT carries no body at all: neither an attached file nor the null text is
    // used.
    if (kind == HttpClient::PutRaw)
        return;
    if (std::FILE* file = request.getFile()) {
        // With POST set and no POSTFIELDS, libcurl pulls the body through the read function.
        // setKindOptions later replaces the verb for PUT and PATCH.
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, uploadLength(file));
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, &readFromFile);
        curl_easy_setopt(handle, CURLOPT_READDATA, file);
        curl_easy_setopt(handle, CURLOPT_SEEKFUNCTION, &seekFile);
        curl_easy_setopt(handle, CURLOPT_SEEKDATA, file);
        return;
    }
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(4));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, kNullBody);
}

void setKindOptions(Transfer& t, const HttpRequest& request, const std::string& body, HttpClient::RequestKind kind)
{
    CURL* handle = t.handle;
    switch (kind) {
    case HttpClient::Get:
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        curl_easy_setopt(handle, CURLOPT_COOKIESESSION, 1L);
        curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
        // For a GET the request's file is the destination; for POST, PUT and PATCH it is the
        // upload source.
        if (request.getFile()) {
            t.file = request.getFile();
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &writeToFile);
        } else {
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collectText);
        }
        // Both write functions cast this pointer to Transfer, so the FILE itself must not be
        // passed.
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &t);
        return;
    case HttpClient::Post:
    case HttpClient::Put:
    case HttpClient::PutRaw:
    case HttpClient::Patch:
        setRequestBody(handle, request, body, kind);
        break;
    default:
        break;
    }
    // Changes just the verb sent; libcurl still treats the request as a POST when a body was set.
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, methodOf(kind));
    if (kind == HttpClient::Mkcol || kind == HttpClient::Move) {
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discardBody);
    } else {
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collectText);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &t);
    }
}

bool hasPinnedKey(const HttpRequest& request)
{
    // The prefix is 8 characters long, so "sha256//" with nothing after it does not count, nor
    // does a key file's path, which libcurl would also accept.
    for (const CurlOption& o : request.getCurlOptions())
        if (o.option == CURLOPT_PINNEDPUBLICKEY && o.value.rfind("sha256//", 0) == 0 && o.value.size() > 8)
            return true;
    return false;
}

// Extra options may change anything but the safety settings: certificate checks, the allowed
// protocols and the redirect limit stay as the client set them.
bool weakensSafety(const CurlOption& o)
{
    switch (o.option) {
    case CURLOPT_SSL_VERIFYPEER:
    case CURLOPT_SSL_VERIFYHOST:
    case CURLOPT_PROXY_SSL_VERIFYPEER:
    case CURLOPT_PROXY_SSL_VERIFYHOST:
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    case CURLOPT_PROTOCOLS:
    case CURLOPT_REDIR_PROTOCOLS:
#pragma GCC diagnostic pop
    case CURLOPT_PROTOCOLS_STR:
    case CURLOPT_REDIR_PROTOCOLS_STR:
        return true;
    // The limit may be lowered, not raised. Negative values are refused because -1 means unlimited
    // redirects to libcurl; text that is no number reads as 0, which allows none.
    case CURLOPT_MAXREDIRS: {
        const long value = std::strtol(o.value.c_str(), nullptr, 10);
        return value < 0 || value > kMaxRedirects;
    }
    default:
        return false;
    }
}

void applyExtraOptions(CURL* handle, const std::vector<CurlOption>& options)
{
    // Applied in list order, so a later entry for the same option wins over an earlier one.
    for (const CurlOption& o : options) {
        if (weakensSafety(o)) {
            KLOG(LogInfo, "HTTP") << "Ignoring transfer option" << o.option << "that would weaken its safety settings";
            continue;
        }
        const auto option = static_cast<CURLoption>(o.option);
        switch (o.kind) {
        case CurlOption::Text:
            curl_easy_setopt(handle, option, o.value.c_str());
            break;
        case CurlOption::Int:
        case CurlOption::IntAlso:
        case CurlOption::Long:
            // The library reads every numeric option as a long.
            curl_easy_setopt(handle, option, std::strtol(o.value.c_str(), nullptr, 10));
            break;
        default:
            break;
        }
    }
}

// "ETag: x\r\n" gives the key "ETag" and the value " x\r", space and carriage return kept. A line
// without a colon, such as "HTTP/1.1 200 OK", is skipped, and a repeated key takes the later
// value.
HttpResponse::Headers parseHeaders(const std::string& text)
{
    HttpResponse::Headers headers;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            headers[line.substr(0, colon)] = line.substr(colon + 1);
        start = end + 1;
    }
    return headers;
}

void logFailure(CURLcode code)
{
    const char* text = curl_easy_strerror(code);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        KLOG(LogInfo, "HTTP") << "Request failed: " << text;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        KLOG(LogInfo, "HTTP") << "Operation Timeout :" << text;
        break;
    case CURLE_SSL_CONNECT_ERROR:
        KLOG(LogInfo, "HTTP") << "****Unable to verify server certificate *****";
        break;
    default:
        KLOG(LogInfo, "HTTP") << "curl_easy_perform() failed: " << text;
        break;
    }
}

void setExiting(HttpResponse& response)
{
    // -1 is neither an HTTP status nor a CURLcode, so shutdown can be told from both.
    response.setStatusCode(-1);
    response.setBody(kExitingText);
}

} // namespace

// A 404 is a completed transfer here: the response has that status and the server's body. When
// libcurl itself fails, the status is its code, for example 28 for a timeout, and the body its
// description.
std::unique_ptr<HttpResponse> HttpClient::performQuery(const HttpRequest& request, RequestKind kind)
{
    auto response = std::make_unique<HttpResponse>();
    if (!NetworkConfig::getInstance().isEnabled()) {
        response->setStatusCode(CURLE_COULDNT_RESOLVE_HOST);
        response->setBody(kNetworkOffText);
        return response;
    }
    CurlEasyHandle easy = makeCurlEasyHandle();
    if (!easy) {
        response->setStatusCode(CURLE_FAILED_INIT);
        response->setBody(curl_easy_strerror(CURLE_FAILED_INIT));
        return response;
    }
    CURL* handle = easy.get();
    Transfer transfer;
    transfer.handle = handle;

    // Owned by this call for as long as the library may read them.
    const std::string url = request.getUrl();
    const std::string body = request.getBody();
    const std::vector<CurlOption> extraOptions = request.getCurlOptions();

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    restrictProtocols(handle, request.getHttpsOnly());

    const NetworkConfig& net = NetworkConfig::getInstance();
    const std::string caPath = net.getCaCertPath();
    if (!caPath.empty()) {
        const CURLcode rc = curl_easy_setopt(handle, CURLOPT_CAINFO, caPath.c_str());
        KLOG(LogDebug, "") << "Certificate Path" << caPath << "Curl Adding cert Result Code " << static_cast<int>(rc);
    }

    // A peer of the local network shows a certificate of its own: its public key pinned at
    // pairing stands in for the chain check. Every other request keeps the checks on.
    if (!request.getVerifySsl() && hasPinnedKey(request)) {
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    } else {
        if (!request.getVerifySsl()) {
            KLOG(LogInfo, "HTTP") << "Request asked to skip certificate checks; they stay on";
        }
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    }

    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Mozilla/5.0");
    KLOG(LogInfo, "HTTP") << "CURLSSLOPT_NO_REVOKE";
    curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NO_REVOKE));

    // A proxy lookup that throws a standard exception is logged and the request goes on.
    try {
        applyProxySettings(handle, url, true);
    } catch (const std::exception& e) {
        KLOG(LogInfo, "HTTP") << e.what();
        KLOG(LogDebug, "Kelvra::HttpClient::performQuery") << e.what();
    }

    // libcurl uses this list without copying it, so it has to live until the last
    // curl_easy_perform has returned.
    CurlHeaderList headerList;
    for (const auto& [name, value] : request.getHeaders()) {
        if (!appendLine(headerList, name + ": " + value)) {
            response->setStatusCode(CURLE_OUT_OF_MEMORY);
            response->setBody(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
            return response;
        }
    }
    if (headerList)
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());

    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &collectHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);

    // -1 sets no total limit: the transfer is dropped when it stays below 30 bytes per second for
    // 60 seconds. Other values limit the whole transfer in milliseconds, and 0 means no limit.
    if (request.getTimeout() == -1) {
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 30L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
    } else {
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.getTimeout()));
    }

    setKindOptions(transfer, request, body, kind);
    // Must come after the settings above, since the last value set for an option wins: a caller
    // may replace the user agent or timeout, while weakensSafety holds back the protected ones.
    applyExtraOptions(handle, extraOptions);

    if (isAppExiting()) {
        setExiting(*response);
        return response;
    }

    CURLcode rc = curl_easy_perform(handle);
    KLOG(LogInfo, "HttpClient") << "curlresultcode:" << static_cast<int>(rc);
    if (isAppExiting()) {
        setExiting(*response);
        return response;
    }
    // One more attempt on the same handle. The texts are cleared because the callbacks append:
    // headers of a redirect before the failure would mix with the second attempt's.
    if (rc == CURLE_SSL_CONNECT_ERROR) {
        KLOG(LogInfo, "HTTP") << "CURLE_SSL_CONNECT_ERROR try again";
        transfer.headerText.clear();
        transfer.body.clear();
        rc = curl_easy_perform(handle);
    }

    if (rc == CURLE_OK) {
        const char* effective = nullptr;
        curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        response->setUrl(effective ? effective : "");
        response->setStatusCode(static_cast<std::int32_t>(status));
        response->setHeaders(parseHeaders(transfer.headerText));
        // Empty when a GET wrote to its file, unless the status was 400 or more and writeToFile
        // kept the error page.
        response->setBody(std::move(transfer.body));
    } else {
        logFailure(rc);
        // Text collected before the failure is left out of the response; a GET's file may already
        // hold part of the data.
        response->setStatusCode(static_cast<std::int32_t>(rc));
        response->setBody(curl_easy_strerror(rc));
    }
    return response;
}

std::unique_ptr<HttpResponse> HttpClient::performGet(const HttpRequest& r) { return performQuery(r, Get); }
std::unique_ptr<HttpResponse> HttpClient::performPost(const HttpRequest& r) { return performQuery(r, Post); }
// `raw` matters when the request has no text: Put then sends the file or "null", PutRaw sends no
// body.
std::unique_ptr<HttpResponse> HttpClient::performPut(const HttpRequest& r, bool raw)
{
    return performQuery(r, raw ? PutRaw : Put);
}
std::unique_ptr<HttpResponse> HttpClient::performDelete(const HttpRequest& r) { return performQuery(r, Delete); }
std::unique_ptr<HttpResponse> HttpClient::performPatch(const HttpRequest& r) { return performQuery(r, Patch); }
std::unique_ptr<HttpResponse> HttpClient::performPropfind(const HttpRequest& r) { return performQuery(r, Propfind); }
std::unique_ptr<HttpResponse> HttpClient::performMkcol(const HttpRequest& r) { return performQuery(r, Mkcol); }

// For example "a b&c" gives "a%20b%26c". The length parameter of curl_easy_escape is an int, so a
// longer text is refused rather than cut.
std::string urlEscape(const std::string& text)
{
    if (text.size() > static_cast<size_t>(INT_MAX))
        return {};
    CurlEasyHandle easy = makeCurlEasyHandle();
    if (!easy)
        return {};
    CurlText escaped(curl_easy_escape(easy.get(), text.data(), static_cast<int>(text.size())));
    return escaped ? std::string(escaped.get()) : std::string();
}

} // namespace Kelvra
