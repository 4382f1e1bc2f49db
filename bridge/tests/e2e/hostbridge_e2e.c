/* Loads the bridge library by name, as the main program does, resolves every export, and drives
 * the folders, the start-up task, the voice commands, consent and the hello key end to end
 * against the real hello helper, all inside temporary XDG folders. */
#define _GNU_SOURCE
#include "hostbridge/Hostbridge.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* CHECK adds to this and lets the run go on, so one broken rule doesn't hide later ones; main
   turns a non-zero count into exit status 1. It needs no lock because CHECK runs only on the main
   thread: the callbacks just record into an inbox, and the forked children report by exit status
   or pipe. */
static int failures;

/* The condition is evaluated exactly once, so it may hold the call under test itself. The message
   arguments are evaluated only after a failure. The do/while wrapper makes the macro one
   statement, which the unbraced loops and ifs below depend on. */
#define CHECK(cond, ...)                                                                                   \
    do {                                                                                                   \
        if (!(cond)) {                                                                                     \
            ++failures;                                                                                    \
            fprintf(stderr, "FAIL %s:%d: %s: ", __FILE__, __LINE__, #cond);                                \
            fprintf(stderr, __VA_ARGS__);                                                                  \
            fputc('\n', stderr);                                                                           \
        }                                                                                                  \
    } while (0)

/* ---- the library ---------------------------------------------------------------------------- */

static struct {
    /* Stays open until main closes it; the pointers below lead into the loaded library and must
       not be called after that. */
    void* handle;
    initialize_foundation_fn initialize_foundation;
    get_path_fn get_localstorage_path;
    get_path_fn get_localcache_path;
    get_path_fn get_installed_location;
    deallocate_object_fn deallocate_object;
    get_startup_state_fn get_startup_state;
    change_startup_state_fn change_startup_state;
    is_windows_hello_supported_fn is_windows_hello_supported;
    start_user_authentication_fn start_user_authentication;
    hello_key_fn get_hello_key;
    hello_key_fn set_hello_key;
    delete_hello_key_fn delete_hello_key;
    install_cortana_definitions_fn install_cortana_definitions;
} api;

/* The caller's rule: the exports are looked up in a fixed order, and at the first one that does
 * not resolve the bridge counts as absent. */
static int resolve_in_order(void* handle, const char* const* names, size_t count, void** out)
{
    /* Entries after the first missing name are left untouched, so a caller that zeroes the array
       first can see where the lookup stopped. */
    for (size_t i = 0; i < count; ++i) {
        out[i] = dlsym(handle, names[i]);
        if (!out[i])
            return 0;
    }
    return 1;
}

/* Has to run before the other tests, since they call through the pointers filled in here. That is
   also why a failure ends the program instead of just being counted. */
static void test_exports(void)
{
    /* RTLD_NOW binds the library's own undefined symbols at load time, so an unmet dependency
       shows up here and not in the middle of a later call. RTLD_LOCAL keeps the exports out of the
       global scope, so they are reached through this handle. */
    api.handle = dlopen(HOSTBRIDGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    CHECK(api.handle, "dlopen: %s", dlerror());
    if (!api.handle)
        exit(1);

    /* The position in this list ties a name to its slot in found and to the copy further down.
       Adding or moving an export means changing the list, both counts of 13 and the copies
       together. */
    static const char* const names[] = { "initialize_foundation", "get_localstorage_path",
        "get_localcache_path", "get_installed_location", "deallocate_object", "get_startup_state",
        "change_startup_state", "is_windows_hello_supported", "start_user_authentication", "get_hello_key",
        "set_hello_key", "delete_hello_key", "install_cortana_definitions" };
    void* found[13] = { 0 };
    CHECK(resolve_in_order(api.handle, names, 13, found), "an export is missing");
    /* The lookup stops at the first gap, so the first name reported here is the missing one; names
       reported after it may exist and were simply not looked up. */
    for (int i = 0; i < 13; ++i)
        CHECK(found[i], "%s does not resolve", names[i]);
    if (failures)
        exit(1);
    /* ISO C defines no cast from an object pointer to a function pointer, so the bytes of the
       dlsym result are copied instead. This relies on both kinds of pointer having the same size,
       as POSIX systems provide. */
    memcpy(&api.initialize_foundation, &found[0], sizeof(void*));
    memcpy(&api.get_localstorage_path, &found[1], sizeof(void*));
    memcpy(&api.get_localcache_path, &found[2], sizeof(void*));
    memcpy(&api.get_installed_location, &found[3], sizeof(void*));
    memcpy(&api.deallocate_object, &found[4], sizeof(void*));
    memcpy(&api.get_startup_state, &found[5], sizeof(void*));
    memcpy(&api.change_startup_state, &found[6], sizeof(void*));
    memcpy(&api.is_windows_hello_supported, &found[7], sizeof(void*));
    memcpy(&api.start_user_authentication, &found[8], sizeof(void*));
    memcpy(&api.get_hello_key, &found[9], sizeof(void*));
    memcpy(&api.set_hello_key, &found[10], sizeof(void*));
    memcpy(&api.delete_hello_key, &found[11], sizeof(void*));
    memcpy(&api.install_cortana_definitions, &found[12], sizeof(void*));

    /* One name the library lacks makes the whole bridge absent, even though every other export
     * exists; the library itself stays usable. */
    static const char* const with_missing[] = { "initialize_foundation", "get_localstorage_path",
        "get_installed_locations", "get_hello_key" };
    void* partial[4] = { 0 };
    CHECK(!resolve_in_order(api.handle, with_missing, 4, partial), "a missing export went unnoticed");
    /* The third name has an extra "s" and fails, so slot 3 must still be NULL although
       get_hello_key does exist. */
    CHECK(partial[0] && partial[1] && !partial[2] && !partial[3], "lookup did not stop at the missing name");
    CHECK(!dlsym(api.handle, "Initialize_foundation"), "names are matched exactly");
}

static void test_foundation(void)
{
    CHECK(api.initialize_foundation() == 0, "first call");
    CHECK(api.initialize_foundation() == 0, "a call after a success returns 0");
}

/* ---- temporary folders ---------------------------------------------------------------------- */

static char root[PATH_MAX];

/* The output buffer must hold PATH_MAX bytes. snprintf returns the length it wanted to write, so a
   result of PATH_MAX or more means the path was cut. The run ends then, because a shortened path
   could name a different file or folder. */
static void path_of(char* out, const char* relative)
{
    if (snprintf(out, PATH_MAX, "%s/%s", root, relative) >= PATH_MAX) {
        fprintf(stderr, "path too long: %s\n", relative);
        exit(1);
    }
}

/* Creates missing parents with mode 0700 and then the folder itself. The mkdir results are ignored
   because an existing folder is fine: set_consent calls this again and again for the same one. */
static void make_folder(const char* relative, mode_t mode)
{
    char path[PATH_MAX];
    path_of(path, relative);
    /* Starts just behind the slash that follows root. For "config/autostart" the text is cut at
       the second part, "config" is created, and the slash is put back before going on. */
    for (char* p = path + strlen(root) + 1; *p; ++p) {
        if (*p == '/') {
            *p = 0;
            mkdir(path, 0700);
            *p = '/';
        }
    }
    mkdir(path, mode);
    /* mkdir applies the umask and leaves an existing folder as it is, so only this call makes the
       mode exact. */
    chmod(path, mode);
}

/* The old name is removed first, so the content goes into a new file and a symbolic link at that
   path is replaced, not followed. The content is measured with strlen and therefore can't hold NUL
   bytes. */
static void write_file(const char* path, const char* content, mode_t mode)
{
    unlink(path);
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
    CHECK(fd >= 0, "cannot write %s", path);
    if (fd < 0)
        return;
    CHECK(write(fd, content, strlen(content)) == (ssize_t)strlen(content), "short write");
    /* The mode given to open is reduced by the umask. Tests that depend on the exact permission
       bits need them set explicitly. */
    fchmod(fd, mode);
    close(fd);
}

/* Returns the number of bytes read, 0 for an empty file, or -1 on failure. It does a single read
   of at most size - 1 bytes, so a longer file is cut. When the file can't be opened the buffer
   keeps its old content, which is why some callers start it as an empty string. */
static int read_file(const char* path, char* out, size_t size)
{
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return -1;
    ssize_t n = read(fd, out, size - 1);
    close(fd);
    if (n < 0)
        return -1;
    out[n] = 0;
    return (int)n;
}

/* lstat doesn't follow links, so a dangling symbolic link counts as present. An error of any kind
   counts as absent. */
static int exists(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

static void set_env(const char* name, const char* relative)
{
    char path[PATH_MAX];
    path_of(path, relative);
    setenv(name, path, 1);
}

/* Must run before the library is asked for a folder. The hello helper is forked from this process
   and inherits the same variables, so both sides meet in the same temporary folders. */
static void set_up_environment(void)
{
    /* mkdtemp replaces the six X characters in place, so root holds the final name from here on;
       path_of builds on it. */
    strcpy(root, "/tmp/hostbridge-e2e-XXXXXX");
    if (!mkdtemp(root)) {
        perror("mkdtemp");
        exit(1);
    }
    make_folder("home", 0700);
    make_folder("data", 0700);
    make_folder("cache", 0700);
    make_folder("config", 0700);
    make_folder("etc-xdg", 0755);
    /* The runtime folder is accepted only if nobody else may enter it. With a looser mode the
       library would turn to its fallback under /tmp, and the socket would not be at socket_path. */
    make_folder("run", 0700);
    set_env("HOME", "home");
    set_env("XDG_DATA_HOME", "data");
    set_env("XDG_CACHE_HOME", "cache");
    set_env("XDG_CONFIG_HOME", "config");
    set_env("XDG_CONFIG_DIRS", "etc-xdg");
    set_env("XDG_RUNTIME_DIR", "run");
}

/* The path is put between single quotes for the shell and must not contain one itself; root, made
   from the mkdtemp template, doesn't. A failed removal is printed but not counted as a failed
   check. */
static void remove_tree(const char* path)
{
    char command[PATH_MAX + 16];
    snprintf(command, sizeof command, "rm -rf '%s'", path);
    if (system(command) != 0)
        fprintf(stderr, "could not remove %s\n", path);
}

/* ---- folders -------------------------------------------------------------------------------- */

static void check_folder(get_path_fn export_fn, const char* expected, const char* label)
{
    /* Starts at -1 so that a length of 0 in the no-path case proves that the export wrote it. */
    int length = -1;
    char* path = export_fn(&length);
    if (!expected) {
        CHECK(!path && length == 0, "%s: expected no path, got %s (%d)", label, path ? path : "(null)", length);
        api.deallocate_object(path);
        return;
    }
    CHECK(path && strcmp(path, expected) == 0, "%s: got %s, expected %s", label, path ? path : "(null)", expected);
    /* The length is counted in bytes, not characters: the e acute in the table below adds two to
       it. */
    CHECK(length == (int)strlen(expected), "%s: length %d, expected %zu bytes", label, length, strlen(expected));
    if (path) {
        CHECK(path[length] == 0, "%s: no NUL after the last byte", label);
        struct stat st;
        /* The io.kelvra.Kelvra folders are not made by the test beforehand, so the export has to
           create them with mode 0700, missing parents such as .local/share included. */
        CHECK(stat(path, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700,
            "%s: folder missing or not private", label);
    }
    api.deallocate_object(path);
}

static void test_folders(void)
{
    static const struct {
        const char* data_home; /* below root, or absolute when it starts with '/' */
        const char* expected; /* below root; NULL: no path */
    } cases[] = {
        { "data", "data/io.kelvra.Kelvra" },
        { "caf\xc3\xa9", "caf\xc3\xa9/io.kelvra.Kelvra" }, /* two bytes for e acute */
        { "emoji-\xf0\x9f\x94\x91/", "emoji-\xf0\x9f\x94\x91/io.kelvra.Kelvra" }, /* one four-byte sequence */
        { "relative", "home/.local/share/io.kelvra.Kelvra" }, /* not absolute: the default applies */
        { "bad-\xff", NULL }, /* not UTF-8: refused rather than handed out altered */
    };
    /* The variable changes between calls, so the library has to read it each time instead of
       remembering the first answer. The emoji row ends in a slash, yet its expected path has a
       single one: the trailing slash must not be doubled. */
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char base[PATH_MAX], expected[PATH_MAX];
        /* "relative" is a marker: here the variable gets a value without root in front. set_env
           would turn it into an absolute path and the default would not be tested. */
        if (strcmp(cases[i].data_home, "relative") == 0)
            setenv("XDG_DATA_HOME", "relative/data", 1);
        else
            set_env("XDG_DATA_HOME", cases[i].data_home);
        if (cases[i].expected)
            path_of(expected, cases[i].expected);
        /* Serves only as the label in failure messages. */
        path_of(base, cases[i].data_home);
        check_folder(api.get_localstorage_path, cases[i].expected ? expected : NULL, base);
    }
    /* Later tests look for the voice commands, the consent key and the hello key below "data", so
       the variable has to be put back. */
    set_env("XDG_DATA_HOME", "data");

    char expected[PATH_MAX];
    path_of(expected, "cache/io.kelvra.Kelvra");
    check_folder(api.get_localcache_path, expected, "cache");
    char* unmeasured = api.get_localcache_path(NULL);
    CHECK(unmeasured && strcmp(unmeasured, expected) == 0, "a null length pointer is tolerated");
    api.deallocate_object(unmeasured);

    char library[PATH_MAX];
    /* Symbolic links are resolved before the last path part is cut off, so the expected folder is
       the one that really holds the library. */
    CHECK(realpath(HOSTBRIDGE_LIBRARY, library), "realpath");
    *strrchr(library, '/') = 0;
    int length = 0;
    char* installed = api.get_installed_location(&length);
    CHECK(installed && strcmp(installed, library) == 0 && length == (int)strlen(library),
        "installed location %s, expected %s", installed ? installed : "(null)", library);
    api.deallocate_object(installed);

    /* Freeing NULL has to be harmless, as check_folder and record may pass it on. There is nothing
       to compare; a crash here would end the run. */
    api.deallocate_object(NULL);
}

/* ---- start-up task -------------------------------------------------------------------------- */

static const char* const enabled_entry = "[Desktop Entry]\nType=Application\nName=Kelvra\nExec=/bin/true\n";
/* Hidden=true is the desktop-entry way to say that the entry should be treated as deleted. In the
   user's folder it counts as the user's choice, in the system folder as policy. */
static const char* const hidden_entry = "[Desktop Entry]\nType=Application\nName=Kelvra\nExec=/bin/true\nHidden=true\n";
static const char* const switched_off_entry
    = "[Desktop Entry]\nType=Application\nExec=/bin/true\nX-GNOME-Autostart-enabled=false\n";

/* Filled in by test_startup_task before place_entries is first used. One lies below
   XDG_CONFIG_HOME, the other below XDG_CONFIG_DIRS. */
static char user_entry[PATH_MAX], system_entry[PATH_MAX];

/* NULL means that no such entry exists. Both files are removed first, so nothing from the previous
   case can influence the next. */
static void place_entries(const char* user, const char* system)
{
    unlink(user_entry);
    unlink(system_entry);
    if (user)
        write_file(user_entry, user, 0644);
    if (system)
        write_file(system_entry, system, 0644);
}

static void test_startup_task(void)
{
    make_folder("config/autostart", 0700);
    make_folder("etc-xdg/autostart", 0755);
    path_of(user_entry, "config/autostart/kelvra-QJXStartupTask.desktop");
    path_of(system_entry, "etc-xdg/autostart/kelvra-QJXStartupTask.desktop");

    static const struct {
        const char* user;
        const char* system;
        int state;
        const char* label;
    } states[] = {
        { NULL, NULL, HOSTBRIDGE_STARTUP_DISABLED, "no entry" },
        { enabled_entry, NULL, HOSTBRIDGE_STARTUP_ENABLED, "user entry" },
        { hidden_entry, NULL, HOSTBRIDGE_STARTUP_DISABLED_BY_USER, "hidden by the user" },
        { switched_off_entry, NULL, HOSTBRIDGE_STARTUP_DISABLED_BY_USER, "switched off in the session" },
        { NULL, hidden_entry, HOSTBRIDGE_STARTUP_DISABLED_BY_POLICY, "administrator's hidden entry" },
        { hidden_entry, hidden_entry, HOSTBRIDGE_STARTUP_DISABLED_BY_POLICY, "policy over the user's choice" },
        { NULL, enabled_entry, HOSTBRIDGE_STARTUP_DISABLED, "enabled for everyone counts as another state" },
    };
    for (size_t i = 0; i < sizeof states / sizeof states[0]; ++i) {
        place_entries(states[i].user, states[i].system);
        /* The files change between the calls of one process, so the state must come from the disk
           each time. */
        const int state = api.get_startup_state();
        CHECK(state == states[i].state, "%s: state %d, expected %d", states[i].label, state, states[i].state);
    }

    /* Enabling writes an entry that starts this program at sign-in; disabling removes it. */
    place_entries(NULL, NULL);
    CHECK(api.change_startup_state(true) == HOSTBRIDGE_STARTUP_ENABLED, "enable");
    char content[4096] = "", self[PATH_MAX], exec_line[PATH_MAX + 32];
    CHECK(read_file(user_entry, content, sizeof content) > 0, "no entry written");
    CHECK(realpath("/proc/self/exe", self), "realpath");
    /* The newlines at both ends make the search match a whole line: a longer command, or one with
       further arguments after -minimize, would not pass. */
    snprintf(exec_line, sizeof exec_line, "\nExec=\"%s\" -minimize\n", self);
    /* strstr must return the start of the content, so the group header has to be the very first
       thing in the file. */
    CHECK(strstr(content, "[Desktop Entry]\n") == content && strstr(content, exec_line),
        "entry lacks the program:\n%s", content);
    CHECK(api.get_startup_state() == HOSTBRIDGE_STARTUP_ENABLED, "state after enabling");
    CHECK(api.change_startup_state(false) == HOSTBRIDGE_STARTUP_DISABLED, "disable");
    CHECK(!exists(user_entry), "entry left after disabling");
    CHECK(api.get_startup_state() == HOSTBRIDGE_STARTUP_DISABLED, "state after disabling");

    /* The flag is one byte: any non-zero byte enables. */
    int (*byte_flag)(unsigned char) = NULL;
    /* Converting to bool yields 0 or 1, so the normal pointer could never pass 0x80. The copy,
       typed with unsigned char, hands over the raw byte. 0x80 has its lowest bit clear, so a test
       of that bit alone would take it for false. */
    void* raw = (void*)api.change_startup_state;
    memcpy(&byte_flag, &raw, sizeof raw);
    CHECK(byte_flag(0x80) == HOSTBRIDGE_STARTUP_ENABLED, "0x80 did not enable");
    CHECK(byte_flag(0) == HOSTBRIDGE_STARTUP_DISABLED, "0 did not disable");

    /* Only the user undoes a choice made in the session's settings. */
    place_entries(hidden_entry, NULL);
    CHECK(api.change_startup_state(true) == HOSTBRIDGE_STARTUP_DISABLED_BY_USER, "enable over the user's choice");
    CHECK(read_file(user_entry, content, sizeof content) > 0 && strcmp(content, hidden_entry) == 0,
        "the user's entry was changed");
    /* The result of disabling is not the state: it is 0 here although the next query still says
       disabled by the user. The user's file must survive, or the recorded choice would be lost. */
    CHECK(api.change_startup_state(false) == HOSTBRIDGE_STARTUP_DISABLED, "disable returns 0");
    CHECK(api.get_startup_state() == HOSTBRIDGE_STARTUP_DISABLED_BY_USER, "the user's entry was removed");

    /* A policy keeps the task disabled; disabling still reports 0. */
    place_entries(NULL, hidden_entry);
    /* Enabling has to look at the policy before it writes, since the next check expects no user
       entry at all. */
    CHECK(api.change_startup_state(true) == HOSTBRIDGE_STARTUP_DISABLED_BY_POLICY, "enable under a policy");
    CHECK(!exists(user_entry), "an entry was written against the policy");
    CHECK(api.change_startup_state(false) == HOSTBRIDGE_STARTUP_DISABLED, "disable under a policy");
    place_entries(NULL, NULL);
}

/* ---- voice commands ------------------------------------------------------------------------- */

static void sleep_ms(int ms)
{
    /* tv_nsec must stay below one second, so the time is split: 1500 ms becomes 1 s and 500000000
       ns. */
    struct timespec pause = { ms / 1000, (ms % 1000) * 1000000L };
    nanosleep(&pause, NULL);
}

/* Needs XDG_DATA_HOME to point at "data" again, as test_folders leaves it. */
static void test_voice_commands(void)
{
    char installed[PATH_MAX], expected[8192], content[8192];
    path_of(installed, "data/io.kelvra.Kelvra/VoiceCommands/KelvraVoiceCommands.xml");
    CHECK(read_file(VOICE_COMMANDS_SOURCE, expected, sizeof expected) > 0, "no definition file in the package");
    api.install_cortana_definitions();
    int waited = 0;
    /* The export returns no result, so the test polls for the file every 20 ms, for about 5
       seconds at most. It reads the file as soon as the name appears, so the content must be
       complete by the time it is visible. */
    while (!exists(installed) && waited < 5000) {
        sleep_ms(20);
        waited += 20;
    }
    CHECK(read_file(installed, content, sizeof content) > 0 && strcmp(content, expected) == 0,
        "definitions not installed at %s", installed);
}

/* ---- results from callbacks ----------------------------------------------------------------- */

typedef struct {
    /* One callback as it arrived. The text is copied because the original is freed at once; length
       keeps the reported value, so comparing it with the length of the copy reveals a wrong count
       or a NUL inside the text. */
    int code;
    int length;
    char text[8192];
    int terminated; /* the byte after the text is a NUL */
    /* Exports are called from the main thread, so a callback on that thread means it ran inside
       the export. */
    int on_caller_thread;
} Result;

/* The mutex guards count and the filling of items. Slots are filled in order of arrival, which
   lets open_reply tell the first result from the second. */
typedef struct {
    pthread_mutex_t mutex;
    pthread_cond_t changed;
    Result items[16];
    int count;
} Inbox;

/* The callback has no context argument, so a result can't say which call it belongs to.
   Overlapping calls therefore need a callback and an inbox each. */
static Inbox inbox_a = { PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, { { 0 } }, 0 };
static Inbox inbox_b = { PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, { { 0 } }, 0 };
/* Set at the very start of main, before a callback can compare itself with it. */
static pthread_t main_thread;

/* Runs on the library's thread. A null text or a length of zero or less is stored as an empty
   string. */
static void record(Inbox* inbox, int code, const char* text, int length)
{
    pthread_mutex_lock(&inbox->mutex);
    /* Results beyond the sixteenth are dropped, but their text is still freed below. */
    if (inbox->count < 16) {
        Result* r = &inbox->items[inbox->count++];
        r->code = code;
        r->length = length;
        r->terminated = text && length >= 0 && text[length] == 0;
        /* The precision keeps the copy within the reported length, even if the text has no NUL
           behind it. */
        snprintf(r->text, sizeof r->text, "%.*s", length > 0 ? length : 0, text ? text : "");
        r->on_caller_thread = pthread_equal(pthread_self(), main_thread);
    }
    pthread_cond_broadcast(&inbox->changed);
    pthread_mutex_unlock(&inbox->mutex);
    /* The text is ours now: give it back the way the library asks. */
    api.deallocate_object((void*)text);
}

static void on_result_a(int code, const char* text, int length) { record(&inbox_a, code, text, length); }
static void on_result_b(int code, const char* text, int length) { record(&inbox_b, code, text, length); }

/* Only the count is reset; old items are overwritten as new ones arrive. Call it before the
   export, never after, or a quick result would be thrown away. */
static void clear(Inbox* inbox)
{
    pthread_mutex_lock(&inbox->mutex);
    inbox->count = 0;
    pthread_mutex_unlock(&inbox->mutex);
}

/* Waits until the inbox holds `count` results, then `settle_ms` more to catch extra ones. */
static int wait_for(Inbox* inbox, int count, int settle_ms)
{
    struct timespec deadline;
    /* pthread_cond_timedwait measures against CLOCK_REALTIME by default and takes an absolute
       time, so wake-ups in between don't extend the 15 seconds. */
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 15;
    pthread_mutex_lock(&inbox->mutex);
    /* A wake-up alone proves nothing: it may be spurious, or the first of two awaited results. The
       count decides. */
    while (inbox->count < count) {
        if (pthread_cond_timedwait(&inbox->changed, &inbox->mutex, &deadline) == ETIMEDOUT)
            break;
    }
    pthread_mutex_unlock(&inbox->mutex);
    /* The lock is released during this pause, as a late callback could not record itself
       otherwise. The count returned may thus be lower or higher than the one asked for. */
    sleep_ms(settle_ms);
    pthread_mutex_lock(&inbox->mutex);
    const int n = inbox->count;
    pthread_mutex_unlock(&inbox->mutex);
    return n;
}

/* Expects one result and no more within 300 ms after it. The pause also keeps a stray second
   result from landing in the inbox of the next case. */
static void check_single(Inbox* inbox, int code, const char* text, const char* label)
{
    const int n = wait_for(inbox, 1, 300);
    CHECK(n == 1, "%s: %d results, expected exactly one", label, n);
    if (n < 1)
        return;
    const Result* r = &inbox->items[0];
    CHECK(r->code == code && strcmp(r->text, text) == 0 && r->length == (int)strlen(text),
        "%s: got (%d, %s, %d), expected (%d, %s, %zu)", label, r->code, r->text, r->length, code, text, strlen(text));
    CHECK(r->terminated, "%s: text not NUL-terminated", label);
    CHECK(!r->on_caller_thread, "%s: callback ran inside the export", label);
}

/* ---- consent -------------------------------------------------------------------------------- */

static char consent_conf[PATH_MAX];

/* NULL removes the settings file, while an empty string leaves an empty one. test_consent fills in
   consent_conf, so it must run before other tests use this. The file gets mode 0600 because one
   that others can write is ignored. */
static void set_consent(const char* content)
{
    make_folder("config/io.kelvra.Kelvra", 0700);
    if (content)
        write_file(consent_conf, content, 0600);
    else
        unlink(consent_conf);
}

static void test_consent(void)
{
    path_of(consent_conf, "config/io.kelvra.Kelvra/consent.conf");
    char consent_key[PATH_MAX];
    path_of(consent_key, "data/io.kelvra.Kelvra/KelvraConsentKey.key");

    set_consent(NULL);
    CHECK(!api.is_windows_hello_supported(), "supported without an authenticator");
    clear(&inbox_a);
    api.start_user_authentication(on_result_a);
    /* The missing authenticator is reported through the callback like other outcomes, not by
       silence. */
    check_single(&inbox_a, 2, "Result_Error", "no authenticator");

    /* First use makes the consent key; later prompts use it. */
    unlink(consent_key);
    set_consent("provider=scripted\nanswer=approve\n");
    CHECK(api.is_windows_hello_supported(), "scripted authenticator not supported");
    clear(&inbox_a);
    api.start_user_authentication(on_result_a);
    check_single(&inbox_a, 1, "Result_Unlocked", "first consent");
    struct stat st;
    /* The consent key is 32 bytes long and readable by its owner alone. */
    CHECK(stat(consent_key, &st) == 0 && (st.st_mode & 0777) == 0600 && st.st_size == 32,
        "consent key not made privately");

    /* A cancelled prompt has code 1 like an approval, so the text must be read to tell them apart.
       For a prompt program, exit status 0 approves and 1 cancels; status 3 or a program that can't
       start is an error. The quoted "exit 3" must stay one argument: split in two, the shell would
       run a plain exit, end with 0 and unlock. */
    static const struct {
        const char* settings;
        int code;
        const char* text;
    } answers[] = {
        { "provider=scripted\nanswer=approve\n", 1, "Result_Unlocked" },
        { "provider=scripted\nanswer=cancel\n", 1, "Result_Cancelled" },
        { "provider=scripted\nanswer=deny\n", 2, "Result_Error" },
        { "provider=scripted\nanswer=maybe\n", 2, "Result_Error" },
        { "# a prompt program\nprovider=command\ncommand=/bin/true\n", 1, "Result_Unlocked" },
        { "provider=command\ncommand=/bin/false\n", 1, "Result_Cancelled" },
        { "provider=command\ncommand=/bin/sh -c \"exit 3\"\n", 2, "Result_Error" },
        { "provider=command\ncommand=/no/such/prompt\n", 2, "Result_Error" },
    };
    for (size_t i = 0; i < sizeof answers / sizeof answers[0]; ++i) {
        set_consent(answers[i].settings);
        clear(&inbox_a);
        api.start_user_authentication(on_result_a);
        check_single(&inbox_a, answers[i].code, answers[i].text, answers[i].settings);
    }

    /* Whoever may write the setting decides the answer: a file others can write is ignored. */
    set_consent("provider=scripted\nanswer=approve\n");
    /* The content still says approve, so only the permission bits can cause the refusal. */
    chmod(consent_conf, 0666);
    CHECK(!api.is_windows_hello_supported(), "a setting that others can write was used");
    chmod(consent_conf, 0600);

    /* A null callback silences the report and nothing else. */
    unlink(consent_key);
    api.start_user_authentication(NULL);
    int waited = 0;
    /* With no callback the consent key is the one visible trace. It was deleted just before, so
       its return shows that the consent went ahead. */
    while (!exists(consent_key) && waited < 5000) {
        sleep_ms(20);
        waited += 20;
    }
    CHECK(exists(consent_key), "a null callback stopped the consent");
}

/* ---- sealed key exchange, the program's side ------------------------------------------------ */

typedef struct {
    /* Owned by the pair; main frees it after the last test. The PEM text is NUL-terminated, but
       pem_length leaves the NUL out. */
    EVP_PKEY* key;
    char pem[1024];
    int pem_length;
} KeyPair;

static void make_key_pair(KeyPair* pair)
{
    pair->key = EVP_PKEY_Q_keygen(NULL, NULL, "EC", "P-256");
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, pair->key);
    char* data = NULL;
    /* The data still belongs to the memory BIO, so it has to be copied before BIO_free. A P-256
       public key in PEM form is under 200 bytes, well within the 1024 of the buffer. */
    long n = BIO_get_mem_data(bio, &data);
    memcpy(pair->pem, data, (size_t)n);
    pair->pem[n] = 0;
    pair->pem_length = (int)n;
    BIO_free(bio);
}

/* Accepts lowercase digits only: 'c' gives 12, while 'C' gives -1 and makes open_sealed refuse the
   payload. */
static int hex_value(char c) { return c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1); }

/* Opens the payload with the key that ECDH between our pair and the helper's public key gives. */
static int open_sealed(const KeyPair* pair, const char* helper_pem, const char* hex, char* out, size_t out_size)
{
    int result = -1;
    BIO* bio = BIO_new_mem_buf(helper_pem, -1);
    EVP_PKEY* peer = PEM_read_bio_PUBKEY(bio, NULL, NULL, NULL);
    BIO_free(bio);
    EVP_PKEY_CTX* ctx = peer ? EVP_PKEY_CTX_new(pair->key, NULL) : NULL;
    /* The SHA-512 digest of the shared secret supplies all the parameters: bytes 0 to 31 are the
       AES-256 key, 32 to 43 the nonce, and 44 to 63 the additional authenticated data. 32 + 12 +
       20 uses up the 64 bytes. */
    unsigned char secret[64], digest[64], data[512];
    size_t secret_length = sizeof secret;
    unsigned int digest_length = 0;
    size_t hex_length = strlen(hex);
    /* The payload must have an even number of hex digits, fit into data, and hold at least the
       16-byte tag. A helper key that can't be parsed leaves ctx NULL and ends here too. */
    if (!ctx || EVP_PKEY_derive_init(ctx) != 1 || EVP_PKEY_derive_set_peer(ctx, peer) != 1
        || EVP_PKEY_derive(ctx, secret, &secret_length) != 1
        || EVP_Digest(secret, secret_length, digest, &digest_length, EVP_sha512(), NULL) != 1
        || hex_length % 2 || hex_length / 2 > sizeof data || hex_length / 2 < 16)
        goto done;
    for (size_t i = 0; i < hex_length / 2; ++i) {
        const int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            goto done;
        data[i] = (unsigned char)(hi * 16 + lo);
    }
    /* The tag follows the ciphertext. For a 64-character key the payload is 80 bytes, or 160 hex
       digits, and 64 remain after taking off the tag. */
    const int cipher_length = (int)(hex_length / 2) - 16;
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    int written = 0, last = 0;
    /* The order matters: the cipher is chosen first, then the nonce length, and only then are key
       and nonce loaded. The update without an output buffer feeds in the authenticated data. The
       final step succeeds only if the tag matches, so a wrong key or a changed byte leaves result
       at -1. The strict size comparison keeps room for the NUL. */
    if ((size_t)cipher_length < out_size && EVP_DecryptInit_ex(cipher, EVP_aes_256_gcm(), NULL, NULL, NULL) == 1
        && EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_IVLEN, 12, NULL) == 1
        && EVP_DecryptInit_ex(cipher, NULL, NULL, digest, digest + 32) == 1
        && EVP_DecryptUpdate(cipher, NULL, &written, digest + 44, 20) == 1
        && EVP_DecryptUpdate(cipher, (unsigned char*)out, &written, data, cipher_length) == 1
        && EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_TAG, 16, data + cipher_length) == 1
        && EVP_DecryptFinal_ex(cipher, (unsigned char*)out + written, &last) == 1) {
        out[written + last] = 0;
        result = written + last;
    }
    /* Freed before the label because the jumps to done happen before this context exists. */
    EVP_CIPHER_CTX_free(cipher);
