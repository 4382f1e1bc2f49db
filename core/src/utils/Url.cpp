/*
 * Splits URL text into decoded, normalised parts and builds text from them again. Parsing is lazy:
 * an accessor calls ensureParsed, and parse cuts the text at its delimiters, checks each piece
 * against a character class table and assigns the members once everything has succeeded. str()
 * goes the other way through build(), which encodes the parts again, so the result can differ in
 * spelling from the input. Malformed text raises parse_error from the first access, and parts that
 * cannot form a URL raise build_error.
 */
#include "utils/Url.h"

#include <array>
#include <optional>
#include <string_view>

namespace Kelvra {

namespace {

constexpr std::uint8_t kUnreserved = 0x01; // letters, digits and -._~!$&'()*+,;=
// Characters that are legal in some parts only have a bit of their own, so a part's rule is the
// union of the bits it admits.
constexpr std::uint8_t kAt = 0x02;
constexpr std::uint8_t kColon = 0x04;
constexpr std::uint8_t kSlash = 0x08;
constexpr std::uint8_t kQuestion = 0x10;
constexpr std::uint8_t kPercent = 0x20;

constexpr std::uint8_t kUserInfoChars = kUnreserved | kColon;
// Parsing admits '%' because escapes are still undecoded at that point. Building leaves it out, so
// a literal percent sign is written as "%25".
constexpr std::uint8_t kPathParse = kUnreserved | kAt | kColon | kSlash | kPercent;
constexpr std::uint8_t kPathBuild = kUnreserved | kAt | kColon | kSlash;
constexpr std::uint8_t kQueryParse = kPathParse | kQuestion;
constexpr std::uint8_t kQueryBuild = kPathBuild | kQuestion;

constexpr std::array<std::uint8_t, 256> makeClassTable()
{
    // Characters not set below stay 0 and belong to no class: '#', '[', ']', space, control
    // characters and bytes from 0x80 up have to arrive percent-encoded.
    std::array<std::uint8_t, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = kUnreserved;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = kUnreserved;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = kUnreserved;
    for (char c : std::string_view("-._~!$&'()*+,;="))
        t[static_cast<unsigned char>(c)] = kUnreserved;
    t['@'] = kAt;
    t[':'] = kColon;
    t['/'] = kSlash;
    t['?'] = kQuestion;
    t['%'] = kPercent;
    return t;
}

constexpr std::array<std::uint8_t, 256> kClasses = makeClassTable();

// The cast matters where char is signed: a byte from 0x80 up would otherwise index before the
// table.
bool inClass(char c, std::uint8_t mask) { return (kClasses[static_cast<unsigned char>(c)] & mask) != 0; }

// An empty text passes, so parts that may not be empty need a test of their own.
bool allInClass(std::string_view s, std::uint8_t mask)
{
    for (char c : s)
        if (!inClass(c, mask))
            return false;
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Changes A to Z only, whatever the locale; other bytes pass through.
std::string toLowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// The message quotes the whole text, including any user info and query values.
Url::parse_error partError(const char* what, std::string_view part, std::string_view text)
{
    return Url::parse_error(std::string(what) + " " + quoted(part) + " in " + quoted(text) + " is invalid");
}

Url::parse_error textError(const char* what, std::string_view text)
{
    return Url::parse_error(std::string(what) + " in " + quoted(text) + " is invalid");
}

// `plusIsSpace` is set for query keys and values; in paths and fragments '+' stands for itself.
// "%41" gives 4 * 16 + 1 = 65, the letter A.
std::string percentDecode(std::string_view s, bool plusIsSpace)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '%') {
            // Digits beyond the end count as invalid, so "%4" at the end of the text throws
            // instead of reading past it.
            const int hi = i + 1 < s.size() ? hexValue(s[i + 1]) : -1;
            const int lo = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                throw Url::parse_error("Invalid percent encoding");
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (plusIsSpace && c == '+') {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

constexpr char kHexUpper[] = "0123456789ABCDEF";

void appendEscaped(std::string& out, unsigned char c)
{
    out.push_back('%');
    out.push_back(kHexUpper[c >> 4]);
    out.push_back(kHexUpper[c & 0x0F]);
}

// Bytes are escaped one by one, so a multi-byte UTF-8 character becomes several escapes.
void percentEncode(std::string& out, std::string_view s, std::uint8_t keep)
{
    for (char c : s) {
        if (inClass(c, keep))
            out.push_back(c);
        else
            appendEscaped(out, static_cast<unsigned char>(c));
    }
}

void queryEncode(std::string& out, std::string_view s, bool isKey)
{
    for (char c : s) {
        if (c == ' ')
            out.push_back('+');
        else if (c == '+' || c == '&' || c == ';' || (isKey && c == '='))
            appendEscaped(out, static_cast<unsigned char>(c));
        else if (inClass(c, kQueryBuild))
            out.push_back(c);
        else
            appendEscaped(out, static_cast<unsigned char>(c));
    }
}

// Resolves "." and ".." and collapses repeated slashes: "/a/./b//../c" becomes "/a/c". The input
// is already decoded, so "%2e%2e" acts as ".." and "%2F" as a separator.
std::string normalisePath(const std::string& decoded)
{
    if (decoded.empty())
        return decoded;
    std::vector<std::string_view> kept;
    std::string_view rest(decoded);
    for (;;) {
        const std::size_t slash = rest.find('/');
        const bool last = slash == std::string_view::npos;
        const std::string_view segment = rest.substr(0, slash);
        if (segment == "..") {
            // A ".." with nothing left to drop is ignored, so a path cannot climb above its start:
            // "/../a" gives "/a".
            if (!kept.empty())
                kept.pop_back();
        } else if (segment == ".") {
            // A final "." leaves an empty last segment, which keeps the trailing slash: "/a/."
            // becomes "/a/".
            if (last)
                kept.emplace_back();
        } else if (!segment.empty() || last) {
            kept.push_back(segment);
        }
        if (last)
            break;
        rest.remove_prefix(slash + 1);
    }
    // The empty segment before a leading slash was dropped above, so the slash is put back here.
    std::string out = decoded.front() == '/' ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i)
            out.push_back('/');
        out.append(kept[i]);
    }
    return out;
}

// Dotted quad of an IPv6 tail; the numbers' values are not checked, as for IPv4 hosts.
bool isDottedQuad(std::string_view s)
{
    int parts = 0;
    std::size_t run = 0;
    for (char c : s) {
        if (c == '.') {
            if (run == 0)
                return false;
            ++parts;
            run = 0;
        } else if (isDigit(c) && run < 3) {
            ++run;
        } else {
            return false;
        }
    }
    // Three dots were counted and digits follow the last one; "1.2.3." fails because its last run
    // is empty.
    return run > 0 && parts == 3;
}

std::string hexGroup(std::uint16_t v)
{
    constexpr char digits[] = "0123456789abcdef";
    std::string out;
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const int d = (v >> shift) & 0xF;
        // Leading zeros are skipped, but the last digit is written regardless: 0x0db8 gives "db8"
        // and 0 gives "0".
        if (d || started || shift == 0) {
            out.push_back(digits[d]);
            started = true;
        }
    }
    return out;
}

// Reads the text between the brackets into eight (or six plus an IPv4 tail)
// 16-bit groups and writes it back in the compressed lower-case form.
// Texts that do not describe one such address give nothing.
std::optional<std::string> normaliseIpv6(std::string_view s)
{
    if (s == "::")
        return std::string("::");
    // front() and back() need a non-empty text; parseAuthority passes at least two characters. A
    // lone colon at either end, as in ":1" or "1:", is refused.
    const bool singleLeading = s.front() == ':' && (s.size() < 2 || s[1] != ':');
    const bool singleTrailing = s.back() == ':' && (s.size() < 2 || s[s.size() - 2] != ':');
    if (singleLeading || singleTrailing)
        return std::nullopt;
    // Drops one colon of a leading or trailing pair. "::1" then splits into an empty part and "1",
    // one gap; with both colons it would show two empty parts and be refused.
    if (s.front() == ':')
        s.remove_prefix(1);
    if (!s.empty() && s.back() == ':')
        s.remove_suffix(1);

    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t colon = s.find(':');
        parts.push_back(s.substr(0, colon));
        if (colon == std::string_view::npos)
            break;
        s.remove_prefix(colon + 1);
    }

