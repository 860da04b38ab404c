// Showing dialogs and message boxes. The Windows build shows the dialog resources owned by Excel's main window
// (through the headless view when there is no display to show them on); the Linux build always uses the headless
// view. A headless dialog that nobody drives (no UI driver attached, see ui/headless/) closes at once with Cancel
// and a trace line, and a headless message box writes "[caption] text" to the standard error stream and answers
// its first button, so nothing ever waits for a click that cannot come.
#pragma once

#include <string_view>

#include "ui/dialog_presenter.h"
#include "ui/dialog_view.h"

namespace ui {

// Runs dialog resource `dialogId` modally on the calling thread (Excel's main thread) with `presenter`;
// answers the result given to DialogView::Close, 2 (Cancel) when the dialog could not be shown.
int RunModal(int dialogId, DialogPresenter& presenter);

// A message box owned by Excel's main window.
MessageAnswer ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                             MessageButtons buttons = MessageButtons::kOk);

}  // namespace ui
