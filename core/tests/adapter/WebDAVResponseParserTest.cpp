// WebDAV answers into remote results: multistatus bodies of several servers' dialects, and the
// status of the other requests.
#include "sync/adapter/WebDAVResponseParser.h"
#include "utils/HttpResponse.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Kelvra;
using json = nlohmann::json;

namespace {

// Builds a response by hand, so these tests need no server. The status may be any number, also one
// that is no HTTP status.
HttpResponse answer(int status, const std::string& body, const std::string& url = "http://h/dav/")
{
    HttpResponse response;
    response.setStatusCode(status);
    response.setBody(body);
    response.setUrl(url);
    return response;
}

// Takes a new parser for each call, so no resources of an earlier body remain. The result must be
// JSON text: a good download gives an empty string, which json::parse would reject with an
// exception, so it is checked without this helper.
json parsed(int status, const std::string& body, WebDAVRequestKind kind, const std::string& path = "")
{
    return json::parse(WebDAVResponseParser().parse(answer(status, body), kind, path));
}

// The folder comes first and its file second, an order the tests rely on. The elements mix the
// prefixes D and lp1, both bound to DAV:, and only the file's entity tag is weak.
const char* kApacheListing = R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:" xmlns:ns0="DAV:">
<D:response xmlns:lp1="DAV:" xmlns:lp2="http://apache.org/dav/props/">
<D:href>/dav/Kelvra/</D:href>
<D:propstat><D:prop>
<lp1:resourcetype><D:collection/></lp1:resourcetype>
<lp1:getlastmodified>Tue, 15 Dec 2026 22:40:46 GMT</lp1:getlastmodified>
<lp1:getetag>"1000-662b3d961fb29"</lp1:getetag>
</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>
</D:response>
<D:response xmlns:lp1="DAV:">
<D:href>/dav/Kelvra/vault.kelvradbsync</D:href>
<D:propstat><D:prop>
<lp1:resourcetype/>
<lp1:creationdate>2026-12-15T22:40:46Z</lp1:creationdate>
<lp1:getcontentlength>6</lp1:getcontentlength>
<lp1:getlastmodified>Tue, 15 Dec 2026 22:41:02 GMT</lp1:getlastmodified>
<lp1:getetag>W/"6-662b3da5aebef"</lp1:getetag>
</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>
</D:response>
</D:multistatus>)";

} // namespace

TEST(WebDAVResponseParser, ReadsTheNamespaceDialects)
{
    // What counts is the namespace, not the prefix: lp1 works once it is bound to DAV:, while the
    // familiar d bound to another namespace finds nothing. The row with two propstat blocks shows
    // that the first decides, since the 200 in the second does not bring the response back.
    const struct {
        const char* name;
        const char* body;
        std::size_t resources;
    } cases[] = {
        {"default namespace",
         R"(<multistatus xmlns="DAV:"><response><href>/a.x</href><propstat><prop><getcontentlength>3</getcontentlength></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)",
         1},
        {"prefix lp1",
         R"(<lp1:multistatus xmlns:lp1="DAV:"><lp1:response><lp1:href>/a.x</lp1:href><lp1:propstat><lp1:prop><lp1:getcontentlength>3</lp1:getcontentlength></lp1:prop><lp1:status>HTTP/1.1 200 OK</lp1:status></lp1:propstat></lp1:response></lp1:multistatus>)",
         1},
        {"no DAV: declaration, prefixed elements are not found",
         R"(<d:multistatus xmlns:d="urn:other"><d:response><d:href>/a.x</d:href><d:propstat><d:prop/><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>)",
         0},
        {"first propstat 404 drops the response",
         R"(<D:multistatus xmlns:D="DAV:"><D:response><D:href>/a.x</D:href><D:propstat><D:prop/><D:status>HTTP/1.1 404 Not Found</D:status></D:propstat><D:propstat><D:prop/><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>)",
         0},
        {"not XML", "<html><body>hello", 0},
    };
    for (const auto& c : cases) {
        WebDAVResponseParser parser;
        // A body that is no XML has to end in an empty list here and not in an exception, which
        // would fail the test.
        parser.parseMultistatus(c.body);
        EXPECT_EQ(parser.resources().size(), c.resources) << c.name;
    }
}

TEST(WebDAVResponseParser, ListsAFolderWithItsEntries)
{
    // The path asked for becomes the name of the listing. The server reports the folder itself
    // among its entries, and it stays in "Contains", so a caller must expect it there.
    const json listing = parsed(207, kApacheListing, WebDAVRequestKind::FolderListing, "/");
    EXPECT_EQ(listing["name"], "/");
    ASSERT_EQ(listing["Contains"].size(), 2u) << listing;
    const json& folder = listing["Contains"][0];
    // The name is the last part of the address with the final slash ignored, so /dav/Kelvra/ gives
    // "Kelvra", while "path" keeps the address as the server sent it.
    EXPECT_EQ(folder["name"], "Kelvra");
    EXPECT_EQ(folder["type"], "folder");
    EXPECT_EQ(folder["path"], "/dav/Kelvra/");
    const json& file = listing["Contains"][1];
    EXPECT_EQ(file["name"], "vault.kelvradbsync");
    EXPECT_EQ(file["type"], "file");
    EXPECT_EQ(file["extension"], "kelvradbsync");
    EXPECT_EQ(file["size"], 6);
    // 22:40:46 in ISO form, and 22:41:02 in HTTP form on the next line, are 16 seconds apart, as
    // are 1797374446 and 1797374462. Both date formats end up on the same scale.
    EXPECT_EQ(file["created"], 1797374446);
    EXPECT_EQ(file["modified"], 1797374462) << "the HTTP date as seconds since 1970";
    EXPECT_EQ(file["modifiedString"], "Tue, 15 Dec 2026 22:41:02 GMT");
}