    std::string_view tail;
    std::size_t groupCount = 8;
    // A hexadecimal group has at most four characters, so a longer last part can only be an IPv4
    // tail. That tail takes the place of two groups, leaving six.
    if (parts.back().size() > 5) {
        tail = parts.back();
        parts.pop_back();
        groupCount = 6;
        if (!isDottedQuad(tail))
            return std::nullopt;
    }

    std::vector<std::uint16_t> before;
    std::vector<std::uint16_t> after;
    bool gap = false;
    for (std::string_view part : parts) {
        // An empty part marks the "::". A second one is refused, since the zeros could not be
        // divided between two gaps.
        if (part.empty()) {
            if (gap)
                return std::nullopt;
            gap = true;
            continue;
        }
        if (part.size() > 4)
            return std::nullopt;
        unsigned value = 0;
        for (char c : part) {
            const int d = hexValue(c);
            if (d < 0)
                return std::nullopt;
            value = value * 16 + static_cast<unsigned>(d);
        }
        (gap ? after : before).push_back(static_cast<std::uint16_t>(value));
    }
    const std::size_t numbers = before.size() + after.size();
    // A gap must stand for at least one group, so with "::" fewer numbers than groups are
    // required; without it the count must match exactly.
    if (gap ? numbers >= groupCount : numbers != groupCount)
        return std::nullopt;

