/*
 * Tells what an image file or byte string is, and reads its size, properties, thumbnail or full
 * pixels, or encodes a bitmap again. The leading bytes are sniffed into a type identifier first,
 * and that identifier picks the road: RAW types go to LibRaw, the others to libvips, while exiv2
 * supplies metadata and embedded thumbnails. Pixels meant for a caller funnel through `bitmapOf`,
 * which turns a libvips image into RGBA. Library startup has to come before the calls that need
 * it, so the public methods run `startLibraries` or one of the `vips::start` functions ahead of
 * decoding or encoding. Failure is reported as an empty optional, or through the fields of
 * `LimitedPicture`.
 */
#include "Imaging/ImageSource.h"

#include "Imaging/internal/Exiv2.h"
#include "Imaging/internal/Vips.h"
#include "Text/PathExtension.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <filesystem>
#include <libraw/libraw.h>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vips/vips.h>

namespace korvane {

// The factories set `kind` together with the one field that belongs to it; the other fields keep
// their defaults, so a reader has to look at `kind` before using a value.
ImageProperty ImageProperty::ofNumber(double value) {
    ImageProperty p;
    p.kind = Kind::number;
    p.number = value;
    return p;
}
ImageProperty ImageProperty::ofText(std::string value) {
    ImageProperty p;
    p.kind = Kind::text;
    p.text = std::move(value);
    return p;
}
// The elements may differ in kind from one another; nothing here checks them. An empty vector
// still gives an array, not an absent property.
ImageProperty ImageProperty::ofArray(std::vector<ImageProperty> elements) {
    ImageProperty p;
    p.kind = Kind::array;
    p.elements = std::move(elements);
    return p;
}
// Starts without members; callers fill it through `add` and, for the metadata groups, attach it to
// the top group only if `keys` is no longer empty.
ImageProperty ImageProperty::group() {
    ImageProperty p;
    p.kind = Kind::group;
    return p;
}
// A linear search, which keeps the members in the order they were added. With a duplicate key the
// first one added wins. The pointer leads into `values`, so it should not be kept across a later
// `add`.
const ImageProperty* ImageProperty::member(std::string_view key) const {
    if (kind != Kind::group) {
        return nullptr;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            return &values[i];
        }
    }
    return nullptr;
}
// `keys` and `values` are parallel: entry i of one belongs to entry i of the other, so both must
// grow together. Duplicates are not looked for, and `kind` is not checked: members added to
// anything but a group are out of reach of `member`.
void ImageProperty::add(std::string key, ImageProperty value) {
    keys.push_back(std::move(key));
    values.push_back(std::move(value));
}

namespace {

using VImage = vips::Image;
using vips::asRGBA;
using vips::made;

// Threads that arrive during the first call wait until both libraries are up; later calls cost
// next to nothing, so every entry point that needs the libraries can call it without asking.
void startLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        vips::start();
        exiv2::start();
    });
}

// Ties a LibRaw handle to its scope, so that the many early returns below release it. `unique_ptr`
// does not call the deleter for null, which is what a failed `libraw_init` gives.
struct RawClose {
    void operator()(libraw_data_t* raw) const noexcept { libraw_close(raw); }
};
using Raw = std::unique_ptr<libraw_data_t, RawClose>;
// Pictures made by LibRaw's `make_mem` functions are separate allocations with a release function
// of their own; closing the handle does not free them.
struct ProcessedClear {
    void operator()(libraw_processed_image_t* image) const noexcept { libraw_dcraw_clear_mem(image); }
};
using Processed = std::unique_ptr<libraw_processed_image_t, ProcessedClear>;

// Computes the pixels here: libvips builds its pipelines lazily, so a damaged picture may open
// well and fail only in `pixelsOf`. After this returns the bitmap stands alone, and the memory the
// image was made over may go.
std::optional<Bitmap> bitmapOf(VImage image) {
    image = asRGBA(std::move(image));
    if (!image || image->Bands != 4) {
        return std::nullopt;
    }
    auto pixels = vips::pixelsOf(image.get());
    if (!pixels) {
        return std::nullopt;
    }
    Bitmap bitmap{image->Xsize, image->Ysize, Bitmap::Layout::rgba, std::move(*pixels)};
    // The last check that width, height and byte count agree, so callers receive either a
    // consistent bitmap or nothing.
    if (!bitmap.isWellFormed()) {
        return std::nullopt;
    }
    return bitmap;
}

// Expects four bytes a pixel with alpha last: it looks at bytes 3, 7, 11 and so on, and stops at
// the first that is not 255. `encoded` checks the layout before it calls this.
bool isOpaque(const Bitmap& bitmap) {
    for (std::size_t at = 3; at < bitmap.pixels.size(); at += 4) {
        if (bitmap.pixels[at] != 255) {
            return false;
        }
    }
    return true;
}

// Fits the picture into a square of `maxPixelSize` without ever enlarging it: at 1000, a picture
// of 4000 × 3000 becomes 1000 × 750 and one of 300 × 200 stays as it is. Orientation is left
// unapplied. The bytes need to live only until the call returns, because `bitmapOf` has fetched
// the pixels by then.
std::optional<Bitmap> shrunkBuffer(const void* data, std::size_t size, int maxPixelSize) {
    // The embedded picture has a type of its own, often not that of the file it came from, so it
    // is sniffed and started for separately.
    vips::startFor(
        ImageSource::typeIdentifierOfBytes(std::string_view(static_cast<const char*>(data), size)));
    return bitmapOf(made([&](VipsImage** out) {
        return vips_thumbnail_buffer(const_cast<void*>(data), size, out, maxPixelSize, "height", maxPixelSize,
                                     "size", VIPS_SIZE_DOWN, "no_rotate", TRUE, nullptr);
    }));
}

