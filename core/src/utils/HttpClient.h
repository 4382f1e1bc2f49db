#pragma once

#include <memory>
#include <string>

namespace Kelvra {

class HttpRequest;
class HttpResponse;

// Runs one transfer per call on a fresh handle and never throws: every outcome, a refused or
// failed transfer included, is a response whose status tells what happened (HttpResponse::isError).
class HttpClient {
public:
    enum RequestKind {
        Get = 1,
        Post = 2,
        Put = 3,
        PutRaw = 4,
        Delete = 5,
        Patch = 6,
        Propfind = 7,
        Mkcol = 8,
        Move = 9
    };

    static std::unique_ptr<HttpResponse> performQuery(const HttpRequest& request, RequestKind kind);

    static std::unique_ptr<HttpResponse> performGet(const HttpRequest& request);
    static std::unique_ptr<HttpResponse> performPost(const HttpRequest& request);
    static std::unique_ptr<HttpResponse> performPut(const HttpRequest& request, bool raw);
    static std::unique_ptr<HttpResponse> performDelete(const HttpRequest& request);
    static std::unique_ptr<HttpResponse> performPatch(const HttpRequest& request);
    static std::unique_ptr<HttpResponse> performPropfind(const HttpRequest& request);
    static std::unique_ptr<HttpResponse> performMkcol(const HttpRequest& request);
};

// Percent-encodes every byte but A-Z a-z 0-9 - . _ ~ (for form-encoded bodies); empty on failure.
std::string urlEscape(const std::string& text);

} // namespace Kelvra
