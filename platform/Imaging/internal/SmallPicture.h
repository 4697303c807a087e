#pragma once

#include "Imaging/Bitmap.h"

namespace korvane::smallpicture {

// Thumbnails of pictures that are small already (a photo's EXIF preview, a photo a couple of
// hundred pixels across) are made from their pixels here: libvips' resampling costs some three
// times the decode of such a picture, and a batch of small photos shows dozens a second.

// The picture turned upright by an EXIF orientation: 2 to 8 mirror and turn it, any other value
// leaves it as it is. Any layout.
Bitmap upright(Bitmap picture, int orientation);

// Premultiplied BGRA shrunk to fit a square of `maxPixelSize` (never enlarged), the long side
// exactly that, each pixel the mean of the area of the picture it covers.
Bitmap shrunkToFit(const Bitmap& picture, int maxPixelSize);

} // namespace korvane::smallpicture