// The same fitting as `shrunkBuffer`, for pixels that are already open as an image. `image` stays
// the caller's, and so does the memory beneath it, which must outlive this call.
std::optional<Bitmap> shrunkImage(VipsImage* image, int maxPixelSize) {
    return bitmapOf(made([&](VipsImage** out) {
        return vips_thumbnail_image(image, out, maxPixelSize, "height", maxPixelSize, "size", VIPS_SIZE_DOWN,
                                    "no_rotate", TRUE, nullptr);
    }));
}

// Reads an unsigned number of up to four bytes in the file's own byte order. The bytes 12 C6 in a
// little-endian file give 0x12 | 0xC6 << 8 = 0xC612; a big-endian file stores C6 12 and the index
// runs backwards to the same result.
std::uint32_t tiffWord(const unsigned char* p, bool little, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v |= static_cast<std::uint32_t>(p[little ? i : bytes - 1 - i]) << (8 * i);
    }
    return v;
}

// Whether the TIFF file's first directory carries the DNG version tag.
bool tiffHasDNGVersion(std::FILE* file, const unsigned char* head, bool little) {
    // A TIFF header is the order mark, the number 42 and, at byte 4, the offset of the first
    // directory. `head` must therefore hold at least eight bytes. The seek moves the stream, so
    // the caller can no longer read on from where it was.
    const std::uint32_t offset = tiffWord(head + 4, little, 4);
    unsigned char count[2];
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(count, 1, 2, file) != 2) {
        return false;
    }
    // The count is a 16-bit number from the file and may claim up to 65535 entries; the cap bounds
    // the reading for a damaged one. A directory that ends early stops the loop sooner.
    const std::uint32_t entries = std::min<std::uint32_t>(tiffWord(count, little, 2), 4096);
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Directory entries are twelve bytes each and lie one after the other, the tag number in
        // the first two. Reading whole entries keeps the stream aligned on the next one.
        unsigned char entry[12];
        if (std::fread(entry, 1, 12, file) != 12) {
            return false;
        }
        if (tiffWord(entry, little, 2) == 0xC612) {
            return true;
        }
    }
    return false;
}

// Whether the PNG file's chunks claim no more than it holds (`vips::pngChunksFit`); false when it
// cannot be opened.
bool pngFileFits(const std::string& path) {
    // `O_NONBLOCK` keeps the open from hanging when the path names a pipe without a writer; for a
    // regular file it changes nothing.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        return false;
    }
    const bool fits = vips::pngFileChunksFit(file);
    ::close(file);
    return fits;
}

// Relies on the names `sniff` gives: every RAW type contains "raw-image" and no other type does. A
// camera format added there under a name without it would be sent to libvips instead of LibRaw.
bool isRawIdentifier(const std::string& identifier) {
    return identifier.find("raw-image") != std::string::npos;
}

using OpenFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The type by the leading bytes of what `file` reads; `path` is only looked at for the name of a
// plain TIFF structure.
std::optional<std::string> sniff(const OpenFile& file, std::string_view path) {
    // Covers a file that could not be opened and a stream that could not be made, so callers hand
    // over the result of opening unchecked.
    if (!file) {
        return std::nullopt;
    }
    // Zeroed, so that bytes past a short file's end read as zeros. The brand and the TIFF offset
    // below are taken from `head` without another look at `read`.
    unsigned char head[32] = {};
    const std::size_t read = std::fread(head, 1, sizeof head, file.get());
    // Compares only what was really read: a magic that reaches past the end of a short file does
    // not match, whatever the padding holds.
    auto starts = [&](std::size_t at, std::string_view magic) {
        return read >= at + magic.size() && std::memcmp(head + at, magic.data(), magic.size()) == 0;
    };
    if (read >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        return "public.jpeg";
    }
    if (starts(0, "\x89PNG\r\n\x1a\n")) {
        return "public.png";
    }
    if (starts(0, "GIF87a") || starts(0, "GIF89a")) {
        return "com.compuserve.gif";
    }
    if (starts(0, "RIFF") && starts(8, "WEBP")) {
        return "org.webmproject.webp";
    }
    if (starts(0, "BM")) {
        return "com.microsoft.bmp";
    }
    if (starts(0, "FUJIFILMCCD-RAW")) {
        return "com.fuji.raw-image";
    }
    if (starts(0, "FOVb")) {
        return "com.sigma.raw-image";
    }
    if (starts(0, "IIRO") || starts(0, "IIRS") || starts(0, "MMOR")) {
        return "com.olympus.raw-image";
    }
    // The length is given because the magic ends in a zero byte; made from the plain literal, the
    // view would stop before it and match any file that starts with "IIU". The two TIFF marks
    // below need theirs for the same reason.
    if (starts(0, std::string_view("IIU\0", 4))) {
        return "com.panasonic.rw2-raw-image";
    }
    // ISO media files start with a box size of four bytes, then "ftyp", then the major brand. Only
    // that brand is looked at, not the list of compatible ones, so a file with the generic brand
    // "mif1" is called HEIF whatever codec its picture uses.
    if (starts(4, "ftyp")) {
        const std::string brand(reinterpret_cast<const char*>(head + 8), 4);
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis") {
            return "public.heic";
        }
        if (brand == "hevc" || brand == "hevx") {
            return "public.heics";
        }
        if (brand == "avif" || brand == "avis") {
            return "public.avif";
        }
        if (brand == "crx ") {
            return "com.canon.cr3-raw-image";
        }
        if (brand == "mif1" || brand == "msf1") {
            return "public.heif";
        }
        // Video and other media share this container; an unlisted brand is no image type here, and
        // the checks below could not match it either.
        return std::nullopt;
    }
    // "II" marks little-endian and "MM" big-endian. When neither mark matches, `little` is false
    // and the branch is skipped, so the flag is used only where it is known.
    const bool little = starts(0, std::string_view("II*\0", 4));
    if (little || starts(0, std::string_view("MM\0*", 4))) {
        // From the most certain sign to the least: a marker in the header, then a tag in the first
        // directory, then the file name. The name comes last because a rename changes it: a NEF
        // file renamed to .tif is reported as "public.tiff".
        if (starts(8, "CR")) {
            return "com.canon.cr2-raw-image";
        }
        if (tiffHasDNGVersion(file.get(), head, little)) {
            return "com.adobe.raw-image";
        }
        // The other cameras' RAW files are plain TIFF structures; their name says whose.
        static const std::map<std::string, std::string> byExtension{
            {"nef", "com.nikon.raw-image"},    {"nrw", "com.nikon.nrw-raw-image"},
            {"arw", "com.sony.arw-raw-image"}, {"pef", "com.pentax.raw-image"},
            {"srw", "com.samsung.raw-image"},  {"dng", "com.adobe.raw-image"}};
        if (auto found = byExtension.find(Text::lowercasedPathExtension(path)); found != byExtension.end()) {
            return found->second;
        }
        return "public.tiff";
    }
    return std::nullopt;
}