done:
    /* Both free functions accept NULL, so the early exits can share this path. */
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(peer);
    return result;
}

/* Expects "402:<helper key>" then "<code>:<sealed key>" and returns the opened key's length. */
static int open_reply(Inbox* inbox, const KeyPair* pair, const char* code, char* key, size_t key_size, const char* label)
{
    /* Waits for two results and a little longer, so a third one is noticed as well. */
    const int n = wait_for(inbox, 2, 300);
    CHECK(n == 2, "%s: %d results, expected two", label, n);
    if (n != 2)
        return -1;
    const Result* peer = &inbox->items[0];
    const Result* sealed = &inbox->items[1];
    /* The 30 characters are "402:" plus the 26 of the PEM header line. The helper's key therefore
       starts at offset 4, where open_sealed is pointed below. */
    CHECK(peer->code == 7 && strncmp(peer->text, "402:-----BEGIN PUBLIC KEY-----", 30) == 0,
        "%s: first result %s", label, peer->text);
    CHECK(sealed->code == 7 && strncmp(sealed->text, code, strlen(code)) == 0 && sealed->text[strlen(code)] == ':',
        "%s: second result %s", label, sealed->text);
    /* Connection failures such as "_uwp_conn_failed" also carry code 7 and are told apart by their
       text. Neither PEM nor hex contains an underscore, so a good reply must have none. */
    CHECK(!strchr(peer->text, '_') && !strchr(sealed->text, '_'), "%s: a reply looks like a failure", label);
    CHECK(!peer->on_caller_thread && !sealed->on_caller_thread, "%s: callback inside the export", label);
    const int length = open_sealed(pair, peer->text + 4, sealed->text + strlen(code) + 1, key, key_size);
    CHECK(length > 0, "%s: the sealed key does not open with our key", label);
    return length;
}

