/*
 * Keeps a vault's remote files as CloudKit records, one record per file name, with the bytes held
 * in an asset field of the record. JSON calls on the private database go through post(), which
 * builds the address from the stored container and tokens and takes over a renewed web token from
 * the answer. Asset bytes travel separately, to or from addresses that CloudKit hands out, and
 * responseParse() turns answers into the flat JSON callers receive. The container, tokens and
 * callback are shared state guarded by mutex_, which is not held during network calls.
 * setAuthentication() has to supply that state before record operations can address a container.
 */
#include "sync/adapter/ICloudAdaptor.h"

#include "sync/adapter/CloudServiceSettings.h"
#include "sync/adapter/DownloadTarget.h"
#include "sync/adapter/JsonFields.h"
#include "sync/adapter/LocalResponse.h"
#include "utils/FileHandle.h"
#include "utils/FormatString.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Url.h"
#include "utils/Utility.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

using json = nlohmann::json;
using JsonFields::text;

namespace {

constexpr const char* kTag = "ICloudAdaptor";
// Used when records are created, updated and queried for clearing. Records stored under another
// type would not be found by clearAllDataFromAdaptor().
constexpr const char* kRecordType = "KelvraRecord";
// Written by the upload steps and read back by recordKeys(), so both sides must agree: with
// another name, records already stored would appear to have no asset and no download address.
constexpr const char* kAssetField = "TarnovaFile";
constexpr const char* kTokenHeader = "X-Apple-CloudKit-Web-Auth-Token";
// Bounds the loop in clearAllDataFromAdaptor(), so that a service that keeps returning a
// continuation marker cannot hold it forever.
constexpr int kMostPages = 1000;

std::string cloudKit() { return CloudServiceSettings::endpoint(CloudServiceSettings::Endpoint::CloudKit); }

// HTTP header names are case-insensitive, hence the comparison. The first match wins, and an
// absent header gives an empty string, which saveNewWebAuthTokenFromResponse() takes as "no new
// token".
std::string headerNamed(const HttpResponse& response, const std::string& name)
{
    for (const auto& [key, value] : response.getHeaders())
        if (Utility::equalsIgnoreCase(key, name))
            return Utility::trim(value);
    return {};
}

bool isTlsAddress(const std::string& address) { return address.rfind("https://", 0) == 0; }

// Failure is signalled by the presence of the "error" key, not by its text. CloudKit can report a
// missing record inside an answer with status 200, so NOT_FOUND is mapped to 404 whatever the
// status: status 200 with NOT_FOUND gives error_code 404, while any other code keeps the HTTP
// status.
void setError(json& result, const json& source, int status, int operation)
{
    const std::string code = text(source, "serverErrorCode");
    result["error"] = code;
    result["error_string"] = text(source, "reason");
    result["error_code"] = code == "NOT_FOUND" ? 404 : status;
    result["error_state"] = operation;
}

// Borrows HttpResponse's own classification, so a bare status number is judged by the same rule as
// the responses tested with isError() elsewhere.
bool isErrorStatus(int status)
{
    HttpResponse response;
    response.setStatusCode(status);
    return response.isError();
}

bool hasServerError(const json& value)
{
    return value.is_object() && value.contains("serverErrorCode") && !value["serverErrorCode"].is_null();
}

// Returns a reference into the given value, which must therefore outlive the result. Without a
// records array, or with an empty one, it refers to a shared null, so callers can test is_null()
// or read fields without a separate check.
const json& firstRecord(const json& value)
{
    static const json none;
    const json& records = JsonFields::child(value, "records");
    return records.is_array() && !records.empty() ? records[0] : none;
}

// Expects a record already flattened by fieldsOf(), since the asset is looked up at the top level.
// A record without an asset gets no hash, size or address keys, and download() then reads an empty
// address and stops.
void recordKeys(json& result, const json& record)
{
    const json& asset = JsonFields::child(record, kAssetField);
    if (asset.is_object()) {
        const json& value = JsonFields::child(asset, "value");
        result["content_hash"] = text(value, "fileChecksum");
        result["size"] = static_cast<std::uint32_t>(JsonFields::number(value, "size"));
        result["downloadURL"] = text(value, "downloadURL");
    }
    result["name"] = text(record, "recordName");
    if (record.is_object() && record.contains("modified") && !record["modified"].is_null()) {
        // CloudKit counts milliseconds: the revision keeps them, "modified" is in seconds.
        const std::int64_t stamp = JsonFields::number(record["modified"], "timestamp", 0);
        // A timestamp of 1700000000123 gives modified 1700000000 and revision "1700000000123", so
        // two changes within one second still have different revisions.
        result["modified"] = static_cast<std::uint64_t>(stamp / 1000);
        result["revision"] = std::to_string(stamp);
    }
}

// Works on a copy and lifts each entry of "fields" to the top level, beside recordName and
// modified. An entry with the same name as a top-level key replaces it in the copy.
json fieldsOf(const json& record)
{
    json copy = record;
    if (copy.is_object() && copy.contains("fields") && copy["fields"].is_object())
        for (auto& [key, value] : copy["fields"].items())
            copy[key] = value;
    return copy;
}

// "Unknown user" is used only when nameComponents is not an object. Given "Ada" and family
// "Lovelace" make "Ada Lovelace"; if one part is empty the other stands alone without a stray
// space, and two empty parts give an empty string.
std::string displayNameOf(const json& answer)
{
    const json& names = JsonFields::child(answer, "nameComponents");
    if (!names.is_object())
        return "Unknown user";
    const std::string given = text(names, "givenName");
    const std::string family = text(names, "familyName");
    if (given.empty())
        return family;
    if (family.empty())
        return given;
    return given + " " + family;
}

} // namespace

