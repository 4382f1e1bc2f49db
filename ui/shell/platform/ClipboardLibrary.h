#pragma once

#include <QString>

// The hand-over of copied text to an optional outside clipboard library. No
// library is loaded from the program's folder: on a writable portable drive any
// file of that name would receive every copied secret. The caller therefore
// always puts the text on the clipboard itself.
class ClipboardLibrary {
public:
    static ClipboardLibrary& instance();

    // True only when a library put the text on the clipboard; never here.
    bool setClipboardText(const QString& text);

private:
    ClipboardLibrary() = default;
};