// ---- properties ----

ImageProperty valueAt(const Exiv2::Metadatum& datum, long i) {
    // Component `i` must be below `datum.count()`. A rational with a zero denominator becomes NaN
    // rather than being dropped, so that a list keeps its length and positions; code that needs a
    // usable number has to test for it.
    switch (datum.typeId()) {
    case Exiv2::unsignedRational:
    case Exiv2::signedRational: {
        // In double precision: 1/60 is 0.0166666666…, not the float nearest to it.
        const Exiv2::Rational r = datum.toRational(i);
        return ImageProperty::ofNumber(r.second == 0 ? std::nan("")
                                                     : static_cast<double>(r.first) / r.second);
    }
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
        return ImageProperty::ofNumber(static_cast<double>(datum.toFloat(i)));
    default:
        return ImageProperty::ofNumber(static_cast<double>(datum.toLong(i)));
    }
}

// `undefined` is left out on purpose of this list's use: such tags hold opaque bytes, and
// `exifValue` turns them into numbers only for the few tags it names.
bool isNumericType(Exiv2::TypeId type) {
    switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
    case Exiv2::tiffIfd:
        return true;
    default:
        return false;
    }
}

// One component gives a plain number and several give an array, so the same tag can arrive in
// either shape depending on the file. A tag without components gives nothing.
std::optional<ImageProperty> numbersOf(const Exiv2::Metadatum& datum) {
    const long count = static_cast<long>(datum.count());
    if (count < 1) {
        return std::nullopt;
    }
    if (count == 1) {
        return valueAt(datum, 0);
    }
    std::vector<ImageProperty> list;
    for (long i = 0; i < count; ++i) {
        list.push_back(valueAt(datum, i));
    }
    return ImageProperty::ofArray(std::move(list));
}

// A version kept as four ASCII digits ("0231") as the list of its parts: [2, 3, 1], the last
// part left out when it is 0.
std::optional<ImageProperty> versionOf(const Exiv2::Metadatum& datum) {
    // The components are character codes: "0231" arrives as 48, 50, 51, 49 and is put back
    // together as text before it is judged.
    std::string digits;
    for (long i = 0; i < static_cast<long>(datum.count()); ++i) {
        digits.push_back(static_cast<char>(datum.toLong(i)));
    }
    // Anything but four ASCII digits is refused here, which is also what lets `stoi` and the digit
    // subtractions below go unchecked.
    if (digits.size() != 4 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // The first two digits form one number: "0231" gives 2, 3 and then 1, "0220" gives 2 and 2,
    // and "0100" gives 1 and 0, since only the last part is dropped when it is zero.
    std::vector<ImageProperty> parts{ImageProperty::ofNumber(std::stoi(digits.substr(0, 2))),
                                     ImageProperty::ofNumber(digits[2] - '0')};
    if (digits[3] != '0') {
        parts.push_back(ImageProperty::ofNumber(digits[3] - '0'));
    }
    return ImageProperty::ofArray(std::move(parts));
}

// Chooses the form by the type stored in the file, and by `tag` only for `undefined` data. `tag`
// has to be exiv2's own spelling, before any renaming. Nothing means that the tag is left out of
// the group.
std::optional<ImageProperty> exifValue(const Exiv2::Exifdatum& datum, const std::string& tag) {
    const Exiv2::TypeId type = datum.typeId();
    if (type == Exiv2::asciiString) {
        return ImageProperty::ofText(datum.toString());
    }
    // A comment value begins with a character set marker; `comment()` gives the text without it,
    // where `toString()` could show the marker as well.
    if (type == Exiv2::comment) {
        if (const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&datum.value())) {
            return ImageProperty::ofText(comment->comment());
        }
        return std::nullopt;
    }
    if (type == Exiv2::undefined) {
        if (tag == "ExifVersion" || tag == "FlashpixVersion" || tag == "InteroperabilityVersion") {
            return versionOf(datum);
        }
        if (tag == "ComponentsConfiguration" || tag == "SceneType" || tag == "FileSource") {
            return numbersOf(datum);
        }
        return std::nullopt;
    }
    if (isNumericType(type)) {
        return numbersOf(datum);
    }
    return std::nullopt;
}

// Degrees, minutes and seconds as one number of degrees.
std::optional<double> degreesOf(const Exiv2::Exifdatum& datum) {
    // Type and count are tested first because the loop below asks for rationals whatever the tag
    // holds.
    if (datum.count() < 1 || !isNumericType(datum.typeId())) {
        return std::nullopt;
    }
    double degrees = 0;
    double scale = 1;
    // Takes at most three parts, dividing by 1, 60 and 3600: 48/1, 51/1, 2952/100 gives 48 + 0.85
    // + 0.0082 = 48.8582. Files that store only degrees and decimal minutes work too. The sign is
    // not here: the hemisphere is a separate reference tag, which `readExif` passes on as text.
    for (long i = 0; i < static_cast<long>(std::min<std::size_t>(datum.count(), 3)); ++i) {
        const Exiv2::Rational r = datum.toRational(i);
        const double part = r.second == 0 ? std::nan("") : static_cast<double>(r.first) / r.second;
        // One unusable part voids the whole coordinate; leaving it out would give a plausible
        // place that is wrong.
        if (!std::isfinite(part)) {
            return std::nullopt;
        }
        degrees += part / scale;
        scale *= 60;
    }
    return degrees;
}

