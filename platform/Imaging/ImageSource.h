#pragma once

#include "Imaging/Bitmap.h"
#include "Imaging/PictureLimits.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One value of an image's properties, in the shapes a photo's metadata is described with here:
// rationals as numbers, GPS positions in decimal degrees, several values of one tag (ISO speeds,
// versions, lens specifications, keywords) as arrays, and groups of tags as nested groups whose
// members keep the order they were read in.
struct ImageProperty {
    enum class Kind { boolean, number, text, array, group };

    Kind kind = Kind::text;
    bool flag = false;
    double number = 0;
    std::string text;
    std::vector<ImageProperty> elements;
    // For a group: the tag names and their values, side by side.
    std::vector<std::string> keys;
    std::vector<ImageProperty> values;

    static ImageProperty ofNumber(double value);
    static ImageProperty ofText(std::string value);
    static ImageProperty ofArray(std::vector<ImageProperty> elements);
    static ImageProperty group();

    // The member under the key of a group; none for another kind or a missing key.
    const ImageProperty* member(std::string_view key) const;
    void add(std::string key, ImageProperty value);

    bool operator==(const ImageProperty&) const = default;
};

// What a photo file says of itself, and its pictures, read without the platform's image
// services: the type by the file's leading bytes, the properties of its first image from its
// EXIF, IPTC and XMP, and pictures at a bounded size as the camera recorded them (never turned
// by the orientation tag). Every operation blocks; any thread may call them at once.
struct ImageSource {
    // How a thumbnail is made: from the full picture always, or from the preview the file
    // embeds (a RAW file's preview, else the EXIF thumbnail) and from the full picture only when
    // the file holds none.
    enum class Thumbnail { always, onlyIfAbsent };

    // The type identifier of the file by its leading bytes ("public.jpeg", "public.heic",
    // "com.adobe.raw-image" …); none for a file that is unreadable or of no type we know.
    static std::optional<std::string> typeIdentifier(const std::string& path);
    // The same for bytes in memory; a plain TIFF structure is "public.tiff", a name being unknown.
    static std::optional<std::string> typeIdentifierOfBytes(std::string_view bytes);
    // The media type that names files of the type ("public.png" gives "image/png"); none for a
    // type without one here.
    static std::optional<std::string> preferredMIMEType(std::string_view typeIdentifier);

    // The properties of the file's first image: a group holding top-level values (PixelWidth,
    // PixelHeight, Orientation, DPIWidth, DPIHeight) and the groups "{TIFF}", "{Exif}",
    // "{ExifAux}", "{GPS}" and "{IPTC}" where the file has such tags. None when the file is no
    // image we read.
    static std::optional<ImageProperty> properties(const std::string& path);

    // A picture of the file's first image whose longer side is at most `maxPixelSize`, as
    // straight RGBA, stored as recorded (not turned upright). None when nothing could be made.
    static std::optional<Bitmap> thumbnail(const std::string& path, int maxPixelSize, Thumbnail mode);

    // The pixel size of the file's first image, read from its header; none when unreadable.
    static std::optional<std::pair<int, int>> pixelSize(const std::string& path);
    // The same of bytes in memory: whether they hold an image at all, without decoding it.
    static std::optional<std::pair<int, int>> pixelSizeOfBytes(std::string_view bytes);

    enum class Encoding { png, jpeg, heic, avif };
    // The bitmap as PNG bytes; none for a malformed bitmap or when the encoder fails.
    static std::optional<std::string> pngData(const Bitmap& bitmap) { return encoded(bitmap, Encoding::png); }
    // The bitmap in one of the formats photos come in (HEIC and AVIF through libheif).
    static std::optional<std::string> encoded(const Bitmap& bitmap, Encoding encoding);
    // The first image of the bytes, decoded at once as straight RGBA; none when it does not
    // decode. For the program's own bytes: what comes from outside is decoded within limits.
    static std::optional<Bitmap> decode(std::string_view bytes);
    // The first image of bytes from outside within the limits of where it is shown, as straight
    // RGBA, stored as recorded (not turned upright).
    static LimitedPicture decode(std::string_view bytes, const PictureLimits& limits);
};

} // namespace korvane
