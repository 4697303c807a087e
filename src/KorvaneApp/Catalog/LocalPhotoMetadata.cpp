/*
 * Turns the properties of a photo file into typed catalog fields and one flat JSON text with
 * sorted keys, and works out how many such reads may run at once. readPhotoMetadata reads the file
 * and hands over to photoMetadata, which settles the file type and MIME type first, then the typed
 * fields, and last passes both types to metadataJSON. The small converters in between turn a
 * missing or unsuitable property into an empty optional, so a sparse photo yields empty fields and
 * not a failure. State shared between calls is limited to constants built on first use.
 */
#include "KorvaneApp/Catalog/LocalPhotoMetadata.h"

#include "KorvaneApp/Uploads/ExifCaptureTimeExtractor.h"
#include "KorvaneCore/photo/ExifCaptureFields.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Text/ASCIICase.h"
#include "Text/Collator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>

namespace korvane {

namespace {

using Kind = ImageProperty::Kind;

// The values here are also the keys of fileTypeMIMETypes, so a new file type needs a row in both
// tables or it ends up without a MIME type. An identifier that is not listed makes photoMetadata
// fall back to the file extension.
const std::map<std::string, std::string>& typeIdentifierFileTypes() {
    static const std::map<std::string, std::string> table{
        {"public.jpeg", "JPEG"},
        {"public.png", "PNG"},
        {"public.heic", "HEIC"},
        {"public.heics", "HEIC"},
        {"public.heif", "HEIF"},
        {"public.avif", "AVIF"},
        {"public.avci", "AVIF"},
        {"public.tiff", "TIFF"},
        {"com.compuserve.gif", "GIF"},
        {"com.microsoft.bmp", "BMP"},
        {"org.webmproject.webp", "WEBP"},
        {"com.canon.cr2-raw-image", "CR2"},
        {"com.canon.cr3-raw-image", "CR3"},
        {"com.canon.crw-raw-image", "CRW"},
        {"com.nikon.raw-image", "NEF"},
        {"com.nikon.nrw-raw-image", "NRW"},
        {"com.sony.arw-raw-image", "ARW"},
        {"com.adobe.raw-image", "DNG"},
        {"com.fuji.raw-image", "RAF"},
        {"com.olympus.raw-image", "ORF"},
        {"com.olympus.or-raw-image", "ORF"},
        {"com.pentax.raw-image", "PEF"},
        {"com.panasonic.rw2-raw-image", "RW2"},
        {"com.samsung.raw-image", "SRW"},
        {"com.sigma.raw-image", "X3F"},
    };
    return table;
}

// Covers every value of typeIdentifierFileTypes. A type derived from an unlisted extension finds
// no row, which leaves mimeType empty and the File:MIMEType entry out of the JSON.
const std::map<std::string, std::string>& fileTypeMIMETypes() {
    static const std::map<std::string, std::string> table{
        {"JPEG", "image/jpeg"},
        {"PNG", "image/png"},
        {"HEIC", "image/heic"},
        {"HEIF", "image/heif"},
        {"AVIF", "image/avif"},
        {"TIFF", "image/tiff"},
        {"GIF", "image/gif"},
        {"BMP", "image/bmp"},
        {"WEBP", "image/webp"},
        {"CR2", "image/x-canon-cr2"},
        {"CR3", "image/x-canon-cr3"},
        {"CRW", "image/x-canon-crw"},
        {"NEF", "image/x-nikon-nef"},
        {"NRW", "image/x-nikon-nrw"},
        {"ARW", "image/x-sony-arw"},
        {"DNG", "image/x-adobe-dng"},
        {"RAF", "image/x-fujifilm-raf"},
        {"ORF", "image/x-olympus-orf"},
        {"PEF", "image/x-pentax-pef"},
        {"RW2", "image/x-panasonic-rw2"},
        {"SRW", "image/x-samsung-srw"},
        {"X3F", "image/x-sigma-x3f"},
    };
    return table;
}

// Keys are group names with their braces already stripped by trimmedGroupName. TIFF and DNG share
// the word IFD0, so tags from both groups land under one prefix. A group without a row keeps its
// own name.
const std::map<std::string, std::string>& metadataGroupNames() {
    static const std::map<std::string, std::string> table{
        {"TIFF", "IFD0"},
        {"Exif", "ExifIFD"},
        {"GPS", "GPS"},
        {"ExifAux", "XMP-aux"},
        {"IPTC", "IPTC"},
        {"JFIF", "JFIF"},
        {"PNG", "PNG"},
        {"GIF", "GIF"},
        {"DNG", "IFD0"},
        {"CIFF", "CanonRaw"},
        {"8BIM", "Photoshop"},
        {"MakerApple", "Apple"},
        {"MakerCanon", "Canon"},
        {"MakerNikon", "Nikon"},
        {"MakerMinolta", "Minolta"},
        {"MakerFuji", "FujiFilm"},
        {"MakerOlympus", "Olympus"},
        {"MakerPentax", "Pentax"},
    };
    return table;
}

// Applied to tags of the Exif group alone; a tag that is not listed passes through unchanged. The
// renaming affects the JSON key only, while the typed fields are looked up under the names on the
// left.
const std::map<std::string, std::string>& exifTagNames() {
    static const std::map<std::string, std::string> table{
        {"ISOSpeedRatings", "ISO"},
        {"PixelXDimension", "ExifImageWidth"},
        {"PixelYDimension", "ExifImageHeight"},
        {"FocalLenIn35mmFilm", "FocalLengthIn35mmFormat"},
        {"ExposureBiasValue", "ExposureCompensation"},
        {"DateTimeDigitized", "CreateDate"},
        {"SubsecTime", "SubSecTime"},
        {"SubsecTimeOriginal", "SubSecTimeOriginal"},
        {"SubsecTimeDigitized", "SubSecTimeDigitized"},
        {"LensSpecification", "LensInfo"},
        {"CameraOwnerName", "OwnerName"},
        {"BodySerialNumber", "SerialNumber"},
        {"SubjectDistRange", "SubjectDistanceRange"},
        {"FlashPixVersion", "FlashpixVersion"},
        {"Gamma", "Gamma"},
        {"SourceImageNumberOfCompositeImage", "CompositeImageCount"},
    };
    return table;
}

// Full keys for properties outside any group. Those not listed get the prefix "ImageIO:" in
// metadataJSON.
const std::map<std::string, std::string>& topLevelTagNames() {
    static const std::map<std::string, std::string> table{
        {"PixelWidth", "File:ImageWidth"},
        {"PixelHeight", "File:ImageHeight"},
        {"ProfileName", "ICC_Profile:ProfileDescription"},
    };
    return table;
}

// Expects the extension without its dot. "jpg" and "JPEG" both become "JPEG", while "nef" simply
// becomes "NEF", matching the spelling used as key in fileTypeMIMETypes.
std::string normalizedFileType(std::string extension) {
    extension = Text::asciiLowercased(extension);
    if (extension == "jpg" || extension == "jpeg") {
        return "JPEG";
    }
    if (extension == "tif" || extension == "tiff") {
        return "TIFF";
    }
    return Text::asciiUppercased(extension);
}

// Accepts a text only when all of it is one finite number: " 2.8 " gives 2.8, but "1/60" gives
// none because parsing stops at the slash.
std::optional<double> parseNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // std::from_chars accepts a minus sign but no plus sign and skips no white space, hence the
    // trimming above and this step. A lone "+" leaves an empty range, which from_chars reports as
    // an error.
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The finite check is needed as well, since from_chars also reads "inf" and "nan"
    // successfully.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> metadataNumber(const ImageProperty* value) {
    if (!value) {
        return std::nullopt;
    }
    if (value->kind == Kind::number) {
        return std::isfinite(value->number) ? std::optional<double>(value->number) : std::nullopt;
    }
    if (value->kind == Kind::text) {
        return parseNumber(value->text);
    }
    return std::nullopt;
}

// EXIF texts may be padded with NUL bytes or blanks. Everything from the first NUL on is dropped,
// then trailing white space, so "Canon \0\0" becomes "Canon"; leading blanks stay.
std::string cleanMetadataString(std::string text) {
    if (auto nul = text.find('\0'); nul != std::string::npos) {
        text.resize(nul);
    }
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// A text that is empty after cleaning counts as none, which is what lets the lens fallbacks in
// photoMetadata move on past a blank tag. Arrays and groups give none too.
std::optional<std::string> metadataText(const ImageProperty* value) {
    if (!value) {
        return std::nullopt;
    }
    switch (value->kind) {
    case Kind::text: {
        std::string clean = cleanMetadataString(value->text);
        if (clean.empty()) {
            return std::nullopt;
        }
        return clean;
    }
    case Kind::boolean:
        return value->flag ? "true" : "false";
    case Kind::number:
        if (std::isfinite(value->number)) {
            return OrderedJSON::formatNumber(value->number);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Prints with %g and reads the result back, because %g counts significant digits and not decimals:
// a tiny exposure time keeps as many meaningful digits as a long focal length. If the text cannot
// be read back, the value is returned unrounded.
double roundToSignificantDigits(double value, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    double parsed = 0;
    auto [end, error] = std::from_chars(buffer, buffer + std::strlen(buffer), parsed);
    return error == std::errc() ? parsed : value;
}

// Unlike metadataText, this keeps numbers and booleans as JSON types and lets an empty text
// through as "". Arrays and groups give none, so a group nested inside another group never reaches
// the JSON.
std::optional<OrderedJSON> metadataScalar(const ImageProperty& value) {
    switch (value.kind) {
    case Kind::text:
        return OrderedJSON(cleanMetadataString(value.text));
    case Kind::boolean:
        return OrderedJSON(value.flag);
    case Kind::number:
        if (std::isfinite(value.number)) {
            return OrderedJSON(value.number);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Flattens an array to one JSON value, dropping nested arrays, groups and non-finite numbers. No
// usable element gives none, a single one keeps its JSON type, and several become one joined text.
// The tag must be the name as read, before exifTagNames renames it, because the version test below
// compares with "FlashPixVersion".
std::optional<OrderedJSON> metadataValue(const ImageProperty& value, const std::optional<std::string>& group,
                                         const std::string& tag) {
    if (value.kind != Kind::array) {
        return metadataScalar(value);
    }
    std::vector<OrderedJSON> scalars;
    for (const ImageProperty& element : value.elements) {
        if (element.kind == Kind::text || element.kind == Kind::boolean ||
            (element.kind == Kind::number && std::isfinite(element.number))) {
            if (auto scalar = metadataScalar(element)) {
                scalars.push_back(std::move(*scalar));
            }
        }
    }
    if (scalars.empty()) {
        return std::nullopt;
    }
    if (scalars.size() == 1) {
        return scalars.front();
    }
    // The scalars hold only booleans, numbers and texts, so once the first two are ruled out the
    // string value is there to dereference.
    auto textOf = [](const OrderedJSON& scalar) -> std::string {
        if (auto flag = scalar.boolValue()) {
            return *flag ? "true" : "false";
        }
        if (auto number = scalar.numberValue()) {
            return OrderedJSON::formatNumber(*number);
        }
        return *scalar.stringValue();
    };
    std::string joined;
    if (tag == "ExifVersion" || tag == "FlashPixVersion") {
        for (const OrderedJSON& scalar : scalars) {
            joined += textOf(scalar);
        }
        // Version digits are joined without a separator and padded on the left to four characters:
        // the elements 2, 3, 1 give "231" and then "0231".
        if (joined.size() < 4) {
            joined.insert(0, 4 - joined.size(), '0');
        }
        return OrderedJSON(joined);
    }
    // IPTC lists such as keywords are joined with a comma so that entries containing spaces stay
    // distinguishable; other arrays, such as the four numbers of a lens specification, get a
    // space.
    const std::string separator = group && *group == "IPTC" ? ", " : " ";
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        if (i) {
            joined += separator;
        }
        joined += textOf(scalars[i]);
    }
    return OrderedJSON(joined);
}

// Strips braces at both ends, so "{Exif}" becomes "Exif". A key made of braces alone gives an
// empty name.
std::string trimmedGroupName(const std::string& key) {
    std::size_t begin = 0, end = key.size();
    while (begin < end && (key[begin] == '{' || key[begin] == '}')) {
        ++begin;
    }
    while (end > begin && (key[end - 1] == '{' || key[end - 1] == '}')) {
        --end;
    }
    return key.substr(begin, end - begin);
}

// Builds "Group:Tag" keys from one level of groups. It relies on keys and values of a property
// being parallel lists. The tests for special tags use the stripped group name, while the output
// uses the word from metadataGroupNames: DateTime in "{TIFF}" becomes "IFD0:ModifyDate".
std::string metadataJSON(const ImageProperty& properties, const std::optional<std::string>& fileType,
                         const std::optional<std::string>& mimeType) {
    std::vector<std::pair<std::string, OrderedJSON>> entries;
    if (fileType) {
        entries.emplace_back("File:FileType", OrderedJSON(*fileType));
    }
    if (mimeType) {
        entries.emplace_back("File:MIMEType", OrderedJSON(*mimeType));
    }
    for (std::size_t i = 0; i < properties.keys.size(); ++i) {
        const std::string& key = properties.keys[i];
        const ImageProperty& value = properties.values[i];
        if (value.kind == Kind::group) {
            const std::string group = trimmedGroupName(key);
            auto word = metadataGroupNames().find(group);
            const std::string groupWord = word == metadataGroupNames().end() ? group : word->second;
            for (std::size_t j = 0; j < value.keys.size(); ++j) {
                const std::string& tag = value.keys[j];
                std::string tagWord = tag;
                if (group == "Exif") {
                    if (auto renamed = exifTagNames().find(tag); renamed != exifTagNames().end()) {
                        tagWord = renamed->second;
                    }
                } else if (group == "TIFF" && tag == "DateTime") {
                    tagWord = "ModifyDate";
                } else if (group == "GPS" && !tag.starts_with("GPS")) {
                    tagWord = "GPS" + tag;
                }
                if (auto json = metadataValue(value.values[j], group, tag)) {
                    entries.emplace_back(groupWord + ":" + tagWord, std::move(*json));
                }
            }
            continue;
        }
        auto json = metadataValue(value, std::nullopt, key);
        if (!json) {
            continue;
        }
        auto fixed = topLevelTagNames().find(key);
        entries.emplace_back(fixed == topLevelTagNames().end() ? "ImageIO:" + key : fixed->second,
                             std::move(*json));
    }
    // A fixed English collation keeps the key order independent of the user's language. The sort
    // is stable, so entries with names that compare equal, for instance from TIFF and DNG, stay in
    // the order they were read.
    static const Text::Collator english = Text::Collator::forLocale("en");
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return english.compare(a.first, b.first) < 0; });
    return OrderedJSON::text(OrderedJSON(OrderedJSON::Object(entries)), 0);
}

// Gives a shared empty group when the key is missing or holds something other than a group, so
// callers can look up members without a check. Otherwise the reference points into the given
// properties and lives no longer than they do.
const ImageProperty& groupOf(const ImageProperty& properties, const char* key) {
    static const ImageProperty empty = ImageProperty::group();
    const ImageProperty* group = properties.member(key);
    return group && group->kind == Kind::group ? *group : empty;
}

// Passes the text on exactly as read, without cleaning, and ignores numbers; used for the capture
// time fields.
std::optional<std::string> textOnly(const ImageProperty* value) {
    if (value && value->kind == Kind::text) {
        return value->text;
    }
    return std::nullopt;
}

// Ten significant digits cut floating-point tails: 1/60 stored as 0.016666666666666666 is written
// as 0.01666666667. A text that is no number, such as "1/60", is kept as cleaned text.
std::optional<std::string> numberOrText(const ImageProperty* value) {
    if (auto number = metadataNumber(value)) {
        return OrderedJSON::formatNumber(roundToSignificantDigits(*number, 10));
    }
    return metadataText(value);
}

std::optional<int> integerOf(const ImageProperty* value) {
    auto number = metadataNumber(value);
    // Values of 2^31 and beyond in either direction are refused, because casting a double that
    // does not fit into int is undefined. The rest is cut towards zero, so 4000.7 gives 4000.
    if (!number || std::fabs(*number) >= 2147483648.0) {
        return std::nullopt;
    }
    return static_cast<int>(std::trunc(*number));
}

// Looks at the first character only and ignores its case, so "S", "s" and "South" all match 'S'.
// The letter passed in must be upper case.
bool startsWithUpper(const ImageProperty* ref, char letter) {
    if (!ref || ref->kind != Kind::text || ref->text.empty()) {
        return false;
    }
    return Text::asciiUppercased(ref->text.front()) == letter;
}

} // namespace

LocalPhotoMetadata photoMetadata(const ImageProperty& properties,
                                 const std::optional<std::string>& typeIdentifier,
                                 const std::string& extension) {
    const ImageProperty& exif = groupOf(properties, "{Exif}");
    const ImageProperty& aux = groupOf(properties, "{ExifAux}");
    const ImageProperty& tiff = groupOf(properties, "{TIFF}");
    const ImageProperty& gps = groupOf(properties, "{GPS}");

    LocalPhotoMetadata m;
    if (typeIdentifier) {
        if (auto row = typeIdentifierFileTypes().find(*typeIdentifier);
            row != typeIdentifierFileTypes().end()) {
            m.fileType = row->second;
        }
    }
    // The extension counts only when the identifier is missing or not in the table, so a PNG named
    // "photo.jpg" is still recorded as PNG.
    if (!m.fileType && !extension.empty()) {
        m.fileType = normalizedFileType(extension);
    }
    if (m.fileType) {
        if (auto row = fileTypeMIMETypes().find(*m.fileType); row != fileTypeMIMETypes().end()) {
            m.mimeType = row->second;
        }
    }

    m.width = integerOf(properties.member("PixelWidth"));
    m.height = integerOf(properties.member("PixelHeight"));
    // Orientation 1 is the EXIF value for an image that needs no turning.
    m.orientation = integerOf(properties.member("Orientation")).value_or(1);

    ExifCaptureFields capture{
        textOnly(exif.member("DateTimeOriginal")), textOnly(exif.member("SubsecTimeOriginal")),
        textOnly(exif.member("OffsetTimeOriginal")), textOnly(exif.member("OffsetTime"))};
    m.capturedAt = capture.captureDate(true);

    m.cameraMake = metadataText(tiff.member("Make"));
    m.cameraModel = metadataText(tiff.member("Model"));
    m.lensMake = metadataText(exif.member("LensMake"));
    m.lensModel = metadataText(exif.member("LensModel"));
    // The auxiliary group is asked only while the Exif group has no usable lens name, first for
    // LensModel and then for LensID.
    if (!m.lensModel) {
        m.lensModel = metadataText(aux.member("LensModel"));
    }
    if (!m.lensModel) {
        m.lensModel = metadataText(aux.member("LensID"));
    }

    m.focalLength = numberOrText(exif.member("FocalLength"));
    m.exposureTime = numberOrText(exif.member("ExposureTime"));
    if (const ImageProperty* fNumber = exif.member("FNumber")) {
        m.aperture = numberOrText(fNumber);
    }
    if (!m.aperture) {
        // ApertureValue is in APEX units, where the f-number is 2 to the power of half the value:
        // 4 gives 2^2 = 4, and 5 gives 2^2.5, written as 5.65685424949238. It is used only when
        // FNumber is missing or blank.
        if (auto apex = metadataNumber(exif.member("ApertureValue"))) {
            const double fNumber = std::pow(2.0, roundToSignificantDigits(*apex / 2.0, 10));
            m.aperture = OrderedJSON::formatNumber(roundToSignificantDigits(fNumber, 15));
        }
    }
    if (const ImageProperty* iso = exif.member("ISOSpeedRatings")) {
        // ISOSpeedRatings may hold several ratings; the first one is taken, and an empty array
        // leaves the field empty.
        if (iso->kind == Kind::array) {
            m.iso = iso->elements.empty() ? std::nullopt : metadataText(&iso->elements.front());
        } else {
            m.iso = metadataText(iso);
        }
    }
    // The hemisphere is held in a separate tag, so the sign comes from there: 33.86 with "S" gives
    // -33.86. A missing or different reference leaves the number as it is. The JSON keeps number
    // and reference separately, as read.
    if (auto latitude = metadataNumber(gps.member("Latitude"))) {
        m.latitude = startsWithUpper(gps.member("LatitudeRef"), 'S') ? -*latitude : *latitude;
    }
    if (auto longitude = metadataNumber(gps.member("Longitude"))) {
        m.longitude = startsWithUpper(gps.member("LongitudeRef"), 'W') ? -*longitude : *longitude;
    }
    // Comes last because it needs the file type and MIME type settled above.
    m.exifJSON = metadataJSON(properties, m.fileType, m.mimeType);
    return m;
}

// Only missing properties are a failure. A missing type identifier is passed on as none, and
// photoMetadata then goes by the extension.
LocalPhotoMetadata readPhotoMetadata(const std::string& path, const std::string& extension) {
    auto properties = ImageSource::properties(path);
    if (!properties) {
        throw LocalCatalogError("The photo's metadata could not be read");
    }
    return photoMetadata(*properties, ImageSource::typeIdentifier(path), extension);
}

std::optional<std::string> readPhotoCaptureTime(const std::string& path) {
    // The upload's own reader: the same EXIF texts, made into the same capture text.
    return ExifCaptureTimeExtractor::captureTime(path).capturedAt;
}

int metadataConcurrency(std::optional<std::int64_t> override, double cores, double freeMemory,
                        double physicalMemory) {
    // A configured value skips the memory, processor and 64 limits altogether. The upper clamp of
    // 2^30 keeps the cast to int in range.
    if (override) {
        return static_cast<int>(std::clamp<std::int64_t>(*override, 1, 1 << 30));
    }
    constexpr double perReader = 67108864.0;
    constexpr double gibibyte = 1073741824.0;
    auto atLeastOne = [](double v) { return std::max(1.0, v); };
    const double coreLimit = atLeastOne(std::floor(cores));
    const double doubleCore = atLeastOne(std::floor(cores * 2));
    const double freeLimit = atLeastOne(std::max(0.0, std::floor(freeMemory / perReader)));
    // The budget leaves a fifth of physical memory, and at least 1 GiB, to the rest of the system.
    // With 16 GiB that is (16384 - 3276.8) / 64 MiB, so 204 readers; with 1 GiB nothing remains
    // and the budget is raised to 1.
    const double budget = atLeastOne(
        std::max(0.0, std::floor((physicalMemory - std::max(physicalMemory / 5, gibibyte)) / perReader)));
    // Free memory can raise the count above the processor count but not push it below. With 8
    // cores and 16 GiB, 640 MiB free allows 10 readers and gives 10; 128 MiB free allows 2, yet
    // the result stays at 8. Twice the cores, here 16, is the ceiling.
    const double result =
        std::min({64.0, budget, doubleCore, std::max(freeLimit, std::min(budget, coreLimit))});
    return static_cast<int>(result);
}

// Zero on failure makes metadataConcurrency fall back to the processor count within its budget.
// The product is formed in double, so it cannot overflow long.
double freeMemoryBytes() {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    if (pages < 0 || size < 0) {
        return 0;
    }
    return static_cast<double>(pages) * static_cast<double>(size);
}

// Zero on failure brings the budget in metadataConcurrency down to its minimum, and so the scan to
// a single reader unless an override is set.
double physicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    if (pages < 0 || size < 0) {
        return 0;
    }
    return static_cast<double>(pages) * static_cast<double>(size);
}

// sysconf returns -1 on failure, which the lower bound turns into 1.
int activeProcessorCount() {
    return std::max(1, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
}

} // namespace korvane
