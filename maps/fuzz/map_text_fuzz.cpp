// Feeds arbitrary bytes to the readers of outside text: ".mapdef" lines, server data file sections,
// overlay files, colour and coordinate texts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "maps/map_def.h"
#include "maps/map_list.h"
#include "maps/map_point.h"
#include "maps/overlay_def.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    maps::MapEnvironment env;
    env.debug = size > 0 && (data[0] & 1) != 0;
    maps::MapDef def;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        def.ParseLine(text.substr(start, end - start), env);
        start = end + 1;
    }
    int x = -1, y = -1;
    def.PositionOf(-37.4, 176.1, text.substr(0, 20), 652, 904, x, y);
    def.PositionOf(1e300, -1e300, "", 100000, 3, x, y);
    maps::ReadServerDataSections(text, nullptr, env);
    maps::OverlayDef overlay;
    overlay.LoadText(text);
    maps::ParseColourText(text);
    maps::ParseCoordinateText(text);
    return 0;
}
