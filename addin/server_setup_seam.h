// The server setup dialog, opened modally by "Configure &Server" and when the add-in is added through
// the Add-In Manager. Until the dialog is built it traces and returns (see pending_net.cpp).
#pragma once

namespace addin {

// Runs the dialog modally; returns the dialog's answer (1 for OK).
int RunServerSetupDialog();

}  // namespace addin
