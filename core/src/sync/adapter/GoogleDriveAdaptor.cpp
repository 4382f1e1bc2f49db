/*
 * Stores vault files in the hidden application data folder of a Google Drive account, through
 * Drive's REST interface (v3), and runs the browser sign-in that grants access to it. Drive
 * addresses files by id, so operations on a path first list the folder to turn a name into an id,
 * then act on that id. Requests are built by a callable and passed to send(), which can rebuild
 * them after a token renewal; each answer goes through responseParse(), which reduces it to a
 * small JSON text. The static sign-in functions run in order: getAuthLink(), then
 * getUserInformation(), which calls getToken() and getUserInfo().
 */
#include "sync/adapter/GoogleDriveAdaptor.h"

#include "sync/adapter/CloudServiceSettings.h"
#include "sync/adapter/DownloadTarget.h"
#include "sync/adapter/JsonFields.h"
#include "sync/adapter/LocalResponse.h"
#include "sync/adapter/OAuthSignIn.h"
#include "utils/Clock.h"
#include "utils/FileHandle.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/IsoTimestamp.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Url.h"
#include "utils/Utility.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace Kelvra {

using json = nlohmann::json;
using JsonFields::text;

namespace {

constexpr const char* kTag = "GoogleDriveAdaptor";
constexpr const char* kDisplayName = "Google Drive";
constexpr const char* kAppData = "appDataFolder";
constexpr const char* kFolderType = "application/vnd.google-apps.folder";
constexpr const char* kForm = "application/x-www-form-urlencoded";
// Takes the place of status 403 in error_code when Drive names storageQuotaExceeded as the reason,
// so callers can tell a full account from a refused request.
constexpr int kStorageFull = -971;
// Fallback for a folder listing that has neither "Contains" nor an error_code of its own.
constexpr int kLookupFailed = -983;
// Upper bound for the paging loop in getFolderMeta(), so that a server that keeps handing out page
// tokens cannot hold it for ever.
constexpr int kMostPages = 1000;

std::string apis(const std::string& path)
{
    return CloudServiceSettings::endpoint(CloudServiceSettings::Endpoint::GoogleApis) + path;
}
std::string accounts(const std::string& path)
{
    return CloudServiceSettings::endpoint(CloudServiceSettings::Endpoint::GoogleAccounts) + path;
}

// "/name" gives "name"; a path with another "/" gives the empty name.
std::string nameOf(const std::string& path)
{
    // Files lie directly in the application data folder, so a usable path has exactly one "/", at
    // its start. "/a.db" gives "a.db"; "a.db", "/a/b" and the empty path all give the empty name.
    if (path.empty() || path[0] != '/' || path.find('/', 1) != std::string::npos)
        return {};
    return path.substr(1);
}

// Drive marks a folder only by its MIME type; an item with a different type or none counts as a
// file.
std::string typeOf(const json& item) { return text(item, "mimeType") == kFolderType ? "folder" : "file"; }

// Derives the revision from the modification time: a parsed value of 1700000000 gives modified
// 1700000000 and revision "1700000000". Without modifiedTime in the body none of the three keys is
// set, so a caller must not take them for granted.
void addModified(json& result, const json& body)
{
    if (!body.contains("modifiedTime"))
        return;
    const std::string modified = text(body, "modifiedTime");
    const std::int64_t seconds = parseIsoTimestamp(modified);
    result["modified"] = seconds;
    result["revision"] = std::to_string(seconds);
    result["modifiedString"] = modified;
}

// Leaves the key out when the value is absent or not a string, so the result never carries a null
// or a number under a key that readers treat as text.
void copy(json& result, const json& body, const char* key)
{
    if (body.contains(key) && body[key].is_string())
        result[key] = body[key];
}

// The auth_info part of a refresh answer. The lifetime is relative to now, so it is also stored as
// an absolute time: at clock 1700000000 an expires_in of 3599 gives epoch_expires_in 1700003599. A
// missing expires_in counts as 0, which makes the token due at once.
json tokenRecord(const json& body)
{
    const std::int64_t expiresIn = JsonFields::number(body, "expires_in", 0);
    return {{"access_token", text(body, "access_token")},
            {"refresh_token", text(body, "refresh_token")},
            {"expires_in", expiresIn},
            {"epoch_expires_in", static_cast<std::uint64_t>(currentTimeSeconds() + expiresIn)}};
}

// Picks the keys of a successful body that callers of this operation read. Operations without a
// case here, such as download, remove and revoke, give an empty object, which means success
// because it has no error_code.
json successKeys(const json& body, int operation)
{
    json result = json::object();
    switch (operation) {
    // The tokens stand at the top level here, while a refresh nests them under auth_info;
    // getUserInformation() builds the nested form itself after the code exchange.
    case OperationAuthorise:
        copy(result, body, "access_token");
        copy(result, body, "refresh_token");
        result["expires_in"] = JsonFields::number(body, "expires_in", 0);
        result["epoch_expires_in"] =
            static_cast<std::uint64_t>(currentTimeSeconds() + JsonFields::number(body, "expires_in", 0));
        break;
    case OperationRefresh:
        result["auth_info"] = tokenRecord(body);
        result["result"] = true;
        break;
    case OperationAccount: {
        const json& user = JsonFields::child(body, "user");
        if (user.contains("emailAddress"))
            result["email"] = text(user, "emailAddress");
        if (user.contains("displayName"))
            result["displayName"] = text(user, "displayName");
        break;
    }
    case OperationFileMeta:
        copy(result, body, "id");
        copy(result, body, "name");
        copy(result, body, "md5Checksum");
        if (body.contains("size"))
            result["size"] = JsonFields::number(body, "size");
        result["type"] = typeOf(body);
        if (body.contains("trashed") && body["trashed"].is_boolean())
            result["trashed"] = body["trashed"];
        addModified(result, body);
        break;
    case OperationFolderMeta: {
        const json& files = JsonFields::child(body, "files");
        json entries = json::array();
        if (files.is_array())
            for (const json& f : files)
                entries.push_back({{"name", text(f, "name")}, {"id", text(f, "id")}, {"type", typeOf(f)}});
        // An empty folder gives "Contains": null rather than an empty array. The key is still
        // present, and that is what separates an empty folder from a failed listing.
        result["Contains"] = entries.empty() ? json() : entries;
        break;
    }
    case OperationCreateFolder:
        copy(result, body, "name");
        copy(result, body, "id");
        break;
    case OperationUpload:
        // size and content_hash are fixed values, not read from the response; the size that Drive
        // reports comes from the file metadata case.
        result["name"] = text(body, "name");
        result["id"] = text(body, "id");
        result["size"] = 0;
        result["content_hash"] = "";
        addModified(result, body);
        break;
    default:
        break;
    }
    return result;
}

// Reads the first entry of Drive's error list:
// {"error":{"errors":[{"reason":"storageQuotaExceeded"}]}} gives "storageQuotaExceeded". A body
// without that list gives the empty text.
std::string quotaReason(const json& body)
{
    const json& errors = JsonFields::child(JsonFields::child(body, "error"), "errors");
    return errors.is_array() && !errors.empty() ? text(errors[0], "reason") : std::string();
}

// Every sign-in record starts as a failure that names the service; getUserInformation() sets
// result to true only as its last step, so an early return reports failure without further work.
json signInFailure() { return {{"result", false}, {"cloud", kDisplayName}, {"cloud_id", RemoteGoogleDrive}}; }

} // namespace

