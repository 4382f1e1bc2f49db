#pragma once

// The graphics start settings a window's system command changes (1: toggle
// software rendering, 2: default scaling, 3: round scale factors down, 4: up),
// stored under the application name "Kelvra". With `quitAfterGraphicsChange`
// the user is told that the program quits, and it quits. Other numbers change nothing.
void applyGraphicsCommand(int command, bool quitAfterGraphicsChange);
