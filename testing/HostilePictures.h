#pragma once

#include <string>
#include <vector>

namespace korvane::testing {

// Picture bombs: files of a few bytes to a few megabytes that claim or hold far more pixels than any
// place shows, as a hostile server, proxy or camera sends them. Each is made once per process (the
// vips program makes the flat ones in a folder of its own, removed at once) and its bytes kept, so a
// table may use it in many rows; make them before watching the temporary folder.

// A PNG of a few dozen bytes whose header claims a picture of width × height and whose data holds
// no row of it.
std::string pngClaiming(int width, int height);
// The tiny PNG claiming 60000 × 60000.
std::string pngClaimingAHugeSize();
// A grey PNG of side × side, under a megabyte at 30000².
std::string greyPNGBomb(int side = 30000);
// An Adam7-interlaced RGBA PNG of side × side (a decoder holds it whole), 1.6 MB at 20000².
std::string interlacedRGBAPNGBomb(int side = 20000);
// A baseline JPEG of side × side, 6 MB at 20000².
std::string jpegBomb(int side = 20000);
// A progressive JPEG of side × side (a decoder holds its coefficients whole).
std::string progressiveJPEGBomb(int side = 10000);
// A GIF of side × side (a decoder holds it whole).
std::string gifBomb(int side = 9000);

// One bomb as a server sends it: what it is (for a test's trace), its bytes and its media type.
struct PictureBomb {
    std::string name;
    std::string bytes;
    std::string contentType;
};
// The bombs found served to the program at their found sizes: the tiny PNG claiming 60000², the
// 30000² grey PNG, the 20000² interlaced RGBA PNG and the 20000² JPEG.
std::vector<PictureBomb> pictureBombs();

} // namespace korvane::testing
