#include "Imaging/internal/Exiv2.h"

#include <exiv2/bmffimage.hpp>
#include <exiv2/exiv2.hpp>
#include <mutex>

namespace korvane::exiv2 {

void start() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Its own warnings about odd files would only clutter the program's error output.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // The XMP toolkit must be set up once before two threads read at the same time.
        Exiv2::XmpParser::initialize();
        // Without it the library skips the ISO media files: HEIC, AVIF and CR3.
        Exiv2::enableBMFF(true);
    });
}

} // namespace korvane::exiv2
