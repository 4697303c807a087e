/*
 * Turns raw photo details into the short texts of a photo card, such as title, place, exposure and
 * camera. The details constructor does this once, in a fixed order: the trimmed file name feeds
 * the title, and the title then decides whether the file name is shown as well. Blank texts and
 * numbers that are missing or not positive leave their fact unset, and joined builds lines from
 * what is present. Free texts are capped in user-perceived characters, not bytes.
 */
#include "KorvaneCore/assistant/PhotoCardFacts.h"

#include "KorvaneCore/json/TrimmedNonEmpty.h"
#include "Text/ByteCountText.h"
#include "Text/NumberText.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace korvane {

namespace {

constexpr std::string_view separator = " · ";

// The first `count` user-perceived characters.
std::optional<std::string> prefix(std::optional<std::string> text, std::size_t count) {
    // Cutting between graphemes keeps an emoji or an accented letter whole; none passes through as
    // none.
    if (text) {
        text = std::string(Text::graphemePrefix(*text, count));
    }
    return text;
}

// Absent parts bring no separator: a country without a city gives "Norway", not ", Norway". The
// result is none, not an empty text, when no part is present. The parts come as pointers because
// an initializer_list of the optionals themselves would copy each string.
std::optional<std::string> joined(std::initializer_list<const std::optional<std::string>*> parts,
                                  std::string_view between) {
    std::optional<std::string> out;
    for (const auto* part : parts) {
        if (!*part) {
            continue;
        }
        if (out) {
            *out += between;
        } else {
            out.emplace();
        }
        *out += **part;
    }
    return out;
}

PhotoCardExposure exposureFacts(const PhotoCardDetails& d) {
    PhotoCardExposure exposure;
    if (d.focalLength && std::isfinite(*d.focalLength) && *d.focalLength > 0) {
        // Rounded to a tenth before formatting: 24.26 becomes 24.3, and 49.96 becomes 50, shown
        // without a fraction.
        exposure.focal = Text::fixedDecimalTrimmed(std::round(*d.focalLength * 10) / 10, 1) + "mm";
    }
    if (d.aperture && std::isfinite(*d.aperture) && *d.aperture > 0) {
        exposure.aperture = "f/" + Text::fixedDecimal(*d.aperture, 1);
    }
    // The exposure time is a text and is not parsed: "1/250" simply becomes "1/250s".
    if (auto shutter = prefix(trimmedNonEmpty(d.exposureTime), 20)) {
        exposure.shutter = *shutter + "s";
    }
    if (d.iso && *d.iso >= 1) {
        exposure.iso = std::to_string(*d.iso);
    }
    return exposure;
}

// Lowercasing and then NFC makes the prefix test blind to case and to how accents are composed.
// "Acme" with "X1" gives "Acme X1"; with "ACME X1" the model stands alone, in its own spelling.
std::optional<std::string> cameraText(const std::optional<std::string>& cameraMake,
                                      const std::optional<std::string>& cameraModel) {
    auto make = prefix(trimmedNonEmpty(cameraMake), 100);
    auto model = prefix(trimmedNonEmpty(cameraModel), 200);
    // Models usually repeat their maker ("Acme" and "ACME X1"): the model alone says it.
    if (make && model &&
        Text::nfc(Text::lowercased(*model)).starts_with(Text::nfc(Text::lowercased(*make)))) {
        return model;
    }
    auto text = joined({&make, &model}, " ");
    // The parts can reach 100 + 1 + 200 = 301 characters, so this cap may still cut the last one.
    return prefix(trimmedNonEmpty(text), 300);
}

// Tries the display name, the generated title, the file name and at last "#" with the id, so the
// title is never empty. `fallback` is the file name already trimmed and cut to 200 characters, the
// same cap as the display name, so that long equal names still compare equal. Without a generated
// title, a display name that repeats the file name ends up as the file name after all.
std::string photoTitle(const PhotoCardDetails& d, const std::optional<std::string>& fallback) {
    // A display name that merely repeats the file name gives way to the generated title.
    if (auto displayName = prefix(trimmedNonEmpty(d.displayName), 200)) {
        if (!fallback || !Text::canonicallyEqual(*fallback, *displayName)) {
            return *displayName;
        }
    }
    if (auto aiTitle = prefix(trimmedNonEmpty(d.aiTitle), 200)) {
        return *aiTitle;
    }
    if (fallback) {
        return *fallback;
    }
    return "#" + std::to_string(d.id);
}

// A city state whose city and country are the same text, such as "Singapore", is named once.
std::optional<std::string> placeText(const PhotoCardDetails& d) {
    auto city = prefix(trimmedNonEmpty(d.city), 200);
    auto country = prefix(trimmedNonEmpty(d.country), 200);
    if (city && country && Text::canonicallyEqual(*city, *country)) {
        return city;
    }
    auto text = joined({&city, &country}, ", ");
    return prefix(trimmedNonEmpty(text), 400);
}

// Entries must be lower case and without a dot, the form isRawFile gives its candidate. The size
// must match the list: a larger one would leave empty entries, which an empty candidate would
// match.
constexpr std::array<std::string_view, 34> rawFileExtensions{
    "3fr", "arq", "arw", "bay", "cap", "cr2", "cr3", "crw", "dcr", "dng", "eip", "erf",
    "fff", "gpr", "iiq", "k25", "kdc", "mdc", "mef", "mos", "mrw", "nef", "nrw", "orf",
    "ori", "pef", "raf", "raw", "rw2", "rwl", "sr2", "srf", "srw", "x3f"};

} // namespace

