// Exported to Excel: the server setup command. The argument lists fix the stdcall byte counts in
// BrantwellVeltrana.def ("C" text is const char*, "N" int*, "J" int, "R" an old-style value, "U" and "X"
// version-12 values); a wrong count corrupts Excel's stack.
#pragma once

#include "xl/xl_api.h"

XLL_EXPORT int XLL_CALL fSetupServer();

namespace net {

// Runs the server setup dialog modally (also when the add-in is added through the Add-In Manager);
// returns the dialog's answer, 1 for OK.
int RunServerSetupDialog();

}  // namespace net
