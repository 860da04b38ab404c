// The add-in's built-in pictures ("BWLPIC" resources): their file bytes by resource number.
#pragma once

#include <cstdint>
#include <span>

namespace resources {

// The picture file (PNG) of that number, or an empty span when there is none.
std::span<const std::uint8_t> BuiltinPictureBytes(int number);

}  // namespace resources
