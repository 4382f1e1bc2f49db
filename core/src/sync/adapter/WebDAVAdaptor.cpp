/*
 * Keeps a vault's files on a WebDAV server: file and folder operations turn a remote path into an
 * encoded address, send requests through HttpClient and return the JSON text WebDAVResponseParser
 * makes of the answer. Settings arrive through init, directly or from a sign-in record, and must
 * be there before the first request. Operations work on a Connection copied under the mutex, which
 * is not held during network calls or the refresh callback. An upload also settles whether an
 * Expect header is set and remembers that in extraHeaders_. Sign-in checks run on a temporary
 * adaptor of their own.
 */
#include "sync/adapter/WebDAVAdaptor.h"

#include "sync/adapter/DownloadTarget.h"
#include "sync/adapter/LocalResponse.h"
#include "sync/adapter/WebDAVResponseParser.h"
#include "utils/FileHandle.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Utility.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <cstdio>

namespace Kelvra {

namespace {

using json = nlohmann::json;

constexpr const char* kTag = "WebDAVAdaptor";
constexpr const char* kFolder = "Kelvra";
constexpr const char* kAuthTexts[WebDAVAuthType::kCount] = {"2", "64", "1", "-17"};
constexpr int kAnyIndex = 3;
constexpr const char* kPinKey = "wifisync_pin";

// Parsing with exceptions off yields a discarded value for malformed text; that and any non-object
// become an empty object, so callers can look up keys without checking first.
json parsedObject(const std::string& text)
{
    json parsed = json::parse(text, nullptr, false);
    return parsed.is_object() ? parsed : json::object();
}

// A missing key and a value of another type both read as empty text, so a number or null in a
// record never throws here.
std::string textAt(const json& object, const char* key)
{
    const auto value = object.find(key);
    return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

std::string withoutLeadingSlash(const std::string& path)
{
    return !path.empty() && path[0] == '/' ? path.substr(1) : path;
}

// Remote paths name files below the folder; one with a ".." segment would name something else.
bool climbsOut(const std::string& path)
{
    // The added slashes let one search find ".." at the start, middle or end: "../a" becomes
    // "/../a/" and matches, while "a..b" becomes "/a..b/" and does not.
    const std::string wrapped = "/" + path + "/";
    return wrapped.find("/../") != std::string::npos;
}

// Header names are compared without regard to case, as HTTP requires; the first match wins and an
// absent header gives empty text.
std::string headerNamed(const HttpResponse& response, const std::string& name)
{
    for (const auto& [key, value] : response.getHeaders())
        if (Utility::equalsIgnoreCase(key, name))
            return Utility::trim(value);
    return {};
}

} // namespace

std::string WebDAVAuthType::text(int index) { return index >= 0 && index < kCount ? kAuthTexts[index] : kAuthTexts[0]; }

int WebDAVAuthType::index(const std::string& text)
{
    // The loop stops before the "any" index, so "-17" and every unknown text share the final
    // return; "1", for example, gives 2.
    for (int i = 0; i < kAnyIndex; ++i)
        if (text == kAuthTexts[i])
            return i;
    return kAnyIndex;
}

// A consistent copy of the members for one operation, so that a concurrent setAuthentication
// never changes a request half-way.
struct WebDAVAdaptor::Connection {
    std::string rootUrl, userName, authType, pin;
    SecureString password;
    bool verifyCertificates = false;
};

WebDAVAdaptor::Connection WebDAVAdaptor::connection() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The values are matched to Connection's members by position. Four of them are strings, so a
    // changed order would still compile and mix up the settings.
    return Connection{rootUrl_, userName_, authType_, pin_, password_, verifyCertificates_};
}

// The slash and colon are kept so that a whole address can pass through as well as a path. A
// percent sign is itself encoded, so text must go through here just once: "a b" gives "a%20b", and
// a second pass would give "a%2520b".
std::string WebDAVAdaptor::percentEncodeUrl(const std::string& text)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    // The bytes must be unsigned: a UTF-8 byte such as 0xc3 then splits into the indexes 12 and 3
    // and gives "%c3", where a signed char would index outside the digits.
    for (unsigned char c : text) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '/' || c == ':' || c == '_' || c == '~';
        if (kept) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0f];
        }
    }
    return out;
}

