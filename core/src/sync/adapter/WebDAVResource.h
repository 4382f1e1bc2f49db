#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// One entry of a WebDAV multistatus answer. Numbers are 0 and texts empty where the answer
// gave nothing.
struct WebDAVResource {
    std::string id;
    std::string etag; // the entity tag as sent, quotes kept
    std::int64_t size = 0;
    std::int64_t modified = 0; // seconds since 1970
    std::string modifiedString;
    std::int64_t created = 0;
    bool isCollection = false;
    std::string path; // the href
    std::string name; // its last segment
    std::string extension;
};

// The request whose answer is parsed; each kind reports its operation number.
enum class WebDAVRequestKind {
    FileMeta = 0,
    FolderListing = 1,
    CreateFolder = 2,
    Download = 3,
    Upload = 4,
    Remove = 5
};

} // namespace Kelvra
