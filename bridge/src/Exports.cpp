// The library's C interface. Every export catches everything: no failure crosses it other
// than through the documented result or callback.
#include "hostbridge/Hostbridge.h"

#include "ConsentSettings.h"
#include "HelloClient.h"
#include "PackageFolders.h"
#include "ReturnedString.h"
#include "StartupTask.h"
#include "UserConsent.h"
#include "Utf8.h"
#include "VoiceCommands.h"
#include "WorkerPool.h"

#include <cstring>
#include <optional>

using namespace Kelvra::Bridge;

namespace {

// Copies the path into a block that the receiver owns. The length is zeroed first, so a missing
// path, text that is not UTF-8 or a failed allocation gives null with length 0; `length` itself
// may be null.
char* returnPath(const std::optional<std::string>& path, int* length)
{
    if (length)
        *length = 0;
    if (!path || !isValidUtf8(*path))
        return nullptr;
    char* block = makeReturnedString(*path);
    if (block && length)
        *length = static_cast<int>(path->size());
    return block;
}

// Takes the folder lookup uncalled and runs it inside the try, so that an exception from the
// lookup or from the copying ends here as a null result. The path exports differ only in the
// lookup they pass.
template <typename Fn>
char* guardedPath(Fn folder, int* length)
{
    try {
        return returnPath(folder(), length);
    } catch (...) {
        // A lookup that throws does so before returnPath has zeroed the length.
        if (length)
            *length = 0;
        return nullptr;
    }
}

// A one-byte flag: any non-zero byte is true, whatever the caller's compiler put in it.
bool flagValue(bool flag)
{
    // Using a bool whose byte is neither 0 nor 1 is undefined behaviour, so the byte is copied out
    // and tested instead; a byte of 2 gives true.
    unsigned char byte = 0;
    std::memcpy(&byte, &flag, 1);
    return byte != 0;
}

// Shared path of the hello key exports: takes over the caller's bytes, then leaves the exchange to
// a worker.
void startHelloExchange(HelloOperation operation, const char* data, int length, bool dark, hostbridge_callback callback)
{
    try {
        // Copied now: the caller may wipe or free its buffer as soon as this returns.
        SecureBuffer copy = data && length > 0 ? SecureBuffer(data, static_cast<std::size_t>(length)) : SecureBuffer();
        // Copying the task copies a pointer and not the bytes. The worker moves the buffer out, so
        // the task is good for one run.
        auto shared = std::make_shared<SecureBuffer>(std::move(copy));
        const bool darkFlag = flagValue(dark);
        WorkerPool::instance().run([operation, shared, darkFlag, callback]() {
            runHelloExchange(operation, std::move(*shared), darkFlag, callback);
        });
    } catch (...) {
    }
}

} // namespace

extern "C" {

HOSTBRIDGE_API int initialize_foundation(void)
{
    // No per-thread runtime exists on this platform: every call succeeds at once, which is what
    // a repeated call after a success reports anyway.
    return 0;
}

HOSTBRIDGE_API char* get_localstorage_path(int* length) { return guardedPath(localStorageFolder, length); }

HOSTBRIDGE_API char* get_localcache_path(int* length) { return guardedPath(localCacheFolder, length); }

HOSTBRIDGE_API char* get_installed_location(int* length) { return guardedPath(installedLocation, length); }

HOSTBRIDGE_API void deallocate_object(void* block) { releaseReturnedString(block); }

// An exception while finding the state reads as disabled.
HOSTBRIDGE_API int get_startup_state(void)
{
    try {
        return StartupTask().state();
    } catch (...) {
        return HOSTBRIDGE_STARTUP_DISABLED;
    }
}

HOSTBRIDGE_API int change_startup_state(bool enable)
{
    try {
        const StartupTask task;
        // Both branches return the resulting state, which may differ from the one asked for.
        return flagValue(enable) ? task.requestEnable() : task.disable();
    } catch (...) {
        return HOSTBRIDGE_STARTUP_DISABLED;
    }
}

HOSTBRIDGE_API bool is_windows_hello_supported(void)
{
    try {
        // The settings are loaded at each call, so an edited file counts from the next call on.
        return ConsentSettings::load().usable();
    } catch (...) {
        return false;
    }
}

HOSTBRIDGE_API void start_user_authentication(hostbridge_callback callback)
{
    try {
        WorkerPool::instance().run([callback]() { runUserConsent(callback); });
    } catch (...) {
    }
}

HOSTBRIDGE_API void get_hello_key(const char* data, int length, bool dark, hostbridge_callback callback)
{
    startHelloExchange(HelloOperation::GetKey, data, length, dark, callback);
}

HOSTBRIDGE_API void set_hello_key(const char* data, int length, bool dark, hostbridge_callback callback)
{
    startHelloExchange(HelloOperation::SetKey, data, length, dark, callback);
}

HOSTBRIDGE_API void delete_hello_key(hostbridge_callback callback)
{
    // Deleting needs no data: null and 0 become an empty buffer, and the appearance flag is fixed
    // to false.
    startHelloExchange(HelloOperation::DeleteKey, nullptr, 0, false, callback);
}

HOSTBRIDGE_API void install_cortana_definitions(void)
{
    try {
        // The source is settled on the calling thread, so nothing is queued when the install
        // folder or the definitions cannot be resolved.
        const auto installed = installedLocation();
        const auto source = installed ? resolvePackageUri(VoiceCommandsUri, *installed) : std::nullopt;
        if (!source)
            return;
        // The task holds its own copy of the source, because the local one is gone once this call
        // returns.
        WorkerPool::instance().run([file = *source]() {
            if (const auto folder = localStorageFolder())
                installVoiceCommandDefinitions(file, *folder);
        });
    } catch (...) {
    }
}

} // extern "C"
