/*
 * Builds the JSON reply text for one finished WebDAV request. Control enters at parse(), which
 * hands over to build() and turns a thrown exception into an error reply. build() settles failed
 * responses by status first, then shapes the reply by request kind. For the two property queries
 * it calls parseMultistatus(), which fills resources_ through readResponse() and readProperty();
 * resourceKeys() then renders the resources as JSON keys. resources_ is the only state and is
 * cleared at the start of each multistatus parse, so results must be read before the next one.
 */
#include "sync/adapter/WebDAVResponseParser.h"

#include "sync/adapter/RemoteAdaptor.h"
#include "utils/HttpResponse.h"
#include "utils/IsoTimestamp.h"
#include "utils/Utility.h"

#include <nlohmann/json.hpp>
#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>

namespace Kelvra {

namespace {

using json = nlohmann::json;

constexpr const char* kUnauthorised =
    "The request has not been applied because it lacks valid authentication credentials for the target resource.";
constexpr const char* kFallbackError = "There went something wrong.";
// The answer of a server that is no WebDAV server (or not only one).
constexpr int kNoWebDAVAnswer = -979;

// The result becomes "error_state" in the replies and tells the reader which operation a reply
// belongs to. The return after the switch serves a value that has no case of its own.
int operationOf(WebDAVRequestKind kind)
{
    switch (kind) {
    case WebDAVRequestKind::FileMeta:
        return OperationFileMeta;
    case WebDAVRequestKind::FolderListing:
        return OperationFolderMeta;
    case WebDAVRequestKind::CreateFolder:
        return OperationCreateFolder;
    case WebDAVRequestKind::Download:
        return OperationDownload;
    case WebDAVRequestKind::Upload:
        return OperationUpload;
    case WebDAVRequestKind::Remove:
        return OperationRemove;
    }
    return OperationFileMeta;
}

// A null result tells build() to use the response body, or kFallbackError when that is empty. The
// 401 test comes first and holds for each kind; the other texts need kind and status together, so
// a 405 reads differently for FileMeta and for CreateFolder.
const char* fixedErrorText(WebDAVRequestKind kind, int status)
{
    if (status == 401)
        return kUnauthorised;
    if (kind == WebDAVRequestKind::FileMeta && status == 405)
        return "Method Not Allowed";
    if (kind == WebDAVRequestKind::CreateFolder && status == 405)
        return "The resource you tried to create already exists.";
    if (kind == WebDAVRequestKind::Download && status == 404)
        return "The origin server did not find a current representation for the target resource or is not willing "
               "to disclose that one exists.";
    if (kind == WebDAVRequestKind::Upload && status == 503)
        return "Server error response code indicates that the server is not ready to handle the request.";
    return nullptr;
}

// The last piece of `text` split at `separator`; a single trailing separator adds no empty piece.
std::string lastPiece(const std::string& text, char separator)
{
    // "/dav/docs/" is cut to "/dav/docs" and gives "docs". "/" is cut to nothing and gives an
    // empty piece, which readResponse() replaces by "/". Text without the separator comes back
    // whole.
    std::string trimmed = text;
    if (!trimmed.empty() && trimmed.back() == separator)
        trimmed.pop_back();
    const std::size_t at = trimmed.rfind(separator);
    return at == std::string::npos ? trimmed : trimmed.substr(at + 1);
}

// A missing element and an element without text both give an empty string, so callers can pass the
// result of a child lookup unchecked.
std::string textOf(const tinyxml2::XMLElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : "";
}

// Bodies and paths come from a server and may hold bytes that are no valid UTF-8. The replace
// handler puts a substitute character there; the default handler would throw, and parse() also
// calls this from its catch block, where a throw would reach the caller.
std::string dumped(const json& value) { return value.dump(1, ' ', false, json::error_handler_t::replace); }

// Builds element names as the document spells them: prefix "D" turns "href" into "D:href", while
// an empty prefix leaves "href". tinyxml2 does not resolve namespaces, so lookups have to use the
// literal prefixed name.
class QualifiedNames {
public:
    explicit QualifiedNames(std::string prefix) : prefix_(std::move(prefix)) {}
    std::string operator()(const char* local) const { return prefix_.empty() ? local : prefix_ + ":" + local; }

private:
    std::string prefix_;
};

// Names are matched by substring, so a property is found whatever its prefix. The branches are
// tried in order and the first match wins; "id" comes last because it is the loosest test and also
// accepts a name such as "x:fileid". Unknown properties leave the resource unchanged.
void readProperty(const tinyxml2::XMLElement& property, const QualifiedNames& q, WebDAVResource& resource)
{
    const std::string name = property.Name();
    const std::string text = textOf(&property);
    if (name.find("creationdate") != std::string::npos) {
        if (!text.empty())
            resource.created = parseIsoTimestamp(text);
    } else if (name.find("getlastmodified") != std::string::npos) {
        resource.modifiedString = text;
        resource.modified = parseIsoTimestamp(text);
    } else if (name.find("getcontentlength") != std::string::npos) {
        // strtoll stops at the first character that is no digit and gives 0 when there is no
        // number, so an odd length does not throw.
        resource.size = text.empty() ? 0 : std::strtoll(text.c_str(), nullptr, 10);
    } else if (name.find("resourcetype") != std::string::npos) {
        if (property.FirstChildElement(q("collection").c_str()))
            resource.isCollection = true;
    } else if (name.find("getetag") != std::string::npos) {
        resource.etag = text;
    } else if (name.find("id") != std::string::npos) {
        resource.id = text;
    }
}

// False means that the entry is to be skipped; the resource may then be half filled and must be
// discarded, as parseMultistatus() does.
bool readResponse(const tinyxml2::XMLElement& response, const QualifiedNames& q, WebDAVResource& resource)
{
    const tinyxml2::XMLElement* href = response.FirstChildElement(q("href").c_str());
    const tinyxml2::XMLElement* propstat = response.FirstChildElement(q("propstat").c_str());
    if (!href || !propstat)
        return false;
    resource.path = textOf(href);
    resource.name = lastPiece(resource.path, '/');
    if (resource.name.empty())
        resource.name = "/";
    const tinyxml2::XMLElement* status = propstat->FirstChildElement(q("status").c_str());
    // A 404 here drops the entry, which is how a valid multistatus can end with no resources. A
    // missing status element drops it too, but a status line without a readable number gives 0 and
    // passes.
    if (!status || WebDAVResponseParser::statusCodeOfLine(textOf(status)) == 404)
        return false;
    const tinyxml2::XMLElement* prop = propstat->FirstChildElement(q("prop").c_str());
    if (!prop)
        return false;
    for (const tinyxml2::XMLElement* p = prop->FirstChildElement(); p; p = p->NextSiblingElement())
        readProperty(*p, q, resource);
    // Only a collection path without any slash is changed: "docs" becomes "docs/", while
    // "/dav/docs" stays. The name was taken from the path earlier and is not affected.
    if (resource.isCollection && resource.path.find('/') == std::string::npos)
        resource.path += "/";
    // "archive.tar.gz" gives "gz"; a name without a dot leaves the extension empty.
    if (resource.name.find('.') != std::string::npos)
        resource.extension = lastPiece(resource.name, '.');
    return true;
}

// Empty texts and zero numbers are left out, so an absent key means that the server gave no usable
// value. A reader must not expect "size" for an empty file.
json resourceKeys(const WebDAVResource& resource)
{
    json keys = json::object();
    if (!resource.id.empty())
        keys["id"] = resource.id;
    if (!resource.etag.empty())
        keys["etag"] = resource.etag;
    if (resource.size != 0)
        keys["size"] = resource.size;
    if (resource.modified != 0)
        keys["modified"] = resource.modified;
    // "etag" above keeps the tag as sent, while "revision" is the form to compare: W/"5f" is
    // stored as the etag, and "5f" with its quotes as the revision.
    const std::string revision = WebDAVResponseParser::revisionOf(resource);
    if (!revision.empty())
        keys["revision"] = revision;
    if (!resource.modifiedString.empty())
        keys["modifiedString"] = resource.modifiedString;
    if (resource.created != 0)
        keys["created"] = resource.created;
    if (!resource.name.empty())
        keys["name"] = resource.name;
    keys["type"] = resource.extension.empty() ? "folder" : "file";
    return keys;
}

} // namespace

// Only the attributes of the root element are searched. xmlns:D="DAV:" gives "D" and xmlns="DAV:"
// gives an empty prefix. A document that declares no such namespace gives the same empty prefix,
// so its elements are looked up by their bare names.
std::string WebDAVResponseParser::davNamespacePrefix(const tinyxml2::XMLDocument& document)
{
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root)
        return {};
    for (const tinyxml2::XMLAttribute* a = root->FirstAttribute(); a; a = a->Next()) {
        if (std::strcmp(a->Value(), "DAV:") != 0)
            continue;
        const std::string name = a->Name();
        const std::size_t colon = name.rfind(':');
        return colon == std::string::npos ? std::string() : name.substr(colon + 1);
    }
    return {};
}

