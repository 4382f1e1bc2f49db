/*
 * Talks to the Dropbox HTTP API and turns its answers into compact JSON texts with the program's
 * own keys. A sign-in runs from getAuthLink(), which opens a pending sign-in, to
 * getUserInformation(), which matches the returned state, exchanges the code through getToken()
 * and asks getUserInfo() for the account; setAuthentication() reads the token back out of a record
 * of that shape. The file operations build a request, send it and hand the response to
 * responseParse(), where the operation number picks the keys to keep. Failures found on this side
 * are reported through remoteFailure() instead.
 */
#include "sync/adapter/DropboxAdaptor.h"

#include "sync/adapter/CloudServiceSettings.h"
#include "sync/adapter/DownloadTarget.h"
#include "sync/adapter/OAuthSignIn.h"
#include "sync/adapter/RemoteResult.h"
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

namespace Kelvra {

namespace {

constexpr const char* kTag = "DropboxAdaptor";
constexpr const char* kDisplayName = "Dropbox";
// Put in place of the HTTP status when an upload is refused for lack of space, which the plain 409
// would not tell apart from other conflicts.
constexpr int kStorageFull = -971;
// A listing that still says "more" after this many pages is taken as broken, not followed on.
constexpr int kMostListingPages = 1000;
// Set by this code when a listing does not end; it is not a status the service sent.
constexpr int kListingIncomplete = 500;

using json = nlohmann::json;

// "a.txt" becomes "/a.txt", "/a.txt" stays as it is, and an empty path becomes "/".
std::string normalised(const std::string& path) { return !path.empty() && path[0] == '/' ? path : "/" + path; }
// Create folder and metadata requests name the root with an empty path.
std::string normalisedOrRoot(const std::string& path) { return path.empty() ? path : normalised(path); }

// Gives an empty text when the value is no object, the key is absent or its value is no string.
// Callers can therefore read unchecked answers without an exception, but cannot tell these cases
// from a text that is really empty.
std::string textAt(const json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto value = object.find(key);
    return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// HTTP headers carry ASCII only: Dropbox reads the argument header's JSON with \u escapes.
std::string headerArgument(const json& argument)
{
    return argument.dump(-1, ' ', true, json::error_handler_t::replace);
}

std::string apiUrl(const char* path) { return CloudServiceSettings::dropboxHosts().api + path; }
std::string contentUrl(const char* path) { return CloudServiceSettings::dropboxHosts().content + path; }

std::string headerNamed(const HttpResponse& response, const std::string& name)
{
    // HTTP header names have no fixed case, so the comparison ignores it. The first match wins,
    // and a missing header gives an empty text.
    for (const auto& [key, value] : response.getHeaders())
        if (Utility::equalsIgnoreCase(key, name))
            return Utility::trim(value);
    return {};
}

// A body with "{" is JSON; any other body, and one that does not parse, is a text value.
json parsedBody(const std::string& body)
{
    if (body.find('{') != std::string::npos) {
        // With exceptions turned off a malformed body gives a discarded value, which falls through
        // to the plain text below.
        json parsed = json::parse(body, nullptr, false);
        if (!parsed.is_discarded())
            return parsed;
    }
    return body;
}

// Copies the value with its JSON type, so a size stays a number despite the name. An absent or
// null key adds nothing to the result; the contains() test must come first, because operator[] on
// a const object may not be used with a missing key.
void copyText(json& result, const char* to, const json& from, const char* key)
{
    if (from.is_object() && from.contains(key) && !from[key].is_null())
        result[to] = from[key];
}

// Stores the time twice, parsed and as the service wrote it. An entry without "server_modified"
// gets neither key.
void copyModified(json& result, const json& from)
{
    const std::string modified = textAt(from, "server_modified");
    if (modified.empty())
        return;
    result["modified"] = parseIsoTimestamp(modified);
    result["modifiedString"] = modified;
}

// Maps the service's names to the program's, such as "rev" to "revision". Only a metadata request
// asks for the path; download and upload results go without it.
void copyFileKeys(json& result, const json& body, bool withPath)
{
    copyText(result, "name", body, "name");
    copyText(result, "id", body, "id");
    copyText(result, "revision", body, "rev");
    copyText(result, "size", body, "size");
    copyText(result, "content_hash", body, "content_hash");
    if (withPath)
        copyText(result, "path", body, "path_lower");
    copyModified(result, body);
}

json folderEntries(const json& body)
{
    // Starts as an array so that an empty folder, or an answer without a usable "entries", gives
    // [] and not null.
    json entries = json::array();
    const auto list = body.find("entries");
    if (list == body.end() || !list->is_array())
        return entries;
    for (const json& entry : *list) {
        const std::string tag = textAt(entry, ".tag");
        // The service can list deleted items as entries of their own; they are left out because
        // they name nothing that still exists.
        if (tag == "deleted")
            continue;
        json item;
        copyText(item, "name", entry, "name");
        copyText(item, "id", entry, "id");
        copyText(item, "path", entry, "path_lower");
        if (tag == "folder") {
            // An entry tagged "folder" and named "Docs" with the lower-case path "/docs" becomes
            // {"name":"Docs","path":"/docs","type":"folder"} plus its id. Any other tag that gets
            // this far counts as a file and also takes revision, size and time.
            item["type"] = "folder";
        } else {
            item["type"] = "file";
            copyText(item, "revision", entry, "rev");
            copyText(item, "size", entry, "size");
            copyModified(item, entry);
        }
        entries.push_back(std::move(item));
    }
    return entries;
}

// Expects an object, which responseParse() checks beforehand. An operation without a case here,
// such as OperationRevoke, gives an empty object, so a success then shows only by the absence of
// error keys.
json successKeys(const json& body, int operation)
{
    json result = json::object();
    switch (operation) {
    case OperationAuthorise:
        copyText(result, "access_token", body, "access_token");
        // The token answer calls the account "account_id"; getUserInformation() later stores it as
        // "user_id" in the record's user information.
        copyText(result, "user_id", body, "account_id");
        break;
    case OperationAccount:
        copyText(result, "email", body, "email");
        if (body.contains("name") && body["name"].is_object())
            copyText(result, "displayName", body["name"], "display_name");
        break;
    case OperationFileMeta:
        copyFileKeys(result, body, true);
        break;
    case OperationFolderMeta:
        result["Contains"] = folderEntries(body);
        break;
    case OperationCreateFolder:
        copyText(result, "name", body, "name");
        copyText(result, "id", body, "id");
        break;
    case OperationDownload:
    case OperationUpload:
        copyFileKeys(result, body, false);
        break;
    case OperationRemove:
        if (body.contains("metadata") && body["metadata"].is_object()) {
            const json& metadata = body["metadata"];
            copyText(result, "name", metadata, "name");
            copyText(result, "type", metadata, ".tag");
            copyText(result, "id", metadata, "id");
            copyText(result, "path", metadata, "path_lower");
        }
        break;
    default:
        break;
    }
    return result;
}

// An empty text counts as missing, so a key that is present but blank also gives the fallback.
std::string fieldOf(const json& object, const char* key, const std::string& fallback)
{
    const std::string value = textAt(object, key);
    return value.empty() ? fallback : value;
}

// The bare record for a sign-in that ends without details from the service. It carries the same
// "result", "cloud" and "cloud_id" keys as a full record, so a reader can test "result" first.
json signInFailure() { return {{"result", false}, {"cloud", kDisplayName}, {"cloud_id", RemoteDropbox}}; }

} // namespace

// An error gives the keys "error_string", "error_code" and "error_state", the last being the
// operation that failed; a success gives the keys of successKeys(). A success whose body is no
// JSON object, such as the text null, gives {}. Callers in this class recognise a failure by
// "error_code", so it is set on each error.
std::string DropboxAdaptor::responseParse(const HttpResponse& response, int operation)
{
    const json body = parsedBody(response.getBody());
    json result = json::object();
    if (response.isError()) {
        if (body.is_object()) {
            // API calls explain themselves in "error_summary", the token exchange in
            // "error_description"; the first that is not empty is used.
            result["error_string"] = fieldOf(body, "error_summary", textAt(body, "error_description"));
            // The token exchange sends "error" as a text, while API calls send an object there,
            // which is left out.
            if (body.contains("error") && body["error"].is_string())
                result["error"] = body["error"];
        } else {
            result["error_string"] = response.getBody();
        }
        result["error_code"] = response.getStatusCode();
        result["error_state"] = operation;
    } else if (body.is_object()) {
        result = successKeys(body, operation);
    }
    return compactJson(result);
}

void DropboxAdaptor::setAuthentication(const std::string& record)
{
    const json parsed = json::parse(record, nullptr, false);
    // Only a record whose "result" is the boolean true is accepted. Anything else, including text
    // that does not parse, leaves the present token as it was.
    if (!parsed.is_object() || parsed.value("result", json()) != true)
        return;
    const std::string token = textAt(parsed.value("auth_info", json::object()), "access_token");
    if (!token.empty())
        setAccessToken(token);
}

std::string DropboxAdaptor::download(int, const std::string& remotePath, const std::string& localPath)
{
    DownloadTarget target(localPath);
    if (!target.isOpen())
        return remoteFailure(OperationDownload, kLocalFileNotWritable, "Unable to open local file in write mode.");
    HttpRequest request =
        prepareRequest(contentUrl("/2/files/download"), "", "", "", headerArgument({{"path", normalised(remotePath)}}));
    // The body goes to the temporary file while it arrives. The result is therefore not read from
    // the body but from the header further down.
    request.setFile(target.file());
    std::unique_ptr<HttpResponse> response = HttpClient::performGet(request);
    // Must follow the transfer, as it closes the file the client writes to. An error status passes
    // false, so an error page does not end up at the local path.
    const bool kept = target.finish(!response->isError());
    KLOG(LogDebug, kTag) << "download status" << response->getStatusCode();
    if (!response->isError() && !kept)
        return remoteFailure(OperationDownload, kEmptyFileDownloaded, "Empty file downloaded from cloud.");
    // The file's metadata travels in a header; an error keeps the service's text as its body.
    if (!response->isError())
        response->setBody(headerNamed(*response, "dropbox-api-result"));
    return responseParse(*response, OperationDownload);
}

std::string DropboxAdaptor::upload(int, const std::string& remotePath, const std::string& localPath)
{
    if (!Utility::isFile(localPath))
        return remoteFailure(OperationUpload, kLocalFileMissing, "Local File does not exists.");
    FileHandle file = openFile(localPath, false);
    // The file can vanish or prove unreadable after the check above, so a failed open is reported
    // in the same way.
    if (!file)
        return remoteFailure(OperationUpload, kLocalFileMissing, "Local File does not exists.");
    // The request body is the file's bytes, so path and options have to travel in the argument
    // header. The mode "overwrite" makes a repeated upload replace the remote file.
    const std::string argument = headerArgument(
        {{"path", normalised(remotePath)}, {"mode", "overwrite"}, {"autorename", true}, {"mute", false}});
    HttpRequest request = prepareRequest(contentUrl("/2/files/upload"), "", "application/octet-stream", "", argument);
    request.setFile(file.get());
    std::unique_ptr<HttpResponse> response = HttpClient::performPost(request);
    file.reset();
    KLOG(LogDebug, kTag) << "upload status" << response->getStatusCode();
    if (response->getStatusCode() == 409) {
        const json body = parsedBody(response->getBody());
        // Stands for any 409 whose body lacks the nested reason tag; such a response keeps its
        // status and body.
        std::string reason = "Unknown error";
        if (body.is_object() && body.contains("error") && body["error"].is_object() &&
            body["error"].contains("reason") && body["error"]["reason"].is_object())
            reason = fieldOf(body["error"]["reason"], ".tag", reason);
        // Looks for a body shaped like {"error":{"reason":{".tag":"insufficient_space"}}}. Status
        // and body are exchanged before responseParse() runs, since that is where both are read.
        if (reason == "insufficient_space") {
            response->setStatusCode(kStorageFull);
            response->setBody("insufficient_space");
        }
    }
    return responseParse(*response, OperationUpload);
}

std::string DropboxAdaptor::remove(int, const std::string& remotePath)
{
    const HttpRequest request =
        prepareRequest(apiUrl("/2/files/delete_v2"), compactJson({{"path", remotePath}}), "application/json");
    std::unique_ptr<HttpResponse> response = HttpClient::performPost(request);
    KLOG(LogDebug, kTag) << "remove status" << response->getStatusCode();
    return responseParse(*response, OperationRemove);
}

std::string DropboxAdaptor::createFolder(int, const std::string& remotePath)
{
    // With "autorename" off, a name already taken is answered as a conflict; the service does not
    // make a second folder under a changed name.
    const std::string body = compactJson({{"path", normalisedOrRoot(remotePath)}, {"autorename", false}});
    HttpRequest request;
    request.setUrl(apiUrl("/2/files/create_folder"));
    request.setHeaders({{"Authorization", "Bearer " + getAccessToken()},
                        {"Content-Type", "application/json"},
                        {"Content-Length", std::to_string(body.size())}});
    request.setBody(body);
    std::unique_ptr<HttpResponse> response = HttpClient::performPost(request);
    KLOG(LogDebug, kTag) << "create folder status" << response->getStatusCode();
    return responseParse(*response, OperationCreateFolder);
}

std::string DropboxAdaptor::getFileMeta(int, const std::string& remotePath)
{
    return requestMetadata(remotePath, OperationFileMeta);
}

std::string DropboxAdaptor::getFolderMeta(int, const std::string& remotePath)
{
    return requestMetadata(remotePath, OperationFolderMeta);
}

// Serves both metadata calls, which share path and include options but differ in the address. An
// empty path stays empty here, because the service takes "" and not "/" for the root.
std::string DropboxAdaptor::requestMetadata(const std::string& path, int operation)
{
    json body = {{"path", normalisedOrRoot(path)},
                 {"include_media_info", false},
                 {"include_deleted", false},
                 {"include_has_explicit_shared_members", false}};
    if (operation == OperationFolderMeta)
        body["recursive"] = false;
    const char* endpoint = operation == OperationFolderMeta ? "/2/files/list_folder" : "/2/files/get_metadata";
    const HttpRequest request = prepareRequest(apiUrl(endpoint), compactJson(body), "application/json");
    std::unique_ptr<HttpResponse> response = HttpClient::performPost(request);
    KLOG(LogDebug, kTag) << "metadata" << operation << "status" << response->getStatusCode();
    if (operation == OperationFolderMeta)
        return listingWithEveryPage(*response);
    return responseParse(*response, operation);
}

// A listing continues while the service says it has more: every page's entries go into one
// result, and a page that fails makes the whole listing fail with its answer.
std::string DropboxAdaptor::listingWithEveryPage(const HttpResponse& first)
{
    // The first page is read twice: parsed for its entries, and raw for "has_more" and "cursor",
    // which responseParse() does not pass on. If the first answer is an error, the loop is skipped
    // and its error keys are returned.
    json listing = json::parse(responseParse(first, OperationFolderMeta));
    json page = parsedBody(first.getBody());
    // The counter holds the pages fetched so far, the first included. At 999 one more request goes
    // out; if page 1000 still reports more, the listing fails. An answer that promises more but
    // gives no cursor fails at once, as there is nothing to continue from.
    for (int pages = 1; !first.isError() && page.is_object() && page.value("has_more", false) == true; ++pages) {
        const std::string cursor = textAt(page, "cursor");
        if (cursor.empty() || pages >= kMostListingPages)
            return remoteFailure(OperationFolderMeta, kListingIncomplete, "The folder listing did not end.");
        // The cursor stands for the path and options of the first request, so nothing else is sent
        // with it.
        const HttpRequest request = prepareRequest(apiUrl("/2/files/list_folder/continue"),
                                                   compactJson({{"cursor", cursor}}), "application/json");
        const std::unique_ptr<HttpResponse> response = HttpClient::performPost(request);
        KLOG(LogDebug, kTag) << "listing page" << pages << "status" << response->getStatusCode();
        const json more = json::parse(responseParse(*response, OperationFolderMeta));
        if (more.contains("error_code"))
            return compactJson(more);
        for (const json& entry : more.value("Contains", json::array()))
            listing["Contains"].push_back(entry);
        // Moves on to the answer just read; without this the loop would ask for the same cursor
        // again until the page limit.
        page = parsedBody(response->getBody());
    }
    return compactJson(listing);
}

// Lists the root and removes its direct entries; removing a folder takes its contents along. The
// listing is complete before the first removal, so deleting does not disturb the paging. It stops
// at the first failure, with the entries before it already gone, and an empty root counts as
// success.
bool DropboxAdaptor::clearAllDataFromAdaptor()
{
    const json listing = json::parse(getFolderMeta(RemoteDropbox, ""), nullptr, false);
    if (!listing.is_object() || listing.contains("error_code"))
        return false;
    const json entries = listing.value("Contains", json::array());
    for (const json& entry : entries) {
        if (isRemoteFailure(remove(RemoteDropbox, textAt(entry, "path"))))
            return false;
    }
    return true;
}

// Dropbox's endpoints without arguments take the body "null" as JSON; the HTTP client sends
// exactly that for a POST without a body.
std::string DropboxAdaptor::revokeAuthentication()
{
    const HttpRequest request = prepareRequest(apiUrl("/2/auth/token/revoke"), "", "application/json");
    std::unique_ptr<HttpResponse> response = HttpClient::performPost(request);
    KLOG(LogDebug, kTag) << "revoke status" << response->getStatusCode();
    return responseParse(*response, OperationRevoke);
}

std::string DropboxAdaptor::getAuthLink(const json& clientSettings)
{
    const CloudServiceSettings::Client builtIn = CloudServiceSettings::builtInClient(RemoteDropbox);
    // Opens the pending sign-in whose state and code challenge go into the link. Without a state
    // the answer could not be matched later, so the caller gets an empty link.
    const OAuthSignIn::Pending pending = OAuthSignIn::begin(RemoteDropbox);
    if (pending.state.empty())
        return {};
    return CloudServiceSettings::dropboxHosts().web + "/oauth2/authorize?response_type=code&client_id=" +
           urlEscape(fieldOf(clientSettings, "cloud_client_id", builtIn.clientId)) +
           "&redirect_uri=" + urlEscape(fieldOf(clientSettings, "cloud_redirect_link", builtIn.redirectLink)) +
           "&force_reapprove=true&state=" + urlEscape(pending.state) +
           "&code_challenge=" + urlEscape(pending.codeChallenge) + "&code_challenge_method=S256";
}

// The secret comes before the id. Both are strings, so swapping them would compile and fail only
// at the service.
std::string DropboxAdaptor::getToken(const std::string& clientSecret, const std::string& clientId,
                                     const std::string& code, const std::string& redirectLink,
                                     const std::string& codeVerifier)
{
    // Each value is escaped because characters such as "&" or "+" would otherwise change the form.
    // The verifier must be the one behind the S256 challenge in the sign-in link, or the service
    // refuses the code.
    const std::string form = "code=" + urlEscape(code) +
                             "&grant_type=authorization_code&client_id=" + urlEscape(clientId) +
                             "&client_secret=" + urlEscape(clientSecret) + "&redirect_uri=" + urlEscape(redirectLink) +
                             "&code_verifier=" + urlEscape(codeVerifier);
    // Needed only to build the request. No account token exists yet, so kNoAccessToken is passed
    // and the client's id and secret identify the program.
    DropboxAdaptor adaptor;
    const HttpRequest request =
        adaptor.prepareRequest(apiUrl("/oauth2/token"), form, "application/x-www-form-urlencoded", kNoAccessToken);
    std::unique_ptr<HttpResponse> response = HttpClient::performPost(request);
    KLOG(LogDebug, kTag) << "code exchange status" << response->getStatusCode();
    return responseParse(*response, OperationAuthorise);
}

std::string DropboxAdaptor::getUserInfo(const std::string& accessToken)
{
    DropboxAdaptor adaptor;
    const HttpRequest request =
        adaptor.prepareRequest(apiUrl("/2/users/get_current_account"), "", "application/json", accessToken);
    std::unique_ptr<HttpResponse> response = HttpClient::performPost(request);
    KLOG(LogDebug, kTag) << "account status" << response->getStatusCode();
    return responseParse(*response, OperationAccount);
}

// Takes the request with the redirect address the browser ended on and returns the account's
// record. "result" is true only when both the code exchange and the account query worked. Each way
// out sets "result", "cloud" and "cloud_id", so the caller can read these without knowing how far
// the sign-in came.
std::string DropboxAdaptor::getUserInformation(const std::string& requestText)
{
    const json request = json::parse(requestText, nullptr, false);
    if (!request.is_object())
        return compactJson(signInFailure());

    json record = json::object();
    std::string code, verifier;
    try {
        Url redirect(textAt(request, "auth_result_url"));
        // An address without a query leaves the code empty, which ends in the failure record
        // further down before anything is sent.
        if (!redirect.query().empty()) {
            const std::string error = redirect.queryValue("error");
            if (!error.empty()) {
                // The user refused, or the service did: nothing to exchange.
                record = signInFailure();
                record["error"] = error;
                const std::string description = redirect.queryValue("error_description");
                if (!description.empty())
                    record["error_string"] = description;
                return compactJson(record);
            }
            // The state ties the redirect to a sign-in begun by getAuthLink(). If none matches,
            // the code is not exchanged; otherwise the result is the verifier that getToken() has
            // to send.
            const std::optional<std::string> pending = OAuthSignIn::take(RemoteDropbox, redirect.queryValue("state"));
            if (!pending)
                return compactJson(signInFailure());
            verifier = *pending;
            code = redirect.queryValue("code");
        }
    } catch (const Url::parse_error&) {
        return compactJson(signInFailure());
    }

    const CloudServiceSettings::Client builtIn = CloudServiceSettings::builtInClient(RemoteDropbox);
    const std::string clientId = fieldOf(request, "cloud_client_id", builtIn.clientId);
    const std::string clientSecret = fieldOf(request, "cloud_client_sceret", builtIn.clientSecret);
    const std::string redirectLink = fieldOf(request, "cloud_redirect_link", builtIn.redirectLink);
    // Checked before any request, since the exchange needs all three values.
    if (clientId.empty() || clientSecret.empty() || code.empty())
        return compactJson(signInFailure());

    const json token = json::parse(getToken(clientSecret, clientId, code, redirectLink, verifier), nullptr, false);
    // A refused exchange carries "error_code" from responseParse() and often the service's own
    // "error" text. These go into the record, and no "auth_info" is written.
    if (!token.is_object() || token.contains("error") || token.contains("error_code")) {
        record["error"] = textAt(token, "error");
        copyText(record, "error_code", token, "error_code");
        copyText(record, "error_string", token, "error_string");
        record["result"] = false;
    } else {
        const std::string accessToken = textAt(token, "access_token");
        record["auth_info"] = {{"access_token", accessToken}};
        const json account = json::parse(getUserInfo(accessToken), nullptr, false);
        if (account.is_object() && !account.contains("error") && !account.contains("error_code")) {
            record["user_info"] = {{"name", textAt(account, "displayName")},
                                   {"email", textAt(account, "email")},
                                   {"user_id", textAt(token, "user_id")}};
            record["result"] = true;
        } else {
            // Replaces the whole record, which also drops the token stored above: an account that
            // could not be read must not leave a half-filled sign-in behind. The error keys of the
            // account query take its place.
            record = account.is_object() ? account : json::object();
            record["result"] = false;
        }
    }
    // Set last, because the replacement above would have discarded them.
    record["cloud"] = kDisplayName;
    record["cloud_id"] = RemoteDropbox;
    return compactJson(record);
}

} // namespace Kelvra
