/*
 * Stores the vault's files in one Box folder. Callers name files by path but Box addresses them by
 * id, so the file calls go through lookupFile, which lists the folder and matches the name. The
 * folder's id is kept in appFolderId_, filled by checkandCreateKelvraFolder and dropped when
 * listing that folder fails. File and folder calls refresh the token first if it is due, and
 * responseParse turns replies into one JSON form with "result" and, on failure, the error keys.
 * Sign-in starts at getAuthLink and ends in getUserInformation, which trades the code for tokens
 * and reads the account.
 */
#include "sync/adapter/BoxAdaptor.h"

#include "sync/adapter/CloudServiceSettings.h"
#include "sync/adapter/DownloadTarget.h"
#include "sync/adapter/JsonFields.h"
#include "sync/adapter/LocalResponse.h"
#include "sync/adapter/OAuthSignIn.h"
#include "utils/Clock.h"
#include "utils/FileHandle.h"
#include "utils/FormatString.h"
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

constexpr const char* kTag = "BoxAdaptor";
constexpr const char* kDisplayName = "Box";
constexpr const char* kFolderName = "Kelvra";
constexpr const char* kForm = "application/x-www-form-urlencoded";
// The boundary has to match the one written out in sendUpload, where each delimiter line puts two
// hyphens before it.
constexpr const char* kMultipart = "multipart/form-data; boundary=kelvra_boundary";
constexpr int kPageSize = 1000;

std::string api(const std::string& path)
{
    return CloudServiceSettings::endpoint(CloudServiceSettings::Endpoint::BoxApi) + path;
}
// File contents go to a host of their own, where the paths start with /api/2.0 instead of /2.0.
std::string uploadHost(const std::string& path)
{
    return CloudServiceSettings::endpoint(CloudServiceSettings::Endpoint::BoxUpload) + path;
}

// The revision is the modification time in seconds, as text, so it changes only when that time
// does. modifiedString keeps the time as Box wrote it.
void addModified(json& result, const json& body)
{
    const std::string modified = text(body, "modified_at");
    const std::int64_t seconds = parseIsoTimestamp(modified);
    result["modified"] = seconds;
    result["revision"] = std::to_string(seconds);
    result["modifiedString"] = modified;
}

// Takes the most specific text there is: the first detailed error, then the general message, then
// error_description, the field that OAuth endpoints use. With none of them present the result is
// what text gives for a missing field.
std::string firstMessage(const json& body)
{
    const json& errors = JsonFields::child(JsonFields::child(body, "context_info"), "errors");
    if (errors.is_array() && !errors.empty() && !text(errors[0], "message").empty())
        return text(errors[0], "message");
    if (!text(body, "message").empty())
        return text(body, "message");
    return text(body, "error_description");
}

json fileKeys(const json& body)
{
    json result = {{"id", text(body, "id")}, {"name", text(body, "name")}};
    // A reply without a type counts as a file; any type other than "file" is reported as a folder,
    // without size and hash.
    if (body.contains("type") && text(body, "type") != "file") {
        result["type"] = "folder";
    } else {
        result["type"] = "file";
        result["size"] = static_cast<std::int32_t>(JsonFields::number(body, "size"));
        result["content_hash"] = text(body, "sha1");
    }
    addModified(result, body);
    return result;
}

