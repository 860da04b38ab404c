// Headless dialogs and message boxes, run modally on the calling thread. Without a UI driver attached
// (headless_driver.h) a dialog closes at once with Cancel (2) and a trace line, without calling its presenter,
// and a message box writes "[caption] text" to the standard error stream and answers its first button (OK or
// Yes). With a driver, the window joins the headless desktop and its thread runs a loop: the presenter's
// OnInit, then the driver's actions, due timers and posted messages, until the dialog closes. A window opened
// from inside a handler runs its own loop on the same thread (the one below takes no input meanwhile). A window
// left without a driver action for the desktop's idle timeout closes as its close box would, with a trace line.
#pragma once

#include <string_view>

#include "resources/dialog_templates.h"
#include "ui/dialog_presenter.h"
#include "ui/dialog_view.h"

namespace ui::headless {

// Dialog resource `dialogId` (its template and menu from resources/); 2 when there is no such dialog.
int RunModal(int dialogId, DialogPresenter& presenter);
// The same for a template of the caller's (tests).
int RunModal(const resources::DialogTemplate& dialog, DialogPresenter& presenter);

MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::kOk);

}  // namespace ui::headless
