/*
 * Writes each message to standard error as "[caption] text"; the icon is ignored.
 */
#include "platform/message_box.h"

#include <cstdio>

namespace platform {

void ShowMessage(std::string_view text, std::string_view caption, MessageIcon) {
    // %.*s prints the string_views with their lengths, so they need no terminator.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

}  // namespace platform