// Picks the keys that callers read out of a successful reply. Operations without a case, such as
// download, remove and revoke, give an empty object, to which responseParse adds the result.
json successKeys(const json& body, int operation)
{
    json result;
    switch (operation) {
    case OperationAuthorise:
    case OperationRefresh: {
        // At time 1000 an expires_in of 3600 gives an epoch_expires_in of 4600. A missing field
        // gives -1, which becomes the largest unsigned value; the sum then wraps around to 999, a
        // time already past.
        const auto expiresIn = static_cast<std::uint64_t>(JsonFields::number(body, "expires_in", -1));
        json tokens = {{"access_token", text(body, "access_token")},
                       {"refresh_token", text(body, "refresh_token")},
                       {"expires_in", expiresIn},
                       {"epoch_expires_in", static_cast<std::uint64_t>(currentTimeSeconds()) + expiresIn}};
        // getUserInformation reads the tokens at the top level, while a refresh hands them on
        // nested under auth_info.
        if (operation == OperationAuthorise)
            result = tokens;
        else
            result["auth_info"] = tokens;
        break;
    }
    case OperationAccount:
        result = {{"email", text(body, "login")}, {"displayName", text(body, "name")}, {"user_id", text(body, "id")}};
        break;
    case OperationFileMeta:
        result = fileKeys(body);
        break;
    case OperationFolderMeta: {
        json entries = json::array();
        const json& list = JsonFields::child(body, "entries");
        // The time and revision keys are present but blank in a listing; getFileMeta is the call
        // that fills them.
        if (list.is_array())
            for (const json& e : list)
                entries.push_back({{"name", text(e, "name")},
                                   {"id", text(e, "id")},
                                   {"type", text(e, "type")},
                                   {"modifiedString", ""},
                                   {"modified", ""},
                                   {"revision", ""}});
        result["Contains"] = entries;
        break;
    }
    case OperationCreateFolder:
        result = {{"name", text(body, "name")}, {"id", text(body, "id")}};
        break;
    case OperationUpload: {
        const json& list = JsonFields::child(body, "entries");
        // Box answers an upload with a list, and the file's keys are taken only when it holds
        // exactly one entry. Otherwise the reply carries no file data.
        if (JsonFields::number(body, "total_count") == 1 && list.is_array() && !list.empty()) {
            result = fileKeys(list[0]);
            result["type"] = text(list[0], "type");
        }
        break;
    }
    default:
        break;
    }
    return result.is_object() ? result : json::object();
}

// The starting point of every sign-in answer: it stays a failure until getUserInformation has gone
// through all its steps.
json signInFailure() { return {{"result", false}, {"cloud", kDisplayName}, {"cloud_id", RemoteBox}}; }

// Copies the local file's bytes onto the end of `out`; false when it cannot be read whole.
bool appendFile(std::FILE* out, const std::string& localPath)
{
    FileHandle in = openFile(localPath, false);
    if (!in)
        return false;
    char buffer[64 * 1024];
    std::size_t got;
    // Copies in pieces of 64 KB, so the size of an attachment does not matter for memory. A short
    // write, as on a full disk, ends the copy at once.
    while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0)
        if (std::fwrite(buffer, 1, got, out) != got)
            return false;
    // fread gives 0 both at the end of the file and on a read error, and only ferror tells them
    // apart.
    return !std::ferror(in.get());
}

bool writeText(std::FILE* out, const std::string& piece)
{
    return std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
}

} // namespace

// Separates two cases that callers treat differently. With failed set, the folder could not be
// listed and result is the answer to hand back; with found unset, the listing worked but has no
// such name.
struct BoxAdaptor::Lookup {
    json result; // the listing, or the failure that stopped the lookup
    bool failed = false;
    bool found = false;
    std::string fileId;
};

BoxAdaptor::BoxAdaptor() : OAuthAdaptorTokenRefresher(Rules{0, true, true, kTag}) {}

std::string BoxAdaptor::appFolderId() const
{
    // The copy is made while the lock is held, so the caller's string cannot change when another
    // thread sets a new id.
    std::lock_guard<std::mutex> lock(folderMutex_);
    return appFolderId_;
}

void BoxAdaptor::setAppFolderId(const std::string& id)
{
    std::lock_guard<std::mutex> lock(folderMutex_);
    appFolderId_ = id;
}

// Used for replies from Box and, through localResponse, for local failures too, so callers see the
// same keys for both.
std::string BoxAdaptor::responseParse(const HttpResponse& response, int operation)
{
    KLOG(LogDebug, kTag) << "responseParse time:" << std::to_string(currentTimeSeconds()) + std::to_string(operation);
    const json body = JsonFields::parseBody(response.getBody());
    json result;
    if (response.isError()) {
        std::string message;
        if (body.is_object()) {
            // A JSON error body gives Box's own code as "error". For any other body the status
            // stands in as text and the raw body becomes the message: a 502 with an HTML page
            // gives "error":"502".
            result["error"] = text(body, "code");
            message = firstMessage(body);
        } else {
            message = response.getBody();
            result["error"] = std::to_string(response.getStatusCode());
        }
        // Present in every failure reply; clearAllDataFromAdaptor and isFailureReply go by this
        // key.
        result["error_code"] = response.getStatusCode();
        result["error_state"] = operation;
        result["error_string"] = message;
        result["result"] = false;
        return compactJson(result);
    }
    result = body.is_object() ? successKeys(body, operation) : json::object();
    result["result"] = true;
    return compactJson(result);
}

