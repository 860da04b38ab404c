// Driver actions as the window's own thread performs them, with Win32's rules: a click on a disabled or hidden
// control fails; clicking a check box toggles it before the presenter hears of the click; selecting a row
// notifies a change of selection only when it changed; a tree path expands each parent (Event::kItemExpanding)
// before looking among its children; any action but "menu" dismisses an open context menu.
#pragma once

#include <string>

#include "ui/headless/headless_view.h"
#include "ui/headless/headless_window.h"

namespace ui::headless {

// Verbs: click, type, check, select, dblclick, rclick, menu, close (see headless_driver_api.h).
bool PerformDialogAction(Window& window, HeadlessView& view, const Action& action, std::string& error);
// Verbs: answer, click (a button id), close.
bool PerformMessageAction(Window& window, const Action& action, std::string& error);

// What the close box of a message box answers: Cancel when it has one, else No, else OK.
MessageAnswer CloseAnswer(MessageButtons buttons);

}  // namespace ui::headless
