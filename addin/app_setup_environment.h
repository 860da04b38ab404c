// The application object as the server dialogs see it.
#pragma once

namespace addin {

class CBrantwellVeltranaApp;

// Installs the adapter over the application object for the server dialogs (once; later calls do nothing).
void InstallSetupEnvironment(CBrantwellVeltranaApp& app);

}  // namespace addin
