// TEMPORARY: stands in for the headless view until ui/headless/ lands, so the Windows build links without a
// display. Delete this file when the headless view's own RunModal and ShowMessage are merged.
#include <cstdio>

#include "ui/headless/headless_dialogs.h"

namespace ui::headless {

int RunModal(int dialogId, DialogPresenter&) {
    std::fprintf(stderr, "[headless] dialog %d closed with Cancel: no display and no UI driver\n", dialogId);
    std::fflush(stderr);
    return 2;
}

MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon, MessageButtons buttons) {
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    switch (buttons) {
        case MessageButtons::kYesNo:
        case MessageButtons::kYesNoCancel: return MessageAnswer::kYes;
        case MessageButtons::kOk:
        case MessageButtons::kOkCancel: break;
    }
    return MessageAnswer::kOk;
}

}  // namespace ui::headless
