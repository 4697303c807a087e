#pragma once

#include "Imaging/Bitmap.h"

namespace korvane::smallpicture {

// Thumbnails of pictures that are small already (a photo's EXIF preview, a photo a couple of
// hundred pixels across) are made from their pixels here: libvips' resampling costs some three
// times the decode of such a picture, and a batch of small photos shows dozens a second.

// Premultiplied BGRA shrunk to fit a square of `maxPixelSize` (never enlarged), the long side
// exactly that, each pixel the mean of the area of the picture it covers.
Bitmap shrunkToFit(const Bitmap& picture, int maxPixelSize);

} // namespace korvane::smallpicture
