// The C interface through which a UI driver (the test host's --ui scripts) works the headless dialogs of the
// Linux build: the module exports VeltranaUiDriver(), which answers this table. Plain C types only, since the
// driver lives in another binary. Every function may be called from any thread but the dialogs' own; none waits
// longer than 10 seconds.
#pragma once

#include <stdint.h>

extern "C" {

struct VeltranaUiDriverApi {
    int version;  // 1

    // The open top-level windows (dialogs and message boxes), newest first: up to `max` ids into `ids`;
    // answers how many are open.
    int (*windows)(int64_t* ids, int max);

    // Performs `verb` on `window` and waits until the window's thread has handled it (or has opened another
    // modal window while handling it). Verbs and their arguments:
    //   "click" id; "type" id text; "check" id "0"|"1"; "select", "dblclick", "rclick" id row (a 0-based
    //   index, or "#text" for the row whose first column is that text; tree rows as "#parent/child");
    //   "menu" command; "answer" 0 "OK"|"Cancel"|"Yes"|"No" (message boxes); "close".
    // Answers 0, or -1 with a one-line reason in `error` ("control 1037 is disabled").
    int (*act)(int64_t window, const char* verb, int id, const char* arg, char* error, int errorSize);

    // Reads from `window` into `out` (always terminated when outSize > 0); answers the full length of the answer,
    // or -1 with the reason in `out`. What:
    //   "caption"; "kind" ("dialog" or "message"); "message" (a message box's text); "text" id;
    //   "state" id (space-separated words of: enabled|disabled visible|hidden checked|unchecked);
    //   "rows" id (a number; top-level items of a tree); "row" id with arg N (column texts joined by "|");
    //   "dump" (every control: id, kind, text, state, rows; one control a line).
    int (*read)(int64_t window, const char* what, int id, const char* arg, char* out, int outSize);
};

// Attaches the driver: from now on headless dialogs and message boxes wait to be worked instead of closing at once.
const VeltranaUiDriverApi* VeltranaUiDriver(void);

}  // extern "C"