std::string ICloudAdaptor::privateDatabaseUrl(const std::string& container)
{
    return cloudKit() + "/database/1/" + container + "/production/private";
}

// The order of the tests decides which failure is reported: first a CloudKit error for the whole
// request, then a body that parses to a plain string, then an error on the first record, then a
// bare error status. Testing the status earlier would lose CloudKit's code and reason. Only the
// first record is examined, which suits operations on a single name.
std::string ICloudAdaptor::responseParse(const std::string& body, int status, int operation)
{
    const json value = JsonFields::parseBody(body);
    json result = json::object();
    if (hasServerError(value)) {
        setError(result, value, status, operation);
    } else if (value.is_string() && !body.empty()) {
        result = {{"error", ""}, {"error_string", body}, {"error_code", status}, {"error_state", operation}};
    } else if (hasServerError(firstRecord(value))) {
        setError(result, firstRecord(value), status, operation);
    } else if (isErrorStatus(status)) {
        // An error status is a failure even when its body is empty or names no CloudKit error.
        result = {{"error", ""}, {"error_string", body}, {"error_code", status}, {"error_state", operation}};
    } else if (value.is_object()) {
        // Reached only with a JSON object that carries no error. An operation without a case
        // leaves the result empty, and the caller gets "{}".
        switch (operation) {
        case OperationFileMeta:
        case OperationUpload:
            recordKeys(result, fieldsOf(firstRecord(value)));
            break;
        case OperationRemove:
            result["name"] = text(firstRecord(value), "recordName");
            break;
        case OperationAccount:
            result["email"] = text(value, "email");
            result["user_id"] = text(value, "userRecordName");
            result["displayName"] = displayNameOf(value);
            break;
        default:
            break;
        }
    }
    return result.empty() ? std::string("{}") : compactJson(result);
}

// Accepts the record that getUserInformation() builds. Text that does not parse, or lacks the API
// token or container, leaves all stored state as it was.
void ICloudAdaptor::setAuthentication(const std::string& record)
{
    const json parsed = json::parse(record, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("cloud_api_token") || !parsed.contains("cloud_container") ||
        parsed["cloud_api_token"].is_null() || parsed["cloud_container"].is_null())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    apiToken_ = text(parsed, "cloud_api_token");
    container_ = text(parsed, "cloud_container");
    const std::string token = text(JsonFields::child(parsed, "auth_info"), "webAuthToken");
    // The web token is replaced only for a record of a successful sign-in that holds one. A
    // missing "result" reads as null, which is not equal to true, so the token already in use
    // stays.
    if (parsed.value("result", json()) == true && !token.empty())
        webAuthToken_.assign(token.data(), token.size());
}

void ICloudAdaptor::setAuthRefreshCallback(AuthRefreshCallback callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Held through a shared pointer so that saveNewWebAuthTokenFromResponse() can copy it under
    // the lock and call it afterwards; a callback replaced meanwhile stays alive until that call
    // ends.
    callback_ = std::make_shared<AuthRefreshCallback>(std::move(callback));
}

