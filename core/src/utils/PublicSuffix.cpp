#include "utils/PublicSuffix.h"

#include <libpsl.h>

#include <memory>

namespace Kelvra {
namespace {

struct PslDeleter {
    void operator()(psl_ctx_t* ctx) const { psl_free(ctx); }
};

// Loaded once; libpsl only reads the context afterwards, so lookups may run on any thread.
const psl_ctx_t* suffixList()
{
    static const std::unique_ptr<psl_ctx_t, PslDeleter> list = [] {
        psl_ctx_t* ctx = psl_latest(nullptr);
        if (!ctx)
            ctx = psl_load_file("/usr/share/publicsuffix/public_suffix_list.dat");
        return std::unique_ptr<psl_ctx_t, PslDeleter>(ctx);
    }();
    return list ? list.get() : psl_builtin();
}

bool isListedSuffix(const psl_ctx_t* list, const std::string& candidate)
{
    // NO_STAR_RULE: a name nobody listed (localhost, corp) is no public suffix here.
    return psl_is_public_suffix2(list, candidate.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

bool isIpLiteral(const std::string& host)
{
    if (host.find(':') != std::string::npos)
        return true; // IPv6, brackets already removed by the URL parser
    bool digit = false;
    for (char c : host) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '.')
            return false;
    }
    return digit;
}

} // namespace

std::string longestPublicSuffix(const std::string& host)
{
    const psl_ctx_t* list = suffixList();
    if (!list || host.empty() || isIpLiteral(host))
        return {};
    // Candidates from the whole host down to its last label; the first listed one is the longest.
    std::size_t start = 0;
    while (start < host.size()) {
        const std::string candidate = host.substr(start);
        if (isListedSuffix(list, candidate))
            return "." + candidate;
        const std::size_t dot = host.find('.', start);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return {};
}

std::string registrableDomain(const std::string& host)
{
    const std::string suffix = longestPublicSuffix(host);
    if (suffix.empty())
        return host;
    if (host.size() <= suffix.size())
        return host; // the host is a public suffix itself
    std::string front = host.substr(0, host.size() - suffix.size());
    const std::size_t dot = front.rfind('.');
    if (dot != std::string::npos)
        front = front.substr(dot + 1);
    if (front.empty())
        return host;
    return front + suffix;
}

} // namespace Kelvra