/* ---- the hello helper ----------------------------------------------------------------------- */

static char socket_path[PATH_MAX];

/* Returns a descriptor the caller must close, or -1. sun_path is far shorter than PATH_MAX, so a
   path that doesn't fit is refused instead of being cut to another name. */
static int connect_socket(void)
{
    struct sockaddr_un address = { .sun_family = AF_UNIX };
    if (snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path) >= (int)sizeof address.sun_path)
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

/* With trust_this_program set, the helper is told the resolved path of this test program as a
   client to accept. Returns the process id, which must go to stop_helper. */
static pid_t start_helper(int trust_this_program)
{
    char self[PATH_MAX];
    CHECK(realpath("/proc/self/exe", self), "realpath");
    const pid_t pid = fork();
    if (pid == 0) {
        if (trust_this_program)
            execl(HELLO_HELPER, HELLO_HELPER, "--trust-client", self, (char*)NULL);
        else
            execl(HELLO_HELPER, HELLO_HELPER, (char*)NULL);
        /* Reached only if execl failed. _exit skips the exit handlers and stdio buffers that the
           child shares by copy with its parent. */
        _exit(127);
    }
    /* A successful connection proves that the helper is listening, which the mere presence of the
       socket file would not. The probe is closed without sending anything, and the helper has to
       cope with that. */
    for (int waited = 0; waited < 5000; waited += 20) {
        const int fd = connect_socket();
        if (fd >= 0) {
            close(fd);
            return pid;
        }
        sleep_ms(20);
    }
    CHECK(0, "the helper did not come up");
    return pid;
}

