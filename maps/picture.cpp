/*
 * Decodes JPEG, PNG and GIF bytes into three-channel RGB pictures with stb_image, which is
 * compiled here with static linkage so it stays private to this file. File and built-in loaders
 * both gather the whole byte buffer and pass it through DecodePicture. SharedBuiltinPicture keeps
 * one decoded copy per built-in number, guarded by a mutex, for the life of the process.
 */
#include "maps/picture.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "resources/builtin_pictures.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
// The 64-bit MinGW compiler at -O3 cannot see that the reader callbacks are unused for memory input.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
// Matches kMaxPictureSide, so stb refuses larger images itself; the size check after decoding
// repeats the same limit.
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace maps {

std::optional<Picture> DecodePicture(const std::uint8_t* data, std::size_t size) {
    // stb takes the length as an int, so buffers above the int range are refused rather than
    // truncated.
    if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    // The final 3 asks stb to convert any source layout (grey, alpha, palette) to RGB; channels
    // receives the file's own count and is not used.
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 3);
    if (pixels == nullptr) return std::nullopt;
    // The buffer is released through stbi_image_free on every return below, including the size
    // refusal.
    std::unique_ptr<stbi_uc, void (*)(void*)> owner(pixels, stbi_image_free);
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) return std::nullopt;
    Picture picture;
    picture.width = w;
    picture.height = h;
    // The size is computed in size_t; for example, 100 x 50 pixels copy 15000 bytes.
    picture.rgb.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 3);
    return picture;
}

std::optional<Picture> LoadPictureFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        // Reading stops once more than 256 MiB has been gathered, and the gathered bytes still go
        // to DecodePicture.
        if (bytes.size() > (256u << 20)) break;  // no picture of ours is this large
    }
    std::fclose(f);
    // An empty file gives size 0, which DecodePicture refuses.
    return DecodePicture(bytes.data(), bytes.size());
}

std::optional<Picture> LoadBuiltinPicture(int number) {
    auto bytes = resources::BuiltinPictureBytes(number);
    if (bytes.empty()) return std::nullopt;
    return DecodePicture(bytes.data(), bytes.size());
}

const Picture* SharedBuiltinPicture(int number) {
    static std::mutex lock;
    // Entries are never removed. An unknown number stores null, so later calls return null at once
    // without retrying.
    static std::map<int, std::unique_ptr<Picture>> pictures;
    // The lock is held while decoding, so two threads asking for the same number decode it only
    // once.
    std::lock_guard<std::mutex> guard(lock);
    auto it = pictures.find(number);
    if (it == pictures.end()) {
        auto picture = LoadBuiltinPicture(number);
        it = pictures.emplace(number, picture ? std::make_unique<Picture>(std::move(*picture)) : nullptr).first;
    }
    // The pointer stays valid for the process because map nodes do not move and are never erased.
    return it->second.get();
}

}  // namespace maps