// In "HTTP/1.1 404 Not Found" the first blank is at index 8, and atoi reads 404 from index 9 and
// stops at the next blank. Text after the blank that is no number also gives 0.
int WebDAVResponseParser::statusCodeOfLine(const std::string& line)
{
    const std::size_t blank = line.find(' ');
    return blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
}

std::string WebDAVResponseParser::revisionOf(const WebDAVResource& resource)
{
    // Servers mark a tag weak while the file is still fresh and drop the mark later; the tag
    // itself names the same content.
    std::string etag = resource.etag;
    if (etag.rfind("W/", 0) == 0)
        etag.erase(0, 2);
    if (!etag.empty())
        return etag;
    // Without a tag, a modification time of 1700000000 gives the text "1700000000". A time of 0
    // counts as unknown and gives no revision.
    return resource.modified != 0 ? std::to_string(resource.modified) : std::string();
}

bool WebDAVResponseParser::parseMultistatus(const std::string& body)
{
    // Clearing comes before parsing, so a body that fails leaves no resources of an earlier answer
    // behind.
    resources_.clear();
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(body.data(), body.size()) != tinyxml2::XML_SUCCESS || !document.RootElement())
        return false;
    const QualifiedNames q(davNamespacePrefix(document));
    // The root must be a multistatus in the document's own spelling, so another XML page is
    // refused here. True below promises only the document type: the list may still be empty.
    if (document.RootElement()->Name() != q("multistatus"))
        return false;
    for (const tinyxml2::XMLElement* child = document.RootElement()->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        WebDAVResource resource;
        if (readResponse(*child, q, resource))
            resources_.push_back(std::move(resource));
    }
    return true;
}