    // Zeros fill the gap: "2001:db8::1" has two groups before it and one after, so the list grows
    // to 7 and the last group makes 8.
    std::vector<std::uint16_t> groups = before;
    groups.resize(groupCount - after.size(), 0);
    groups.insert(groups.end(), after.begin(), after.end());

    std::size_t bestStart = 0;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < groups.size();) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < groups.size() && groups[j] == 0)
            ++j;
        // The strict comparison keeps the first of equally long runs: "2001:db8:0:0:1:0:0:1"
        // becomes "2001:db8::1:0:0:1".
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }

    std::vector<std::string> texts;
    for (std::uint16_t g : groups)
        texts.push_back(hexGroup(g));
    // Added after the groups, so the positions of the zero run still match the indexes in `texts`.
    if (!tail.empty())
        texts.emplace_back(tail);

    auto join = [&texts](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t i = from; i < to; ++i) {
            if (i > from)
                out.push_back(':');
            out.append(texts[i]);
        }
        return out;
    };
    // A single zero group is written as "0"; "::" stands for two or more.
    if (bestLength < 2)
        return join(0, texts.size());
    // An empty range joins to nothing, so a run at either end, or over all groups, still gives a
    // correct "::".
    return join(0, bestStart) + "::" + join(bestStart + bestLength, texts.size());
}

bool validPort(std::string_view port)
{
    // Five digits at most keep the number within 99999, so stoul cannot overflow before the range
    // test.
    if (port.empty() || port.size() > 5)
        return false;
    for (char c : port)
        if (!isDigit(c))
            return false;
    // "080" is refused, while "0" alone is accepted.
    if (port.size() > 1 && port.front() == '0')
        return false;
    return std::stoul(std::string(port)) <= 65535;
}

