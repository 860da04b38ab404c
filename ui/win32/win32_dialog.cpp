/*
 * Runs the module's dialog resources with one shared dialog procedure, and shows message boxes,
 * both under the module's manifest context. RunDialog passes a DialogStart through
 * DialogBoxParamA. At WM_INITDIALOG the procedure creates the Win32View into RunDialog's
 * unique_ptr and stores a pointer to it in DWLP_USER, where every later message finds it until
 * WM_DESTROY clears it. The driver sync message is answered before any of this by setting its
 * event. Exceptions from the presenter are caught inside the procedure and reported on stderr.
 */
#include "ui/win32/win32_dialog.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "ui/win32/driver_messages.h"
#include "ui/win32/module_context.h"
#include "ui/win32/win32_view.h"

namespace ui::win32 {
namespace {

struct DialogStart {
    DialogPresenter* presenter;
    std::unique_ptr<Win32View>* view;  // RunDialog's, filled at WM_INITDIALOG
};

void ReportEscaped(const char* what) {
    std::fprintf(stderr, "[dialog] a presenter failed and its message was dropped: %s\n", what);
    std::fflush(stderr);
}

INT_PTR HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* start = reinterpret_cast<DialogStart*>(lParam);
        *start->view = std::make_unique<Win32View>(dialog, *start->presenter, ThisModule());
        ::SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(start->view->get()));
        ::SetPropA(dialog, kDialogWindowProperty, reinterpret_cast<HANDLE>(1));
        // The view pointer and the dialog property are set before Init. Messages sent while the
        // presenter's OnInit runs, such as change notifications from filling controls, therefore
        // already find the view.
        return (*start->view)->Init();
    }
    auto* view = reinterpret_cast<Win32View*>(::GetWindowLongPtrA(dialog, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG, or after WM_DESTROY has cleared DWLP_USER, find
    // no view and get the dialog manager's default handling.
    if (view == nullptr) return FALSE;
    if (message == WM_DESTROY) {
        view->Destroyed();
        ::RemovePropA(dialog, kDialogWindowProperty);
        ::SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return FALSE;
    }
    if (auto handled = view->Handle(message, wParam, lParam)) return *handled;
    return FALSE;
}

// The one dialog procedure of every dialog. Nothing may unwind through the window manager's frames.
INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // RegisterWindowMessageA answers 0 on failure. The second test keeps message 0 from being
    // taken as the sync message.
    if (message == DriverSyncMessage() && message != 0) {
        ::SetEvent(reinterpret_cast<HANDLE>(wParam));
        return TRUE;
    }
    try {
        return HandleMessage(dialog, message, wParam, lParam);
    } catch (const std::exception& failure) {
        ReportEscaped(failure.what());
    } catch (...) {
        ReportEscaped("unknown exception");
    }
    // A message whose handler threw counts as handled, so the dialog manager does no default
    // processing for it.
    return TRUE;
}

UINT MessageBoxStyle(MessageIcon icon, MessageButtons buttons) {
    UINT style = 0;
    switch (icon) {
        case MessageIcon::kNone: break;
        case MessageIcon::kInformation: style |= MB_ICONINFORMATION; break;
        case MessageIcon::kExclamation: style |= MB_ICONEXCLAMATION; break;
        case MessageIcon::kQuestion: style |= MB_ICONQUESTION; break;
        case MessageIcon::kStop: style |= MB_ICONSTOP; break;
    }
    switch (buttons) {
        case MessageButtons::kOk: style |= MB_OK; break;
        case MessageButtons::kOkCancel: style |= MB_OKCANCEL; break;
        case MessageButtons::kYesNo: style |= MB_YESNO; break;
        case MessageButtons::kYesNoCancel: style |= MB_YESNOCANCEL; break;
    }
    return style;
}

MessageAnswer ClosedAnswer(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::kOk: return MessageAnswer::kOk;
        case MessageButtons::kYesNo: return MessageAnswer::kNo;
        case MessageButtons::kOkCancel:
        case MessageButtons::kYesNoCancel: return MessageAnswer::kCancel;
    }
    // Reached only for a value outside the enumeration.
    return MessageAnswer::kCancel;
}

}  // namespace

int RunDialog(int dialogId, HWND owner, DialogPresenter& presenter) {
    ScopedActivation activation;
    EnsureCommonControls();
    std::unique_ptr<Win32View> view;
    DialogStart start{&presenter, &view};
    const INT_PTR result = ::DialogBoxParamA(ThisModule(), MAKEINTRESOURCEA(dialogId), owner, &DialogProcedure,
                                             reinterpret_cast<LPARAM>(&start));
    // -1 is DialogBoxParamA's failure answer. A null view means WM_INITDIALOG never ran. Both
    // cases answer 2, Cancel.
    if (result == -1 || !view) return 2;
    return static_cast<int>(result);
}

MessageAnswer ShowMessageBoxOwnedBy(HWND owner, std::string_view text, std::string_view caption, MessageIcon icon,
                                    MessageButtons buttons) {
    ScopedActivation activation;
    const int answer = ::MessageBoxA(owner, std::string(text).c_str(), std::string(caption).c_str(),
                                     MessageBoxStyle(icon, buttons) | (owner ? 0u : MB_TASKMODAL));
    switch (answer) {
        case IDOK: return MessageAnswer::kOk;
        case IDCANCEL: return MessageAnswer::kCancel;
        case IDYES: return MessageAnswer::kYes;
        case IDNO: return MessageAnswer::kNo;
        // A failure (0) or any other code falls back to the answer a closed box would give for
        // these buttons.
        default: return ClosedAnswer(buttons);
    }
}

}  // namespace ui::win32
