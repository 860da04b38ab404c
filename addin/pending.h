// Helpers for exported procedures whose subsystem is not built yet: each answers by the road Excel
// expects (an error value, an asynchronous completion, or 0 for a command) and leaves a trace line.
#pragma once

namespace addin {

// Traces "<procedure>: not available in this build\n".
void TracePending(const char* procedure);

}  // namespace addin