/* The helper must handle SIGTERM and exit with status 0; being killed by the signal fails the
   check. It also has to remove its socket. */
static void stop_helper(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0, "helper did not stop cleanly (%d)", status);
    CHECK(!exists(socket_path), "helper left its socket");
}

/* A process of this user that is not the helper serves the socket: it must learn nothing. */
static void test_impostor(const KeyPair* pair)
{
    /* The pipe carries two messages from the child: one byte once it is listening, then the number
       of bytes it received. */
    int report[2];
    CHECK(pipe(report) == 0, "pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        /* Writing to a connection the library has already closed would otherwise kill the child
           before it could report. */
        signal(SIGPIPE, SIG_IGN);
        struct sockaddr_un address = { .sun_family = AF_UNIX };
        if (snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path) >= (int)sizeof address.sun_path)
            _exit(1);
        int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        /* bind fails if the name already exists. */
        unlink(socket_path);
        if (bind(listener, (struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 4) != 0)
            _exit(1);
        if (write(report[1], "r", 1) != 1)
            _exit(1);
        int connection = accept(listener, NULL, NULL);
        long total = 0;
        static const char open_json[] = "{\"open\":\"Success\"}";
        /* A message is preceded by its length in four bytes, the highest first. The JSON text has
           18 characters, so the header is 0, 0, 0, 18. */
        const unsigned char header[4] = { 0, 0, 0, (unsigned char)(sizeof open_json - 1) };
        /* The library may already have hung up; what counts is what it sent. */
        if (write(connection, header, 4) == 4 && write(connection, open_json, sizeof open_json - 1) < 0)
            total = 0;
        char buffer[4096];
        ssize_t n;
        /* Reads until the library hangs up, so the total includes bytes sent before the greeting
           arrived. */
        while ((n = read(connection, buffer, sizeof buffer)) > 0)
            total += n;
        if (write(report[1], &total, sizeof total) != sizeof total)
            _exit(1);
        unlink(socket_path);
        _exit(0);
    }
    /* With the parent's copy of the write end closed, a child that dies early gives end of file
       here instead of a read that waits forever. */
    close(report[1]);
    char ready = 0;
    /* Calling the export before the socket is served would yield the same failure text without
       testing the impostor at all. */
    CHECK(read(report[0], &ready, 1) == 1, "impostor did not start");
    clear(&inbox_a);
    api.get_hello_key(pair->pem, pair->pem_length, false, on_result_a);
    check_single(&inbox_a, 7, "_uwp_conn_failed", "impostor");
    long received = -1;
    /* The child reports only after it has accepted a connection and seen it end, so this also
       shows that the library did connect before it backed out. */
    CHECK(read(report[0], &received, sizeof received) == sizeof received && received == 0,
        "the impostor received %ld bytes", received);
    close(report[0]);
    waitpid(pid, NULL, 0);
}

