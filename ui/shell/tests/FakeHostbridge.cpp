// A stand-in for the platform bridge library whose behaviour the build picks:
// FAKE_MISSING_LAST leaves out the last export looked up, FAKE_HANG never
// answers whether the consent prompt is supported.
#define HOSTBRIDGE_BUILDING
#include <hostbridge/Hostbridge.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

void replyLater(hostbridge_callback callback, int code, const char* text)
{
    char* copy = strdup(text);
    std::thread([callback, code, copy] { callback(code, copy, static_cast<int>(std::strlen(copy))); }).detach();
}

} // namespace

extern "C" {

HOSTBRIDGE_API int fake_released_count = 0;
HOSTBRIDGE_API int fake_last_dark = -1;

HOSTBRIDGE_API int initialize_foundation(void) { return 0; }
HOSTBRIDGE_API char* get_localstorage_path(int* length) { return *length = 0, nullptr; }
HOSTBRIDGE_API char* get_localcache_path(int* length) { return *length = 0, nullptr; }
#ifndef FAKE_MISSING_LAST
HOSTBRIDGE_API char* get_installed_location(int* length) { return *length = 0, nullptr; }
#endif
HOSTBRIDGE_API void deallocate_object(void* block)
{
    if (block)
        ++fake_released_count;
    std::free(block);
}
HOSTBRIDGE_API int get_startup_state(void) { return HOSTBRIDGE_STARTUP_DISABLED; }
HOSTBRIDGE_API int change_startup_state(bool) { return HOSTBRIDGE_STARTUP_DISABLED; }
HOSTBRIDGE_API bool is_windows_hello_supported(void)
{
#ifdef FAKE_HANG
    std::this_thread::sleep_for(std::chrono::seconds(3));
#endif
    return true;
}
HOSTBRIDGE_API void start_user_authentication(hostbridge_callback callback)
{
    replyLater(callback, HOSTBRIDGE_CODE_CONSENT, "Result_Unlocked");
}
HOSTBRIDGE_API void get_hello_key(const char* data, int length, bool dark, hostbridge_callback callback)
{
    fake_last_dark = dark ? 1 : 0;
    // "mute" sends its peer key and then falls silent, as a helper that stopped would.
    if (length == 4 && std::memcmp(data, "mute", 4) == 0)
        replyLater(callback, HOSTBRIDGE_CODE_HELLO, "402:peer");
    else
        replyLater(callback, HOSTBRIDGE_CODE_HELLO,
                   length == 3 && std::memcmp(data, "pem", 3) == 0 ? "102:abc" : "101:x");
}
HOSTBRIDGE_API void set_hello_key(const char*, int, bool, hostbridge_callback) {}
HOSTBRIDGE_API void delete_hello_key(hostbridge_callback) {}
}