// Outcome of a name lookup, with three cases: failed with a code when the listing did not succeed,
// an empty id when it succeeded without a match, and otherwise the id. Callers must test failed
// first, because the id is empty in that case too.
struct GoogleDriveAdaptor::ResourceId {
    std::string id;
    bool failed = false;
    int code = 0;
};

GoogleDriveAdaptor::GoogleDriveAdaptor() : OAuthAdaptorTokenRefresher(Rules{kNeverExpires, false, false, kTag}) {}

// Turns a response into the result text for an operation. Local problems take the same way:
// callers wrap them with localResponse(), so they come out with the same error_code, error_state
// and error_string keys as a server error.
std::string GoogleDriveAdaptor::responseParse(const HttpResponse& response, int operation)
{
    const std::string& raw = response.getBody();
    // An empty body becomes a JSON string, not an object. It therefore skips the key extraction
    // below and ends as {} on success, as for a delete, which Drive answers without content.
    const json body = raw.empty() ? json("") : JsonFields::parseBody(raw);
    if (response.isError()) {
        // The raw body is the message unless it is a JSON object. The token endpoint explains
        // errors in error_description, the Drive calls in error.message, so both forms are tried.
        std::string message = raw;
        if (body.is_object()) {
            message = body.contains("error_description") ? text(body, "error_description")
                                                         : text(JsonFields::child(body, "error"), "message");
        }
        json result = {{"error_code", response.getStatusCode()}, {"error_state", operation}, {"error_string", message}};
        if (!message.empty() && response.getStatusCode() == 403) {
            if (quotaReason(body) == "storageQuotaExceeded")
                result["error_code"] = kStorageFull;
            else
                KLOG(LogInfo, kTag) << "GDrive 403"
                                    << "Error format incorrect";
        }
        KLOG(LogInfo, kTag) << "GoogleDrive Sync Error" << response.getStatusCode();
        return compactJson(result);
    }
    // A successful body that is not a JSON object also gives {}, so a caller that needs a certain
    // key has to check for it.
    return compactJson(body.is_object() ? successKeys(body, operation) : json::object());
}

