// Message boxes for the add-in's own messages. Without a display (always on the Linux workbench; on
// Windows a window station without a visible desktop, Wine without a display, or the environment
// variable VELTRANA_NO_DISPLAY set) the caption and text are written to the standard error stream
// instead, as "[caption] text", so nothing waits for a click.
#pragma once

#include <string_view>

namespace platform {

enum class MessageIcon { None, Information, Exclamation, Error };

void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon);

}  // namespace platform
