// The pieces of the "dump" text of a dialog that both window systems write (the headless view's model and the test
// host's Win32 backend): one line per control, ID<TAB>KIND<TAB>"TEXT"<TAB>STATE[<TAB>rows: ...]; the full format is
// described in ui/headless/headless_model.h.
#pragma once

#include <string>
#include <string_view>

#include "resources/dialog_templates.h"

namespace ui {

// "button", "default-button", "check-box", ..., "picture".
const char* DumpKindWord(resources::ControlKind kind);

// Text in the dump's quoted form: inner quotes doubled, line breaks as \n, carriage returns dropped.
std::string QuoteDumpText(std::string_view text);

}  // namespace ui
