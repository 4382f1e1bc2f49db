/*
 * Turns the file operations of a vault into Microsoft Graph requests below the application folder
 * and answers them with JSON text. An instance call refreshes the token when it is due, builds its
 * request with prepareRequest, sends it and hands the response to responseParse, which yields
 * error keys or the keys that successKeys picks for the operation. The static sign-in functions
 * need no stored token: getAuthLink opens a pending sign-in, and getUserInformation redeems its
 * redirect through getToken and getUserInfo. The base class keeps the tokens and the expiry, and
 * refreshRecord writes the same "auth_info" keys as the sign-in does.
 */
#include "sync/adapter/OneDriveBusinessAdaptor.h"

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

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Kelvra {

using json = nlohmann::json;
using JsonFields::text;

namespace {

constexpr const char* kTag = "OneDriveBusinessAdaptor";
constexpr const char* kDisplayName = "One Drive";
constexpr const char* kForm = "application/x-www-form-urlencoded";
// The application folder is all the program touches: no right to the tenant's other sites.
constexpr const char* kScope = "User.Read Files.ReadWrite.AppFolder offline_access";
// Bounds the loop in getFolderMeta: a service that keeps naming a next page leads to a failure
// instead of an endless listing.
constexpr int kMostPages = 1000;
// A listing that cannot be read to its end.
constexpr int kListingIncomplete = 500;

std::string graph(const std::string& path)
{
    return CloudServiceSettings::endpoint(CloudServiceSettings::Endpoint::MicrosoftGraph) + path;
}
std::string identity(const std::string& path)
{
    return CloudServiceSettings::endpoint(CloudServiceSettings::Endpoint::MicrosoftIdentity) + path;
}
std::string appFolder() { return graph("/v1.0/me/drive/special/approot"); }
// Graph addresses an item by path between colons, so the remote path has to begin with '/':
// "/a.bin" gives "approot:/a.bin", and a caller appends ":/content" to reach the bytes. An empty
// path names the application folder itself.
std::string itemOf(const std::string& remote) { return appFolder() + ":" + remote; }

// The revision is the modification time in seconds as decimal text, so it changes with that time
// and not with an identifier of the service. For example "2024-01-01T00:00:00Z" gives 1704067200
// as "modified" and the same digits as "revision". Without the field none of the three keys is
// set.
void addModified(json& result, const json& body)
{
    if (!body.contains("lastModifiedDateTime"))
        return;
    const std::string modified = text(body, "lastModifiedDateTime");
    const std::int64_t seconds = parseIsoTimestamp(modified);
    result["modified"] = seconds;
    result["revision"] = std::to_string(seconds);
    result["modifiedString"] = modified;
}

json fileRecord(const json& body, bool withHash)
{
    json result = json::object();
    if (body.contains("id"))
        result["id"] = text(body, "id");
    if (body.contains("name"))
        result["name"] = text(body, "name");
    // The presence of a "folder" object decides the type; an item without one counts as a file.
    if (JsonFields::child(body, "folder").is_object()) {
        result["type"] = "folder";
    } else {
        if (body.contains("size"))
            result["size"] = static_cast<std::int32_t>(JsonFields::number(body, "size"));
        result["type"] = "file";
        if (withHash) {
            const json& hashes = JsonFields::child(JsonFields::child(body, "file"), "hashes");
            std::string hash;
            // The first hash that is not empty wins, in this order. The record does not say which
            // algorithm it was, and the text stays empty when the service sent none of the three.
            for (const char* key : {"sha1Hash", "quickXorHash", "crc32Hash"})
                if (hash.empty())
                    hash = text(hashes, key);
            result["content_hash"] = hash;
        }
    }
    addModified(result, body);
    return result;
}

// A refresh answer may leave out the refresh token, which means that the old one stays valid; the
// caller passes it in so that the new record does not lose it. The expiry becomes an absolute
// time: 3600 seconds received at 1700000000 give 1700003600, and the base class's 60 seconds ahead
// make a refresh due around 1700003540.
json tokenKeys(const json& body, const std::string& keptRefreshToken)
{
    const std::int64_t expiresIn = JsonFields::number(body, "expires_in", -1);
    const std::string refresh = text(body, "refresh_token");
    return {{"access_token", text(body, "access_token")},
            {"refresh_token", refresh.empty() ? keptRefreshToken : refresh},
            {"expires_in", static_cast<std::uint64_t>(expiresIn)},
            {"epoch_expires_in", static_cast<std::uint64_t>(currentTimeSeconds() + expiresIn)}};
}

// Picks the keys of a success. Download and remove have no case of their own and end in the empty
// object, which callers read as a success because it has no "error_code".
json successKeys(const json& body, int operation)
{
    switch (operation) {
    case OperationAuthorise:
        return tokenKeys(body, "");
    case OperationAccount: {
        json result = {{"email", ""}, {"displayName", text(body, "displayName")}, {"user_id", text(body, "id")}};
        // The principal name, when there is one, takes the place of the display name; "email"
        // stays empty here.
        if (!text(body, "userPrincipalName").empty())
            result["displayName"] = text(body, "userPrincipalName");
        return result;
    }
    // The answer to the last fragment of an upload is the stored item, so it reads like a metadata
    // answer and gives the caller the new revision.
    case OperationFileMeta:
    case OperationUpload:
        return fileRecord(body, true);
    case OperationFolderMeta: {
        json entries = json::array();
        const json& values = JsonFields::child(body, "value");
        if (values.is_array())
            for (const json& v : values)
                entries.push_back(fileRecord(v, false));
        return {{"Contains", entries}};
    }
    case OperationCreateFolder:
        return {{"name", text(body, "name")}, {"id", text(body, "id")}};
    default:
        return json::object();
    }
}

// The record a sign-in starts from. It already says failure, so an early return needs to add only
// the reason.
json signInFailure() { return {{"result", false}, {"cloud", kDisplayName}, {"cloud_id", RemoteOneDriveBusiness}}; }

// A continuation or upload address the service handed out: over TLS, and a bearer token goes
// only to the Graph host itself.
bool isGraphAddress(const std::string& address)
{
    // The slash at the end closes the host name; without it a longer host name that begins with
    // the same text would match too.
    const std::string base = graph("/");
    return address.compare(0, base.size(), base) == 0;
}

bool isTlsAddress(const std::string& address) { return address.rfind("https://", 0) == 0; }

} // namespace

// With kNeverExpires as the first expiry no refresh is due until a record or setter supplies
// another one. The two false flags mean that a record without an expiry does not make the token
// due at once, and that an absent client setting does not keep the old member.
OneDriveBusinessAdaptor::OneDriveBusinessAdaptor()
    : OAuthAdaptorTokenRefresher(Rules{kNeverExpires, false, false, kTag})
{
}

// Reads two shapes of error: Graph sends an object with "code" and "message", the token endpoint a
// plain text with "error_description" beside it. Whatever the shape, a failure gets "error_code"
// from the HTTP status, and that key is what callers test.
std::string OneDriveBusinessAdaptor::responseParse(const HttpResponse& response, int operation)
{
    const json body = JsonFields::parseBody(response.getBody());
    json result = json::object();
    if (response.isError()) {
        std::string message;
        if (!body.is_null() && !body.is_string()) {
            const json error = body.is_object() && body.contains("error") ? body["error"] : json();
            if (error.is_string()) {
                result["error"] = error;
            } else if (error.is_object() && !error.empty()) {
                result["error"] = text(error, "code");
                message = text(error, "message");
            }
            // The description is read last and so replaces a message taken from the error object.
            if (body.is_object() && body.contains("error_description") && !body["error_description"].is_null())
                message = text(body, "error_description");
        } else {
            // A body that is no JSON structure, such as a plain text, becomes the message as it
            // stands.
            message = response.getBody();
        }
        result["error_code"] = response.getStatusCode();
        result["error_string"] = message;
        result["error_state"] = operation;
        if (response.getStatusCode() == 401 || response.getStatusCode() == 403) {
            KLOG(LogInfo, "OnedriveB Cloud Error") << response.getStatusCode();
        }
        return compactJson(result);
    }
    // A success whose body is no JSON object, like the empty answer to a deletion, gives an empty
    // object.
    return compactJson(body.is_object() ? successKeys(body, operation) : json::object());
}

// Asking for the special folder makes Graph create it when it does not exist yet. The response is
// dropped on purpose: the request that follows reports its own failure.
void OneDriveBusinessAdaptor::ensureAppFolder()
{
    refreshIfDue();
    HttpClient::performGet(prepareRequest(appFolder(), "", ""));
}

std::string OneDriveBusinessAdaptor::download(int, const std::string& remotePath, const std::string& localPath)
{
    ensureAppFolder();
    refreshIfDue();
    // Opened before the request, so a local path that cannot be written costs no transfer.
    DownloadTarget target(localPath);
    if (!target.isOpen())
        return responseParse(localResponse(kLocalFileNotWritable, "Unable to open local file in write mode."),
                             OperationDownload);
    HttpRequest request = prepareRequest(itemOf(remotePath) + ":/content", "", "");
    request.setFile(target.file());
    const auto response = HttpClient::performGet(request);
    // Runs ahead of both failure returns, so the target learns the outcome of the transfer in each
    // case.
    const bool kept = target.finish(!response->isError());
    KLOG(LogDebug, kTag) << "download status" << response->getStatusCode();
    // The service's error is reported before the empty file, since a failed transfer may leave
    // nothing kept either.
    if (response->isError())
        return responseParse(*response, OperationDownload);
    if (!kept)
        return responseParse(localResponse(kEmptyFileDownloaded, "Empty file downloaded from cloud."),
                             OperationDownload);
    // The content answer carries no metadata, so a second request fetches the item's record with
    // the revision.
    return getFileMeta(RemoteOneDriveBusiness, remotePath);
}

std::string OneDriveBusinessAdaptor::upload(int, const std::string& remotePath, const std::string& localPath)
{
    // The exchange lets one upload per adaptor make the folder request, even when several threads
    // arrive together; the others go on without waiting for it.
    if (!appFolderChecked_.exchange(true))
        ensureAppFolder();
    refreshIfDue();
    if (!Utility::isFile(localPath))
        return responseParse(localResponse(kLocalFileNotWritable, "Local File does not exists."), OperationUpload);
    // The item's name goes without the leading slash, "/a.bin" becoming "a.bin", while itemOf
    // still needs the path with it.
    const std::string name = !remotePath.empty() && remotePath[0] == '/' ? remotePath.substr(1) : remotePath;
    // "replace" makes a repeated upload overwrite the stored file instead of failing on the
    // existing name.
    const std::string body =
        compactJson({{"item", {{"@microsoft.graph.conflictBehavior", "replace"}, {"name", name}}}});
    const auto session =
        HttpClient::performPost(prepareRequest(itemOf(remotePath) + ":/createUploadSession", body, "application/json"));
    KLOG(LogDebug, kTag) << "upload session status" << session->getStatusCode();
    const std::string uploadUrl = text(JsonFields::parseBody(session->getBody()), "uploadUrl");
    // File content goes to the address in this answer, so a missing address or one without TLS
    // ends the upload here, as does any status but 200.
    if (session->getStatusCode() != 200 || !isTlsAddress(uploadUrl))
        return responseParse(localResponse(-1, "Cannot prepare session to upload large file"), OperationUpload);
    return putFragments(uploadUrl, remotePath, localPath);
}

// The session's address is pre-authorised: the fragments carry no bearer token. An empty file
// has no byte range to send and goes up as content of the item instead.
std::string OneDriveBusinessAdaptor::putFragments(const std::string& uploadUrl, const std::string& remotePath,
                                                  const std::string& localPath)
{
    // Read once and used as the total in each range. If the file shrinks meanwhile, a short read
    // below ends the upload with a failure.
    const long long size = Utility::getFileSize(localPath);
    FileHandle file = openFile(localPath, false);
    if (!file)
        return responseParse(localResponse(kLocalFileNotWritable, "Local File does not exists."), OperationUpload);
    std::unique_ptr<HttpResponse> response;
    if (size == 0) {
        response = HttpClient::performPut(
            prepareRequest(itemOf(remotePath) + ":/content", "", "application/octet-stream"), true);
    }
    std::vector<char> buffer;
    for (long long offset = 0; offset < size;) {
        // A fragment is 10485760 bytes, the last one whatever is left. A file of 25000000 bytes
        // goes up as 0-10485759, 10485760-20971519 and 20971520-24999999; both ends of a range are
        // inclusive, hence the minus one. The service wants the fragments in order, so they are
        // sent one after another.
        const long long length = std::min(kFragmentSize, size - offset);
        buffer.resize(static_cast<std::size_t>(length));
        if (std::fread(buffer.data(), 1, buffer.size(), file.get()) != buffer.size())
            return responseParse(localResponse(kLocalFileNotWritable, "Local File does not exists."), OperationUpload);
        HttpRequest request;
        request.setUrl(uploadUrl);
        request.setHeaders({{"Content-Type", "application/octet-stream"},
                            {"Content-Length", std::to_string(length)},
                            {"Content-Range", "bytes " + std::to_string(offset) + "-" +
                                                  std::to_string(offset + length - 1) + "/" + std::to_string(size)}});
        request.setBody(std::string(buffer.data(), buffer.size()));
        response = HttpClient::performPut(request, false);
        KLOG(LogDebug, kTag) << "upload fragment status" << response->getStatusCode();
        // Leaving the loop keeps the failed response, which is then parsed as the result of the
        // whole upload.
        if (response->isError())
            break;
        offset += length;
    }
    return response ? responseParse(*response, OperationUpload) : std::string("{}");
}

// No status is treated apart: a 404 for an item that is already gone comes back as a failure with
// that code.
std::string OneDriveBusinessAdaptor::remove(int, const std::string& remotePath)
{
    refreshIfDue();
    const auto response = HttpClient::performDelete(prepareRequest(itemOf(remotePath), "", "application/json"));
    KLOG(LogDebug, kTag) << "remove status" << response->getStatusCode();
    return responseParse(*response, OperationRemove);
}

std::string OneDriveBusinessAdaptor::createFolder(int, const std::string& path)
{
    refreshIfDue();
    const std::size_t slash = path.rfind('/');
    // A path of "/a/b" gives the name "b", and a path without a slash is the name itself.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // With "fail" an existing item of that name makes the service refuse the request, so the
    // caller gets an error rather than a renamed or replaced folder.
    const std::string body =
        compactJson({{"name", name}, {"folder", json::object()}, {"@microsoft.graph.conflictBehavior", "fail"}});
    const auto response = HttpClient::performPost(prepareRequest(appFolder() + "/children", body, "application/json"));
    return responseParse(*response, OperationCreateFolder);
}

std::string OneDriveBusinessAdaptor::getFileMeta(int, const std::string& remotePath)
{
    refreshIfDue();
    // Accepts a path with or without the leading slash, as itemOf needs it. An empty path stays
    // empty and asks for the application folder itself.
    const std::string path = !remotePath.empty() && remotePath[0] != '/' ? "/" + remotePath : remotePath;
    const auto response = HttpClient::performGet(prepareRequest(itemOf(path), "", ""));
    KLOG(LogDebug, kTag) << "file metadata status" << response->getStatusCode();
    return responseParse(*response, OperationFileMeta);
}

// Follows the pages one by one and answers only with a complete listing. A failed page returns its
// error and drops the entries gathered so far, because a caller could take a missing entry for a
// deleted file.
std::string OneDriveBusinessAdaptor::getFolderMeta(int, const std::string&)
{
    refreshIfDue();
    json entries = json::array();
    std::string next = appFolder() + "/children";
    for (int page = 0; page < kMostPages && !next.empty(); ++page) {
        const auto response = HttpClient::performGet(prepareRequest(next, "", ""));
        if (response->isError())
            return responseParse(*response, OperationFolderMeta);
        const json listing = JsonFields::parseResult(responseParse(*response, OperationFolderMeta));
        for (const json& e : listing.value("Contains", json::array()))
            entries.push_back(e);
        // The link to the next page is read from the raw body, since the parsed record holds only
        // "Contains". It is a full address and is requested unchanged; an empty text means that
        // this was the last page.
        next = text(JsonFields::parseBody(response->getBody()), "@odata.nextLink");
        // The token goes to no other host, and the pages so far are no complete listing.
        if (!next.empty() && !isGraphAddress(next)) {
            KLOG(LogInfo, kTag) << "listing continues at another host; not followed";
            return responseParse(localResponse(kListingIncomplete, "The listing continues at another host."),
                                 OperationFolderMeta);
        }
    }
    // Reached with a link left over only when the page limit ended the loop.
    if (!next.empty())
        return responseParse(localResponse(kListingIncomplete, "The listing did not end."), OperationFolderMeta);
    return compactJson({{"Contains", entries}});
}

// The empty path points at the application folder, so one deletion takes everything inside it
// along.
bool OneDriveBusinessAdaptor::clearAllDataFromAdaptor()
{
    return !JsonFields::parseResult(remove(RemoteOneDriveBusiness, "")).contains("error_code");
}

std::string OneDriveBusinessAdaptor::tokenEndpoint() const { return identity("/common/oauth2/v2.0/token/"); }

// refreshForm has already encoded its four values, so only the added redirect address is escaped
// here.
std::string OneDriveBusinessAdaptor::refreshBody(const ClientSettings& client) const
{
    return refreshForm(getRefreshToken(), client.clientId, client.clientSecret) +
           "&redirect_uri=" + urlEscape(client.redirectLink);
}

// Reads a refresh answer into a record for setAuthentication. The error text and the "{}" both
// lack a true "result", so installing either changes nothing and the old tokens stay in use.
std::string OneDriveBusinessAdaptor::refreshRecord(const HttpResponse& response) const
{
    if (response.isError())
        return responseParse(response, OperationRefresh);
    const json body = JsonFields::parseBody(response.getBody());
    if (!body.is_object())
        return "{}";
    const ClientSettings client = clientSettings();
    // The refresh token in use is passed as the fallback for an answer that brings no new one.
    json auth = tokenKeys(body, getRefreshToken());
    auth["cloud_client_id"] = client.clientId;
    // The key is spelled exactly as in getUserInformation, so stored and refreshed records have
    // the same shape; changing one place alone would split them.
    auth["cloud_client_sceret"] = client.clientSecret;
    auth["cloud_redirect_link"] = client.redirectLink;
    return compactJson({{"auth_info", auth}, {"result", true}});
}

// Each call that succeeds opens a new pending sign-in, so its state must come back in the redirect
// within the lifetime set in OAuthSignIn. The link carries only the challenge; the verifier stays
// in this process until the code is exchanged. An empty result means that no sign-in could be
// opened.
std::string OneDriveBusinessAdaptor::getAuthLink(const json& settings)
{
    const CloudServiceSettings::Client client = CloudServiceSettings::signInClient(RemoteOneDriveBusiness, settings);
    const OAuthSignIn::Pending pending = OAuthSignIn::begin(RemoteOneDriveBusiness);
    if (pending.state.empty())
        return {};
    Url link(identity("/common/oauth2/v2.0/authorize"));
    link.addQuery("client_id", client.clientId);
    link.addQuery("scope", kScope);
    // The code exchange has to send this same redirect address, or the service refuses the code.
    link.addQuery("redirect_uri", client.redirectLink);
    link.addQuery("response_type", "code");
    link.addQuery("state", pending.state);
    link.addQuery("code_challenge", pending.codeChallenge);
    link.addQuery("code_challenge_method", "S256");
    return link.str();
}

std::string OneDriveBusinessAdaptor::getToken(const std::string& clientId, const std::string& clientSecret,
                                              const std::string& redirectLink, const std::string& code,
                                              const std::string& codeVerifier)
{
    // Each value is escaped, because an '&', '=' or '+' inside a code or secret would otherwise
    // change the form.
    const std::string form = "code=" + urlEscape(code) + "&client_id=" + urlEscape(clientId) +
                             "&client_secret=" + urlEscape(clientSecret) + "&redirect_uri=" + urlEscape(redirectLink) +
                             "&grant_type=authorization_code&code_verifier=" + urlEscape(codeVerifier);
    // A temporary adaptor serves only to build the request. The client proves itself through the
    // form, so kNoAccessToken is passed in place of a bearer token.
    OneDriveBusinessAdaptor adaptor;
    const auto response = HttpClient::performPost(
        adaptor.prepareRequest(identity("/common/oauth2/v2.0/token/"), form, kForm, kNoAccessToken));
    KLOG(LogDebug, kTag) << "code exchange status" << response->getStatusCode();
    return responseParse(*response, OperationAuthorise);
}

// A refused account request is a failure of the sign-in, not an account without a name.
std::string OneDriveBusinessAdaptor::getUserInfo(const std::string& accessToken)
{
    // The temporary adaptor holds no sign-in, so the new access token is handed to prepareRequest
    // explicitly.
    OneDriveBusinessAdaptor adaptor;
    const auto response = HttpClient::performGet(adaptor.prepareRequest(graph("/v1.0/me/"), "", "", accessToken));
    KLOG(LogDebug, kTag) << "account status" << response->getStatusCode();
    return responseParse(*response, OperationAccount);
}

// Completes a sign-in in three steps: match the redirect to a pending one, exchange its code, ask
// for the account. The record starts as a failure and "result" turns true only after all three, so
// each early return reports a failed sign-in.
std::string OneDriveBusinessAdaptor::getUserInformation(const std::string& requestText)
{
    const json request = json::parse(requestText, nullptr, false);
    json record = signInFailure();
    if (!request.is_object())
        return compactJson(record);
    // Writes the service's own error into the record when the redirect carries one. Acceptance
    // uses up the state, so a failure in the steps below needs a new sign-in address rather than
    // the same redirect again.
    const auto accepted = OAuthSignIn::acceptRedirect(RemoteOneDriveBusiness, text(request, "auth_result_url"), record);
    if (!accepted)
        return compactJson(record);
    const std::string& code = accepted->code;
    const std::string& verifier = accepted->codeVerifier;
    const CloudServiceSettings::Client client = CloudServiceSettings::signInClient(RemoteOneDriveBusiness, request);
    const std::string& clientId = client.clientId;
    const std::string& clientSecret = client.clientSecret;
    const std::string& redirectLink = client.redirectLink;
    const json token = JsonFields::parseResult(getToken(clientId, clientSecret, redirectLink, code, verifier));
    if (token.contains("error") || token.contains("error_code")) {
        // Only the error keys are copied, so nothing else from the token answer reaches the
        // failure record.
        for (const char* key : {"error", "error_code", "error_string"})
            if (token.contains(key))
                record[key] = token[key];
        return compactJson(record);
    }
    const json account = JsonFields::parseResult(getUserInfo(text(token, "access_token")));
    if (account.contains("error") || account.contains("error_code")) {
        json failed = account;
        // The failure keys are laid over the account's error last, so "result" is false whatever
        // the answer held, while the error keys remain.
        failed.update(signInFailure());
        return compactJson(failed);
    }
    // These keys match those of refreshRecord, so a later refresh can replace this block as a
    // whole.
    record["auth_info"] = {{"access_token", text(token, "access_token")},
                           {"refresh_token", text(token, "refresh_token")},
                           {"expires_in", token.value("expires_in", json())},
                           {"epoch_expires_in", JsonFields::number(token, "epoch_expires_in")},
                           {"cloud_client_id", clientId},
                           {"cloud_client_sceret", clientSecret},
                           {"cloud_redirect_link", redirectLink}};
    record["user_info"] = {{"name", text(account, "displayName")},
                           {"email", text(account, "email")},
                           {"user_id", text(account, "user_id")}};
    record["result"] = true;
    return compactJson(record);
}

} // namespace Kelvra
