#include "addin/pending.h"

#include "addin/trace.h"

namespace addin {

void TracePending(const char* procedure) { TraceWritef("%s: not available in this build\n", procedure); }

}  // namespace addin