/* Must run while no helper serves the socket. The three operations have to report the same failure
   through the callback. */
static void test_helper_not_running(const KeyPair* pair)
{
    static const char* const labels[] = { "get", "set", "delete" };
    for (int i = 0; i < 3; ++i) {
        clear(&inbox_a);
        if (i == 0)
            api.get_hello_key(pair->pem, pair->pem_length, false, on_result_a);
        else if (i == 1)
            api.set_hello_key(pair->pem, pair->pem_length, false, on_result_a);
        else
            api.delete_hello_key(on_result_a);
        check_single(&inbox_a, 7, "_uwp_conn_failed", labels[i]);
    }
}

static void test_untrusted_client(const KeyPair* pair)
{
    const pid_t helper = start_helper(0);
    clear(&inbox_a);
    api.get_hello_key(pair->pem, pair->pem_length, false, on_result_a);
    /* The refused client gets the same text as when nothing is listening, so the two cases can't
       be told apart from the report. */
    check_single(&inbox_a, 7, "_uwp_conn_failed", "client the helper does not trust");
    stop_helper(helper);
}

/* One helper runs through the whole test while the settings, the key file and its mode change
   underneath it, so it must look at them afresh for each request. */
static void test_hello_key(const KeyPair* a, const KeyPair* b)
{
    char key_file[PATH_MAX], stored[256], opened[256];
    path_of(key_file, "data/io.kelvra.Kelvra/hello.key");
    unlink(key_file);
    const pid_t helper = start_helper(1);

    /* Set-up makes a key, keeps it privately and hands it over sealed for our key. */
    set_consent("provider=scripted\nanswer=approve\n");
    clear(&inbox_a);
    api.set_hello_key(a->pem, a->pem_length, false, on_result_a);
    /* The codes name the operation: 202 for a set-up, 102 for a get. */
    int length = open_reply(&inbox_a, a, "202", opened, sizeof opened, "set");
    struct stat st;
    CHECK(stat(key_file, &st) == 0 && (st.st_mode & 0777) == 0600, "key file missing or not 0600");
    /* The file holds exactly 64 characters without a trailing newline, and the opened key must be
       the same text. */
    CHECK(read_file(key_file, stored, sizeof stored) == 64 && length == 64 && strcmp(opened, stored) == 0,
        "set: handed over %s, stored %s", opened, stored);

    /* Exactly `length` bytes are the key, and they are copied before the call returns. */
    char buffer[1100];
    memcpy(buffer, a->pem, (size_t)a->pem_length);
    /* No NUL separates the key from the extra text, so code that measured with strlen would take
       the garbage along. The 22 bytes are its 21 characters and the NUL. */
    memcpy(buffer + a->pem_length, "garbage after the key", 22);
    clear(&inbox_a);
    api.get_hello_key(buffer, a->pem_length, true, on_result_a);
    /* Wiped as soon as the call returns, while the exchange may still be running on another
       thread; a library that kept the pointer would send zeros. */
    memset(buffer, 0, sizeof buffer);
    length = open_reply(&inbox_a, a, "102", opened, sizeof opened, "get");
    CHECK(length == 64 && strcmp(opened, stored) == 0, "get: handed over %s, stored %s", opened, stored);

    /* Without consent nothing of the key leaves the helper. */
    static const struct {
        const char* settings;
        const char* reply;
    } refusals[] = {
        { "provider=scripted\nanswer=cancel\n", "101:UserCanceled" },
        { "provider=scripted\nanswer=deny\n", "100:Denied" },
        { "provider=command\ncommand=/bin/false\n", "101:UserCanceled" },
        { "", "100:Failed" },
    };
    /* check_single allows just one result, so after a refusal not even the helper's own public key
       is reported. */
    for (size_t i = 0; i < sizeof refusals / sizeof refusals[0]; ++i) {
        set_consent(refusals[i].settings);
        clear(&inbox_a);
        api.get_hello_key(a->pem, a->pem_length, false, on_result_a);
        check_single(&inbox_a, 7, refusals[i].reply, refusals[i].settings);
    }

    /* An empty public key: nothing to seal for, so no prompt either. */
    set_consent("provider=scripted\nanswer=approve\n");
    clear(&inbox_a);
    /* The pointer still leads to a valid key; the length of 0 alone makes it bad. */
    api.get_hello_key(a->pem, 0, false, on_result_a);
    check_single(&inbox_a, 7, "100:BadPublicKey", "empty key");

    /* The dark flag reaches the helper's prompt. */
    char dark_file[PATH_MAX], settings[2 * PATH_MAX], dark[64] = "";
    path_of(dark_file, "dark");
    /* The shell behind the quotes expands both variables, giving "1get_hello_key" for dark. echo
       -n leaves out the newline that would break the comparison, and its exit status of 0
       approves, so the key still arrives. */
    snprintf(settings, sizeof settings,
        "provider=command\ncommand=/bin/sh -c \"echo -n $KELVRA_DARK_THEME$KELVRA_CONSENT_PURPOSE > %s\"\n", dark_file);
    set_consent(settings);
    static const struct {
        bool dark;
        const char* seen;
    } flags[] = { { true, "1get_hello_key" }, { false, "0get_hello_key" } };
    for (int i = 0; i < 2; ++i) {
        clear(&inbox_a);
        api.get_hello_key(a->pem, a->pem_length, flags[i].dark, on_result_a);
        open_reply(&inbox_a, a, "102", opened, sizeof opened, "dark flag");
        CHECK(read_file(dark_file, dark, sizeof dark) > 0 && strcmp(dark, flags[i].seen) == 0,
            "prompt saw %s, expected %s", dark, flags[i].seen);
    }

    /* Overlapping calls each get their own results, sealed for their own keys. */
    set_consent("provider=command\ncommand=/bin/sh -c \"sleep 0.3\"\n");
    /* The prompt takes 0.3 seconds, so the second call is made while the first is still waiting
       for its answer. */
    clear(&inbox_a);
    clear(&inbox_b);
    api.get_hello_key(a->pem, a->pem_length, false, on_result_a);
    api.get_hello_key(b->pem, b->pem_length, false, on_result_b);
    char opened_b[256];
    const int length_a = open_reply(&inbox_a, a, "102", opened, sizeof opened, "overlapping a");
    const int length_b = open_reply(&inbox_b, b, "102", opened_b, sizeof opened_b, "overlapping b");
    /* Both calls return the same stored key, but each reply opens only with the pair it was sealed
       for. Swapped replies would fail in open_reply. */
    CHECK(length_a == 64 && length_b == 64 && strcmp(opened, stored) == 0 && strcmp(opened_b, stored) == 0,
        "overlapping calls got the wrong keys");

    /* A key file that others could read is not used. */
    set_consent("provider=scripted\nanswer=approve\n");
    chmod(key_file, 0644);
    clear(&inbox_a);
    api.get_hello_key(a->pem, a->pem_length, false, on_result_a);
    check_single(&inbox_a, 7, "100:KeyFileUnsafe", "loose key file");
    /* Restored so that the deletions below start from an acceptable file. */
    chmod(key_file, 0600);

    /* Delete needs no prompt and is answered in its response. */
    set_consent("provider=scripted\nanswer=deny\n");
    /* The first call removes the file and the second finds nothing. Consent is set to deny
       meanwhile, so a prompt would show up as a refusal. */
    static const char* const deletions[] = { "300:Deleted", "301:NotFound" };
    for (int i = 0; i < 2; ++i) {
        clear(&inbox_a);
        api.delete_hello_key(on_result_a);
        check_single(&inbox_a, 7, deletions[i], deletions[i]);
    }
    CHECK(!exists(key_file), "key file left after delete");
    /* Approval is needed again here: under deny, the failure could come from the prompt instead of
       the missing file. */
    set_consent("provider=scripted\nanswer=approve\n");
    clear(&inbox_a);
    api.get_hello_key(a->pem, a->pem_length, false, on_result_a);
    check_single(&inbox_a, 7, "100:NotFound", "get after delete");

    /* A null callback silences the reports; the exchange itself still happens. */
    api.set_hello_key(a->pem, a->pem_length, false, NULL);
    int waited = 0;
    /* The deletion above left no key file, so its return is proof that the set-up ran. The helper
       may be stopped only after that. */
    while (!exists(key_file) && waited < 5000) {
        sleep_ms(20);
        waited += 20;
    }
    CHECK(exists(key_file), "set-up without a callback did not happen");

    stop_helper(helper);
}

/* The order carries meaning: the thread id and the environment come before the first library call,
   test_exports before the other tests, and test_consent before the hello tests that use its
   settings path. The tests that expect no genuine helper at the socket run before one is started. */
int main(void)
{
    main_thread = pthread_self();
    set_up_environment();
    path_of(socket_path, "run/io.kelvra.hello");

    test_exports();
    test_foundation();
    test_folders();
    test_startup_task();
    test_voice_commands();
    test_consent();

    KeyPair a, b;
    make_key_pair(&a);
    make_key_pair(&b);
    test_helper_not_running(&a);
    test_impostor(&a);
    test_untrusted_client(&a);
    test_hello_key(&a, &b);
    EVP_PKEY_free(a.key);
    EVP_PKEY_free(b.key);

    /* Unloading stops and joins the library's workers. */
    CHECK(dlclose(api.handle) == 0, "dlclose: %s", dlerror());

    /* Comes after the library is closed, so its workers can no longer write into the folder while
       it is being removed. */
    remove_tree(root);
    if (failures) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    printf("all checks passed\n");
    return 0;
}
