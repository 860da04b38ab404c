// Base64 (the standard alphabet with "=" padding, no line breaks).
#pragma once

#include <string>
#include <string_view>

namespace base {

std::string Base64Encode(std::string_view bytes);

}  // namespace base
