#pragma once

#include "Imaging/Bitmap.h"

#include <QImage>

namespace korvane {

// The bitmap's pixels as Qt draws them, without a copy: the image refers to the bitmap's
// pixels, so whoever draws it keeps the bitmap alive beside it.
QImage imageOfBitmap(const Bitmap& bitmap);

} // namespace korvane
