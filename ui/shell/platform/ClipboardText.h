#pragma once

#include <QString>

// Puts text on the system clipboard, through the clipboard library when it
// takes it. A secret carries the password-manager hint, so that clipboard
// histories leave it out.
void copyTextToClipboard(const QString& text, bool secret);
