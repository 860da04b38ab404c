// Windows: dialogs and message boxes are real windows owned by Excel's main window when someone can see them;
// otherwise (an unattended run, Wine without a display, a service's desktop) they go through the headless view.
#include "platform/display.h"
#include "ui/dialogs.h"
#include "ui/headless/headless_modal.h"
#include "ui/win32/excel_window.h"
#include "ui/win32/win32_dialog.h"

namespace ui {

int RunModal(int dialogId, DialogPresenter& presenter) {
    if (!platform::HasVisibleDesktop()) return headless::RunModal(dialogId, presenter);
    return win32::RunDialog(dialogId, win32::ExcelMainWindow(), presenter);
}

MessageAnswer ShowMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                             MessageButtons buttons) {
    if (!platform::HasVisibleDesktop()) return headless::ShowMessage(text, caption, icon, buttons);
    return win32::ShowMessageBoxOwnedBy(win32::ExcelMainWindow(), text, caption, icon, buttons);
}

}  // namespace ui
