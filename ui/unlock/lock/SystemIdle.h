#pragma once

// Whole seconds since the last input to any program of the desktop; 0 when the
// display cannot tell (no X display, or no screen-saver extension).
int systemIdleSeconds();