std::string WebDAVAdaptor::accountId(const std::string& url, const std::string& userName)
{
    std::string text = url;
    if (text.empty() || text.back() != '/')
        text += "/";
    // Dropping the scheme and closing with a slash makes the http and https forms of an address,
    // with or without the final slash, give the same id. For "https" the separator is found at 5,
    // so 8 characters go.
    const std::size_t scheme = text.find("://");
    if (scheme != std::string::npos && scheme > 0)
        text.erase(0, scheme + 3);
    // The hash depends on the 32-bit unsigned type, whose multiplication wraps modulo 2^32.
    // Changing the type, the constants or the text fed in changes the ids of existing accounts.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text + userName) {
        hash ^= c;
        hash *= 16777619u;
    }
    return std::to_string(hash);
}

// Replaces all connection settings at once. Everything that needs parsing or encoding is prepared
// before the lock, so another thread's connection() sees either the old set or the new one. The
// callback and the last probe code stay as they were.
void WebDAVAdaptor::init(const WebDAVConnectionMap& map)
{
    const auto value = [&](const char* key) {
        const auto found = map.find(key);
        return found == map.end() ? std::string() : found->second;
    };
    std::map<std::string, std::string> headers;
    const std::string headerText = value("headers");
    if (!headerText.empty()) {
        const json object = parsedObject(headerText);
        // A header value that is not a string is kept as its JSON text, so the number 1 becomes
        // "1".
        for (const auto& [name, v] : object.items())
            headers[name] = v.is_string() ? v.get<std::string>() : v.dump();
    }
    // The root ends with a slash from here on, and fileUrl, getFolderMeta and createFolder append
    // to it without checking. An empty address gives just "/".
    std::string root = percentEncodeUrl(value("url"));
    if (root.empty() || root.back() != '/')
        root += "/";
    const std::string password = value("password");
    std::lock_guard<std::mutex> lock(mutex_);
    // The address is also kept as given, because reportConnectionDetails hands it out and a later
    // init encodes it again; the encoded form would then be encoded twice.
    givenUrl_ = value("url");
    rootUrl_ = root;
    userName_ = value("username");
    password_.assign(password.data(), password.size());
    verifyCertificates_ = value("bypass_SSL_cert") == "0";
    authType_ = value("type").empty() ? "-17" : value("type");
    extraHeaders_ = std::move(headers);
    pin_ = value("pin");
}

void WebDAVAdaptor::setAuthentication(const std::string& record)
{
    const json parsed = json::parse(record, nullptr, false);
    // Comparing JSON values means that a missing "result", or the text "true" in place of the
    // boolean, is refused without an exception.
    if (!parsed.is_object() || parsed.value("result", json()) != true)
        return;
    const json auth = parsed.value("auth_info", json::object());
    if (!auth.is_object())
        return;
    // The record is flattened into the same map a direct init takes, so both ways share one set of
    // defaults. Only the JSON boolean true becomes "1"; anything else becomes "0", which makes
    // init turn certificate checks on.
    WebDAVConnectionMap map{{"url", textAt(auth, "url")},
                            {"username", textAt(auth, "username")},
                            {"password", textAt(auth, "password")},
                            {"bypass_SSL_cert", auth.value("bypass_SSL_cert", json()) == true ? "1" : "0"},
                            {"type", textAt(auth, "type")},
                            {"pin", textAt(auth, kPinKey)}};
    const auto headers = auth.find("headers");
    // A null "headers", which reportConnectionDetails writes when there are none, is left out and
    // so reads as empty.
    if (headers != auth.end() && headers->is_object())
        map["headers"] = compactJson(*headers);
    // init takes the mutex itself, so this call must not be made with the lock held.
    init(map);
}

void WebDAVAdaptor::setAuthRefreshCallback(AuthRefreshCallback callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = std::move(callback);
}

void WebDAVAdaptor::setAuthType(int index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    authType_ = WebDAVAuthType::text(index);
}

std::string WebDAVAdaptor::authType() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return authType_;
}

int WebDAVAdaptor::lastProbeCode() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastProbeCode_;
}

std::string WebDAVAdaptor::rootUrl() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return rootUrl_;
}

