// Calling a registered procedure as Excel does: each formula argument is converted to what its type
// code asks for, the procedure is called with the platform's convention, and the result is read back
// (an asynchronous one from its handle), handing owned results back to the add-in afterwards.
#pragma once

#include <vector>

#include "tools/xlhost/excel_host.h"
#include "tools/xlhost/registrations.h"
#include "tools/xlhost/value.h"

namespace xlhost {

// args are the formula's argument values (references unresolved, Missing for omitted ones). An
// argument error for a non-value parameter is the result without calling, as in Excel.
Value CallRegisteredFunction(ExcelHost& host, const Registration& entry, const std::vector<Value>& args);

}  // namespace xlhost