// The revision is the server's entity tag (a weak mark dropped, since servers drop it once the
// file has aged), so that it changes with every stored version, also within one second.
TEST(WebDAVResponseParser, FileMetadataNamesTheStoredVersion)
{
    WebDAVResponseParser parser;
    parser.parseMultistatus(kApacheListing);
    ASSERT_EQ(parser.resources().size(), 2u);
    // Only the W/ is cut off; the quotes belong to the tag and stay.
    EXPECT_EQ(WebDAVResponseParser::revisionOf(parser.resources()[1]), R"("6-662b3da5aebef")");
    // Without a tag the modification time steps in as decimal text. It counts whole seconds, so it
    // cannot tell apart two versions stored within the same one.
    WebDAVResource untagged;
    untagged.modified = 1797374462;
    EXPECT_EQ(WebDAVResponseParser::revisionOf(untagged), "1797374462");

    // A file query reads only the first resource of the answer, so this listing yields the
    // folder's tag and name and not those of the vault file.
    const json meta = parsed(207, kApacheListing, WebDAVRequestKind::FileMeta);
    EXPECT_EQ(meta["revision"], R"("1000-662b3d961fb29")");
    EXPECT_EQ(meta["name"], "Kelvra");
    EXPECT_FALSE(meta.contains("error_code"));

    const json zeroLength = parsed(
        207,
        R"(<D:multistatus xmlns:D="DAV:"><D:response><D:href>/e.kelvraattach</D:href><D:propstat><D:prop><D:getcontentlength>0</D:getcontentlength></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>)",
        WebDAVRequestKind::FileMeta);
    // A length of 0 leaves "size" out altogether, so a reader has to cope with its absence. The
    // type is "file" because no collection was named.
    EXPECT_FALSE(zeroLength.contains("size"));
    EXPECT_EQ(zeroLength["type"], "file");

    // A multistatus without a response is a proper answer that the file is not there. The pages
    // below are well-formed XML with another root, broken markup and nothing at all, and each is
    // an invalid answer instead.
    const json none = parsed(207, R"(<D:multistatus xmlns:D="DAV:"/>)", WebDAVRequestKind::FileMeta);
    EXPECT_EQ(none["error_code"], 404);
    EXPECT_EQ(none["error_string"], "Required resource not found");
    EXPECT_EQ(none["error_state"], 4);
    for (const char* page : {"<html/>", "<html><body>Sign in to the network", ""}) {
        const json other = parsed(200, page, WebDAVRequestKind::FileMeta);
        EXPECT_EQ(other["error_code"], -979) << page;
        EXPECT_EQ(other["error_state"], 4) << page;
    }
    // A listing reports such a page differently: it has no entries, and "Contains" reads as null.
    EXPECT_TRUE(parsed(200, "<html/>", WebDAVRequestKind::FolderListing)["Contains"].is_null());
}

TEST(WebDAVResponseParser, MapsStatusesByRequest)
{
    // The state follows the kind of request and the text follows the status, except that 405 to a
    // folder creation means the folder exists. A server's own body replaces the standard text, as
    // "disk on fire" does, and 7, which is no HTTP status, gets the general sentence.
    const struct {
        WebDAVRequestKind kind;
        int status;
        const char* body;
        int state;
        const char* text;
    } cases[] = {
        {WebDAVRequestKind::CreateFolder, 405, "", 6, "The resource you tried to create already exists."},
        {WebDAVRequestKind::FileMeta, 405, "", 4, "Method Not Allowed"},
        {WebDAVRequestKind::Download, 404, "", 7,
         "The origin server did not find a current representation for the target resource or is not willing to "
         "disclose that one exists."},
        {WebDAVRequestKind::Upload, 503, "", 8,
         "Server error response code indicates that the server is not ready to handle the request."},
        {WebDAVRequestKind::Remove, 401, "", 9,
         "The request has not been applied because it lacks valid authentication credentials for the target "
         "resource."},
        {WebDAVRequestKind::Upload, 500, "disk on fire", 8, "disk on fire"},
        {WebDAVRequestKind::Download, 7, "", 7, "There went something wrong."},
    };
    for (const auto& c : cases) {
        const json result = parsed(c.status, c.body, c.kind, "/x");
        EXPECT_EQ(result["error_code"], c.status) << c.text;
        EXPECT_EQ(result["error_state"], c.state) << c.text;
        EXPECT_EQ(result["error_string"], c.text);
        // Results carry the address asked, but for a removal it is left out.
        EXPECT_EQ(result.contains("requestingUrl"), c.kind != WebDAVRequestKind::Remove) << c.text;
    }
    // A success carries an "error_state" as well, so only "error_code" tells a failure from a
    // success.
    const json made = parsed(201, "", WebDAVRequestKind::CreateFolder, "Kelvra");
    EXPECT_EQ(made, json({{"name", "Kelvra"}, {"responsehttpcode", 201}, {"error_state", 6}}));
    EXPECT_EQ(WebDAVResponseParser().parse(answer(200, "bytes"), WebDAVRequestKind::Download, ""), "");
}