// Shared by all requests; the caller picks the address, the authentication mask and the optional
// headers. A zero contentLength adds no header.
HttpRequest WebDAVAdaptor::buildRequest(const Connection& c, const std::string& url, const std::string& authType,
                                        bool depth, long long contentLength, bool expect) const
{
    HttpRequest request;
    request.setUrl(url);
    std::vector<CurlOption> options{
        {CURLOPT_COOKIE, "WebDAVClient=TRUE", CurlOption::Text},
        {CURLOPT_USERNAME, c.userName, CurlOption::Text},
        {CURLOPT_PASSWORD, std::string(c.password.data(), c.password.size()), CurlOption::Text},
        {CURLOPT_TCP_KEEPALIVE, "1", CurlOption::Long},
        {CURLOPT_HTTP_VERSION, std::to_string(CURL_HTTP_VERSION_1_1), CurlOption::Long},
    };
    // Without this option libcurl uses its default, Basic; callers pass an empty text for
    // RemoteWlanClient.
    if (!authType.empty())
        options.push_back({CURLOPT_HTTPAUTH, authType, CurlOption::Long});
    if (!c.pin.empty())
        options.push_back({CURLOPT_PINNEDPUBLICKEY, c.pin, CurlOption::Text});
    request.setCurlOptions(std::move(options));
    request.setVerifySsl(c.pin.empty() && c.verifyCertificates);
    HttpRequest::Headers headers;
    // On a PROPFIND, depth 1 asks for the resource and its direct children.
    if (depth)
        headers["depth"] = "1";
    if (contentLength != 0)
        headers["Content-Length"] = std::to_string(contentLength);
    // An empty value is libcurl's form for leaving out the "Expect: 100-continue" it may add by
    // itself to an HTTP/1.1 upload.
    if (expect)
        headers["Expect"] = "";
    request.setHeaders(headers);
    return request;
}

// Puts exactly one slash between the folder and the path: "/a b" and "a b" both end in
// "Kelvra/a%20b". An empty path or "/" names the folder itself.
std::string WebDAVAdaptor::fileUrl(const Connection& c, const std::string& path) const
{
    return c.rootUrl + kFolder + (!path.empty() && path[0] == '/' ? "" : "/") + percentEncodeUrl(path);
}

// Failures found before any request go through the same parser as server answers, so callers get
// one form of result for both.
std::string WebDAVAdaptor::localFailure(WebDAVRequestKind kind, int code, const std::string& text)
{
    return WebDAVResponseParser().parse(localResponse(code, text), kind, "");
}

// Lists the root, not the "Kelvra" folder, which may not exist yet. The accepted index is only
// returned: authType_ stays unchanged until the caller passes it to setAuthType.
std::optional<int> WebDAVAdaptor::getHTTPAuthType()
{
    const Connection c = connection();
    for (int index = 0; index < WebDAVAuthType::kCount; ++index) {
        const HttpRequest request = buildRequest(c, c.rootUrl, WebDAVAuthType::text(index), true, 0, false);
        const std::unique_ptr<HttpResponse> response = HttpClient::performPropfind(request);
        KLOG(LogDebug, kTag) << "auth probe" << WebDAVAuthType::text(index) << "status" << response->getStatusCode();
        if (!response->isError())
            return index;
        // The lock covers just this assignment, not the request. Each refusal overwrites the one
        // before, and a later success leaves the last refusal in place.
        std::lock_guard<std::mutex> lock(mutex_);
        lastProbeCode_ = response->getStatusCode();
    }
    return std::nullopt;
}

std::string WebDAVAdaptor::getFileMeta(int remoteType, const std::string& remotePath)
{
    const Connection c = connection();
    if (climbsOut(remotePath))
        return localFailure(WebDAVRequestKind::FileMeta, 404, "Required resource not found");
    const std::string url = fileUrl(c, remotePath);
    KLOG(LogDebug, kTag) << "file metadata" << remotePath;
    const HttpRequest request =
        buildRequest(c, url, remoteType == RemoteWlanClient ? std::string() : c.authType, true, 0, false);
    return WebDAVResponseParser().parse(*HttpClient::performPropfind(request), WebDAVRequestKind::FileMeta, remotePath);
}

// Unlike fileUrl, this resolves the path against the root, so "/" lists the root and the folder's
// own content needs a path starting with "Kelvra".
std::string WebDAVAdaptor::getFolderMeta(int, const std::string& remotePath)
{
    const Connection c = connection();
    if (climbsOut(remotePath))
        return localFailure(WebDAVRequestKind::FolderListing, 404, "Required resource not found");
    std::string url = c.rootUrl + percentEncodeUrl(withoutLeadingSlash(remotePath));
    // A collection's address ends with a slash. Reading the last character relies on init having
    // set a root, which is never empty.
    if (url.back() != '/')
        url += "/";
    KLOG(LogDebug, kTag) << "folder listing" << remotePath;
    const HttpRequest request = buildRequest(c, url, c.authType, true, 0, false);
    return WebDAVResponseParser().parse(*HttpClient::performPropfind(request), WebDAVRequestKind::FolderListing,
                                        remotePath);
}

