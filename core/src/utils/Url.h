#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Kelvra {

// A URL or relative reference. The text is split into its components only when
// a component is first asked for; components are kept percent-decoded and
// normalised, and str() builds the normalised text back from them.
// Reading a component may parse and so write the object: one thread at a time.
class Url {
public:
    class parse_error : public std::invalid_argument {
    public:
        using std::invalid_argument::invalid_argument;
    };
    class build_error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    using QueryList = std::vector<std::pair<std::string, std::string>>;

    static constexpr std::size_t kMaxLength = 80000;

    Url() = default;
    explicit Url(std::string text);

    // Each reader parses first when needed and so may throw parse_error.
    const std::string& scheme();
    const std::string& userInfo();
    const std::string& host();
    // -1 no authority, 0 registered name, 4 IPv4, 6 IPv6, else the version of a future IP literal.
    std::int8_t ipVersion();
    const std::string& port();
    const std::string& path();
    const QueryList& query();
    const std::string& fragment();

    // Value of the first entry whose key matches exactly; empty when there is none.
    std::string queryValue(const std::string& key);
    void addQuery(std::string key, std::string value);

    // Builds the text from the components (throws build_error when they cannot
    // form a URL), keeps it as the text and returns it.
    const std::string& str();
    void setStr(std::string text);

private:
    void ensureParsed();
    void parse();
    std::string build() const;
    void clear();

    std::string scheme_;
    std::string userInfo_;
    std::string host_;
    std::string port_;
    std::string path_;
    QueryList query_;
    std::string fragment_;
    std::string text_;
    bool parsed_ = false;
    std::int8_t ipVersion_ = -1;
};

} // namespace Kelvra