bool validScheme(std::string_view scheme)
{
    if (scheme.empty() || !isAlpha(scheme.front()))
        return false;
    for (char c : scheme)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

// The views point into the text being parsed, so they have to be copied before that text changes.
struct Authority {
    std::string_view userInfo;
    std::string host;
    std::string_view port;
    std::int8_t ipVersion = 0;
};

// The first '@' ends the user info; a second one lands in the host and is refused there. User info
// is taken as written, and a '%' in it is an error.
Authority parseAuthority(std::string_view authority, std::string_view text)
{
    Authority a;
    std::string_view hostPort = authority;
    const std::size_t at = authority.find('@');
    if (at != std::string_view::npos) {
        a.userInfo = authority.substr(0, at);
        if (!allInClass(a.userInfo, kUserInfoChars))
            throw textError("User info", text);
        hostPort = authority.substr(at + 1);
    }

    bool hasPort = false;
    if (!hostPort.empty() && hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos)
            throw Url::parse_error("Missing ] in " + quoted(text));
        const std::string_view literal = hostPort.substr(1, close - 1);
        // Recognises a literal such as "v1.abc". 'v' is not a hexadecimal digit, so this form
        // cannot collide with an IPv6 address.
        if (literal.size() >= 3 && literal[0] == 'v' && hexValue(literal[1]) >= 0 && literal[2] == '.') {
            const std::string_view body = literal.substr(3);
            if (!allInClass(body, kUserInfoChars))
                throw textError("Host address", text);
            a.ipVersion = static_cast<std::int8_t>(hexValue(literal[1]));
            a.host = std::string(body);
        } else {
            // The lower bound of two characters is what normaliseIpv6 relies on when it looks at
            // both ends.
            bool ipv6Chars = literal.size() >= 2 && literal.size() <= 254;
            for (char c : literal)
                ipv6Chars = ipv6Chars && (hexValue(c) >= 0 || c == ':' || c == '.');
            std::optional<std::string> normalised;
            if (ipv6Chars)
                normalised = normaliseIpv6(literal);
            if (!normalised)
                throw textError("Host address", text);
            a.ipVersion = 6;
            a.host = std::move(*normalised);
        }
        const std::string_view afterLiteral = hostPort.substr(close + 1);
        if (!afterLiteral.empty() && afterLiteral.front() == ':') {
            hasPort = true;
            a.port = afterLiteral.substr(1);
        }
    } else {
        // The port starts at the first colon, so a further colon falls into the port and fails
        // validPort.
        const std::size_t colon = hostPort.find(':');
        const std::string_view host = hostPort.substr(0, colon);
        bool ipv4 = host.size() >= 7 && host.size() <= 254;
        for (char c : host)
            ipv4 = ipv4 && (isDigit(c) || c == '.');
        if (ipv4) {
            a.ipVersion = 4;
            a.host = std::string(host);
        } else if (allInClass(host, kUnreserved)) {
            a.ipVersion = 0;
            a.host = toLowerAscii(host);
        } else {
            throw textError("Host address", text);
        }
        if (colon != std::string_view::npos) {
            hasPort = true;
            a.port = hostPort.substr(colon + 1);
        }
    }
    // `hasPort` tells a missing port from an empty one: "host" passes, "host:" does not.
    if (hasPort && !validPort(a.port))
        throw partError("Port", a.port, text);
    return a;
}

// Entries end at '&' or ';', and a key may stand without '='. "a=1;b&c=2=3" gives a with "1", b
// with an empty value and c with "2=3".
Url::QueryList splitQuery(std::string_view q, std::string_view text)
{
    Url::QueryList entries;
    if (q.empty())
        return entries;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t keyEnd = q.find_first_of("=;&", pos);
        const std::string_view key =
            q.substr(pos, keyEnd == std::string_view::npos ? std::string_view::npos : keyEnd - pos);
        if (!allInClass(key, kQueryParse))
            throw partError("Query key", key, text);
        std::string_view value;
        std::size_t next = keyEnd;
        if (keyEnd != std::string_view::npos && q[keyEnd] == '=') {
            next = q.find_first_of(";&", keyEnd + 1);
            value = q.substr(keyEnd + 1, next == std::string_view::npos ? std::string_view::npos : next - keyEnd - 1);
            if (!allInClass(value, kQueryParse))
                throw partError("Query value", value, text);
        }
        // Decoding comes after the split, so an escaped "%26" ends up inside a value instead of
        // separating entries.
        std::string decodedKey = percentDecode(key, true);
        entries.emplace_back(std::move(decodedKey), percentDecode(value, true));
        if (next == std::string_view::npos)
            break;
        pos = next + 1;
    }
    return entries;
}

} // namespace