// Also works from the root: "Kelvra" becomes the root followed by "Kelvra/", which is how
// ensureRootFolder creates the folder. An empty path adds nothing, as the root already ends with a
// slash.
std::string WebDAVAdaptor::createFolder(int, const std::string& remotePath)
{
    const Connection c = connection();
    if (climbsOut(remotePath))
        return localFailure(WebDAVRequestKind::CreateFolder, 404, "Required resource not found");
    std::string url = c.rootUrl + percentEncodeUrl(withoutLeadingSlash(remotePath));
    if (!remotePath.empty() && remotePath.back() != '/')
        url += "/";
    KLOG(LogDebug, kTag) << "create folder" << remotePath;
    const HttpRequest request = buildRequest(c, url, c.authType, false, 0, false);
    return WebDAVResponseParser().parse(*HttpClient::performMkcol(request), WebDAVRequestKind::CreateFolder,
                                        remotePath);
}

std::string WebDAVAdaptor::download(int remoteType, const std::string& remotePath, const std::string& localPath)
{
    const Connection c = connection();
    if (climbsOut(remotePath))
        return localFailure(WebDAVRequestKind::Download, 404, "Required resource not found");
    // The local target is opened before anything is sent, so a path that cannot be written costs
    // no request.
    DownloadTarget target(localPath);
    if (!target.isOpen()) {
        std::printf("unable to open file to write on %s and got errno = %d\n", localPath.c_str(), errno);
        return localFailure(WebDAVRequestKind::Download, kLocalFileNotWritable,
                            "Unable to open local file in write mode.");
    }
    const std::string url = fileUrl(c, remotePath);
    KLOG(LogDebug, kTag) << "download" << remotePath;
    HttpRequest request =
        buildRequest(c, url, remoteType == RemoteWlanClient ? std::string() : c.authType, false, 0, false);
    request.setFile(target.file());
    const std::unique_ptr<HttpResponse> response = HttpClient::performGet(request);
    // The target is told the outcome before any return below, on failure as well as on success.
    const bool arrived = target.finish(!response->isError());
    // A refused or failed transfer is that failure, whatever its body: only a good answer
    // without a single byte is an empty download.
    if (response->isError())
        return WebDAVResponseParser().parse(*response, WebDAVRequestKind::Download, remotePath);
    if (!arrived)
        return localFailure(WebDAVRequestKind::Download, kEmptyFileDownloaded, "Empty file downloaded from cloud.");
    // A successful download answers with the file's metadata, fetched by a second request; if that
    // one fails, its failure is the result although the content has arrived.
    return getFileMeta(remoteType, remotePath);
}

// Looks for the folder in the root's listing and creates it if it is not found. A failed listing
// has no "Contains" array and so leads to a create attempt too; the outcome is not reported, and a
// folder still missing shows up in the upload that follows.
void WebDAVAdaptor::ensureRootFolder(int remoteType)
{
    const json listing = parsedObject(getFolderMeta(remoteType, "/"));
    const auto entries = listing.find("Contains");
    if (entries != listing.end() && entries->is_array()) {
        // Entry 0 is passed over: with depth 1 a server reports the listed folder itself along
        // with its children.
        for (std::size_t i = 1; i < entries->size(); ++i) {
            const json& entry = (*entries)[i];
            if (textAt(entry, "name") == kFolder && textAt(entry, "type") == "folder")
                return;
        }
    }
    createFolder(remoteType, kFolder);
}

