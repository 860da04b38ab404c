// Where the add-in's own file is.
#pragma once

#include <string>

namespace platform {

// The full path of the add-in module this code is linked into, whatever its file is called
// (BrantwellVeltrana.xll, BrantwellVeltrana64.xll, BrantwellVeltrana.so); empty when the code runs inside
// a program of its own rather than a loaded module (a unit test).
std::string ThisAddinPath();

}  // namespace platform