// Performs a request and, on status 401, renews the access token and tries once more. It takes a
// builder instead of a finished request because the second attempt needs the new token in its
// headers, and for an upload also a rewound body file. The second response is returned whatever
// its status, so a persistent 401 reaches the caller without a loop.
std::unique_ptr<HttpResponse> GoogleDriveAdaptor::send(const std::function<HttpRequest()>& build, const Send& perform,
                                                       const char* operation)
{
    std::unique_ptr<HttpResponse> response = perform(build());
    if (response->getStatusCode() != 401)
        return response;
    KLOG(LogInfo, kTag) << operation << "Stale auth tokens";
    updateAccessToken();
    return perform(build());
}

// Lists the items directly below a folder id, newest modification first, and joins all pages into
// one "Contains" list. An error on any page is returned in place of the entries gathered so far,
// so a partial listing is not mistaken for a full one after a failed request.
std::string GoogleDriveAdaptor::getFolderMeta(int, const std::string& folderId)
{
    refreshIfDue();
    json entries = json::array();
    std::string pageToken;
    for (int page = 0; page < kMostPages; ++page) {
        // Captures pageToken by reference: each round asks for the page named by the previous
        // response, and a repeat after a token renewal asks for the same page again.
        const auto build = [&] {
            Url url(apis("/drive/v3/files/?orderBy=modifiedTime%20desc"));
            url.addQuery("q", "'" + folderId + "' in parents and trashed = false ");
            url.addQuery("spaces", kAppData);
            if (!pageToken.empty())
                url.addQuery("pageToken", pageToken);
            return prepareRequest(url.str(), "", "");
        };
        const auto response = send(build, &HttpClient::performGet, "getFolderMeta");
        if (response->isError())
            return responseParse(*response, OperationFolderMeta);
        const json listing = JsonFields::parseResult(responseParse(*response, OperationFolderMeta));
        if (listing["Contains"].is_array())
            for (const json& e : listing["Contains"])
                entries.push_back(e);
        // responseParse() drops nextPageToken, so it is read from the raw body. Its absence marks
        // the last page.
        pageToken = text(JsonFields::parseBody(response->getBody()), "nextPageToken");
        if (pageToken.empty())
            break;
    }
    return compactJson({{"Contains", entries.empty() ? json() : entries}});
}

// Finds the Drive id for a path by listing the whole application data folder and comparing names,
// so each call costs at least one request.
GoogleDriveAdaptor::ResourceId GoogleDriveAdaptor::getResourceId(const std::string& remotePath)
{
    ResourceId found;
    const std::string name = nameOf(remotePath);
    const json listing = JsonFields::parseResult(getFolderMeta(RemoteGoogleDrive, kAppData));
    // A successful listing has "Contains" even when it is null, so a missing key means failure.
    // Keeping this apart from "no match" matters to upload(), which would otherwise create a
    // second file of the same name after a network error.
    if (!listing.contains("Contains")) {
        found.failed = true;
        found.code = static_cast<int>(JsonFields::number(listing, "error_code", kLookupFailed));
        return found;
    }
    // Drive allows several files with one name. The listing is sorted by modification time, newest
    // first, so stopping at the first match picks the most recently changed one.
    if (listing["Contains"].is_array())
        for (const json& entry : listing["Contains"])
            if (text(entry, "name") == name) {
                found.id = text(entry, "id");
                break;
            }
    return found;
}

