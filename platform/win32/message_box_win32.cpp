// MessageBoxA on an interactive desktop; without one (a service's window station, Wine without a
// display, or VELTRANA_NO_DISPLAY set for unattended runs) the message goes to the standard error stream.
#include "platform/message_box.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/display.h"

namespace platform {
namespace {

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
