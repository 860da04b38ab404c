// MapDefDrawing: one picture held for the map selection and import previews, and how it is laid into a
// rectangle.
#pragma once

#include <optional>
#include <string>

#include "maps/canvas.h"

namespace maps {

class MapDefDrawing {
public:
    bool LoadFromResource(int number);
    bool LoadFromFile(const std::string& path);
    void SetPicture(Picture picture) { picture_ = std::move(picture); }
    bool Loaded() const { return picture_.has_value(); }
    int Width() const { return picture_ ? picture_->width : 0; }
    int Height() const { return picture_ ? picture_->height : 0; }

    // Where the picture lands in rect: a picture narrower (lower) than rect keeps its natural width
    // (height), centred; otherwise it is stretched to fill.
    Rect Destination(const Rect& rect) const;
    // Draws into rect (the caller fills it white first). Without a pan offset the whole picture is drawn
    // into the destination; with one, the part of the picture at the offset and of the rectangle's size,
    // at 1:1.
    void Draw(Canvas& canvas, const Rect& rect) const;

    int panX = 0;
    int panY = 0;

private:
    std::optional<Picture> picture_;
};

}  // namespace maps
