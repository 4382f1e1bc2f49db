/*
 * Checks that the event is an XCB one before X11Hotkeys reads the untyped message, then emits the
 * manager's signal for a matching id.
 */
#include "shell/platform/GlobalShortcutEventFilter.h"

#include "shell/platform/WindowManager.h"
#include "shell/platform/X11Hotkeys.h"

bool GlobalShortcutEventFilter::nativeEventFilter(const QByteArray& eventType, void* message, long*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const std::optional<int> id = X11Hotkeys::hotkeyOf(message);
    if (!id)
        return false;
    emit manager_->hotkeyPressed(*id);
    return true;
}
