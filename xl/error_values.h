// Shared error values for results that Excel copies and never frees (no ownership flag). They are
// written once, on first use, and only read afterwards, so any thread may return them.
#pragma once

#include "xl/xl_api.h"

namespace xl {

// err is one of Excel's error codes (xlerrNull ... xlerrGettingData); others give #VALUE!.
xl::XLOPER* StaticError(int err);
xl::XLOPER12* StaticError12(int err);

}  // namespace xl
