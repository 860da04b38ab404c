// The Linux workbench shows every dialog and message box through the headless view.
#include "ui/dialogs.h"
#include "ui/headless/headless_modal.h"

namespace ui {

int RunModal(int dialogId, DialogPresenter& presenter) { return headless::RunModal(dialogId, presenter); }

MessageAnswer ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                             MessageButtons buttons) {
    return headless::ShowMessage(text, caption, icon, buttons);
}

}  // namespace ui
