#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// A system-wide shortcut as the X server grabs it: the modifier mask of the
// core protocol and the key symbol whose key code is grabbed.
struct ParsedHotkey {
    uint16_t modifiers = 0;
    uint32_t keysym = 0;
    // Another symbol for the same key when the first has no key code (the
    // keypad's decimal point for the full stop).
    uint32_t fallbackKeysym = 0;
};

// Parses a shortcut in portable text form ("Ctrl+Alt+K"): exactly one key
// combination with at least one modifier and a key the X server can name.
std::optional<ParsedHotkey> parseHotkey(const QString& shortcut);