// Exceptions derived from std::exception end here as an error reply, so callers get text instead
// of a throw. The code is the same value as kNoWebDAVAnswer.
std::string WebDAVResponseParser::parse(const HttpResponse& response, WebDAVRequestKind kind, const std::string& path)
{
    try {
        return build(response, kind, path);
    } catch (const std::exception& e) {
        return dumped({{"error_code", -979},
                       {"error_string", e.what()},
                       {"requestingUrl", response.getUrl()},
                       {"error_state", operationOf(kind)}});
    }
}

std::string WebDAVResponseParser::build(const HttpResponse& response, WebDAVRequestKind kind, const std::string& path)
{
    const int operation = operationOf(kind);
    // A failed response is answered before its body is read as WebDAV; the body serves at most as
    // the error text.
    if (response.isError()) {
        const int status = response.getStatusCode();
        json result = {{"error_code", status}, {"error_state", operation}};
        if (const char* fixed = fixedErrorText(kind, status))
            result["error_string"] = fixed;
        else
            result["error_string"] = response.getBody().empty() ? kFallbackError : response.getBody();
        if (kind != WebDAVRequestKind::Remove)
            result["requestingUrl"] = response.getUrl();
        return dumped(result);
    }
    switch (kind) {
    case WebDAVRequestKind::FileMeta: {
        // Only a multistatus that lists no live file says the file is not there. Any other good
        // answer (a proxy's or a captive portal's page) says nothing about the file; read as
        // "not found" it would look like a remote emptied on purpose.
        if (!parseMultistatus(response.getBody()))
            return dumped({{"error_code", kNoWebDAVAnswer},
                           {"error_string", "WebDav server sent an invalid response."},
                           {"requestingUrl", response.getUrl()},
                           {"error_state", operation}});
        if (resources_.empty())
            return dumped({{"error_code", 404},
                           {"error_string", "Required resource not found"},
                           {"requestingUrl", response.getUrl()},
                           {"error_state", operation}});
        // One file was asked about, so the first resource that readResponse() accepted is the
        // answer.
        return dumped(resourceKeys(resources_.front()));
    }
    case WebDAVRequestKind::FolderListing: {
        parseMultistatus(response.getBody());
        // Without resources "Contains" is null and not an empty array. The loop then does not run,
        // so nothing is pushed onto the null value.
        json entries = resources_.empty() ? json() : json::array();
        for (const WebDAVResource& resource : resources_) {
            json entry = resourceKeys(resource);
            if (!resource.path.empty())
                entry["path"] = resource.path;
            if (!resource.extension.empty())
                entry["extension"] = resource.extension;
            entries.push_back(std::move(entry));
        }
        return dumped({{"name", path}, {"Contains", entries}});
    }
    case WebDAVRequestKind::CreateFolder:
    case WebDAVRequestKind::Remove:
        return dumped({{"name", path}, {"responsehttpcode", response.getStatusCode()}, {"error_state", operation}});
    // A successful download has no reply text; only its failures, handled above, produce JSON.
    case WebDAVRequestKind::Download:
        return {};
    case WebDAVRequestKind::Upload:
        // Here path names the local file, and the revision is that file's modification time, not a
        // value from the server's response.
        return dumped({{"revision", std::to_string(Utility::fileModificationTime(path))}});
    }
    return {};
}

} // namespace Kelvra
