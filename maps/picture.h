// Map pictures: decoding JPEG, GIF and PNG files into RGB pictures, and the add-in's built-in pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "maps/canvas.h"

namespace maps {

// Built-in pictures ("BWLPIC" resources).
constexpr int kPictureWorld = 130;
constexpr int kPictureNewZealand = 133;
constexpr int kPictureBanner = 137;
constexpr int kPictureRedStar = 148;
constexpr int kPictureBluePin = 159;

// Pictures larger than this in either dimension are refused.
constexpr int kMaxPictureSide = 16384;

std::optional<Picture> DecodePicture(const std::uint8_t* data, std::size_t size);
// The whole file decoded; none when it cannot be read or decoded.
std::optional<Picture> LoadPictureFile(const std::string& path);
// A built-in picture, decoded on every call; none for an unknown number.
std::optional<Picture> LoadBuiltinPicture(int number);
// A built-in picture decoded once per process and kept (the star of point style 4, the pin of style 5).
const Picture* SharedBuiltinPicture(int number);

}  // namespace maps
