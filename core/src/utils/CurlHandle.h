#pragma once
// Owning handles of the transfer library, for the sources that talk to it.

#include <curl/curl.h>

#include <memory>
#include <string>

namespace Kelvra {

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHeaderList = std::unique_ptr<curl_slist, CurlSlistDeleter>;

struct CurlFreeDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlFreeDeleter>;

inline CurlEasyHandle makeCurlEasyHandle() { return CurlEasyHandle(curl_easy_init()); }

// Appends one line; on failure the list stays as it was and false is returned.
inline bool appendLine(CurlHeaderList& list, const std::string& line)
{
    curl_slist* head = curl_slist_append(list.get(), line.c_str());
    if (!head)
        return false;
    list.release();
    list.reset(head);
    return true;
}

// Transfers go over http and https only (https only when asked), also after a redirect, and
// follow at most this many.
constexpr long kMaxRedirects = 10;
constexpr const char* kAllowedProtocols = "http,https";
constexpr const char* kSecureProtocols = "https";

inline void restrictProtocols(CURL* handle, bool httpsOnly = false)
{
    const char* allowed = httpsOnly ? kSecureProtocols : kAllowedProtocols;
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, allowed);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, allowed);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
}

} // namespace Kelvra