// One lock covers the container and both tokens, so an address never mixes values from before and
// after a change. The address holds the tokens as of this moment, so it must be built anew for
// each request, as post() does, and should not be logged.
std::string ICloudAdaptor::requestUrl(const std::string& operationPath) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    Url url(privateDatabaseUrl(container_) + "/" + operationPath);
    url.addQuery("ckAPIToken", apiToken_);
    url.addQuery("ckWebAuthToken", std::string(webAuthToken_.data(), webAuthToken_.size()));
    return url.str();
}

// Adds no credentials of its own: those are in the address made by requestUrl(). Asset transfers
// pass CloudKit's address straight in and so send neither token.
HttpRequest ICloudAdaptor::prepareRequest(const std::string& address, const std::string& body,
                                          const std::string& contentType)
{
    HttpRequest request;
    request.setUrl(address);
    request.setHeaders({{"Content-Type", contentType.empty() ? "application/json" : contentType}});
    request.setBody(body);
    return request;
}

std::unique_ptr<HttpResponse> ICloudAdaptor::post(const std::string& operationPath, const json& body)
{
    auto response = HttpClient::performPost(prepareRequest(requestUrl(operationPath), compactJson(body)));
    KLOG(LogDebug, kTag) << operationPath << "status" << response->getStatusCode();
    // A newer token may come with any answer; the one in use may stop working once it has.
    takeNewWebAuthToken(*response);
    return response;
}

std::unique_ptr<HttpResponse> ICloudAdaptor::fetchRecordForFilename(const std::string& name)
{
    // The explicit json::array matters, because nested braces of key and value pairs would
    // otherwise be read as an object. For the name "a" the body is
    // {"records":[{"recordName":"a"}]}.
    return post("records/lookup", {{"records", json::array({{{"recordName", name}}})}});
}

// Creates a record without an asset. upload() needs it for the change tag that the later update
// has to quote.
std::unique_ptr<HttpResponse> ICloudAdaptor::createRecordForFilename(const std::string& name)
{
    return post("records/modify",
                {{"operations", json::array({{{"operationType", "create"},
                                              {"record", {{"recordName", name}, {"recordType", kRecordType}}}}})}});
}

std::unique_ptr<HttpResponse> ICloudAdaptor::getAssetUrlForUpload(const std::string& name)
{
    return post(
        "assets/upload",
        {{"tokens", json::array({{{"fieldName", kAssetField}, {"recordName", name}, {"recordType", kRecordType}}})}});
}