// From exiv2's tag names to the keys that readers of `{Exif}` look up. A tag that is not listed
// keeps its name.
const std::map<std::string, std::string>& exifRenames() {
    static const std::map<std::string, std::string> names{
        {"FlashpixVersion", "FlashPixVersion"},
        {"SubSecTime", "SubsecTime"},
        {"SubSecTimeOriginal", "SubsecTimeOriginal"},
        {"SubSecTimeDigitized", "SubsecTimeDigitized"},
        {"FocalLengthIn35mmFilm", "FocalLenIn35mmFilm"},
        {"SubjectDistanceRange", "SubjectDistRange"},
        {"ISOSpeed", "ISOSpeed"},
    };
    return names;
}

// The main directory also holds entries that describe storage, such as strip offsets and pointers
// to other directories, so tags are let in by name and not shut out by name.
bool keptTIFFTag(const std::string& tag) {
    static const char* const kept[] = {"Make",
                                       "Model",
                                       "Orientation",
                                       "XResolution",
                                       "YResolution",
                                       "ResolutionUnit",
                                       "Software",
                                       "DateTime",
                                       "Artist",
                                       "Copyright",
                                       "ImageDescription",
                                       "HostComputer",
                                       "Compression",
                                       "PhotometricInterpretation"};
    // `std::find` compares a C string with a `std::string` here, which compares the characters and
    // not the pointers.
    return std::find(std::begin(kept), std::end(kept), tag) != std::end(kept);
}

// Sorts the tags into three groups by exiv2's group name. Tags of other groups, such as those of
// the thumbnail's directory or the maker notes, fall through and are dropped. A tag that occurs
// twice is added twice, and `member` then finds the first.
void readExif(const Exiv2::ExifData& exif, ImageProperty& top) {
    ImageProperty tiff = ImageProperty::group(), photo = ImageProperty::group(), gps = ImageProperty::group();
    for (const Exiv2::Exifdatum& datum : exif) {
        const std::string group = datum.groupName();
        const std::string tag = datum.tagName();
        if (group == "Image") {
            if (!keptTIFFTag(tag)) {
                continue;
            }
            if (auto value = exifValue(datum, tag)) {
                tiff.add(tag, std::move(*value));
            }
        } else if (group == "Photo") {
            if (tag == "MakerNote" || tag == "InteroperabilityTag") {
                continue;
            }
            // Only the key is renamed. The value is still read under the original tag, because
            // `exifValue` knows "FlashpixVersion" and not "FlashPixVersion".
            auto renamed = exifRenames().find(tag);
            if (auto value = exifValue(datum, tag)) {
                photo.add(renamed == exifRenames().end() ? tag : renamed->second, std::move(*value));
            }
        } else if (group == "GPSInfo") {
            // Coordinates become one number each and lose the prefix: "GPSLatitude" is stored as
            // "Latitude". A coordinate that cannot be computed is left out.
            if (tag == "GPSLatitude" || tag == "GPSLongitude" || tag == "GPSDestLatitude" ||
                tag == "GPSDestLongitude") {
                if (auto degrees = degreesOf(datum)) {
                    gps.add(tag.substr(3), ImageProperty::ofNumber(*degrees));
                }
            } else if (tag == "GPSTimeStamp") {
                // Hours, minutes and seconds must all be there, since the three reads below index
                // components 0 to 2 directly.
                if (datum.count() == 3) {
                    // Rationals read as numbers, one over nothing as none.
                    const double hours = valueAt(datum, 0).number, minutes = valueAt(datum, 1).number,
                                 seconds = valueAt(datum, 2).number;
                    // A time of day, or no time at all: a damaged or made-up tag (4294967295
                    // minutes, an hour of 1/0) says nothing to show, and would not fit the integers
                    // it is written as.
                    if (hours >= 0 && hours < 24 && minutes >= 0 && minutes < 60 && seconds >= 0 &&
                        seconds < 61) {
                        // The ranges tested above keep hours and minutes to two digits, so the
                        // text fits. 9, 5 and 7.5 are written as "09:05:07.50": the seconds are
                        // padded to five characters, point and decimals included. NaN fails every
                        // comparison and does not get here.
                        char text[32];
                        std::snprintf(text, sizeof text, "%02d:%02d:%05.2f", static_cast<int>(hours),
                                      static_cast<int>(minutes), seconds);
                        gps.add("TimeStamp", ImageProperty::ofText(text));
                    }
                }
            } else if (tag == "GPSVersionID") {
                // Four separate numbers and not ASCII digits, so `versionOf` does not apply: 2, 3,
                // 0, 0 stays a list of four, zeros included. The general rule below would also
                // have named it "VersionID".
                if (auto value = numbersOf(datum)) {
                    gps.add("GPSVersion", std::move(*value));
                }
            } else if (auto value = exifValue(datum, tag)) {
                gps.add(tag.rfind("GPS", 0) == 0 ? tag.substr(3) : tag, std::move(*value));
            }
        }
    }
    // Empty groups are left out, so the presence of a group means that it has at least one member.
    if (!tiff.keys.empty()) {
        top.add("{TIFF}", std::move(tiff));
    }
    if (!photo.keys.empty()) {
        top.add("{Exif}", std::move(photo));
    }
    if (!gps.keys.empty()) {
        top.add("{GPS}", std::move(gps));
    }
}

