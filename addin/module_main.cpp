// The add-in module: its code comes from the add-in's objects and the subsystems' exported procedures
// (addin/CMakeLists.txt). The library's load notification is left to the runtime; start-up happens on
// the first call from Excel, outside the loader lock.
#include "xl/xl_api.h"
