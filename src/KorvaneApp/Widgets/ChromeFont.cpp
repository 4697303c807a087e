/*
 * Keeps each page font in a function-local static: Brand::font runs at the first call, not at
 * program start, and later calls return a reference to that object.
 */
#include "KorvaneApp/Widgets/ChromeFont.h"

#include "KorvaneApp/Widgets/Brand.h"

namespace korvane {

const Font& ChromeFont::title() {
    static const Font f = Brand::font(26, FontWeight::medium());
    return f;
}

const Font& ChromeFont::body() {
    static const Font f = Brand::font(13, FontWeight::regular());
    return f;
}

const Font& ChromeFont::caption() {
    static const Font f = Brand::font(12, FontWeight::regular());
    return f;
}

const Font& ChromeFont::captionMedium() {
    static const Font f = Brand::font(12, FontWeight::medium());
    return f;
}

} // namespace korvane