// Follows the pages until total_count is reached and returns them as one listing. With 2300
// entries in full pages the offsets are 0, 1000 and 2000, and at 2300 the loop ends. A failing
// page discards those already read and returns the error instead.
std::string BoxAdaptor::getFolderMeta(int, const std::string& folderId)
{
    refreshIfDue();
    KLOG(LogDebug, kTag) << "getFolderMeta time:" << currentTimeSeconds();
    // Box answers at most a page of entries at a time; the listing is every page of them.
    json entries = json::array();
    json last;
    for (std::int64_t offset = 0;;) {
        std::string url = api(formatString("/2.0/folders/%s/items?limit=%d", folderId.c_str(), kPageSize));
        if (offset > 0)
            url += "&offset=" + std::to_string(offset);
        const std::unique_ptr<HttpResponse> response = HttpClient::performGet(prepareRequest(url, "", ""));
        if (response->isError()) {
            // The folder may have been deleted on the Box side. Dropping the id makes the next
            // lookup search for the folder again, or create it.
            if (folderId == appFolderId())
                setAppFolderId("");
            return responseParse(*response, OperationFolderMeta);
        }
        // The raw page is needed beside the parsed result, because total_count does not get
        // through responseParse.
        const json page = JsonFields::parseBody(response->getBody());
        last = JsonFields::parseResult(responseParse(*response, OperationFolderMeta));
        const json& pageEntries = JsonFields::child(page, "entries");
        const std::size_t count = pageEntries.is_array() ? pageEntries.size() : 0;
        for (const json& e : last.value("Contains", json::array()))
            entries.push_back(e);
        // Moves on by the number of entries received, not by kPageSize, so a shorter page leaves
        // no gap.
        offset += static_cast<std::int64_t>(count);
        // The empty-page test ends the loop even if total_count promises more than Box delivers. A
        // missing total_count counts as 0 and stops after the first page.
        if (count == 0 || offset >= JsonFields::number(page, "total_count", 0))
            break;
    }
    // The last page supplies the result flag, and its own entries are replaced by those of all
    // pages.
    last["Contains"] = entries;
    return compactJson(last);
}

std::string BoxAdaptor::createFolder(int, const std::string& name)
{
    refreshIfDue();
    // Parent "0" is the root folder of the account, the same one that checkandCreateKelvraFolder
    // searches.
    const std::string body =
        formatString(R"({"name": "%s","parent": {"id": "0"} ,"sync_state":"synced" })", name.c_str());
    const auto response = HttpClient::performPost(prepareRequest(api("/2.0/folders"), body, "application/json"));
    return responseParse(*response, OperationCreateFolder);
}

std::string BoxAdaptor::checkandCreateKelvraFolder()
{
    KLOG(LogDebug, kTag) << "checkandCreateKelvraFolder time:" << currentTimeSeconds();
    // Cleared first, so that a failure on the way leaves no old id behind.
    setAppFolderId("");
    KLOG(LogDebug, kTag) << "getKelvraAppFolderId time:" << currentTimeSeconds();
    const json root = JsonFields::parseResult(getFolderMeta(RemoteBox, "0"));
    if (root.value("result", false) != true)
        return compactJson(root);
    std::string id;
    // Name and type must both match, so a plain file called Kelvra is not taken for the folder.
    for (const json& entry : root.value("Contains", json::array()))
        if (text(entry, "name") == kFolderName && text(entry, "type") == "folder") {
            id = text(entry, "id");
            break;
        }
    // Only a listing that worked and has no such folder leads here; a failed listing has returned
    // above, which avoids creating a second folder.
    if (id.empty()) {
        const json made = JsonFields::parseResult(createFolder(RemoteBox, kFolderName));
        if (made.value("result", false) != true)
            return compactJson(made);
        id = text(made, "id");
    }
    setAppFolderId(id);
    return compactJson({{"result", true}});
}

