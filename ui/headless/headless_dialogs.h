// The headless view's entry points: dialogs and message boxes kept in memory, worked by a UI driver when one is
// attached. ui::RunModal and ui::ShowMessageBox use them when there is no display.
#pragma once

#include <string_view>

#include "ui/dialog_presenter.h"
#include "ui/dialog_view.h"

namespace ui::headless {

int RunModal(int dialogId, DialogPresenter& presenter);
MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon, MessageButtons buttons);

}  // namespace ui::headless
