#include "Imaging/internal/Exiv2.h"

#include <cstdint>
#include <exiv2/bmffimage.hpp>
#include <exiv2/exiv2.hpp>
#include <mutex>

namespace korvane::exiv2 {

namespace {

std::optional<std::string> asciiText(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key) {
    auto found = exif.findKey(key);
    if (found == exif.end() || found->typeId() != Exiv2::asciiString) {
        return std::nullopt;
    }
    std::string text = found->toString();
    // The stored text ends with its terminator, which is no part of the value.
    if (auto nul = text.find('\0'); nul != std::string::npos) {
        text.resize(nul);
    }
    return text;
}

} // namespace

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

JPEGPreview jpegPreview(std::string_view head) {
    auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(head[at]); };
    if (head.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) {
        return {};
    }
    std::size_t at = 2;
    while (at + 4 <= head.size()) {
        if (byte(at) != 0xFF) {
            return {};
        }
        const std::uint8_t marker = byte(at + 1);
        if (marker == 0xFF) {
            // A fill byte before the marker.
            ++at;
            continue;
        }
        // The scan begins (or the picture ends) before any EXIF block: there is none.
        if (marker == 0xDA || marker == 0xD9) {
            return {};
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        const std::size_t length = std::size_t{byte(at + 2)} << 8 | byte(at + 3);
        if (length < 2) {
            return {};
        }
        constexpr std::string_view signature{"Exif\0\0", 6};
        if (marker == 0xE1 && length >= 2 + signature.size() && head.substr(at + 4, 6) == signature) {
            if (at + 2 + length > head.size()) {
                return {};
            }
            const std::string_view tiff =
                head.substr(at + 4 + signature.size(), length - 2 - signature.size());
            try {
                start();
                Exiv2::ExifData exif;
                Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                                          static_cast<std::uint32_t>(tiff.size()));
                JPEGPreview preview;
                auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
                if (orientation != exif.end() && orientation->count() > 0) {
                    const long value = orientation->toLong(0);
                    preview.orientation = value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
                }
                Exiv2::DataBuf data = Exiv2::ExifThumbC(exif).copy();
                if (data.size_ > 0) {
                    preview.thumbnail.assign(reinterpret_cast<const char*>(data.pData_),
                                             static_cast<std::size_t>(data.size_));
                }
                return preview;
            } catch (const std::exception&) {
                return {};
            }
        }
        at += 2 + length;
    }
    return {};
}

ExifCaptureTexts captureTexts(const Exiv2::ExifData& exif) {
    // Made once: a key is looked up by its name in the tag tables as it is made.
    static const Exiv2::ExifKey dateTimeOriginal("Exif.Photo.DateTimeOriginal");
    static const Exiv2::ExifKey subsecTimeOriginal("Exif.Photo.SubSecTimeOriginal");
    static const Exiv2::ExifKey offsetTimeOriginal("Exif.Photo.OffsetTimeOriginal");
    static const Exiv2::ExifKey offsetTime("Exif.Photo.OffsetTime");
    return ExifCaptureTexts{
        asciiText(exif, dateTimeOriginal),
        asciiText(exif, subsecTimeOriginal),
        asciiText(exif, offsetTimeOriginal),
        asciiText(exif, offsetTime),
    };
}

std::optional<ExifCaptureTexts> captureTexts(std::span<const std::uint8_t> bytes) {
    start();
    try {
        auto image = Exiv2::ImageFactory::open(bytes.data(), long(bytes.size()));
        if (!image.get()) {
            return std::nullopt;
        }
        image->readMetadata();
        return captureTexts(image->exifData());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace korvane::exiv2