BoxAdaptor::Lookup BoxAdaptor::lookupFile(const std::string& remotePath)
{
    Lookup lookup;
    // Without a known id the folder is found or created first, so even a metadata request can
    // create it.
    if (appFolderId().empty()) {
        const json checked = JsonFields::parseResult(checkandCreateKelvraFolder());
        if (checked.value("result", false) != true) {
            lookup.result = checked;
            lookup.failed = true;
            return lookup;
        }
    }
    // The listing is fetched anew for each lookup, so files added or removed by other devices are
    // seen.
    lookup.result = JsonFields::parseResult(getFolderMeta(RemoteBox, appFolderId()));
    if (lookup.result.value("result", false) != true) {
        lookup.failed = true;
        return lookup;
    }
    // Drops the leading slash: "/ab.kelvraattach" is sought as "ab.kelvraattach". The empty path
    // is kept apart because substr(1) would throw on it. Only direct children of the folder can
    // match.
    const std::string name = remotePath.empty() ? remotePath : remotePath.substr(1);
    for (const json& entry : lookup.result.value("Contains", json::array()))
        if (text(entry, "name") == name) {
            lookup.found = true;
            lookup.fileId = text(entry, "id");
            break;
        }
    return lookup;
}

std::string BoxAdaptor::getFileMeta(int, const std::string& remotePath)
{
    refreshIfDue();
    const Lookup lookup = lookupFile(remotePath);
    if (lookup.failed)
        return compactJson(lookup.result);
    // A name that is not listed is answered like a 404 from Box, without another request. The
    // upload queue reads this as a failure and sends the file again.
    if (!lookup.found || lookup.fileId.empty())
        return compactJson({{"error", "404"},
                            {"error_code", 404},
                            {"error_state", OperationFileMeta},
                            {"error_string", "File not found"},
                            {"result", false}});
    const auto response = HttpClient::performGet(prepareRequest(api("/2.0/files/" + lookup.fileId), "", ""));
    KLOG(LogDebug, kTag) << "file metadata status" << response->getStatusCode();
    return responseParse(*response, OperationFileMeta);
}

std::string BoxAdaptor::download(int, const std::string& remotePath, const std::string& localPath)
{
    refreshIfDue();
    // The local file is opened before any request, so an unwritable path costs no network traffic.
    DownloadTarget target(localPath);
    if (!target.isOpen())
        return responseParse(localResponse(kLocalFileNotWritable, "Unable to open local file in write mode."),
                             OperationDownload);
    const Lookup lookup = lookupFile(remotePath);
    if (lookup.failed)
        return compactJson(lookup.result);
    HttpRequest request = prepareRequest(api("/2.0/files/" + lookup.fileId + "/content"), "", "");
    request.setFile(target.file());
    const auto response = HttpClient::performGet(request);
    // The target has to learn whether the transfer worked before either outcome is reported.
    const bool kept = target.finish(!response->isError());
    KLOG(LogDebug, kTag) << "download status" << response->getStatusCode();
    if (response->isError())
        return responseParse(*response, OperationDownload);
    // The request succeeded but the target was not kept, which is reported as an empty download
    // and not as success.
    if (!kept)
        return responseParse(localResponse(kEmptyFileDownloaded, "Empty file downloaded from cloud."),
                             OperationDownload);
    // A successful download answers with the file's metadata, so the caller gets its time,
    // revision and hash from Box.
    return getFileMeta(RemoteBox, remotePath);
}

std::string BoxAdaptor::upload(int, const std::string& remotePath, const std::string& localPath)
{
    refreshIfDue();
    const Lookup lookup = lookupFile(remotePath);
    if (lookup.failed)
        return compactJson(lookup.result);
    // An empty id tells sendUpload that the file is new.
    return sendUpload(remotePath, lookup.found ? lookup.fileId : std::string(), localPath);
}

