/*
 * Carries the outcome of one HTTP exchange as plain values: setters fill it, and getters hand out
 * copies that later changes do not touch. It holds no lock, so threads sharing an object must
 * synchronise themselves.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Kelvra {

class HttpResponse {
public:
    using Headers = std::map<std::string, std::string>;

    void setUrl(const std::string& url) { url_ = url; }
    void setHeaders(const Headers& headers) { headers_ = headers; }
    void setStatusCode(std::int32_t status) { statusCode_ = status; }
    void setBody(const std::string& body) { body_ = body; }
    // Takes over a temporary's buffer, which spares a copy of a large body.
    void setBody(std::string&& body) { body_ = std::move(body); }

    std::string getUrl() const { return url_; }
    Headers getHeaders() const { return headers_; }
    std::int32_t getStatusCode() const { return statusCode_; }
    std::string getBody() const { return body_; }
    // The value stored under exactly `name`, white space trimmed; empty when absent.
    std::string getHeader(const std::string& name) const;

    // Negative, 1-99 (transfer failures) and 400-599 are errors.
    bool isError() const;
    std::string toString() const;

private:
    std::string url_;
    // Keys compare case-sensitively, so a lookup must use the stored spelling.
    Headers headers_;
    std::int32_t statusCode_ = 0;
    std::string body_;
    bool fileFlag_ = false;
};

} // namespace Kelvra
