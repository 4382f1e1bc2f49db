#pragma once

#include "shell/platform/ParsedHotkey.h"

#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

// The process's key grabs on the X server's root window, on a connection of
// its own. Its events are offered to the application's native event filters
// as "xcb_generic_event_t", as Qt offers its own, so the filter installed last
// sees a hotkey first.
class X11Hotkeys : public QObject {
    Q_OBJECT
public:
    // Null when no X display can be reached.
    static X11Hotkeys* instance();
    ~X11Hotkeys() override;

    // Replaces an earlier grab of the same id; false when the key has no key
    // code or another client holds the combination.
    bool grab(int id, const ParsedHotkey& hotkey);
    bool ungrab(int id);

    // The id of the grab that an event offered to a filter reports, if it is one.
    static std::optional<int> hotkeyOf(const void* xcbEvent);

private:
    struct Grab {
        uint8_t keycode;
        uint16_t modifiers;
    };
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const;
    };

    explicit X11Hotkeys(xcb_connection_t* connection);
    uint8_t keycodeOf(uint32_t keysym) const;
    bool grabKey(const Grab& grab);
    void ungrabKey(const Grab& grab);
    void readEvents();
    std::optional<int> idOf(const void* xcbEvent) const;

    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    uint32_t root_ = 0;
    QHash<int, Grab> grabs_;
};