std::string GoogleDriveAdaptor::createFolder(int, const std::string& name)
{
    refreshIfDue();
    const std::string body = std::string("{ \"name\": \"") + name + "\",\"mimeType\": \"" + kFolderType +
                             "\",\"parents\" : [\"" + kAppData + "\"]}";
    const auto response = send([&] { return prepareRequest(apis("/drive/v3/files"), body, "application/json"); },
                               &HttpClient::performPost, "createFolder");
    return responseParse(*response, OperationCreateFolder);
}

// Resolves the path to an id and then asks for the item's full metadata. A path without a match
// gives error_code 404, made locally in the form of a server error.
std::string GoogleDriveAdaptor::getFileMeta(int, const std::string& remotePath)
{
    refreshIfDue();
    const ResourceId resource = getResourceId(remotePath);
    if (resource.failed)
        return responseParse(localResponse(resource.code, "Could not connect to find resource id for mentioned file"),
                             OperationFileMeta);
    if (resource.id.empty())
        return responseParse(localResponse(404, "Cannot find resource id in response"), OperationFileMeta);
    const auto build = [&] {
        Url url(apis("/drive/v3/files/" + resource.id));
        url.addQuery("fields", "*");
        url.addQuery("spaces", kAppData);
        return prepareRequest(url.str(), "", "");
    };
    return responseParse(*send(build, &HttpClient::performGet, "getFileMeta"), OperationFileMeta);
}

std::string GoogleDriveAdaptor::download(int, const std::string& remotePath, const std::string& localPath)
{
    refreshIfDue();
    // Opened before any lookup, so an unwritable local path is reported without a listing or
    // transfer.
    DownloadTarget target(localPath);
    if (!target.isOpen())
        return responseParse(localResponse(kLocalFileNotWritable, "Unable to open local file in write mode."),
                             OperationDownload);
    const ResourceId resource = getResourceId(remotePath);
    if (resource.failed)
        return responseParse(localResponse(resource.code, "Could not connect to find resource id for mentioned file"),
                             OperationDownload);
    if (resource.id.empty())
        return responseParse(localResponse(404, "Cannot find resource id in response"), OperationDownload);
    const auto build = [&] {
        HttpRequest request = prepareRequest(apis("/drive/v3/files/" + resource.id + "?alt=media"), "", "");
        request.setFile(target.file());
        return request;
    };
    const auto response = send(build, &HttpClient::performGet, "download");
    // The target learns whether the transfer succeeded before any return, and the HTTP error is
    // tested before kept. An error response is thus reported with its own status, and
    // kEmptyFileDownloaded is left for a successful transfer that was not kept.
    const bool kept = target.finish(!response->isError());
    KLOG(LogDebug, kTag) << "download status" << response->getStatusCode();
    if (response->isError())
        return responseParse(*response, OperationDownload);
    if (!kept)
        return responseParse(localResponse(kEmptyFileDownloaded, "Empty file downloaded from cloud."),
                             OperationDownload);
    // The content response holds bytes, not metadata, so the success answer comes from a separate
    // request and gives the caller the revision and modification time.
    return getFileMeta(RemoteGoogleDrive, remotePath);
}

