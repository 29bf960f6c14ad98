// Flags that keep the window's long operations apart. The window owns one instance and hands
// it to every part that needs it, so each test can make its own.
#pragma once

struct TSharedFlags {
    bool AppClosing = false;  // closing has been allowed: every wait ends within one poll cycle
    bool CommandIdle = true;  // no command transaction of the window runs
    bool BlinkPhase = false;  // a blinking status text is being shown
    bool RouteFailed = false; // the last routing command of a run failed
};