std::string WebDAVAdaptor::uploadAttempt(int remoteType, const std::string& remotePath, const std::string& localPath,
                                         bool expect)
{
    std::map<std::string, std::string> headers;
    if (expect)
        headers["Expect"] = "";
    {
        // Stored before the attempt, so after a success extraHeaders_ describes the variant that
        // worked, for reportConnectionDetails and the next upload. The inner block releases the
        // lock before connection() below, which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        extraHeaders_ = headers;
    }
    FileHandle file = openFile(localPath, false);
    if (!file)
        return localFailure(WebDAVRequestKind::Upload, kLocalFileMissing, "Local File does not exists.");
    const Connection c = connection();
    const long long size = Utility::getFileSize(localPath);
    HttpRequest request = buildRequest(c, fileUrl(c, remotePath), c.authType, true, size, expect);
    std::vector<CurlOption> options = request.getCurlOptions();
    options.push_back({CURLOPT_UPLOAD, "1", CurlOption::Long});
    // The size is given to libcurl even when it is 0, the case in which buildRequest leaves out
    // the Content-Length header.
    options.push_back({CURLOPT_INFILESIZE_LARGE, std::to_string(size), CurlOption::Long});
    request.setCurlOptions(std::move(options));
    // The request only borrows the file, so the handle must stay open until performPut has
    // returned.
    request.setFile(file.get());
    KLOG(LogDebug, kTag) << "upload" << remotePath << "expect" << expect;
    const std::unique_ptr<HttpResponse> response = HttpClient::performPut(request, false);
    file.reset();
    const std::string result = WebDAVResponseParser().parse(*response, WebDAVRequestKind::Upload, localPath);
    if (response->isError())
        return result;
    // Only the server's own name of the version is a revision; without one the result has none.
    const std::string revision = revisionAfterUpload(remoteType, remotePath, *response);
    json parsed = parsedObject(result);
    parsed.erase("revision");
    if (!revision.empty())
        parsed["revision"] = revision;
    // Bytes that are not valid UTF-8 are replaced instead of making the dump throw.
    return parsed.dump(1, ' ', false, json::error_handler_t::replace);
}

// The server's own name of the stored version: the entity tag of the answer when it sends one,
// else the one a query reports, so that a later query of the unchanged file matches it.
std::string WebDAVAdaptor::revisionAfterUpload(int remoteType, const std::string& remotePath,
                                               const HttpResponse& response)
{
    WebDAVResource sent;
    sent.etag = headerNamed(response, "ETag");
    if (!sent.etag.empty())
        return WebDAVResponseParser::revisionOf(sent);
    // Costs one more request, and only when the answer had no tag. A failed query gives empty
    // text, and uploadAttempt then leaves the revision out instead of failing an upload that
    // worked.
    const json meta = parsedObject(getFileMeta(remoteType, remotePath));
    return meta.contains("error_code") ? std::string() : textAt(meta, "revision");
}

// Checks what can be refused locally, makes sure the folder exists, then sends the file. The
// folder comes first because a PUT below a missing collection is refused.
std::string WebDAVAdaptor::upload(int remoteType, const std::string& remotePath, const std::string& localPath)
{
    if (!Utility::isFile(localPath) || !openFile(localPath, false))
        return localFailure(WebDAVRequestKind::Upload, kLocalFileMissing, "Local File does not exists.");
    if (climbsOut(remotePath))
        return localFailure(WebDAVRequestKind::Upload, 404, "Required resource not found");
    ensureRootFolder(remoteType);
    std::map<std::string, std::string> stored;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stored = extraHeaders_;
    }
    // Stored headers mean the variant is already settled, by a sign-in record or an earlier
    // upload: there is one attempt, with no retry and no report.
    if (!stored.empty())
        return uploadAttempt(remoteType, remotePath, localPath, stored.count("Expect") > 0);
    // With nothing stored, the plain form goes first and the one with the empty Expect header
    // second. Each attempt opens the file anew, so the retry sends it from the start.
    std::string result = uploadAttempt(remoteType, remotePath, localPath, false);
    if (parsedObject(result).contains("error_code")) {
        result = uploadAttempt(remoteType, remotePath, localPath, true);
        if (parsedObject(result).contains("error_code"))
            return result;
    }
    // Reached only after a success with no headers stored beforehand; the owner of the callback
    // then learns the settings that worked.
    reportConnectionDetails();
    return result;
}

void WebDAVAdaptor::reportConnectionDetails()
{
    AuthRefreshCallback callback;
    json details;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!callback_)
            return;
        // The callback and the details are copied under the lock and the call is made after its
        // release, so a callback that calls back into this adaptor, for instance
        // setAuthentication, does not deadlock.
        callback = callback_;
        json headers = extraHeaders_.empty() ? json() : json(extraHeaders_);
        details = {{"url", givenUrl_},
                   {"username", userName_},
                   {"password", std::string(password_.data(), password_.size())},
                   {"bypass_SSL_cert", !verifyCertificates_},
                   {"type", authType_},
                   {"headers", headers}};
        if (!pin_.empty())
            details[kPinKey] = pin_;
    }
    callback(compactJson(details));
}

std::string WebDAVAdaptor::remove(int, const std::string& remotePath)
{
    const Connection c = connection();
    if (climbsOut(remotePath))
        return localFailure(WebDAVRequestKind::Remove, 404, "Required resource not found");
    const std::string url = fileUrl(c, remotePath);
    KLOG(LogDebug, kTag) << "remove" << remotePath;
    // No Depth header: servers refuse any depth but "infinity" on DELETE, which is the default.
    const HttpRequest request = buildRequest(c, url, c.authType, false, 0, false);
    return WebDAVResponseParser().parse(*HttpClient::performDelete(request), WebDAVRequestKind::Remove, remotePath);
}

