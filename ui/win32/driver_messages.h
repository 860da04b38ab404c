// How a UI driver in the same process (the test host's --ui scripts) keeps step with a dialog the Win32 view
// runs. The driver posts its action to the dialog, then posts the sync message with an event handle; the
// dialog procedure sets the event. Posted messages of a thread are handled in order, and whichever message loop
// runs on the dialog's thread dispatches them (a nested message box's or context menu's too), so the event is
// set once the action has been handled, or once it has opened another modal window. Outside tests nobody posts
// the message and it costs nothing.
#pragma once

#include <windows.h>

namespace ui::win32 {

// Registered by name, so a driver finds the message without linking the view.
inline constexpr char kDriverSyncMessageName[] = "Veltrana.DriverSync";  // wParam: the event handle to set
// Set (to 1) on every dialog the view runs: the windows that answer the sync message.
inline constexpr char kDialogWindowProperty[] = "Veltrana.Dialog";

inline UINT DriverSyncMessage() {
    static const UINT message = ::RegisterWindowMessageA(kDriverSyncMessageName);
    return message;
}

}  // namespace ui::win32
