// The map saved as a PNG file: the size limit of the export, and the libpng writer (Adam7 interlacing,
// a "PNG Builder" text chunk and a time chunk).
#pragma once

#include <optional>
#include <string>

#include "maps/canvas.h"
#include "maps/raster_canvas.h"

namespace maps {

class PlotMap;

// Keyword of the text chunk whose text is "PNG Builder".
inline constexpr const char* kPngTextKeyword = "Veltrana";
inline constexpr int kMaxExportSide = 2000;

struct ExportSize {
    int width = 0;
    int height = 0;
};
// The natural size W x H limited to 2000 pixels in each dimension, keeping the aspect ratio.
ExportSize LimitExportSize(int W, int H);

// Writes canvas as an 8-bit RGB PNG. False on any failure (a partly written file stays).
bool WritePng(const std::string& path, const RasterCanvas& canvas, bool interlace,
              std::optional<Colour> transparent = std::nullopt);

// The map window's save: paints the whole map at the export size on white and writes it interlaced.
bool SaveMapAsPng(PlotMap& map, const std::string& path);

}  // namespace maps