bool WebDAVAdaptor::clearAllDataFromAdaptor()
{
    // The path "/" makes fileUrl name the "Kelvra" folder itself, so a single DELETE takes it with
    // all its content; the rest of the server's root is untouched.
    const std::string answer = remove(getRemoteType(), "/");
    const json parsed = parsedObject(answer);
    const auto code = parsed.find("error_code");
    KLOG(LogDebug, kTag) << "clear all answered" << (code == parsed.end() ? 0 : code->get<int>());
    return code == parsed.end();
}

// The steps build on each other: init sets the address, the probe finds a method, setAuthType
// installs it, and only then does a listing of the root confirm that the answer can be read. If
// the server refuses Digest and Bearer but takes Basic, the index is 2 and the reported type "1".
std::string WebDAVAdaptor::checkCredentials(const WebDAVConnectionMap& connection)
{
    WebDAVAdaptor adaptor;
    adaptor.init(connection);
    json verdict;
    const std::optional<int> found = adaptor.getHTTPAuthType();
    if (!found) {
        const int last = adaptor.lastProbeCode();
        // Refusals that concern the credentials are merged into -970; any other last code, such as
        // 500, is passed on unchanged.
        const int code = last == 401 || last == 403 || last == CURLE_AUTH_ERROR ? -970 : last;
        verdict = {{"error", "Cannot determine Auth Type for Webdav"},
                   {"error_code", code},
                   {"error_string", "Cannot determine Auth Type for Webdav"},
                   {"result", false}};
    } else {
        adaptor.setAuthType(*found);
        const json listing = parsedObject(adaptor.getFolderMeta(RemoteWebDAV, "/"));
        const auto contains = listing.find("Contains");
        // A "Contains" that is present but null marks an answer that could not be read as a
        // listing. This is tested before "error_code", so such an answer gets -979 and not the
        // message about the password.
        if (contains != listing.end() && contains->is_null()) {
            verdict = {{"error", "WebDav server sent an invalid response."}, {"error_code", -979}, {"result", false}};
            if (listing.contains("error_string"))
                verdict["error_string"] = "Could not connect to server due to malformed response.";
        } else if (listing.contains("error_code")) {
            verdict = {
                {"error", "Invalid username or password."}, {"error_code", listing["error_code"]}, {"result", false}};
            if (listing.contains("error_string"))
                verdict["error_string"] = listing["error_string"];
        } else {
            verdict = {{"result", true}};
        }
        verdict["auth_info"] = {{"type", adaptor.authType()}};
    }
    verdict["cloud"] = "WebDAV";
    verdict["cloud_id"] = RemoteWebDAV;
    return compactJson(verdict);
}

std::string WebDAVAdaptor::getUserInformation(const std::string& requestText)
{
    const json request = parsedObject(requestText);
    std::string url = textAt(request, "url");
    const std::string userName = textAt(request, "username");
    const std::string password = textAt(request, "password");
    const bool bypass = request.value("bypass_SSL_cert", json()) == true;
    const std::string pin = textAt(request, kPinKey);
    // An address typed without a scheme is reached over TLS, never silently over plain HTTP.
    if (url.rfind("http", 0) != 0)
        url = "https://" + url;
    json verdict = parsedObject(checkCredentials({{"url", url},
                                                  {"username", userName},
                                                  {"password", password},
                                                  {"bypass_SSL_cert", bypass ? "1" : "0"},
                                                  {"pin", pin}}));
    // Only a successful check is completed into a sign-in record; a refusal goes back without the
    // address, name or password.
    if (verdict.value("result", json()) == true) {
        const std::string id = accountId(url, userName);
        verdict["user_id"] = id;
        // A reference, so the "type" found by the check stays in "auth_info" and the other
        // settings join it; setAuthentication can then read them all from there.
        json& auth = verdict["auth_info"];
        auth["url"] = url;
        auth["username"] = userName;
        auth["password"] = password;
        auth["bypass_SSL_cert"] = bypass;
        if (!pin.empty())
            auth[kPinKey] = pin;
        verdict["user_info"] = {{"name", userName}, {"email", userName}, {"user_id", id}};
    }
    return compactJson(verdict);
}

} // namespace Kelvra
