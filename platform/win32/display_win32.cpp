#include "platform/display.h"

#include <windows.h>

namespace platform {
namespace {

// Wine without an X or Wayland display accepts windows and message boxes and returns at once, showing nothing.
bool WineWithoutDisplay() {
    HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr || ::GetProcAddress(ntdll, "wine_get_version") == nullptr) return false;
    return ::GetEnvironmentVariableA("DISPLAY", nullptr, 0) == 0 &&
           ::GetEnvironmentVariableA("WAYLAND_DISPLAY", nullptr, 0) == 0;
}

}  // namespace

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

}  // namespace platform