// A new file goes into the program's folder; an existing one gets a new version.
std::string BoxAdaptor::sendUpload(const std::string& remotePath, const std::string& fileId,
                                   const std::string& localPath)
{
    // Tested before the body is built, so a missing file gets its own error code, which the upload
    // queue uses to set the row aside.
    if (!Utility::isFile(localPath))
        return responseParse(localResponse(kLocalFileMissing, "Local File does not exists."), OperationUpload);
    // The whole body is put together in a temporary file instead of in memory; the system removes
    // it once it is closed.
    FileHandle body(std::tmpfile());
    if (!body)
        return responseParse(localResponse(-1, "Cannot create the upload body"), OperationUpload);
    const bool newFile = fileId.empty();
    // Each part is a delimiter line, its headers, a blank line and its content. A new file names
    // its parent folder in a part of its own, while an existing one is already identified by the
    // id in the URL.
    const std::string head =
        newFile ? "--kelvra_boundary\r\nContent-Disposition: form-data; name=\"parent_id\"\r\n\r\n" + appFolderId() +
                      "\r\n--kelvra_boundary\r\n" +
                      formatString("Content-Disposition: form-data; name=\"filename\"; filename=\"%s\"\r\n",
                                   remotePath.c_str())
                : "--kelvra_boundary\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nfilename\r\n"
                  "--kelvra_boundary\r\n" +
                      formatString("Content-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\n",
                                   remotePath.c_str());
    // The pieces are written in the order of the body, and the first failure stops the chain. The
    // flush brings out write errors that buffering would otherwise hide.
    const bool written = writeText(body.get(), head + "Content-Type: text/plain\r\n\r\n") &&
                         appendFile(body.get(), localPath) && writeText(body.get(), "\r\n--kelvra_boundary--\n\n") &&
                         std::fflush(body.get()) == 0;
    if (!written)
        return responseParse(localResponse(kLocalFileMissing, "Local File does not exists."), OperationUpload);
    // Writing left the position at the end, and sending from there would give an empty body.
    std::rewind(body.get());
    const std::string url =
        newFile ? uploadHost("/api/2.0/files/content") : uploadHost("/api/2.0/files/" + fileId + "/content");
    HttpRequest request = prepareRequest(url, "", kMultipart);
    request.setFile(body.get());
    const auto response = HttpClient::performPost(request);
    KLOG(LogDebug, kTag) << "upload status" << response->getStatusCode() << "new file" << newFile;
    return responseParse(*response, OperationUpload);
}

std::string BoxAdaptor::remove(int, const std::string& remotePath)
{
    refreshIfDue();
    // Nothing is named, so nothing is requested. The empty object has neither a result nor an
    // error.
    if (remotePath.empty())
        return "{}";
    const Lookup lookup = lookupFile(remotePath);
    if (lookup.failed)
        return compactJson(lookup.result);
    const auto response =
        HttpClient::performDelete(prepareRequest(api("/2.0/files/" + lookup.fileId), "", "application/json"));
    KLOG(LogDebug, kTag) << "remove status" << response->getStatusCode();
    return responseParse(*response, OperationRemove);
}

// recursive=true is needed because Box refuses to delete a folder that still has content.
std::string BoxAdaptor::deleteFolder(const std::string& folderId)
{
    refreshIfDue();
    const auto response = HttpClient::performDelete(
        prepareRequest(api("/2.0/folders/" + folderId + "?recursive=true"), "", "application/json"));
    KLOG(LogDebug, kTag) << "delete folder status" << response->getStatusCode();
    return responseParse(*response, OperationRemove);
}

bool BoxAdaptor::clearAllDataFromAdaptor()
{
    const json result = JsonFields::parseResult(deleteFolder(appFolderId()));
    // Forgotten whether or not the deletion worked, so the next lookup searches for the folder
    // again and creates it if it is gone.
    setAppFolderId("");
    return !result.contains("error_code");
}

std::string BoxAdaptor::tokenEndpoint() const { return api("/oauth2/token"); }

// An empty string reports a failed refresh. Otherwise the new tokens are in auth_info, as
// successKeys arranges them for a refresh.
std::string BoxAdaptor::refreshRecord(const HttpResponse& response) const
{
    const json result = JsonFields::parseResult(responseParse(response, OperationRefresh));
    return result.contains("error") ? std::string() : compactJson(result);
}

// Without a token there is nothing to revoke and no request is made. The client id, the secret and
// the token go in the form, so the request carries no access token of its own.
std::string BoxAdaptor::revokeAuthentication()
{
    const std::string token = getAccessToken();
    if (token.empty())
        return "{}";
    const ClientSettings client = clientSettings();
    const std::string form = "client_id=" + urlEscape(client.clientId) +
                             "&client_secret=" + urlEscape(client.clientSecret) + "&token=" + urlEscape(token);
    const auto response = HttpClient::performPost(prepareRequest(api("/oauth2/revoke"), form, kForm, kNoAccessToken));
    KLOG(LogDebug, kTag) << "revoke status" << response->getStatusCode();
    return responseParse(*response, OperationRevoke);
}

