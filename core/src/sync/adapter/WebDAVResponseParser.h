#pragma once

#include "sync/adapter/WebDAVResource.h"

#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

namespace Kelvra {

class HttpResponse;

// Turns the answer of one WebDAV request into a remote result text: the 207 multistatus body of
// the two PROPFIND queries into resources, every other answer by its status. One object per answer.
class WebDAVResponseParser {
public:
    // `path` is the request's remote path (create folder, remove, folder listing) or the local
    // file (upload).
    std::string parse(const HttpResponse& response, WebDAVRequestKind kind, const std::string& path);
    // Fills resources() from a multistatus body; a body that is no XML gives none. False when the
    // body is no multistatus document at all.
    bool parseMultistatus(const std::string& body);
    const std::vector<WebDAVResource>& resources() const { return resources_; }

    // The prefix the document uses for the "DAV:" namespace; empty for none or a default namespace.
    static std::string davNamespacePrefix(const tinyxml2::XMLDocument& document);
    // The number after the first blank of a status line ("HTTP/1.1 200 OK" gives 200), 0 for none.
    static int statusCodeOfLine(const std::string& line);
    // The revision of a resource: its entity tag without the weak marker, else its modification
    // time as decimal text, else empty.
    static std::string revisionOf(const WebDAVResource& resource);

private:
    std::string build(const HttpResponse& response, WebDAVRequestKind kind, const std::string& path);

    std::vector<WebDAVResource> resources_;
};

} // namespace Kelvra
