#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Kelvra {

// One extra transfer option, applied after the client's own.
struct CurlOption {
    enum Kind : std::uint32_t { Text = 0, Int = 1, Long = 2, IntAlso = 3 };

    int option = 0;    // the transfer library's option number
    std::string value; // passed as text, or read as a decimal number
    std::uint32_t kind = Text;
};

class HttpRequest {
public:
    using Headers = std::map<std::string, std::string>;

    HttpRequest() = default;

    void setUrl(const std::string& url) { url_ = url; }
    void setHeaders(const Headers& headers) { headers_ = headers; }
    // Milliseconds for the whole transfer; -1 sets a low-speed limit instead of a total one.
    void setTimeout(std::int64_t timeoutMs) { timeout_ = timeoutMs; }
    void setBody(const std::string& body) { body_ = body; }
    // Not owned: receives a GET's body, or supplies a POST, PUT or PATCH body.
    void setFile(std::FILE* file) { file_ = file; }
    void setVerifySsl(bool verify) { verifySsl_ = verify; }
    // Refuses plain http, for the address and for every redirect.
    void setHttpsOnly(bool httpsOnly) { httpsOnly_ = httpsOnly; }
    void setCurlOptions(std::vector<CurlOption> options) { curlOptions_ = std::move(options); }

    std::string getUrl() const { return url_; }
    Headers getHeaders() const { return headers_; }
    std::int64_t getTimeout() const { return timeout_; }
    std::string getBody() const { return body_; }
    std::FILE* getFile() const { return file_; }
    bool getVerifySsl() const { return verifySsl_; }
    bool getHttpsOnly() const { return httpsOnly_; }
    std::vector<CurlOption> getCurlOptions() const { return curlOptions_; }

private:
    std::string url_;
    Headers headers_;
    std::int64_t timeout_ = -1;
    std::string body_;
    std::FILE* file_ = nullptr;
    bool verifySsl_ = true;
    bool httpsOnly_ = false;
    std::vector<CurlOption> curlOptions_;
};

} // namespace Kelvra
