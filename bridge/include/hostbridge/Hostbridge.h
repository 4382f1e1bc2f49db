/* Platform bridge library: the C interface that the main program loads by name.
 *
 * Conventions shared by every export:
 * - Returned strings are blocks of this library's heap holding UTF-8 text and one NUL byte;
 *   their byte length (without the NUL) comes back separately. The receiver owns the block and
 *   gives it back with deallocate_object, which wipes it before releasing it. This holds for the
 *   text handed to a result callback too.
 * - Result callbacks run on a worker thread of the library, never inside the export's own call,
 *   and possibly before that call has returned; two callbacks may run at the same time.
 * - No failure crosses this interface other than through the documented result or callback.
 */
#ifndef HOSTBRIDGE_HOSTBRIDGE_H
#define HOSTBRIDGE_HOSTBRIDGE_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(HOSTBRIDGE_BUILDING)
#define HOSTBRIDGE_API __attribute__((visibility("default")))
#else
#define HOSTBRIDGE_API
#endif

/* Result callback: what kind of result (see the codes below), the text as a returned string,
 * and its byte length. */
typedef void (*hostbridge_callback)(int code, const char* text, int length);

/* Result codes passed to a callback. */
enum {
    HOSTBRIDGE_CODE_CONSENT = 1,       /* "Result_Unlocked" or "Result_Cancelled" */
    HOSTBRIDGE_CODE_CONSENT_ERROR = 2, /* "Result_Error" */
    HOSTBRIDGE_CODE_HELLO = 7          /* a text of the hello helper, or "_uwp_conn_failed" */
};

/* Start-up task states returned by get_startup_state and change_startup_state. */
enum {
    HOSTBRIDGE_STARTUP_DISABLED = 0,
    HOSTBRIDGE_STARTUP_ENABLED = 1,
    HOSTBRIDGE_STARTUP_DISABLED_BY_USER = 2,
    HOSTBRIDGE_STARTUP_DISABLED_BY_POLICY = 3
};

/* 0 on the first call and on every later one: there is no per-thread runtime to set up here. */
HOSTBRIDGE_API int initialize_foundation(void);

/* Package folders. A null result (with *length 0) means the folder cannot be determined. */
HOSTBRIDGE_API char* get_localstorage_path(int* length);
HOSTBRIDGE_API char* get_localcache_path(int* length);
HOSTBRIDGE_API char* get_installed_location(int* length);

/* Wipes and releases a block returned by this library; null does nothing. */
HOSTBRIDGE_API void deallocate_object(void* block);

/* Start-up task: both block until the state is known. */
HOSTBRIDGE_API int get_startup_state(void);
HOSTBRIDGE_API int change_startup_state(bool enable);

/* Consent and hello key. Only is_windows_hello_supported blocks; the others report through the
 * callback (null silences them). get_hello_key and set_hello_key copy `length` bytes at `data`
 * before they return; the buffer need not be NUL-terminated (null data or a negative length
 * count as no bytes). */
HOSTBRIDGE_API bool is_windows_hello_supported(void);
HOSTBRIDGE_API void start_user_authentication(hostbridge_callback callback);
HOSTBRIDGE_API void get_hello_key(const char* data, int length, bool dark, hostbridge_callback callback);
HOSTBRIDGE_API void set_hello_key(const char* data, int length, bool dark, hostbridge_callback callback);
HOSTBRIDGE_API void delete_hello_key(hostbridge_callback callback);

/* Installs the package's voice-command definitions in the background; never reports. */
HOSTBRIDGE_API void install_cortana_definitions(void);

/* Pointer types for callers that resolve the exports by name at run time. */
typedef int (*initialize_foundation_fn)(void);
typedef char* (*get_path_fn)(int* length);
typedef void (*deallocate_object_fn)(void* block);
typedef int (*get_startup_state_fn)(void);
typedef int (*change_startup_state_fn)(bool enable);
typedef bool (*is_windows_hello_supported_fn)(void);
typedef void (*start_user_authentication_fn)(hostbridge_callback callback);
typedef void (*hello_key_fn)(const char* data, int length, bool dark, hostbridge_callback callback);
typedef void (*delete_hello_key_fn)(hostbridge_callback callback);
typedef void (*install_cortana_definitions_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
