// The add-in module itself holds no code: every procedure it exports comes from veltrana_addin_core,
// linked in whole. The library's load notification is left to the runtime; start-up happens on the
// first call from Excel, outside the loader lock.
#include "addin/xl_api.h"
