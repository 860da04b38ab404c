// REGISTER, as the add-in calls it (xlfRegister) and as a formula writes it: module, procedure, type
// text, function text, argument text, macro type, category, shortcut, help topic, function help and
// argument help texts. Without a type text the add-in's xlAutoRegister answers.
#pragma once

#include <vector>

#include "tools/xlhost/excel_host.h"
#include "tools/xlhost/value.h"

namespace xlhost {

// Logs the call, registers the procedure and answers its register id, or #VALUE! when the module or
// procedure cannot be found or the type text is not understood.
Value RegisterFunction(ExcelHost& host, const std::vector<Value>& args);

}  // namespace xlhost
