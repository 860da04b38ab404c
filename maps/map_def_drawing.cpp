/*
 * Holds one optional picture, loaded from a built-in resource or a file or set directly, and lays
 * it into a rectangle. Destination works out where the picture lands, and Draw uses that to copy
 * either the whole picture or, when a pan offset is set, a window of it at 1:1.
 */
#include "maps/map_def_drawing.h"

#include "maps/picture.h"

namespace maps {

bool MapDefDrawing::LoadFromResource(int number) {
    picture_ = LoadBuiltinPicture(number);
    // A failed load still replaces the old picture with an empty one, so afterwards Loaded is
    // false, Width and Height are 0 and Draw does nothing.
    return picture_.has_value();
}

bool MapDefDrawing::LoadFromFile(const std::string& path) {
    picture_ = LoadPictureFile(path);
    return picture_.has_value();
}

Rect MapDefDrawing::Destination(const Rect& rect) const {
    Rect r = rect;
    if (!picture_) return r;
    if (picture_->width < rect.Width()) {
        // Example: for rect 10..110 (width 100) and a picture 20 wide, left = 10 + 80/2 = 50 and
        // right = 70; integer division puts an odd spare pixel on the right.
        r.left = rect.left + (rect.Width() - picture_->width) / 2;
        r.right = r.left + picture_->width;
    }
    if (picture_->height < rect.Height()) {
        r.top = rect.top + (rect.Height() - picture_->height) / 2;
        r.bottom = r.top + picture_->height;
    }
    return r;
}

void MapDefDrawing::Draw(Canvas& canvas, const Rect& rect) const {
    if (!picture_) return;
    const Rect dest = Destination(rect);
    if (panX == 0 && panY == 0) {
        canvas.DrawPicture(*picture_, Rect{0, 0, picture_->width, picture_->height}, dest);
    } else {
        // The source is the destination's size taken at the pan offset, so picture pixel (panX +
        // i, panY + j) lands at dest (left + i, top + j) with no scaling.
        canvas.DrawPicture(*picture_, Rect{panX, panY, panX + dest.Width(), panY + dest.Height()}, dest);
    }
}

}  // namespace maps
