/*
 * Stands in for a clipboard library by declining every text.
 */
#include "shell/platform/ClipboardLibrary.h"

ClipboardLibrary& ClipboardLibrary::instance()
{
    static ClipboardLibrary library;
    return library;
}

bool ClipboardLibrary::setClipboardText(const QString&) { return false; }
