/*
 * Reads a stored response back out: one header by exact name, an error verdict taken from the
 * status alone, and a plain text dump.
 */
#include "utils/HttpResponse.h"

#include "utils/Utility.h"

namespace Kelvra {

std::string HttpResponse::getHeader(const std::string& name) const
{
    auto it = headers_.find(name);
    return it == headers_.end() ? std::string() : Utility::trim(it->second);
}

bool HttpResponse::isError() const
{
    // Zero, the value before any status is set, is no error; neither are 100 to 399 or 600 and
    // above.
    const auto s = statusCode_;
    return s < 0 || (s >= 1 && s <= 99) || (s >= 400 && s <= 599);
}

std::string HttpResponse::toString() const
{
    std::string out = "Http Response String";
    out += "\nUrl : " + url_;
    out += "\nBody : " + body_;
    out += "\nHtppStatus Code : " + std::to_string(statusCode_);
    out += std::string("\nIs File object Available : ") + (fileFlag_ ? "True" : "False");
    out += "\nResponse header size : " + std::to_string(headers_.size());
    out += "\n------HEADERS------\n";
    for (const auto& [name, value] : headers_)
        out += name + " : " + value + "\n";
    return out;
}

} // namespace Kelvra