// Stores the text without checking it; errors surface at the first accessor call.
Url::Url(std::string text) : text_(std::move(text)) {}

// A failed parse leaves `parsed_` false, so the next access parses again and throws again.
void Url::ensureParsed()
{
    if (!parsed_)
        parse();
}

const std::string& Url::scheme()
{
    ensureParsed();
    return scheme_;
}

const std::string& Url::userInfo()
{
    ensureParsed();
    return userInfo_;
}

const std::string& Url::host()
{
    ensureParsed();
    return host_;
}

// -1 without an authority, 0 for a host name, 4 or 6 for an address, else the digit of a "v"
// literal.
std::int8_t Url::ipVersion()
{
    ensureParsed();
    return ipVersion_;
}

const std::string& Url::port()
{
    ensureParsed();
    return port_;
}

const std::string& Url::path()
{
    ensureParsed();
    return path_;
}

const Url::QueryList& Url::query()
{
    ensureParsed();
    return query_;
}

const std::string& Url::fragment()
{
    ensureParsed();
    return fragment_;
}

// Returns the first match, comparing decoded keys with case. An absent key and an empty value look
// the same to the caller.
std::string Url::queryValue(const std::string& key)
{
    ensureParsed();
    for (const auto& entry : query_)
        if (entry.first == key)
            return entry.second;
    return {};
}

void Url::addQuery(std::string key, std::string value)
{
    // Parsing must come first: a later parse would replace `query_` and lose the added entry.
    ensureParsed();
    query_.emplace_back(std::move(key), std::move(value));
}

const std::string& Url::str()
{
    ensureParsed();
    text_ = build();
    return text_;
}

void Url::setStr(std::string text)
{
    text_ = std::move(text);
    // The old parts stay in the members until the next access parses the new text.
    parsed_ = false;
}

void Url::clear()
{
    scheme_.clear();
    userInfo_.clear();
    host_.clear();
    port_.clear();
    path_.clear();
    query_.clear();
    fragment_.clear();
    text_.clear();
    ipVersion_ = -1;
    // Marked as parsed because the empty members already describe the empty text.
    parsed_ = true;
}

void Url::parse()
{
    if (text_.empty()) {
        clear();
        return;
    }
    if (text_.size() > kMaxLength)
        throw parse_error("URI is longer than 80000 characters");

    // The views below refer to `text_`, so it must not be modified until the members are assigned.
    const std::string_view text(text_);
    std::string_view scheme;
    std::string_view path;
    std::string_view queryText;
    std::string_view fragment;
    Authority authority;
    bool hasAuthority = false;

    // The first delimiter decides the form. A ':' ahead of the others ends a scheme, so "host:443"
    // has scheme "host" and path "443", while "a/b:c" is a path without a scheme.
    const std::size_t first = text.find_first_of(":/?#");
    if (first == std::string_view::npos) {
        if (!allInClass(text, kPathParse))
            throw partError("Path", text, text);
        path = text;
    } else {
        std::string_view rest = text;
        if (text[first] == ':') {
            scheme = text.substr(0, first);
            if (!validScheme(scheme))
                throw textError("Scheme", text);
            rest = text.substr(first + 1);
        }
        if (rest.substr(0, 2) == "//") {
            const std::size_t end = rest.find_first_of("/?#", 2);
            const std::string_view authorityText =
                rest.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
            authority = parseAuthority(authorityText, text);
            hasAuthority = true;
            // The delimiter stays at the front of `rest`, because the steps below tell path, query
            // and fragment apart by it.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        }
        const std::size_t pathEnd = rest.find_first_of("?#");
        path = rest.substr(0, pathEnd);
        if (!allInClass(path, kPathParse))
            throw partError("Path", path, text);
        rest = pathEnd == std::string_view::npos ? std::string_view() : rest.substr(pathEnd);
        if (!rest.empty() && rest.front() == '?') {
            // The query ends at the first '#'. When `rest` starts with '#' instead, a later '?'
            // belongs to the fragment.
            const std::size_t hash = rest.find('#');
            queryText = rest.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1);
            rest = hash == std::string_view::npos ? std::string_view() : rest.substr(hash);
        }
        if (!rest.empty()) {
            fragment = rest.substr(1);
            if (!allInClass(fragment, kQueryParse))
                throw partError("Fragment", fragment, text);
        }
    }

    // Decoding can throw, so it goes into locals first. Until the assignments below begin, a
    // failure leaves the previous parts untouched.
    std::string newPath = normalisePath(percentDecode(path, false));
    QueryList newQuery = splitQuery(queryText, text);
    std::string newFragment = percentDecode(fragment, false);

    scheme_ = toLowerAscii(scheme);
    userInfo_ = std::string(authority.userInfo);
    host_ = std::move(authority.host);
    port_ = std::string(authority.port);
    path_ = std::move(newPath);
    query_ = std::move(newQuery);
    fragment_ = std::move(newFragment);
    ipVersion_ = hasAuthority ? authority.ipVersion : -1;
    parsed_ = true;
}

