/*
 * Saves the map as an 8-bit RGB PNG through libpng. SaveMapAsPng limits the size, paints the map
 * onto a white raster canvas and hands its rows to WritePng. WritePng opens the file and leaves
 * the encoding to WriteWithLibpng, which writes through stdio callbacks. Every failure returns
 * false rather than throwing, and the file is closed whatever libpng did.
 */
#include "maps/png_export.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "maps/plot_map.h"

namespace maps {

// Width is limited first, then height, each by truncation: 2048 x 1024 becomes 2000 x 1000, and
// 1000 x 3000 becomes 666 x 2000. Zero or negative sizes pass through unchanged.
ExportSize LimitExportSize(int W, int H) {
    ExportSize s{W, H};
    if (s.width > kMaxExportSide) {
        const double factor = s.width / static_cast<double>(kMaxExportSide);
        s.width = kMaxExportSide;
        s.height = static_cast<int>(s.height / factor);
    }
    if (s.height > kMaxExportSide) {
        const double factor = s.height / static_cast<double>(kMaxExportSide);
        s.height = kMaxExportSide;
        s.width = static_cast<int>(s.width / factor);
    }
    return s;
}

namespace {

void WriteToFile(png_structp png, png_bytep data, png_size_t length) {
    auto* f = static_cast<std::FILE*>(png_get_io_ptr(png));
    // A short write raises a libpng error, which jumps back to the setjmp in WriteWithLibpng and
    // makes it return false.
    if (std::fwrite(data, 1, length, f) != length) png_error(png, "write failed");
}

void FlushFile(png_structp png) { std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png))); }

// The time written into the picture's tIME chunk: now, or the seconds since 1970 of SOURCE_DATE_EPOCH when that
// holds 1 to 12 digits (the usual convention for reproducible output: the same plot then gives the same bytes).
std::time_t PictureTime() {
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    if (fixed == nullptr || *fixed == '\0' || std::strlen(fixed) > 12) return std::time(nullptr);
    std::time_t seconds = 0;
    for (const char* c = fixed; *c != '\0'; ++c) {
        // Any non-digit makes the whole value fall back to the current time rather than to a
        // partial number.
        if (*c < '0' || *c > '9') return std::time(nullptr);
        seconds = seconds * 10 + (*c - '0');
    }
    return seconds;
}

// Only plain data lives in this frame: libpng leaves it by longjmp on failure.
bool WriteWithLibpng(std::FILE* f, png_bytep* rows, int width, int height, bool interlace, const png_color_16* trans) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp returns nonzero when a later libpng call fails. The structures are freed here, and
    // WritePng still closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, f, WriteToFile, FlushFile);
    // Eight bits per channel of RGB, so each row handed in must hold width RGB triples.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Static arrays give the chunk writable char pointers that outlive this call.
    static char keyword[] = "Veltrana";
    static char text[] = "PNG Builder";
    png_text chunk{};
    chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    chunk.key = keyword;
    chunk.text = text;
    chunk.text_length = sizeof text - 1;
    png_set_text(png, info, &chunk, 1);
    png_time when{};
    png_convert_from_time_t(&when, PictureTime());
    png_set_tIME(png, info, &when);
    if (trans != nullptr) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(trans));
    png_write_info(png, info);
    // With Adam7, libpng asks for all rows seven times, one full pass each; without interlacing it
    // returns 1.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) png_write_row(png, rows[y]);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const std::string& path, const RasterCanvas& canvas, bool interlace, std::optional<Colour> transparent) {
    const int width = canvas.Width(), height = canvas.Height();
    // An empty canvas returns false before any file is created.
    if (width <= 0 || height <= 0) return false;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(canvas.Row(y));
    png_color_16 trans{};
    if (transparent) {
        trans.red = static_cast<png_uint_16>(RedOf(*transparent));
        trans.green = static_cast<png_uint_16>(GreenOf(*transparent));
        trans.blue = static_cast<png_uint_16>(BlueOf(*transparent));
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = WriteWithLibpng(f, rows.data(), width, height, interlace, transparent ? &trans : nullptr);
    // The file is closed even after a libpng failure, and a failing close also counts as failure.
    const bool closed = std::fclose(f) == 0;
    return ok && closed;
}

bool SaveMapAsPng(PlotMap& map, const std::string& path) {
    // Without a picture, nothing is painted or written.
    if (!map.HasPicture()) return false;
    const ExportSize size = LimitExportSize(map.NaturalWidth(), map.NaturalHeight());
    if (size.width <= 0 || size.height <= 0) return false;
    RasterCanvas canvas(size.width, size.height, 0xFFFFFF);
    // The whole canvas is the client, so the map fits the export size rather than its natural
    // size.
    map.Paint(canvas, Rect{0, 0, size.width, size.height});
    return WritePng(path, canvas, true);
}

}  // namespace maps