// The upload address is authorised by CloudKit itself: it gets the bytes and no token.
std::unique_ptr<HttpResponse> ICloudAdaptor::uploadAssetToUrl(const std::string& address,
                                                              const std::string& localPath) const
{
    // The request gets only the raw pointer from this handle, so the handle must stay in scope
    // until performPost() has returned.
    FileHandle file = openFile(localPath, false);
    if (!file)
        return std::make_unique<HttpResponse>(
            localResponse(kLocalFileMissing, R"({ "error": "Local file doesn't exist for upload")"));
    if (!isTlsAddress(address))
        return std::make_unique<HttpResponse>(localResponse(-1, "Asset upload address is not a TLS address"));
    HttpRequest request = prepareRequest(address, "", "application/octet-stream");
    request.setFile(file.get());
    auto response = HttpClient::performPost(request);
    KLOG(LogDebug, kTag) << "asset upload status" << response->getStatusCode();
    return response;
}

// The change tag states which version of the record is being updated. CloudKit refuses an "update"
// whose tag is out of date, so a change made by another device in between is reported as an error
// instead of being overwritten.
std::unique_ptr<HttpResponse> ICloudAdaptor::updateUploadedAssetInRecord(const std::string& name, const json& asset,
                                                                         const std::string& changeTag)
{
    const json record = {{"fields", {{kAssetField, {{"value", asset}}}}},
                         {"recordChangeTag", changeTag},
                         {"recordName", name},
                         {"recordType", kRecordType}};
    return post("records/modify", {{"operations", json::array({{{"operationType", "update"}, {"record", record}}})}});
}

// "forceDelete" needs no change tag, so records can be deleted by name alone without looking them
// up first. Errors for single names come back inside the records of the answer, so callers passing
// several names must check each one.
std::unique_ptr<HttpResponse> ICloudAdaptor::deleteRecordsForFilenames(const std::vector<std::string>& names)
{
    json operations = json::array();
    for (const std::string& name : names)
        operations.push_back({{"operationType", "forceDelete"}, {"record", {{"recordName", name}}}});
    return post("records/modify", {{"operations", operations.empty() ? json() : operations}});
}

void ICloudAdaptor::takeNewWebAuthToken(const HttpResponse& response)
{
    saveNewWebAuthTokenFromResponse(headerNamed(response, kTokenHeader));
}

// Stores the token before announcing it, so requests built from then on already use it. An empty
// token means the answer brought none and must not wipe the current one.
void ICloudAdaptor::saveNewWebAuthTokenFromResponse(const std::string& token)
{
    if (token.empty())
        return;
    std::shared_ptr<AuthRefreshCallback> callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        webAuthToken_.assign(token.data(), token.size());
        callback = callback_;
    }
    // Called after the lock is released: mutex_ is not recursive, so a callback that used this
    // adaptor, for example through setAuthentication(), would otherwise deadlock.
    if (callback && *callback)
        (*callback)(compactJson({{"webAuthToken", token}}));
}

std::string ICloudAdaptor::getFileMeta(int, const std::string& name)
{
    const auto response = fetchRecordForFilename(name);
    return responseParse(response->getBody(), response->getStatusCode(), OperationFileMeta);
}

// An asset address that is not TLS, an error answer or an empty body never becomes the local
// file: the bytes go to a temporary file that replaces it only when the transfer worked.
std::string ICloudAdaptor::download(int, const std::string& name, const std::string& localPath)
{
    const auto lookup = fetchRecordForFilename(name);
    // A lookup failure is returned as it stands, so its error_state names the metadata operation
    // and not the download.
    json meta = JsonFields::parseResult(responseParse(lookup->getBody(), lookup->getStatusCode(), OperationFileMeta));
    if (meta.contains("error"))
        return compactJson(meta);
    const std::string address = text(meta, "downloadURL");
    // A record that exists without an asset also ends here, for instance one created by an upload
    // that stopped before its last step. The answer keeps the record's keys and adds error_code
    // 404.
    if (address.empty() || !isTlsAddress(address)) {
        meta["error_code"] = 404;
        meta["error_state"] = OperationDownload;
        return compactJson(meta);
    }
    DownloadTarget target(localPath);
    if (!target.isOpen())
        return responseParse("Cannot open file to write download", kLocalFileNotWritable, OperationDownload);
    HttpRequest request = prepareRequest(address, "");
    request.setFile(target.file());
    const auto response = HttpClient::performGet(request);
    // Must run for failed transfers too, since it is told whether the temporary file may replace
    // the local one. After a successful response, a false result is reported below as an empty
    // file.
    const bool kept = target.finish(!response->isError());
    KLOG(LogDebug, kTag) << "asset download status" << response->getStatusCode();
    if (response->isError()) {
        // Keeps error_string from being blank: a 503 without a body is reported as "503".
        const std::string body =
            response->getBody().empty() ? std::to_string(response->getStatusCode()) : response->getBody();
        return compactJson({{"error", ""},
                            {"error_string", body},
                            {"error_code", response->getStatusCode()},
                            {"error_state", OperationDownload}});
    }
    if (!kept)
        return compactJson({{"error", ""},
                            {"error_string", "Empty file downloaded from cloud."},
                            {"error_code", kEmptyFileDownloaded},
                            {"error_state", OperationDownload}});
    // The metadata is looked up again, so the caller gets the record's state after the transfer
    // and not the one read before it.
    return getFileMeta(RemoteICloud, name);
}

std::string ICloudAdaptor::upload(int, const std::string& name, const std::string& localPath)
{
    // An answer that is no JSON or carries an error status ends the upload with its own failure.
    const auto notJson = [](const HttpResponse& r) {
        // The steps below parse bodies with the throwing form of json::parse, so this test has to
        // come before each of them.
        return r.isError() || json::parse(r.getBody(), nullptr, false).is_discarded();
    };

    const auto lookup = fetchRecordForFilename(name);
    if (notJson(*lookup))
        return responseParse(lookup->getBody(), lookup->getStatusCode(), OperationUpload);
    // Copied, not bound by reference, because the parsed document is a temporary that ends with
    // this statement.
    json record = firstRecord(json::parse(lookup->getBody()));
    if (hasServerError(record)) {
        // NOT_FOUND is the normal case for a new file and leads to creation. Any other record
        // error ends the upload; passing the record alone puts its serverErrorCode at the top
        // level, where responseParse() looks first.
        if (text(record, "serverErrorCode") != "NOT_FOUND")
            return responseParse(compactJson(record), lookup->getStatusCode(), OperationUpload);
        record = json();
    }
    // Null after NOT_FOUND, and also when the lookup returned no records at all.
    if (record.is_null()) {
        const auto created = createRecordForFilename(name);
        if (notJson(*created))
            return responseParse(created->getBody(), created->getStatusCode(), OperationUpload);
        const json answer = json::parse(created->getBody());
        // A refusal may come for the whole request or only for the record, and neither has to show
        // in the HTTP status. Without a record there would be no change tag for the final update.
        if (hasServerError(answer) || hasServerError(firstRecord(answer)) || firstRecord(answer).is_null())
            return responseParse(created->getBody().empty() ? "no record created" : created->getBody(),
                                 created->getStatusCode(), OperationUpload);
        record = firstRecord(answer);
    }
    // Upload addresses are requested per record and field. One token was asked for, so only the
    // first entry of the list is used.
    const auto tokens = getAssetUrlForUpload(name);
    if (notJson(*tokens))
        return responseParse(tokens->getBody(), tokens->getStatusCode(), OperationUpload);
    const json tokenAnswer = json::parse(tokens->getBody());
    const json& list = JsonFields::child(tokenAnswer, "tokens");
    if (hasServerError(tokenAnswer) || !list.is_array() || list.empty())
        return responseParse(compactJson(tokenAnswer), tokens->getStatusCode(), OperationUpload);
    const auto uploaded = uploadAssetToUrl(text(list[0], "url"), localPath);
    // The byte transfer does not go through post(), so a renewed token has to be picked up here,
    // before the update below builds its address.
    takeNewWebAuthToken(*uploaded);
    if (notJson(*uploaded))
        return responseParse(uploaded->getBody(), uploaded->getStatusCode(), OperationUpload);
    const json assetAnswer = json::parse(uploaded->getBody());
    if (hasServerError(assetAnswer) || uploaded->isError())
        return responseParse(compactJson(assetAnswer), uploaded->getStatusCode(), OperationUpload);
    // CloudKit's description of the stored bytes is handed back unchanged as the field's value.
    // Until the update succeeds, the record does not refer to the new bytes.
    const json asset =
        assetAnswer.is_object() && assetAnswer.contains("singleFile") ? assetAnswer["singleFile"] : json();
    // The tag comes from the looked-up record, or from the one just created if there was none.
    const auto updated = updateUploadedAssetInRecord(name, asset, text(record, "recordChangeTag"));
    return responseParse(updated->getBody(), updated->getStatusCode(), OperationUpload);
}

std::string ICloudAdaptor::remove(int, const std::string& name)
{
    const auto deleted = deleteRecordsForFilenames({name});
    return responseParse(deleted->getBody(), deleted->getStatusCode(), OperationRemove);
}

// Records are addressed by name alone, without folders. The empty object has no "error" key, so
// callers do not see this as a failure.
std::string ICloudAdaptor::createFolder(int, const std::string&)
{
    KLOG(LogDebug, kTag) << "Unsupported method";
    return "{}";
}

std::string ICloudAdaptor::getFolderMeta(int, const std::string&)
{
    KLOG(LogDebug, kTag) << "Unsupported method";
    return "{}";
}

// Every record of the program, page by page, is deleted; true when all of them went.
bool ICloudAdaptor::clearAllDataFromAdaptor()
{
    std::string marker;
    for (int page = 0; page < kMostPages; ++page) {
        json query = {{"query", {{"recordType", kRecordType}}}};
        if (!marker.empty())
            query["continuationMarker"] = marker;
        const auto response = post("records/query", query);
        const json answer = json::parse(response->getBody(), nullptr, false);
        // Any failure ends the run with false. Pages handled before it stay deleted, and a
        // repeated call queries again from the start.
        if (response->isError() || !answer.is_object() || hasServerError(answer))
            return false;
        std::vector<std::string> names;
        const json& records = JsonFields::child(answer, "records");
        if (records.is_array())
            for (const json& r : records)
                names.push_back(text(r, "recordName"));
        // A page may hold no records and still carry a marker, so an empty one skips the deletion
        // but does not end the loop.
        if (!names.empty()) {
            const auto deleted = deleteRecordsForFilenames(names);
            const json result = json::parse(deleted->getBody(), nullptr, false);
            if (deleted->isError() || !result.is_object() || hasServerError(result))
                return false;
            // The request can succeed while single records fail, so each one is checked. NOT_FOUND
            // counts as deleted, since the record is gone either way.
            for (const json& r : JsonFields::child(result, "records"))
                if (hasServerError(r) && text(r, "serverErrorCode") != "NOT_FOUND")
                    return false;
        }
        marker = text(answer, "continuationMarker");
        if (marker.empty())
            return true;
    }
    // Reached only when the page limit is used up with a marker still pending, so records may
    // remain.
    return false;
}

// Asks for the current user without a web token. CloudKit answers such a call with an
// authentication error that carries the sign-in address, so the status is deliberately not treated
// as a failure here. Missing settings give an empty string.
std::string ICloudAdaptor::getAuthLink(const json& data)
{
    if (!data.is_object() || !data.contains("cloud_api_token") || !data.contains("cloud_container") ||
        data["cloud_api_token"].is_null() || data["cloud_container"].is_null())
        return {};
    const std::string address =
        formatString("%s/users/current?ckAPIToken=%s", privateDatabaseUrl(text(data, "cloud_container")).c_str(),
                     text(data, "cloud_api_token").c_str());
    const auto response = HttpClient::performGet(prepareRequest(address, ""));
    KLOG(LogDebug, kTag) << "sign-in link status" << response->getStatusCode();
    return text(json::parse(response->getBody(), nullptr, false), "redirectURL");
}

// Works from its arguments and not from the stored tokens, because it runs during sign-in, before
// setAuthentication() has a token to store. It asks the container's public database, unlike the
// record operations.
std::string ICloudAdaptor::getUserInfo(const std::string& sessionToken, const std::string& apiToken,
                                       const std::string& container)
{
    Url url(cloudKit() + "/database/1/" + container + "/production/public/users/caller");
    url.addQuery("ckAPIToken", apiToken);
    url.addQuery("ckSession", sessionToken);
    const auto response = HttpClient::performGet(prepareRequest(url.str(), ""));
    KLOG(LogDebug, kTag) << "user lookup status" << response->getStatusCode();
    return responseParse(response->getBody(), response->getStatusCode(), OperationAccount);
}

// Turns the address reached after sign-in into the account record that setAuthentication() reads.
// All three keys must be present and not null, or the answer is "{}"; an empty auth_result_url is
// accepted and gives a record with result false and no error keys.
std::string ICloudAdaptor::getUserInformation(const std::string& requestText)
{
    const json request = json::parse(requestText, nullptr, false);
    for (const char* key : {"cloud_api_token", "cloud_container", "auth_result_url"})
        if (!request.is_object() || !request.contains(key) || request[key].is_null())
            return "{}";
    json record = json::object();
    bool signedIn = false;
    const std::string address = text(request, "auth_result_url");
    if (!address.empty()) {
        std::string token;
        try {
            // An address that cannot be parsed leaves the token empty. The lookup still runs, and
            // its answer decides the outcome.
            token = Url(address).queryValue("ckWebAuthToken");
        } catch (const Url::parse_error&) {
        }
        const json user = JsonFields::parseResult(
            getUserInfo(token, text(request, "cloud_api_token"), text(request, "cloud_container")));
        // An answer without a user id counts as a failed sign-in even if it reports no error, and
        // then gets a 404 of its own so that the caller always finds an error_code.
        if (user.contains("error") || user.contains("error_code") || text(user, "user_id").empty()) {
            record = user;
            if (!record.contains("error_code"))
                record.update({{"error", ""},
                               {"error_code", 404},
                               {"error_state", OperationAccount},
                               {"error_string", "No user in the answer"}});
        } else {
            record["auth_info"] = {{"webAuthToken", token}};
            record["user_info"] = {{"name", text(user, "displayName")},
                                   {"email", text(user, "email")},
                                   {"user_id", text(user, "user_id")}};
            record["user_id"] = text(user, "user_id");
            signedIn = true;
        }
    }
    // These keys are added to failed records as well, so the caller can tell which service and
    // container the attempt was for. Only a true result lets setAuthentication() take the web
    // token.
    record["result"] = signedIn;
    record["cloud"] = "iCloud";
    record["cloud_id"] = RemoteICloud;
    record["cloud_api_token"] = request["cloud_api_token"];
    record["cloud_container"] = request["cloud_container"];
    return compactJson(record);
}

} // namespace Kelvra
