// MessageBoxA on an interactive desktop; without one (a service's window station, Wine without a
// display, or VELTRANA_NO_DISPLAY set for unattended runs) the message goes to the standard error stream.
#include "platform/message_box.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace platform {
namespace {

// Wine without an X or Wayland display accepts message boxes and returns at once, showing nothing.
bool WineWithoutDisplay() {
    HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr || ::GetProcAddress(ntdll, "wine_get_version") == nullptr) return false;
    return ::GetEnvironmentVariableA("DISPLAY", nullptr, 0) == 0 &&
           ::GetEnvironmentVariableA("WAYLAND_DISPLAY", nullptr, 0) == 0;
}

bool HasVisibleDesktop() {
    if (WineWithoutDisplay() || ::GetEnvironmentVariableA("VELTRANA_NO_DISPLAY", nullptr, 0) != 0) return false;
    HWINSTA station = ::GetProcessWindowStation();
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    if (station == nullptr ||
        !::GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, &needed)) {
        return false;
    }
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void WriteToStderr(std::string_view text, std::string_view caption) {
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

}  // namespace

void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) {
    if (!HasVisibleDesktop()) {
        WriteToStderr(text, caption);
        return;
    }
    UINT style = MB_OK;
    switch (icon) {
        case MessageIcon::Information: style |= MB_ICONINFORMATION; break;
        case MessageIcon::Exclamation: style |= MB_ICONEXCLAMATION; break;
        case MessageIcon::Error: style |= MB_ICONERROR; break;
        case MessageIcon::None: break;
    }
    // A box that cannot be shown (no display behind the desktop) returns 0: the text is not lost.
    if (::MessageBoxA(nullptr, std::string(text).c_str(), std::string(caption).c_str(), style) == 0) {
        WriteToStderr(text, caption);
    }
}

}  // namespace platform