std::string PhotoCardExposure::summary() const {
    // The stored iso is the bare number, so its label is added only here.
    std::optional<std::string> isoText = iso ? std::optional<std::string>("ISO " + *iso) : std::nullopt;
    return joined({&focal, &aperture, &shutter, &isoText}, separator).value_or("");
}

// Stores the parts as given, with none of the trimming, capping or checking that the other
// constructor does.
PhotoCardFacts::PhotoCardFacts(std::string title, std::optional<std::string> filename, bool isRaw,
                               std::int64_t rating, PhotoCardExposure exposure,
                               std::optional<std::string> camera, std::optional<std::string> lens,
                               std::optional<std::string> place, std::optional<double> capturedAt,
                               std::optional<std::string> pixels, std::optional<std::string> megapixels,
                               std::optional<std::string> size)
    : title(std::move(title))
    , filename(std::move(filename))
    , isRaw(isRaw)
    , rating(rating)
    , exposure(std::move(exposure))
    , camera(std::move(camera))
    , lens(std::move(lens))
    , place(std::move(place))
    , capturedAt(capturedAt)
    , pixels(std::move(pixels))
    , megapixels(std::move(megapixels))
    , size(std::move(size)) {}

PhotoCardFacts::PhotoCardFacts(const PhotoCardDetails& d) {
    auto name = prefix(trimmedNonEmpty(d.filename), 200);
    title = photoTitle(d, name);
    place = placeText(d);
    // The file name is kept only when the title does not already say it.
    if (name && !Text::canonicallyEqual(*name, title)) {
        filename = name;
    }
    // Uses the local name, not the member, which stays unset when the title repeats it. Without a
    // name this is false, even if an extension is given.
    isRaw = name && isRawFile(*name, d.fileExtension);
    if (d.rate && std::isfinite(*d.rate) && *d.rate > 0) {
        // Capping at 5 before the cast keeps a huge rate from overflowing the integer. 4.5 rounds
        // to 5, and 0.4 to 0.
        rating = std::min<std::int64_t>(static_cast<std::int64_t>(std::round(std::min(*d.rate, 5.0))), 5);
    }
    exposure = exposureFacts(d);
    camera = cameraText(d.cameraMake, d.cameraModel);
    lens = prefix(trimmedNonEmpty(d.lensModel), 200);
    // Zero and negative times count as unknown.
    if (d.capturedAt && std::isfinite(*d.capturedAt) && *d.capturedAt > 0) {
        capturedAt = d.capturedAt;
    }
    if (d.width && d.height && *d.width >= 1 && *d.height >= 1) {
        pixels = std::to_string(*d.width) + " × " + std::to_string(*d.height);
        // Multiplied as doubles, so that large sides cannot overflow an integer; 6000 × 4000 gives
        // 24.0 MP.
        megapixels =
            Text::fixedDecimal(static_cast<double>(*d.width) * static_cast<double>(*d.height) / 1000000, 1) +
            " MP";
    }
    if (d.sizeBytes && std::isfinite(*d.sizeBytes) && *d.sizeBytes > 0) {
        size = byteSizeText(*d.sizeBytes);
    }
}

std::optional<std::string> PhotoCardFacts::cameraLine() const {
    return joined({&camera, &lens}, separator);
}

std::optional<std::string> PhotoCardFacts::imageLine() const {
    return joined({&pixels, &megapixels, &size}, separator);
}

bool PhotoCardFacts::isRawFile(std::string_view filename, const std::optional<std::string>& fileExtension) {
    std::string candidate;
    // A given extension wins over the name, even when the two disagree.
    if (auto extension = trimmedNonEmpty(fileExtension)) {
        candidate = *extension;
    } else {
        // The last non-empty piece between dots; the whole name when it has no dot.
        std::string_view rest = filename;
        // Trailing dots go first, so that "photo.nef." still yields "nef" and not an empty piece.
        while (!rest.empty() && rest.back() == '.') {
            rest.remove_suffix(1);
        }
        auto dot = rest.rfind('.');
        candidate = std::string(dot == std::string_view::npos ? rest : rest.substr(dot + 1));
    }
    candidate = Text::lowercased(candidate);
    // An extension may be given with its dot: ".NEF" is looked up as "nef".
    if (candidate.starts_with('.')) {
        candidate.erase(0, 1);
    }
    return std::find(rawFileExtensions.begin(), rawFileExtensions.end(), candidate) !=
           rawFileExtensions.end();
}

std::string PhotoCardFacts::byteSizeText(double bytes) {
    return Text::thresholdByteCount(bytes);
}

} // namespace korvane