std::string Url::build() const
{
    std::string out;
    out.reserve(text_.size() + 16);
    if (!scheme_.empty()) {
        out.append(scheme_);
        out.push_back(':');
    }
    if (!host_.empty()) {
        out.append("//");
        if (!userInfo_.empty()) {
            percentEncode(out, userInfo_, kUserInfoChars);
            out.push_back('@');
        }
        // Names and IPv4 addresses stand bare. IPv6 addresses need brackets, or their colons would
        // read as the start of a port.
        if (ipVersion_ == 0 || ipVersion_ == 4) {
            out.append(host_);
        } else if (ipVersion_ == 6) {
            out.push_back('[');
            out.append(host_);
            out.push_back(']');
        } else {
            out.append("[v");
            out.push_back("0123456789abcdef"[ipVersion_ & 0x0F]);
            out.push_back('.');
            out.append(host_);
            out.push_back(']');
        }
        const bool defaultPort = (port_ == "80" && scheme_ == "http") || (port_ == "443" && scheme_ == "https");
        if (!port_.empty() && !defaultPort) {
            out.push_back(':');
            out.append(port_);
        }
    } else {
        // User info and port are written next to the host, so without one they would be lost
        // silently; an error is raised instead.
        if (!userInfo_.empty())
            throw build_error("User info defined, but host is empty");
        if (!port_.empty())
            throw build_error("Port defined, but host is empty");
        // Without a scheme in front, a colon in the first segment would read back as the end of
        // one.
        if (path_.substr(0, path_.find('/')).find(':') != std::string::npos)
            throw build_error("The first segment of the relative path can't contain ':'");
    }
    if (!path_.empty()) {
        // Without the slash the path would run into the host: "host" and "a" would read back as
        // "hosta".
        if (!host_.empty() && path_.front() != '/')
            throw build_error("Path must start with '/' when host is not empty");
        percentEncode(out, path_, kPathBuild);
    }
    for (std::size_t i = 0; i < query_.size(); ++i) {
        const auto& [key, value] = query_[i];
        if (key.empty())
            throw build_error(i == 0 ? "First query entry has no key" : "A query entry has no key");
        out.push_back(i == 0 ? '?' : '&');
        queryEncode(out, key, true);
        // An empty value is written as the bare key, which splitQuery reads back as the same
        // entry.
        if (!value.empty()) {
            out.push_back('=');
            queryEncode(out, value, false);
        }
    }
    if (!fragment_.empty()) {
        out.push_back('#');
        // A fragment may hold '?' and '/' unescaped, the same set that parse() admits apart from
        // '%'.
        percentEncode(out, fragment_, kQueryBuild);
    }
    return out;
}

} // namespace Kelvra