// Creates the file, or replaces the content of the one that already has this name. The whole
// request body is first written to a temporary file, so it can be sent again after a token
// renewal. The local file is checked before the network is used.
std::string GoogleDriveAdaptor::upload(int, const std::string& remotePath, const std::string& localPath)
{
    refreshIfDue();
    if (!Utility::isFile(localPath))
        return responseParse(localResponse(kLocalFileMissing, "Local File does not exists."), OperationUpload);
    const std::string name = nameOf(remotePath);
    const ResourceId resource = getResourceId(remotePath);
    if (resource.failed)
        return responseParse(localResponse(resource.code, "Could not connect to find resource id for mentioned file"),
                             OperationUpload);
    const bool newFile = resource.id.empty();
    // std::tmpfile() gives an unnamed file that disappears when closed. The handle must stay open
    // until send() returns, because the request holds only the raw pointer.
    FileHandle body(std::tmpfile());
    FileHandle in = openFile(localPath, false);
    if (!body || !in)
        return responseParse(localResponse(-1, "Cannot open file to upload"), OperationUpload);
    const auto put = [&](const std::string& piece) {
        return std::fwrite(piece.data(), 1, piece.size(), body.get()) == piece.size();
    };
    // A new file needs its name and parent, so they go as a JSON part ahead of the content:
    // "/a.db" gives the name "a.db" with the parent appDataFolder. An existing file keeps both and
    // gets no framing, so its body is the local bytes alone. The boundary text must match the one
    // in the Content-Type below.
    bool written = !newFile || put(std::string("\n--kelvra_boundary\nContent-Type: application/json; charset=UTF-8\n\n"
                                               "{\n\"name\": \"") +
                                   name + "\", \n\"parents\": [ \"" + kAppData + "\" ] \n}\n--kelvra_boundary\n\n");
    char buffer[64 * 1024];
    std::size_t got;
    while (written && (got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0)
        written = std::fwrite(buffer, 1, got, body.get()) == got;
    // fread() returns 0 both at the end and on an error, so ferror() tells them apart; without it
    // a read error would upload a truncated vault. The flush makes delayed write errors, such as a
    // full disk, show before anything is sent.
    written = written && !std::ferror(in.get()) && (!newFile || put("\n--kelvra_boundary--\n\n")) &&
              std::fflush(body.get()) == 0;
    if (!written)
        return responseParse(localResponse(-1, "Cannot open file to upload"), OperationUpload);
    const auto build = [&] {
        // Writing left the position at the end, and a first attempt moves it as well, so each
        // build starts from the beginning; otherwise the request would carry no content.
        std::rewind(body.get());
        HttpRequest request =
            newFile
                ? prepareRequest(apis("/upload/drive/v3/files?uploadType=multipart&fields=*"), "",
                                 "multipart/related; boundary=kelvra_boundary")
                : prepareRequest(apis("/upload/drive/v3/files/" + resource.id + "?uploadType=media&fields=*"), "", "");
        if (!newFile) {
            // New content goes as it is: an empty value keeps the transfer library from naming a form.
            HttpRequest::Headers headers = request.getHeaders();
            headers["Content-Type"] = "";
            request.setHeaders(headers);
        }
        request.setFile(body.get());
        return request;
    };
    const auto response =
        send(build, newFile ? Send(&HttpClient::performPost) : Send(&HttpClient::performPatch), "upload");
    KLOG(LogDebug, kTag) << "upload status" << response->getStatusCode() << "new file" << newFile;
    return responseParse(*response, OperationUpload);
}

std::string GoogleDriveAdaptor::removeById(const std::string& id)
{
    const auto response = send([&] { return prepareRequest(apis("/drive/v3/files/" + id), "", ""); },
                               &HttpClient::performDelete, "remove");
    const std::string result = responseParse(*response, OperationRemove);
    return result.empty() ? "{}" : result;
}

// Accepts a path or a Drive id, told apart by a leading "/". Paths are looked up first, while an
// id goes straight to the delete request.
std::string GoogleDriveAdaptor::remove(int, const std::string& pathOrId)
{
    refreshIfDue();
    if (pathOrId.empty() || pathOrId[0] != '/')
        return removeById(pathOrId);
    const ResourceId resource = getResourceId(pathOrId);
    if (resource.failed)
        return responseParse(localResponse(resource.code, "Could not connect to find resource id for mentioned file"),
                             OperationRemove);
    if (resource.id.empty())
        return responseParse(localResponse(404, "Cannot find resource id in response"), OperationRemove);
    return removeById(resource.id);
}

// Deletes the listed items one by one and stops at the first error, so false can mean that some
// are already gone. An empty folder gives true.
bool GoogleDriveAdaptor::clearAllDataFromAdaptor()
{
    const json listing = JsonFields::parseResult(getFolderMeta(RemoteGoogleDrive, kAppData));
    if (!listing.contains("Contains"))
        return false;
    if (listing["Contains"].is_array())
        for (const json& entry : listing["Contains"]) {
            KLOG(LogDebug, kTag) << "This file going to be delete " << text(entry, "id");
            // Passing the id instead of the name avoids a new listing for each item and also
            // reaches items that share a name.
            if (JsonFields::parseResult(remove(RemoteGoogleDrive, text(entry, "id"))).contains("error_code"))
                return false;
        }
    return true;
}

// The same address that getToken() posts the code to; a change has to be made in both places.
std::string GoogleDriveAdaptor::tokenEndpoint() const { return apis("/oauth2/v4/token"); }

// Adds the client's id, secret and redirect link to the renewed tokens, so auth_info has the same
// keys as the record from getUserInformation(). The spelling cloud_client_sceret is the stored key
// in both places and must stay the same in both. A failed refresh is returned without these
// fields.
std::string GoogleDriveAdaptor::refreshRecord(const HttpResponse& response) const
{
    json result = JsonFields::parseResult(responseParse(response, OperationRefresh));
    if (result.value("result", false) != true)
        return compactJson(result);
    const ClientSettings client = clientSettings();
    result["auth_info"]["cloud_client_id"] = client.clientId;
    result["auth_info"]["cloud_client_sceret"] = client.clientSecret;
    result["auth_info"]["cloud_redirect_link"] = client.redirectLink;
    return compactJson(result);
}

// The token goes in a form body, not in the address, so no log of a proxy or server keeps it.
std::string GoogleDriveAdaptor::revokeAuthentication()
{
    const HttpRequest request =
        prepareRequest(accounts("/o/oauth2/revoke"), "token=" + urlEscape(getAccessToken()), kForm, kNoAccessToken);
    const auto response = HttpClient::performPost(request);
    KLOG(LogDebug, kTag) << "revoke status" << response->getStatusCode();
    return responseParse(*response, OperationRevoke);
}

// Derives a numeric user id from the display name and email, since the account answer is reduced
// to those two. Each byte is mixed in by XOR and a multiplication that wraps modulo 2^32. The same
// name and email always give the same key; changing the constants or the order would change the
// user_id of existing accounts.
std::uint32_t GoogleDriveAdaptor::accountKey(const std::string& name, const std::string& email)
{
    std::uint32_t hash = 2166136261u;
    for (const std::string* part : {&name, &email})
        for (const unsigned char c : *part) {
            hash ^= c;
            hash *= 16777619u;
        }
    return hash;
}

// Begins a pending sign-in and builds the consent page address for it. Returns the empty text when
// no pending sign-in could be started, so callers must check before opening a browser.
std::string GoogleDriveAdaptor::getAuthLink(const json& settings)
{
    const CloudServiceSettings::Client client = CloudServiceSettings::signInClient(RemoteGoogleDrive, settings);
    const OAuthSignIn::Pending pending = OAuthSignIn::begin(RemoteGoogleDrive);
    if (pending.state.empty())
        return {};
    Url link(accounts("/o/oauth2/auth"));
    // The scope is itself an address under the same base as the API calls, so a different
    // GoogleApis endpoint changes the scope as well.
    link.addQuery("scope", apis("/auth/drive.appfolder"));
    link.addQuery("state", pending.state);
    link.addQuery("redirect_uri", client.redirectLink);
    link.addQuery("response_type", "code");
    link.addQuery("client_id", client.clientId);
    // Google issues a refresh token for offline access, and forcing the consent page makes it do
    // so again for an account that has already agreed; without one the access could not be renewed
    // later.
    link.addQuery("approval_prompt", "force");
    link.addQuery("access_type", "offline");
    // Only the challenge goes through the browser. The matching verifier is kept with the pending
    // sign-in and sent in getToken(), which proves that the exchange comes from whoever started
    // the sign-in.
    link.addQuery("code_challenge", pending.codeChallenge);
    link.addQuery("code_challenge_method", "S256");
    return link.str();
}

std::string GoogleDriveAdaptor::getToken(const std::string& clientId, const std::string& clientSecret,
                                         const std::string& redirectLink, const std::string& code,
                                         const std::string& codeVerifier)
{
    // Each value is escaped because a "&", "+" or "=" inside a code or secret would otherwise
    // change the form's fields.
    const std::string form = "code=" + urlEscape(code) + "&client_id=" + urlEscape(clientId) +
                             "&client_secret=" + urlEscape(clientSecret) + "&redirect_uri=" + urlEscape(redirectLink) +
                             "&grant_type=authorization_code&code_verifier=" + urlEscape(codeVerifier);
    // A temporary adaptor, needed only for prepareRequest(); it has no sign-in record, hence
    // kNoAccessToken.
    GoogleDriveAdaptor adaptor;
    const auto response =
        HttpClient::performPost(adaptor.prepareRequest(apis("/oauth2/v4/token"), form, kForm, kNoAccessToken));
    KLOG(LogDebug, kTag) << "code exchange status" << response->getStatusCode();
    return responseParse(*response, OperationAuthorise);
}

std::string GoogleDriveAdaptor::getUserInfo(const std::string& accessToken)
{
    GoogleDriveAdaptor adaptor;
    // The token is passed in explicitly because this temporary adaptor holds none; the account is
    // read before any record exists.
    HttpRequest request = adaptor.prepareRequest(apis("/drive/v3/about?fields=user"), "", "", accessToken);
    // The headers are read, extended and set again, so those from prepareRequest(), among them the
    // authorisation, are kept.
    HttpRequest::Headers headers = request.getHeaders();
    headers["cache-control"] = "no-cache";
    request.setHeaders(headers);
    const auto response = HttpClient::performGet(request);
    KLOG(LogDebug, kTag) << "account status" << response->getStatusCode();
    return responseParse(*response, OperationAccount);
}

// Completes a sign-in: checks the redirect address, exchanges its code for tokens, reads the
// account and joins everything into one record. A failure at any step returns a record with result
// false, and no tokens are included in it.
std::string GoogleDriveAdaptor::getUserInformation(const std::string& requestText)
{
    const json request = json::parse(requestText, nullptr, false);
    json record = signInFailure();
    if (!request.is_object())
        return compactJson(record);
    // Matches the redirect against the pending sign-in and yields the code together with its
    // verifier. The record is passed along and returned as it stands when the redirect is not
    // accepted.
    const auto accepted = OAuthSignIn::acceptRedirect(RemoteGoogleDrive, text(request, "auth_result_url"), record);
    if (!accepted)
        return compactJson(record);
    const std::string& code = accepted->code;
    const std::string& verifier = accepted->codeVerifier;
    const CloudServiceSettings::Client client = CloudServiceSettings::signInClient(RemoteGoogleDrive, request);
    const std::string& clientId = client.clientId;
    const std::string& clientSecret = client.clientSecret;
    const std::string& redirectLink = client.redirectLink;
    const json token = JsonFields::parseResult(getToken(clientId, clientSecret, redirectLink, code, verifier));
    if (token.contains("error") || token.contains("error_code")) {
        for (const char* key : {"error", "error_code", "error_string"})
            if (token.contains(key))
                record[key] = token[key];
        return compactJson(record);
    }
    const std::string accessToken = text(token, "access_token");
    const json account = JsonFields::parseResult(getUserInfo(accessToken));
    if (account.contains("error") || account.contains("error_code")) {
        json failed = account;
        // Applied last so that result, cloud and cloud_id from the failure record win over keys of
        // the same name, while the error keys of the account answer remain.
        failed.update(signInFailure());
        return compactJson(failed);
    }
    const std::string name = text(account, "displayName");
    const std::string email = text(account, "email");
    record["auth_info"] = {{"access_token", accessToken},
                           {"refresh_token", text(token, "refresh_token")},
                           {"expires_in", JsonFields::number(token, "expires_in")},
                           {"epoch_expires_in", JsonFields::number(token, "epoch_expires_in")},
                           {"cloud_client_id", clientId},
                           {"cloud_client_sceret", clientSecret},
                           {"cloud_redirect_link", redirectLink}};
    record["user_info"] = {{"name", name}, {"email", email}, {"user_id", std::to_string(accountKey(name, email))}};
    record["result"] = true;
    return compactJson(record);
}

} // namespace Kelvra
