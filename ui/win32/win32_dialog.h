// Running the add-in's dialog resources with the Win32 view, and message boxes, under the module's manifest
// context (version 6 common controls).
#pragma once

#include <windows.h>

#include <string_view>

#include "ui/dialog_presenter.h"
#include "ui/dialog_view.h"

namespace ui::win32 {

// Runs dialog resource `dialogId` of this module modally on the calling thread, owned by `owner` (may be null),
// with one generic dialog procedure that hands every message to a Win32View. Answers the result given to
// DialogView::Close, or 2 (Cancel) when the dialog could not be created.
int RunDialog(int dialogId, HWND owner, DialogPresenter& presenter);

// MessageBoxA owned by `owner` (may be null). A box that cannot be shown answers as if closed: Cancel, No, or OK.
MessageAnswer ShowMessageBoxOwnedBy(HWND owner, std::string_view text, std::string_view caption, MessageIcon icon,
                                    MessageButtons buttons);

}  // namespace ui::win32