std::string BoxAdaptor::getAuthLink(const json& clientSettings)
{
    const CloudServiceSettings::Client client = CloudServiceSettings::signInClient(RemoteBox, clientSettings);
    const OAuthSignIn::Pending pending = OAuthSignIn::begin(RemoteBox);
    // An empty state means that the sign-in could not be started, and the caller gets an empty
    // link.
    if (pending.state.empty())
        return {};
    Url link(CloudServiceSettings::endpoint(CloudServiceSettings::Endpoint::BoxAccount) + "/api/oauth2/authorize");
    link.addQuery("client_id", client.clientId);
    // OAuth returns the state unchanged in the redirect, which ties the answer to the sign-in
    // begun here.
    link.addQuery("state", pending.state);
    link.addQuery("redirect_uri", client.redirectLink);
    link.addQuery("response_type", "code");
    return link.str();
}

std::string BoxAdaptor::getToken(const std::string& code, const std::string& clientId, const std::string& clientSecret)
{
    // The values are escaped because a code or secret may hold characters such as & or +, which
    // have a meaning of their own in a form.
    const std::string form = "code=" + urlEscape(code) + "&client_id=" + urlEscape(clientId) +
                             "&client_secret=" + urlEscape(clientSecret) + "&grant_type=authorization_code";
    // A fresh adaptor only prepares the request; no account is signed in yet, hence
    // kNoAccessToken.
    BoxAdaptor adaptor;
    const auto response =
        HttpClient::performPost(adaptor.prepareRequest(api("/oauth2/token"), form, kForm, kNoAccessToken));
    KLOG(LogDebug, kTag) << "code exchange status" << response->getStatusCode();
    return responseParse(*response, OperationAuthorise);
}

std::string BoxAdaptor::getUserInfo(const std::string& accessToken)
{
    BoxAdaptor adaptor;
    // The token is passed in because it has just been issued and no adaptor holds it yet.
    const auto response = HttpClient::performGet(adaptor.prepareRequest(api("/2.0/users/me"), "", "", accessToken));
    KLOG(LogDebug, kTag) << "account status" << response->getStatusCode();
    return responseParse(*response, OperationAccount);
}

std::string BoxAdaptor::getUserInformation(const std::string& requestText)
{
    const json request = json::parse(requestText, nullptr, false);
    if (!request.is_object())
        return compactJson(signInFailure());
    // Starts out as a failure. acceptRedirect gets it to fill in, and it is returned as it stands
    // when the redirect is not accepted.
    json record = signInFailure();
    const auto accepted = OAuthSignIn::acceptRedirect(RemoteBox, text(request, "auth_result_url"), record);
    if (!accepted)
        return compactJson(record);
    const std::string& code = accepted->code;

    const CloudServiceSettings::Client client = CloudServiceSettings::signInClient(RemoteBox, request);
    const json token = JsonFields::parseResult(getToken(code, client.clientId, client.clientSecret));
    if (token.contains("error") || token.value("result", false) != true) {
        // Only the error keys are copied, so nothing else from the token reply gets into the
        // failure record.
        for (const char* key : {"error", "error_code", "error_string"})
            if (token.contains(key))
                record[key] = token[key];
        return compactJson(record);
    }
    const std::string accessToken = text(token, "access_token");
    json auth = {{"access_token", accessToken},
                 {"refresh_token", text(token, "refresh_token")},
                 {"expires_in", JsonFields::number(token, "expires_in")},
                 {"epoch_expires_in", JsonFields::number(token, "epoch_expires_in")},
                 {"cloud_client_id", client.clientId},
                 {"cloud_client_sceret", client.clientSecret},
                 {"cloud_redirect_link", client.redirectLink}};
    const json account = JsonFields::parseResult(getUserInfo(accessToken));
    if (account.contains("error") || account.contains("error_code")) {
        // Keeps the error details of the account request and lays the standard failure keys over
        // them, so the result is false and the cloud is named.
        json failed = account;
        failed.erase("result");
        failed.update(signInFailure());
        return compactJson(failed);
    }
    // Filled in only after both requests have succeeded, so a failure record carries no tokens.
    record["auth_info"] = auth;
    record["user_info"] = {{"name", text(account, "displayName")},
                           {"email", text(account, "email")},
                           {"user_id", text(account, "user_id")}};
    record["result"] = true;
    return compactJson(record);
}

} // namespace Kelvra
