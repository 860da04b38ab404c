// The composition root's start-up: what the add-in installs into the layers below it.
#pragma once

namespace addin {

// Makes the application object the subsystems' services (settings, data folder, task queue, start-up)
// and the trace sink. Only pointer stores: it runs when the module loads, under the loader lock, and
// again on every start-up path.
void InstallApplication();

// Connects the subsystems to each other and to the application: the transport's trace, the server
// list's data folder, the pinboard catalogue's server hooks and the named counters. Runs once.
void InstallSubsystems();

}  // namespace addin
