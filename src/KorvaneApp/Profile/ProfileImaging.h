#pragma once

#include "Concurrency/Async.h"
#include "Imaging/Bitmap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// The two pictures of a profile: a square avatar and a 3.2 : 1 banner.
enum class ProfileImageKind { avatar, banner };
std::string_view rawValue(ProfileImageKind kind) noexcept;

enum class CropAxis { zoom, horizontal, vertical };

// Where the crop window sits in the free space of the picture (0 left or top, 1 right or bottom)
// and how far it is zoomed in (1 the largest crop of the kind's shape, 5 a fifth as wide).
struct CropPosition {
    double x = 0.5;
    double y = 0.5;
    double zoom = 1.0;

    bool operator==(const CropPosition&) const = default;
};

// The one crop rectangle of a picture, in its pixels with the origin top left, and the size it
// is exported at (never enlarged).
struct CropGeometry {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    int outputWidth = 0;
    int outputHeight = 0;

    bool operator==(const CropGeometry&) const = default;
};

// The avatar's and banner's image work. Every function blocks and keeps no state: callers on the
// main executor hand decoding and export to the worker pool (`decodeWorking`, `exportCrop`).
// Failures are `UploadErrorText` with the sentence for the user.
namespace ProfileImaging {

// The upright picture for geometry and export (at its own size up to 8192 pixels on its longer
// side), and at most 2048 pixels on its longer side for the screen.
struct Working {
    Bitmap full;
    Bitmap preview;
};

inline constexpr std::uint64_t maximumFileSize = 104'857'600;

// The file types a chosen file may have, in order.
const std::vector<std::string>& supportedTypes();
void validateFile(const std::optional<std::string>& typeIdentifier, std::optional<std::uint64_t> byteCount);

// The first picture of the bytes turned upright by its own orientation, then clockwise by the
// rotation (degrees). One too large to edit, or cut short or damaged, is refused with its sentence.
Bitmap decode(std::string_view bytes, int rotation);
// The type identifier of a file by its first bytes; none for one unreadable or of no known type.
std::optional<std::string> typeOfFile(const std::string& path);
// A chosen file, checked as `validateFile` does with its type by its first bytes and its size,
// read whole and decoded upright by its own orientation.
Bitmap decodeFile(const std::string& path);
// The picture turned clockwise by the rotation (degrees, quarter turns only); a picture handed over
// whole is kept as it is when there is no turn, never copied.
Bitmap upright(const Bitmap& image, int rotation);
Bitmap upright(Bitmap&& image, int rotation);
Bitmap preview(const Bitmap& image, int largestSide);
CropGeometry cropGeometry(ProfileImageKind kind, double width, double height, double x, double y,
                          double zoom);
std::string exportJPEG(const Bitmap& image, ProfileImageKind kind, double x, double y, double zoom);
std::string jpegData(const Bitmap& image, double quality);
std::optional<std::pair<int, int>> pixelSize(std::string_view bytes);
std::pair<int, int> validateExport(std::string_view bytes, ProfileImageKind kind);

// The same work on the worker pool, handing the result back to the caller's executor.
Async<Working> decodeWorking(std::string bytes, int rotation);
Async<std::string> exportCrop(Bitmap image, ProfileImageKind kind, CropPosition position);

} // namespace ProfileImaging

} // namespace korvane
