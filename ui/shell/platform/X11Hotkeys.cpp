/*
 * Keeps system-wide key grabs on a private X connection and turns their key presses back into
 * hotkey ids. grab finds the key code, asks the server for the combination and records it in
 * grabs_; a socket notifier then wakes readEvents, which passes events to the application's native
 * filters, and a filter can call hotkeyOf to look the press up in grabs_. The single object is a
 * child of the application, so it is created after it and dies with it.
 */
#include "shell/platform/X11Hotkeys.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Caps Lock and Num Lock (Mod2 on common layouts) must not stop a hotkey.
constexpr uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The modifiers a hotkey can ask for. If parseHotkey set a bit that this mask lacks, idOf would
// miss the press.
constexpr uint16_t kHotkeyModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

QPointer<X11Hotkeys>& current()
{
    // The QPointer turns null when the application deletes the object, so a late hotkeyOf finds
    // nothing instead of following a dangling pointer.
    static QPointer<X11Hotkeys> hotkeys;
    return hotkeys;
}

} // namespace

void X11Hotkeys::Disconnect::operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }

X11Hotkeys* X11Hotkeys::instance()
{
    if (current() || !QCoreApplication::instance())
        return current();
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, and that object must still be disconnected to
    // be freed.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    current() = new X11Hotkeys(connection);
    return current();
}

X11Hotkeys::X11Hotkeys(xcb_connection_t* connection) : QObject(QCoreApplication::instance()), connection_(connection)
{
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11Hotkeys::readEvents);
}

X11Hotkeys::~X11Hotkeys()
{
    for (const Grab& grab : qAsConst(grabs_))
        ungrabKey(grab);
    xcb_flush(connection_.get());
}

uint8_t X11Hotkeys::keycodeOf(uint32_t keysym) const
{
    const xcb_setup_t* setup = xcb_get_setup(connection_.get());
    // Both ends count: key codes 8 to 255 give 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const Reply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(connection_.get(),
                                       xcb_get_keyboard_mapping(connection_.get(), setup->min_keycode, count), nullptr),
        &std::free);
    if (!mapping)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    // The reply is a flat table with perKeycode symbols to a key. All columns are searched, so 'K'
    // is found although typing it needs Shift.
    for (int code = 0; code < count; ++code)
        for (int i = 0; i < perKeycode; ++i)
            if (syms[code * perKeycode + i] == keysym)
                return static_cast<uint8_t>(setup->min_keycode + code);
    return 0;
}

bool X11Hotkeys::grabKey(const Grab& grab)
{
    xcb_void_cookie_t cookies[std::size(kLockVariants)];
    // All four requests go out before the first check waits for the server. One refused variant
    // undoes the others, as a hotkey that stops working with Num Lock on counts as not granted.
    for (size_t i = 0; i < std::size(kLockVariants); ++i)
        cookies[i] = xcb_grab_key_checked(connection_.get(), 1, root_, grab.modifiers | kLockVariants[i], grab.keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    bool granted = true;
    for (const xcb_void_cookie_t& cookie : cookies) {
        const Reply<xcb_generic_error_t> error(xcb_request_check(connection_.get(), cookie), &std::free);
        granted = granted && !error;
    }
    if (!granted)
        ungrabKey(grab);
    return granted;
}

void X11Hotkeys::ungrabKey(const Grab& grab)
{
    for (uint16_t variant : kLockVariants)
        xcb_ungrab_key(connection_.get(), grab.keycode, root_, grab.modifiers | variant);
    xcb_flush(connection_.get());
}

bool X11Hotkeys::grab(int id, const ParsedHotkey& hotkey)
{
    // The old grab goes first, so a failure below leaves the id with no hotkey at all.
    ungrab(id);
    uint8_t keycode = keycodeOf(hotkey.keysym);
    if (!keycode && hotkey.fallbackKeysym)
        keycode = keycodeOf(hotkey.fallbackKeysym);
    if (!keycode)
        return false;
    const Grab grab{keycode, hotkey.modifiers};
    // A combination this process already grabbed under another id is not granted twice.
    for (const Grab& other : qAsConst(grabs_))
        if (other.keycode == grab.keycode && other.modifiers == grab.modifiers)
            return false;
    const bool granted = grabKey(grab);
    if (granted)
        grabs_.insert(id, grab);
    // The checks above may have read events into the connection's queue.
    QMetaObject::invokeMethod(this, &X11Hotkeys::readEvents, Qt::QueuedConnection);
    return granted;
}

bool X11Hotkeys::ungrab(int id)
{
    const auto found = grabs_.constFind(id);
    if (found == grabs_.constEnd())
        return false;
    ungrabKey(*found);
    grabs_.erase(found);
    return true;
}

void X11Hotkeys::readEvents()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get())) {
        const Reply<xcb_generic_event_t> owned(event, &std::free);
        long result = 0;
        if (dispatcher)
            dispatcher->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), event, &result);
    }
}

std::optional<int> X11Hotkeys::idOf(const void* xcbEvent) const
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // The top bit marks an event that a client sent with SendEvent; it is not part of the type.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return std::nullopt;
    const auto* press = static_cast<const xcb_key_press_event_t*>(xcbEvent);
    // Qt's own key presses name its windows; a grab's names the root.
    if (press->event != root_)
        return std::nullopt;
    // Ctrl+Alt with Num Lock on arrives as state 0x1c; the mask cuts it to 0x0c, the value stored
    // for the grab.
    for (auto it = grabs_.constBegin(); it != grabs_.constEnd(); ++it)
        if (it->keycode == press->detail && it->modifiers == (press->state & kHotkeyModifiers))
            return it.key();
    return std::nullopt;
}

std::optional<int> X11Hotkeys::hotkeyOf(const void* xcbEvent)
{
    const X11Hotkeys* hotkeys = current();
    return hotkeys ? hotkeys->idOf(xcbEvent) : std::nullopt;
}
