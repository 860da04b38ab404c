// Answers to the add-in's calls into Excel (Excel4v and the version-12 callback), on host values.
// xlFree and xlAsyncReturn work on the raw records and are answered in callback_entry.cpp.
#pragma once

#include <vector>

#include "tools/xlhost/excel_host.h"
#include "tools/xlhost/value.h"

namespace xlhost {

// fn is the function number without the xlIntl and xlPrompt flags. Returns an xlret code; result is
// set on success.
int DispatchCallback(ExcelHost& host, int fn, const std::vector<Value>& args, Value& result);

}  // namespace xlhost