// Copies the listed tags of the XMP "aux" namespace as text, numbers such as the flash
// compensation included. The map also renames: "Lens" is given out as "LensModel".
void readXMPAux(const Exiv2::XmpData& xmp, ImageProperty& top) {
    static const std::map<std::string, std::string> names{
        {"Lens", "LensModel"},          {"LensID", "LensID"},
        {"LensInfo", "LensInfo"},       {"SerialNumber", "SerialNumber"},
        {"ImageNumber", "ImageNumber"}, {"Firmware", "Firmware"},
        {"OwnerName", "OwnerName"},     {"FlashCompensation", "FlashCompensation"}};
    ImageProperty aux = ImageProperty::group();
    for (const Exiv2::Xmpdatum& datum : xmp) {
        if (datum.groupName() != "aux") {
            continue;
        }
        auto name = names.find(datum.tagName());
        if (name == names.end()) {
            continue;
        }
        aux.add(name->second, ImageProperty::ofText(datum.toString()));
    }
    if (!aux.keys.empty()) {
        top.add("{ExifAux}", std::move(aux));
    }
}

void readIPTC(const Exiv2::IptcData& iptc, ImageProperty& top) {
    static const std::map<std::string, std::string> names{{"Keywords", "Keywords"},
                                                          {"ObjectName", "ObjectName"},
                                                          {"City", "City"},
                                                          {"ProvinceState", "Province/State"},
                                                          {"CountryName", "Country/PrimaryLocationName"},
                                                          {"Byline", "Byline"},
                                                          {"Copyright", "CopyrightNotice"},
                                                          {"Caption", "Caption/Abstract"},
                                                          {"DateCreated", "DateCreated"},
                                                          {"TimeCreated", "TimeCreated"},
                                                          {"Credit", "Credit"},
                                                          {"Source", "Source"},
                                                          {"Headline", "Headline"}};
    ImageProperty group = ImageProperty::group();
    // IPTC repeats a data set to store a list, so values are collected by key first and turned
    // into properties only when all are known. The map would sort the keys; `order` remembers
    // where each first appeared.
    std::map<std::string, std::vector<ImageProperty>> repeated;
    std::vector<std::string> order;
    for (const Exiv2::Iptcdatum& datum : iptc) {
        auto name = names.find(datum.tagName());
        if (name == names.end()) {
            continue;
        }
        if (!repeated.count(name->second)) {
            order.push_back(name->second);
        }
        repeated[name->second].push_back(ImageProperty::ofText(datum.toString()));
    }
    // Three "Keywords" entries become an array of three and a single "City" a plain text, while
    // two "Byline" entries become an array. Moving the values out is fine because `repeated` ends
    // with this function.
    for (const std::string& name : order) {
        auto& values = repeated[name];
        // Keywords are a list even when there is one.
        if (values.size() == 1 && name != "Keywords") {
            group.add(name, std::move(values.front()));
        } else {
            group.add(name, ImageProperty::ofArray(std::move(values)));
        }
    }
    if (!group.keys.empty()) {
        top.add("{IPTC}", std::move(group));
    }
}

