#include "Imaging/internal/JPEGCaptureTexts.h"

#include <array>
#include <cstring>
#include <string_view>

namespace korvane::jpeg {

namespace {

using Bytes = std::span<const std::uint8_t>;

bool startsWith(Bytes bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

std::uint32_t bigEndian32(Bytes bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// The EXIF block: a TIFF header and its directories, numbers in the block's own byte order.
struct TIFF {
    Bytes bytes;
    bool littleEndian = false;

    std::uint16_t u16(std::size_t at) const {
        return littleEndian ? std::uint16_t(bytes[at] | bytes[at + 1] << 8)
                            : std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
    }
    std::uint32_t u32(std::size_t at) const {
        return littleEndian ? std::uint32_t{u16(at)} | std::uint32_t{u16(at + 2)} << 16
                            : std::uint32_t{u16(at)} << 16 | u16(at + 2);
    }
    // The number of entries of the directory at `offset`, when all of them lie inside the block.
    // exiv2 reads part of a directory that runs past the end, and none of more than 256 entries.
    std::optional<std::uint16_t> entries(std::uint32_t offset) const {
        if (bytes.size() < 2 || offset > bytes.size() - 2) {
            return std::nullopt;
        }
        const std::uint16_t count = u16(offset);
        if (count > 256 || std::size_t{count} * 12 > bytes.size() - offset - 2) {
            return std::nullopt;
        }
        return count;
    }
};

constexpr std::uint16_t exifPointer = 0x8769;
constexpr std::uint16_t asciiType = 2;

// The block as a TIFF, when it starts with a header of either byte order.
std::optional<TIFF> tiffOf(Bytes block) {
    if (block.size() < 8) {
        return std::nullopt;
    }
    TIFF tiff{block};
    if (block[0] == 'I' && block[1] == 'I') {
        tiff.littleEndian = true;
    } else if (!(block[0] == 'M' && block[1] == 'M')) {
        return std::nullopt;
    }
    if (tiff.u16(2) != 42) {
        return std::nullopt;
    }
    return tiff;
}

// Where IFD0 says the EXIF directory lies (none when it names none); false when exiv2 could read
// the file otherwise than this does.
bool findExifDirectory(const TIFF& tiff, std::uint32_t ifd0, std::uint16_t entries,
                       std::optional<std::uint32_t>& exifIFD) {
    bool laterTagFirst = false;
    for (std::uint16_t i = 0; i < entries; ++i) {
        const std::size_t entry = ifd0 + 2 + std::size_t{i} * 12;
        switch (const std::uint16_t tag = tiff.u16(entry)) {
        case exifPointer: {
            // exiv2 reads the directories in the order IFD0 lists them and skips one it has read
            // before: a directory listed ahead of the EXIF one could be the same.
            const std::uint16_t type = tiff.u16(entry + 2);
            if (exifIFD || laterTagFirst || (type != 4 && type != 13) || tiff.u32(entry + 4) != 1) {
                return false;
            }
            exifIFD = tiff.u32(entry + 8);
            break;
        }
        // Sub-images, which hold directories of their own, and embedded XMP and IPTC blocks,
        // whose decoding can fail the whole file in exiv2.
        case 0x014A:
        case 0x02BC:
        case 0x83BB:
        case 0x8649:
            return false;
        default:
            laterTagFirst = laterTagFirst || tag > exifPointer;
        }
    }
    return true;
}

// The capture-time texts of the EXIF directory; false when exiv2 could read them otherwise.
bool readCaptureFields(const TIFF& tiff, std::uint32_t exifIFD, std::uint16_t entries,
                       ExifCaptureTexts& texts) {
    struct Field {
        std::uint16_t tag;
        std::optional<std::string> ExifCaptureTexts::*text;
    };
    static constexpr std::array<Field, 4> fields{{
        {0x9003, &ExifCaptureTexts::dateTimeOriginal},
        {0x9291, &ExifCaptureTexts::subsecTimeOriginal},
        {0x9011, &ExifCaptureTexts::offsetTimeOriginal},
        {0x9010, &ExifCaptureTexts::offsetTime},
    }};
    const Bytes block = tiff.bytes;
    std::array<bool, fields.size()> seen{};
    for (std::uint16_t i = 0; i < entries; ++i) {
        const std::size_t entry = exifIFD + 2 + std::size_t{i} * 12;
        const std::uint16_t tag = tiff.u16(entry);
        std::size_t field = 0;
        while (field < fields.size() && fields[field].tag != tag) {
            ++field;
        }
        if (field == fields.size()) {
            continue;
        }
        // Which of two entries of one tag exiv2 answers with is its own affair.
        if (seen[field]) {
            return false;
        }
        seen[field] = true;
        // A value of any other type is no text: the field stays absent.
        if (tiff.u16(entry + 2) != asciiType) {
            continue;
        }
        const std::uint32_t count = tiff.u32(entry + 4);
        if (count == 0 || count >= 0x10000000) {
            return false;
        }
        std::size_t at = entry + 8;
        if (count > 4) {
            // exiv2 keeps a value whose place lies outside the block as an empty text.
            at = tiff.u32(entry + 8);
            if (at == 0 || at >= block.size() || count > block.size() - at) {
                return false;
            }
        }
        std::string_view text(reinterpret_cast<const char*>(block.data() + at), count);
        // The stored text ends with its terminator, which is no part of the value.
        text = text.substr(0, text.find('\0'));
        texts.*fields[field].text = std::string(text);
    }
    return true;
}

std::optional<ExifCaptureTexts> textsOfTIFF(Bytes block) {
    const std::optional<TIFF> tiff = tiffOf(block);
    if (!tiff) {
        return std::nullopt;
    }
    const std::uint32_t ifd0 = tiff->u32(4);
    const auto ifd0Entries = tiff->entries(ifd0);
    std::optional<std::uint32_t> exifIFD;
    if (!ifd0Entries || !findExifDirectory(*tiff, ifd0, *ifd0Entries, exifIFD)) {
        return std::nullopt;
    }
    ExifCaptureTexts texts;
    if (!exifIFD) {
        return texts;
    }
    if (*exifIFD == ifd0) {
        return std::nullopt;
    }
    const auto exifEntries = tiff->entries(*exifIFD);
    if (!exifEntries || !readCaptureFields(*tiff, *exifIFD, *exifEntries, texts)) {
        return std::nullopt;
    }
    return texts;
}

} // namespace

std::optional<ExifCaptureTexts> captureTexts(std::span<const std::uint8_t> head) {
    constexpr std::string_view exifSignature{"Exif\0\0", 6};
    constexpr std::string_view xmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};
    constexpr std::string_view photoshopSignature{"Photoshop 3.0\0", 14};
    constexpr std::string_view iccSignature{"ICC_PROFILE"};
    if (head.size() < 4 || head[0] != 0xFF || head[1] != 0xD8) {
        return std::nullopt;
    }
    std::optional<Bytes> exif;
    bool icc = false;
    int counted = 0;
    // Every segment up to the first scan, as exiv2 walks them: each one a marker right after the
    // previous one, with a length, inside the bytes read.
    for (std::size_t at = 2;;) {
        if (head.size() - at < 4 || head[at] != 0xFF) {
            return std::nullopt;
        }
        const std::uint8_t marker = head[at + 1];
        if (marker == 0xDA) {
            break;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4;
        const bool withLength = (marker >= 0xC0 && marker <= 0xCF) || (marker >= 0xDB && marker <= 0xDF) ||
                                (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        if (!withLength) {
            return std::nullopt;
        }
        const std::size_t length = std::size_t{head[at + 2]} << 8 | head[at + 3];
        if (length < 2 || length > head.size() - at - 2) {
            return std::nullopt;
        }
        const Bytes data = head.subspan(at + 4, length - 2);
        if (marker == 0xE1 && startsWith(data, exifSignature)) {
            if (exif) {
                return std::nullopt;
            }
            exif = data.subspan(exifSignature.size());
        } else if (marker == 0xE2 && startsWith(data, iccSignature)) {
            // exiv2 fails the whole file when a profile's stated size is not what it holds; a
            // profile in one segment whose size fits is one it reads without fail.
            if (icc || data.size() < 14 + 4) {
                return std::nullopt;
            }
            const std::uint32_t size = bigEndian32(data, 14);
            if (data[12] != 1 || data[13] != 1 || size < 8 || size > data.size() - 14) {
                return std::nullopt;
            }
            icc = true;
        } else if ((marker == 0xE1 && startsWith(data, xmpSignature)) ||
                   (marker == 0xED && startsWith(data, photoshopSignature))) {
            // exiv2 decodes these as it goes, and some broken ones fail the whole file.
            return std::nullopt;
        } else if (frame && length < 8) {
            // exiv2 stops at a frame header too short to hold the picture's size.
            return std::nullopt;
        } else if (!exif && (frame || marker == 0xFE) && ++counted > 2) {
            // exiv2 stops once it has seen enough kinds of segment, counting each frame header
            // and empty comment: before the EXIF one, a few are certain not to stop it.
            return std::nullopt;
        }
        at += 2 + length;
    }
    if (!exif) {
        return ExifCaptureTexts{};
    }
    return textsOfTIFF(*exif);
}

} // namespace korvane::jpeg
