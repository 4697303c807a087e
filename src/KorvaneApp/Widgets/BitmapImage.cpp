/*
 * Wraps a bitmap's pixels in a QImage, matching the pixel layout to a Qt format.
 */
#include "KorvaneApp/Widgets/BitmapImage.h"

namespace korvane {

QImage imageOfBitmap(const Bitmap& bitmap) {
    const auto format = bitmap.layout == Bitmap::Layout::bgraPremultiplied
                            ? QImage::Format_ARGB32_Premultiplied
                        : bitmap.layout == Bitmap::Layout::rgba ? QImage::Format_RGBA8888
                                                                : QImage::Format_RGB888;
    // The row length is passed because QImage otherwise assumes rows padded to four bytes, which
    // rows of three-byte pixels need not be.
    return QImage(bitmap.pixels.data(), bitmap.width, bitmap.height, bitmap.bytesPerRow(), format);
}

} // namespace korvane