// Opening reads the file's structure without unpacking the sensor data, which is enough for the
// size. A size below 1 counts as unreadable.
std::optional<std::pair<int, int>> rawSize(const std::string& path) {
    Raw raw(libraw_init(0));
    if (!raw || libraw_open_file(raw.get(), path.c_str()) != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    if (raw->sizes.width < 1 || raw->sizes.height < 1) {
        return std::nullopt;
    }
    return std::pair<int, int>{raw->sizes.width, raw->sizes.height};
}

// Uses the preview the camera stored, which spares developing the sensor data. Nothing means that
// there is no usable preview, and `thumbnail` then goes on to `developedRaw`.
std::optional<Bitmap> embeddedRawPreview(const std::string& path, int maxPixelSize) {
    Raw raw(libraw_init(0));
    if (!raw || libraw_open_file(raw.get(), path.c_str()) != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    if (libraw_unpack_thumb(raw.get()) != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    int error = 0;
    Processed thumb(libraw_dcraw_make_mem_thumb(raw.get(), &error));
    if (!thumb || error != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    // Previews come either as a complete JPEG stream, which is decoded like any other buffer, or
    // as bare pixels, which need their width, height and bands told.
    if (thumb->type == LIBRAW_IMAGE_JPEG) {
        return shrunkBuffer(thumb->data, thumb->data_size, maxPixelSize);
    }
    // libvips trusts the given dimensions when it reads, so the buffer must hold them: 160 × 120
    // pixels of three bytes need 57600. Any other depth or channel count is left to the fallback.
    if (thumb->type == LIBRAW_IMAGE_BITMAP && thumb->colors == 3 && thumb->bits == 8 &&
        thumb->data_size >= static_cast<unsigned>(thumb->width) * thumb->height * 3u) {
        // The image borrows `thumb`'s memory and does not copy it. `thumb` is declared earlier and
        // so destroyed later, and the pixels are fetched before either goes.
        VImage image(vips_image_new_from_memory(thumb->data, thumb->data_size, thumb->width, thumb->height, 3,
                                                VIPS_FORMAT_UCHAR));
        if (!image) {
            // libvips gathers its messages in one buffer for the whole process. A failure handled
            // here is cleared, so that its text does not turn up with a later, unrelated one.
            vips_error_clear();
            return std::nullopt;
        }
        return shrunkImage(image.get(), maxPixelSize);
    }
    return std::nullopt;
}

// The slow road: demosaics the whole sensor picture and then shrinks it. The parameters have to be
// set before `libraw_dcraw_process`, which reads them.
std::optional<Bitmap> developedRaw(const std::string& path, int maxPixelSize) {
    Raw raw(libraw_init(0));
    if (!raw || libraw_open_file(raw.get(), path.c_str()) != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    // Stored as recorded: the orientation is applied where the picture is shown.
    raw->params.user_flip = 0;
    // The mosaic, the developed picture at sixteen bits a channel and the 8-bit one made of it.
    const vips::DecodingLease lease(static_cast<std::uint64_t>(raw->sizes.raw_width) *
                                    static_cast<std::uint64_t>(raw->sizes.raw_height) * 13);
    // The lease is taken after opening, which supplies the dimensions, and before these calls,
    // which allocate. At 13 bytes a photosite, a sensor of 6000 × 4000 is entered with 312 MB. It
    // is held until the function returns, so the shrinking is covered too.
    if (libraw_unpack(raw.get()) != LIBRAW_SUCCESS || libraw_dcraw_process(raw.get()) != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    int error = 0;
    Processed image(libraw_dcraw_make_mem_image(raw.get(), &error));
    // The image made below is declared as three bands of 8 bits, so a result of another form, such
    // as that of a monochrome sensor, gives nothing instead of being misread.
    if (!image || error != LIBRAW_SUCCESS || image->colors != 3 || image->bits != 8) {
        return std::nullopt;
    }
    VImage picture(vips_image_new_from_memory(image->data, image->data_size, image->width, image->height, 3,
                                              VIPS_FORMAT_UCHAR));
    if (!picture) {
        vips_error_clear();
        return std::nullopt;
    }
    return shrunkImage(picture.get(), maxPixelSize);
}

// The thumbnail stored in the EXIF block, read without decoding the main picture. It is never
// enlarged, so a stored 160 × 120 is returned at that size even when 1024 was asked for.
std::optional<Bitmap> exifThumbnail(const std::string& path, int maxPixelSize) {
    try {
        auto image = Exiv2::ImageFactory::open(path);
        if (!image.get()) {
            return std::nullopt;
        }
        // exiv2 reports errors by throwing; the handler below turns a broken file into "no
        // thumbnail", after which the caller decodes the picture itself.
        image->readMetadata();
        Exiv2::ExifThumbC thumb(image->exifData());
        Exiv2::DataBuf data = thumb.copy();
        if (data.size_ == 0) {
            return std::nullopt;
        }
        return shrunkBuffer(data.pData_, static_cast<std::size_t>(data.size_), maxPixelSize);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether a picture held whole by its decoder is a plain buffer of its pixels (or, of a JPEG, its
// coefficients), whose size `decodingCost` tells exactly: the user's own files of these are held
// to `PictureLimits::ownFileWholeBytes`, as everywhere a user's file is decoded.
bool heldAsPlainBuffer(std::string_view loader) {
    // Prefixes, because libvips names a loader by its source as well: "pngload" reads a file and
    // "pngload_buffer" reads memory.
    return loader.starts_with("pngload") || loader.starts_with("jpegload") || loader.starts_with("gifload") ||
           loader.starts_with("tiffload");
}

// Works in two passes over the file: the header alone first, to weigh what decoding will take,
// then the decoding. `maxPixelSize` must be at least 1, as it divides below; `thumbnail` sees to
// that.
std::optional<Bitmap> fullThumbnail(const std::string& path, int maxPixelSize) {
    const VImage header = made([&](VipsImage** out) {
        *out = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
        // `made` expects an operation's result, 0 or -1, while the functions that open an image
        // return the image itself; the lambda turns one into the other.
        return *out ? 0 : -1;
    });
    if (!header) {
        return std::nullopt;
    }
    vips::noteEncodingOfFile(header.get(), path);
    std::error_code unknown;
    // The overload with an error code does not throw. An unknown size is passed to the cost as 0,
    // so a failing query does not end the thumbnail.
    const std::uintmax_t size = std::filesystem::file_size(path, unknown);
    const vips::DecodingCost cost = vips::decodingCost(header.get(), unknown ? 0 : size, maxPixelSize);
    const char* found = nullptr;
    const std::string loader = vips_image_get_typeof(header.get(), VIPS_META_LOADER) != 0 &&
                                       vips_image_get_string(header.get(), VIPS_META_LOADER, &found) == 0 &&
                                       found
                                   ? found
                                   : "";
    // The header queries above may have failed and left a message, which is of no interest once
    // the loader's name has been settled.
    vips_error_clear();
    // Refused before the lease is taken, so a picture over the limit does not count against the
    // memory shared with other decodes.
    if (heldAsPlainBuffer(loader) && cost.heldWhole > PictureLimits::ownFileWholeBytes) {
        return std::nullopt;
    }
    const vips::DecodingLease lease(cost.total);
    const bool alpha = header->Bands == 2 || header->Bands == 4;
    const int longer = std::max(header->Xsize, header->Ysize);
    // Rounded down: 6000 for a size of 1600 gives 3, so the averaged picture is 2000 long and the
    // thumbnailer brings it to 1600. Below 2 there is nothing to average, and the ordinary road is
    // taken.
    const int factor = longer / maxPixelSize;
    if (cost.heldWhole > 0 && alpha && loader.starts_with("pngload") && factor >= 2) {
        // An interlaced picture with alpha is decoded whole anyway, and the thumbnailer would work
        // on its rows as floating point, premultiplied, some hundreds of them at once (for 8000²,
        // 164 MB beside the picture's own 256 MB): it is averaged down on its own bytes first by a
        // whole factor, to no less than the size and less than twice it, and only that is
        // thumbnailed.
        const VImage whole = made([&](VipsImage** out) {
            *out = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_RANDOM, nullptr);
            return *out ? 0 : -1;
        });
        const VImage averaged = whole ? made([&](VipsImage** out) {
            return vips_shrink(whole.get(), out, static_cast<double>(factor), static_cast<double>(factor),
                               nullptr);
        })
                                      : nullptr;
        // `whole` and `averaged` are still alive here, which matters because the averaging is
        // computed only while `shrunkImage` fetches its pixels.
        return averaged ? shrunkImage(averaged.get(), maxPixelSize) : std::nullopt;
    }
    return bitmapOf(made([&](VipsImage** out) {
        return vips_thumbnail(path.c_str(), out, maxPixelSize, "height", maxPixelSize, "size", VIPS_SIZE_DOWN,
                              "no_rotate", TRUE, nullptr);
    }));
}

} // namespace

// When `fopen` fails the pointer is null: `fclose` is then not called, and `sniff` answers with
// nothing.
std::optional<std::string> ImageSource::typeIdentifier(const std::string& path) {
    return sniff(OpenFile(std::fopen(path.c_str(), "rb"), &std::fclose), path);
}

std::optional<std::string> ImageSource::typeIdentifierOfBytes(std::string_view bytes) {
    // There is nothing to judge, and `fmemopen` may refuse a size of zero. The cast below is sound
    // because a stream opened with "rb" does not write.
    if (bytes.empty()) {
        return std::nullopt;
    }
    // Read through a stream over the bytes, so that they are judged exactly as a file is.
    return sniff(OpenFile(fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"), &std::fclose), {});
}

// The size as libvips reports it, for bytes already in memory. PNG chunks that claim more than the
// bytes hold are turned away before libvips opens them.
std::optional<std::pair<int, int>> ImageSource::pixelSizeOfBytes(std::string_view bytes) {
    if (bytes.empty() || !vips::pngChunksFit(bytes)) {
        return std::nullopt;
    }
    startLibraries();
    // Takes the sniffed type, so it can only come after sniffing, and it comes before libvips
    // opens the bytes, as in `pixelSize` and `decode`.
    vips::startFor(typeIdentifierOfBytes(bytes));
    // Opening is lazy: only the header is read, no pixel is decoded.
    VImage image = made([&](VipsImage** out) {
        *out = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
        return *out ? 0 : -1;
    });
    // A dimension below 1 counts as unreadable, so callers may divide by either number.
    if (!image || image->Xsize < 1 || image->Ysize < 1) {
        return std::nullopt;
    }
    return std::pair{image->Xsize, image->Ysize};
}

std::optional<std::string> ImageSource::preferredMIMEType(std::string_view typeIdentifier) {
    // `std::less<>` lets the map be searched with a `string_view` directly, without building a
    // string for each lookup.
    static const std::map<std::string, std::string, std::less<>> types{
        {"public.jpeg", "image/jpeg"},
        {"public.png", "image/png"},
        {"com.compuserve.gif", "image/gif"},
        {"org.webmproject.webp", "image/webp"},
        {"com.microsoft.bmp", "image/bmp"},
        {"public.tiff", "image/tiff"},
        {"public.heic", "image/heic"},
        {"public.heics", "image/heic-sequence"},
        {"public.heif", "image/heif"},
        {"public.avif", "image/avif"},
        {"com.adobe.raw-image", "image/x-adobe-dng"}};
    if (auto found = types.find(typeIdentifier); found != types.end()) {
        return found->second;
    }
    // Types without an entry, which include the camera RAW formats other than DNG, have no answer
    // here; the caller has to choose its own fallback.
    return std::nullopt;
}

std::optional<std::pair<int, int>> ImageSource::pixelSize(const std::string& path) {
    startLibraries();
    const auto identifier = ImageSource::typeIdentifier(path);
    if (!identifier) {
        return std::nullopt;
    }
    // RAW files branch off before libvips is involved: many are TIFF structures, in which a TIFF
    // reader could find a small preview and report its size instead of the picture's.
    if (isRawIdentifier(*identifier)) {
        return rawSize(path);
    }
    // Tested by file descriptor, before libvips opens the path. Only PNG needs this pass.
    if (*identifier == "public.png" && !pngFileFits(path)) {
        return std::nullopt;
    }
    vips::startFor(identifier);
    VImage header = made([&](VipsImage** out) {
        *out = vips_image_new_from_file(path.c_str(), nullptr);
        return *out ? 0 : -1;
    });
    if (!header) {
        return std::nullopt;
    }
    return std::pair<int, int>{header->Xsize, header->Ysize};
}

// The size is required and the rest optional: without readable dimensions there is no result at
// all, while missing or broken metadata leaves a group with just the size.
std::optional<ImageProperty> ImageSource::properties(const std::string& path) {
    startLibraries();
    if (!ImageSource::typeIdentifier(path)) {
        return std::nullopt;
    }
    ImageProperty top = ImageProperty::group();
    if (auto size = pixelSize(path)) {
        top.add("PixelWidth", ImageProperty::ofNumber(size->first));
        top.add("PixelHeight", ImageProperty::ofNumber(size->second));
    } else {
        return std::nullopt;
    }
    try {
        auto image = Exiv2::ImageFactory::open(path);
        if (image.get()) {
            image->readMetadata();
            const Exiv2::ExifData& exif = image->exifData();
            // Given at the top level and, through `readExif`, once more inside `{TIFF}`. The
            // resolutions below also appear twice: converted to dots per inch here, as stored
            // there.
            auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
            if (orientation != exif.end() && orientation->count() > 0) {
                top.add("Orientation", ImageProperty::ofNumber(static_cast<double>(orientation->toLong(0))));
            }
            auto xres = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
            auto yres = exif.findKey(Exiv2::ExifKey("Exif.Image.YResolution"));
            auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
            // Unit 3 is the centimetre, so 100 dots per centimetre are reported as 254 per inch. A
            // missing unit counts as inches, the EXIF default.
            const double perInch =
                unit != exif.end() && unit->count() > 0 && unit->toLong(0) == 3 ? 2.54 : 1.0;
            if (xres != exif.end() && xres->count() > 0) {
                top.add("DPIWidth", ImageProperty::ofNumber(static_cast<double>(xres->toFloat(0)) * perInch));
            }
            if (yres != exif.end() && yres->count() > 0) {
                top.add("DPIHeight",
                        ImageProperty::ofNumber(static_cast<double>(yres->toFloat(0)) * perInch));
            }
            // The three readers add to `top` as they go. If a later one throws, the groups already
            // added stay in the result.
            readExif(exif, top);
            readXMPAux(image->xmpData(), top);
            readIPTC(image->iptcData(), top);
        }
    } catch (const std::exception&) {
        // Pixels the decoder reads but metadata the library does not: the size alone.
    }
    return top;
}

// `maxPixelSize` bounds the longer side. With `onlyIfAbsent` an embedded picture is preferred and
// the full decode is the fallback; any other mode goes straight to the full decode.
std::optional<Bitmap> ImageSource::thumbnail(const std::string& path, int maxPixelSize, Thumbnail mode) {
    if (maxPixelSize < 1) {
        return std::nullopt;
    }
    startLibraries();
    const auto identifier = ImageSource::typeIdentifier(path);
    if (!identifier) {
        return std::nullopt;
    }
    const bool raw = isRawIdentifier(*identifier);
    if (*identifier == "public.png" && !pngFileFits(path)) {
        return std::nullopt;
    }
    // A RAW file's own type concerns LibRaw alone. If its preview turns out to be a JPEG,
    // `shrunkBuffer` does the startup for that type.
    if (!raw) {
        vips::startFor(identifier);
    }
    if (mode == Thumbnail::onlyIfAbsent) {
        // The embedded picture is taken as it is, even if smaller than asked for; only its absence
        // or a failure to read it leads on to the slower road.
        if (auto embedded =
                raw ? embeddedRawPreview(path, maxPixelSize) : exifThumbnail(path, maxPixelSize)) {
            return embedded;
        }
    }
    return raw ? developedRaw(path, maxPixelSize) : fullThumbnail(path, maxPixelSize);
}

std::optional<std::string> ImageSource::encoded(const Bitmap& bitmap, Encoding encoding) {
    // The savers take the bands as RGB order with straight alpha, so a premultiplied BGRA bitmap
    // would come out with red and blue exchanged. The caller has to convert it first.
    if (!bitmap.isWellFormed() || bitmap.layout == Bitmap::Layout::bgraPremultiplied) {
        return std::nullopt;
    }
    startLibraries();
    // Borrows the bitmap's pixels without a copy; `bitmap` outlives the image, and the saving
    // below is finished before this returns.
    VImage image(vips_image_new_from_memory(bitmap.pixels.data(), bitmap.pixels.size(), bitmap.width,
                                            bitmap.height, Bitmap::bytesPerPixel(bitmap.layout),
                                            VIPS_FORMAT_UCHAR));
    if (!image) {
        vips_error_clear();
        return std::nullopt;
    }
    void* buffer = nullptr;
    std::size_t length = 0;
    int result = -1;
    switch (encoding) {
    case Encoding::png: {
        // Photos carry no transparency: an alpha band of 255 throughout is a quarter of the bytes
        // to filter and deflate for nothing, and reads back as the same RGBA.
        if (bitmap.layout == Bitmap::Layout::rgba && isOpaque(bitmap)) {
            // The lambda runs before the assignment, so it still sees the old image. The new one
            // keeps its own reference to it, and the old handle can be dropped.
            image = made(
                [&](VipsImage** out) { return vips_extract_band(image.get(), out, 0, "n", 3, nullptr); });
            if (!image) {
                return std::nullopt;
            }
        }
        // Previews are written once and read a few times from a local disk: the fastest deflate
        // level costs a little size and saves most of the encoding time.
        result = vips_pngsave_buffer(image.get(), &buffer, &length, "compression", 1, nullptr);
        break;
    }
    case Encoding::jpeg:
        result = vips_jpegsave_buffer(image.get(), &buffer, &length, "Q", 90, nullptr);
        break;
    // HEIC and AVIF share one saver and differ only in the compression passed to it. Both run
    // `startWithCodecs` first, which the other formats do without.
    case Encoding::heic:
        vips::startWithCodecs();
        result = vips_heifsave_buffer(image.get(), &buffer, &length, "compression",
                                      VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, nullptr);
        break;
    case Encoding::avif:
        vips::startWithCodecs();
        result = vips_heifsave_buffer(image.get(), &buffer, &length, "compression",
                                      VIPS_FOREIGN_HEIF_COMPRESSION_AV1, nullptr);
        break;
    }
    // Also reached when the installed libraries have no encoder for the format asked for, so a
    // caller should expect HEIC or AVIF to give nothing on some systems.
    if (result != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    // The saver's buffer belongs to GLib's allocator, so it is copied into the string and released
    // with `g_free`, not with `free` or `delete`.
    std::string data(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return data;
}

// Decodes at full size, with no limit on the dimensions; the overload below takes limits.
std::optional<Bitmap> ImageSource::decode(std::string_view bytes) {
    if (bytes.empty() || !vips::pngChunksFit(bytes)) {
        return std::nullopt;
    }
    startLibraries();
    vips::startFor(typeIdentifierOfBytes(bytes));
    // Opening reads the header only, and the pixels are decoded inside `bitmapOf`. `bytes`
    // therefore has to stay valid until this returns.
    return bitmapOf(made([&](VipsImage** out) {
        *out = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
        return *out ? 0 : -1;
    }));
}

// Besides the bitmap it reports whether the picture was too large and what its dimensions are, so
// a caller can tell a refusal from bytes that cannot be read: both leave `bitmap` empty.
LimitedPicture ImageSource::decode(std::string_view bytes, const PictureLimits& limits) {
    startLibraries();
    vips::Limited shrunk = vips::shrunkWithin(bytes, limits, false);
    // Only the image is moved out; the other fields of `shrunk` are untouched by that and can
    // still be read after it.
    return {.bitmap = bitmapOf(std::move(shrunk.image)),
            .tooLarge = shrunk.tooLarge,
            .width = shrunk.width,
            .height = shrunk.height};
}

} // namespace korvane
