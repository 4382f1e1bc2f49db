/*
 * Turns a shortcut's text into the modifier mask and key symbol that X11Hotkeys grabs.
 * QKeySequence reads the text, the modifier bits are split from the Qt key code, and the key then
 * goes one of two ways: codes up to 0xffff are characters whose symbol is computed, larger ones
 * are looked up in a fixed table. Nothing here asks the X server; whether a key on the keyboard
 * carries the symbol is settled later, by the grab.
 */
#include "shell/platform/ParsedHotkey.h"

#include <QHash>
#include <QKeySequence>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <xcb/xproto.h>

namespace {

// Keys without a character and their symbols; the browser's Back key has none.
const QHash<int, uint32_t>& fixedKeysyms()
{
    // Built on first use and shared from then on. Qt keys may share a symbol: Backtab is the Tab
    // key with Shift, and the keypad's Enter is grabbed as Return.
    static const QHash<int, uint32_t> table = [] {
        QHash<int, uint32_t> t{
            {Qt::Key_Escape, XK_Escape},
            {Qt::Key_Tab, XK_Tab},
            {Qt::Key_Backtab, XK_Tab},
            {Qt::Key_Backspace, XK_BackSpace},
            {Qt::Key_Return, XK_Return},
            {Qt::Key_Enter, XK_Return},
            {Qt::Key_Insert, XK_Insert},
            {Qt::Key_Delete, XK_Delete},
            {Qt::Key_Pause, XK_Pause},
            {Qt::Key_Print, XK_Print},
            {Qt::Key_Printer, XK_Print},
            {Qt::Key_Clear, XK_Clear},
            {Qt::Key_Home, XK_Home},
            {Qt::Key_End, XK_End},
            {Qt::Key_Left, XK_Left},
            {Qt::Key_Up, XK_Up},
            {Qt::Key_Right, XK_Right},
            {Qt::Key_Down, XK_Down},
            {Qt::Key_PageUp, XK_Prior},
            {Qt::Key_PageDown, XK_Next},
            {Qt::Key_CapsLock, XK_Caps_Lock},
            {Qt::Key_NumLock, XK_Num_Lock},
            {Qt::Key_ScrollLock, XK_Scroll_Lock},
            {Qt::Key_Menu, XK_Menu},
            {Qt::Key_Help, XK_Help},
            {Qt::Key_Forward, XF86XK_Forward},
            {Qt::Key_Stop, XF86XK_Stop},
            {Qt::Key_Refresh, XF86XK_Refresh},
            {Qt::Key_VolumeDown, XF86XK_AudioLowerVolume},
            {Qt::Key_VolumeMute, XF86XK_AudioMute},
            {Qt::Key_VolumeUp, XF86XK_AudioRaiseVolume},
            {Qt::Key_MediaPlay, XF86XK_AudioPlay},
            {Qt::Key_MediaStop, XF86XK_AudioStop},
            {Qt::Key_MediaPrevious, XF86XK_AudioPrev},
            {Qt::Key_MediaNext, XF86XK_AudioNext},
            {Qt::Key_HomePage, XF86XK_HomePage},
            {Qt::Key_Favorites, XF86XK_Favorites},
            {Qt::Key_Search, XF86XK_Search},
            {Qt::Key_LaunchMail, XF86XK_Mail},
            {Qt::Key_LaunchMedia, XF86XK_AudioMedia},
            {Qt::Key_Launch0, XF86XK_Launch0},
            {Qt::Key_Launch1, XF86XK_Launch1},
            {Qt::Key_Touroku, XK_Touroku},
            {Qt::Key_Massyo, XK_Massyo},
            {Qt::Key_Mode_switch, XK_Mode_switch},
            {Qt::Key_Select, XK_Select},
            {Qt::Key_Cancel, XK_Cancel},
            {Qt::Key_Execute, XK_Execute},
            {Qt::Key_Sleep, XF86XK_Sleep},
            {Qt::Key_Play, XF86XK_AudioPlay},
        };
        // Both numberings are consecutive, so one offset serves them: i = 4 pairs Qt::Key_F5 with
        // XK_F5, and i = 23 ends at F24.
        for (int i = 0; i < 24; ++i)
            t.insert(Qt::Key_F1 + i, XK_F1 + i);
        return t;
    }();
    return table;
}

// The symbol of a character key: Latin-1 symbols equal their code, the rest of
// Unicode lies at 0x1000000 plus the code point.
uint32_t characterKeysym(int key)
{
    // 'K' is 0x4b and stays 0x4b, while the euro sign 0x20ac becomes 0x10020ac. The control codes
    // from 0x7f to 0x9f are left out of the first case.
    if ((key >= 0x20 && key <= 0x7e) || (key >= 0xa0 && key <= 0xff))
        return static_cast<uint32_t>(key);
    return 0x1000000u + static_cast<uint32_t>(key);
}

} // namespace

std::optional<ParsedHotkey> parseHotkey(const QString& shortcut)
{
    const QKeySequence sequence = QKeySequence::fromString(shortcut, QKeySequence::PortableText);
    // Empty text gives a count of 0 and a chord such as "Ctrl+K, Ctrl+L" a count of 2; one grab
    // can express neither.
    if (sequence.count() != 1)
        return std::nullopt;
    // Without a modifier the key would be taken from every program.
    if (shortcut.split('+').size() < 2)
        return std::nullopt;
    const int combination = sequence[0];
    // "Ctrl+Alt+K" leaves 0x4b here, and the tests below build its mask as 0x04 | 0x08 = 0x0c.
    const int key = combination & ~Qt::KeyboardModifierMask;
    if (key == Qt::Key_unknown || key == 0)
        return std::nullopt;

    ParsedHotkey hotkey;
    if (combination & Qt::ShiftModifier)
        hotkey.modifiers |= XCB_MOD_MASK_SHIFT;
    if (combination & Qt::ControlModifier)
        hotkey.modifiers |= XCB_MOD_MASK_CONTROL;
    if (combination & Qt::AltModifier)
        hotkey.modifiers |= XCB_MOD_MASK_1;
    if (combination & Qt::MetaModifier)
        hotkey.modifiers |= XCB_MOD_MASK_4;

    // Qt numbers its keys without a character from 0x01000000 up, so this bound parts them from
    // the characters.
    if (key <= 0xffff) {
        hotkey.keysym = characterKeysym(key);
        if (key == '.')
            hotkey.fallbackKeysym = XK_KP_Decimal;
        return hotkey;
    }
    const auto fixed = fixedKeysyms().constFind(key);
    if (fixed == fixedKeysyms().constEnd())
        return std::nullopt;
    hotkey.keysym = *fixed;
    return hotkey;
}
