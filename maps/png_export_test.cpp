/*
 * Tests PNG export in two parts: the expected results of LimitExportSize for oversize and ordinary
 * dimensions, and a WritePng round trip read back through libpng to check the header, the single
 * text chunk, the time chunk and one pixel. ReadFacts reads the whole file with identity
 * transforms and copies the header fields and the first text entry into a PngFacts. Temporary
 * files carry the process id in their names and are removed after the round trip.
 */
#include "maps/png_export.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "maps/picture.h"

namespace maps {
namespace {

// The process id keeps parallel runs apart, e.g. "maps_png_" with pid 1234 gives
// "<temp>/maps_png_1234.png".
std::string TempPng(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ".png")).string();
}

struct PngFacts {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    int textCount = 0;
    std::string key, text;
    // Starts at 99 so that a file without text never matches the expected
    // PNG_TEXT_COMPRESSION_NONE by accident.
    int textCompression = 99;
    bool hasTime = false;
};

bool ReadFacts(const std::string& path, PngFacts& facts) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports a read error by jumping back here with a nonzero result, so the structs and
    // file are released on that path too.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_get_IHDR(png, info, &facts.width, &facts.height, &facts.bitDepth, &facts.colourType, &facts.interlace,
                 nullptr, nullptr);
    png_textp texts = nullptr;
    // Only the first text entry is kept; the test expects exactly one.
    facts.textCount = png_get_text(png, info, &texts, nullptr);
    if (facts.textCount > 0) {
        facts.key = texts[0].key;
        facts.text = texts[0].text;
        facts.textCompression = texts[0].compression;
    }
    png_timep when = nullptr;
    // Counts as present only with a tIME chunk whose year is at least 2024.
    facts.hasTime = png_get_tIME(png, info, &when) != 0 && when != nullptr && when->year >= 2024;
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

TEST(PngExport, SizeLimit) {
    // Each case is input size and expected size; the expectations fit a scale that keeps the ratio
    // and brings the longer side to 2000 or less, e.g. 2001x4000 gives 2001*2000/4000 = 1000.5,
    // kept as 1000.
    const std::pair<std::pair<int, int>, std::pair<int, int>> cases[] = {
        {{2048, 1024}, {2000, 1000}}, {{1500, 3000}, {1000, 2000}}, {{652, 904}, {652, 904}},
        {{5000, 5000}, {2000, 2000}}, {{2001, 4000}, {1000, 2000}}};
    for (const auto& [in, out] : cases) {
        const ExportSize s = LimitExportSize(in.first, in.second);
        EXPECT_EQ(s.width, out.first) << in.first << "x" << in.second;
        EXPECT_EQ(s.height, out.second) << in.first << "x" << in.second;
    }
}

TEST(PngExport, InterlacedRgbWithTextAndTime) {
    RasterCanvas canvas(37, 21, 0xFFFFFF);
    canvas.SetPixel(5, 7, 0x0000FF);
    const std::string path = TempPng("maps_png_");
    ASSERT_TRUE(WritePng(path, canvas, true));
    PngFacts facts;
    ASSERT_TRUE(ReadFacts(path, facts));
    EXPECT_EQ(facts.width, 37u);
    EXPECT_EQ(facts.height, 21u);
    EXPECT_EQ(facts.bitDepth, 8);
    EXPECT_EQ(facts.colourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(facts.interlace, PNG_INTERLACE_ADAM7);
    EXPECT_EQ(facts.textCount, 1);
    EXPECT_EQ(facts.key, kPngTextKeyword);
    EXPECT_EQ(facts.text, "PNG Builder");
    EXPECT_EQ(facts.textCompression, PNG_TEXT_COMPRESSION_NONE);
    EXPECT_TRUE(facts.hasTime);
    // The pixels survive the round trip.
    auto back = LoadPictureFile(path);
    ASSERT_TRUE(back);
    // Row-major RGB: pixel (5, 7) of a 37-wide picture starts at byte (7*37+5)*3 = 792; the colour
    // 0x0000FF reads back as red 255.
    const std::uint8_t* p = back->rgb.data() + (7 * 37 + 5) * 3;
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    std::remove(path.c_str());
}

TEST(PngExport, UnwritablePathFails) {
    RasterCanvas canvas(4, 4);
    // Both a folder that cannot be opened and a 0x0 canvas must make WritePng report failure.
    EXPECT_FALSE(WritePng("/nonexistent-folder/x.png", canvas, true));
    RasterCanvas empty(0, 0);
    EXPECT_FALSE(WritePng(TempPng("maps_empty_"), empty, true));
}

}  // namespace
}  // namespace maps
