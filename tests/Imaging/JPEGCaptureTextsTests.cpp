/*
 * Checks the direct reading of a photo's capture texts against exiv2's reading of the same bytes.
 * Photos are built in memory: entries go into a TIFF block, the block into an EXIF segment, and
 * the segments into a JPEG head, so a case can break one detail at a time. An empty answer from
 * the direct reading means the photo is left to exiv2, and an answer it does give has to equal
 * exiv2's. The tests go from hand-made cases through photos written by the fixtures to cuts and
 * changes at each byte of a head.
 */
#include "Imaging/internal/Exiv2.h"
#include "Imaging/internal/JPEGCaptureTexts.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <tuple>
#include <vector>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace korvane {
// Lets gtest print the four texts when a comparison fails. It stands in korvane, outside the
// unnamed namespace, because gtest finds it by argument-dependent lookup.
void PrintTo(const ExifCaptureTexts& texts, std::ostream* out) {
    *out << ::testing::PrintToString(std::tuple{texts.dateTimeOriginal, texts.subsecTimeOriginal,
                                                texts.offsetTimeOriginal, texts.offsetTime});
}
} // namespace korvane

namespace {

// A TIFF block in either byte order: IFD0 at offset 8, the EXIF directory after it, then the
// values longer than four bytes. An entry can name its value's offset itself, to point anywhere.
struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    // Written as given and not checked against the value's length, so a case can claim more than
    // the block holds.
    std::uint32_t count;
    // Raw bytes, already in the block's byte order: directory() copies them unconverted.
    std::string value;
    std::optional<std::uint32_t> offset = std::nullopt;
};
// Type 2 is TIFF's ASCII, whose count includes the terminator: "5" has count 2, and the nineteen
// characters of a date have count 20.
Entry ascii(std::uint16_t tag, const std::string& text) {
    return {tag, 2, std::uint32_t(text.size() + 1), text + '\0'};
}

struct TIFFBlock {
    bool littleEndian = true;
    std::vector<Entry> ifd0;
    std::vector<Entry> exif;
    // Where IFD0 points to the EXIF directory, when not at the directory itself.
    std::optional<std::uint32_t> exifOffset = std::nullopt;
    std::uint16_t magic = 42;

    // Writes the low bytes of a value in the block's order: 0x0112 in two bytes is 12 01 when
    // little-endian and 01 12 when big-endian.
    std::string number(std::uint32_t value, int bytes) const {
        std::string out(std::size_t(bytes), '\0');
        for (int i = 0; i < bytes; ++i) {
            out[std::size_t(littleEndian ? i : bytes - 1 - i)] = char(value >> (8 * i) & 0xFF);
        }
        return out;
    }
    // Writes one directory and appends its long values to the string both directories share.
    // valuesAt is where that string will start in the finished block, so each offset is valuesAt
    // plus what has been gathered so far.
    std::string directory(const std::vector<Entry>& entries, std::string& values,
                          std::uint32_t valuesAt) const {
        std::string out = number(std::uint32_t(entries.size()), 2);
        for (const auto& e : entries) {
            out += number(e.tag, 2) + number(e.type, 2) + number(e.count, 4);
            // A given offset replaces the value altogether: its bytes are written nowhere in the
            // block.
            if (e.offset) {
                out += number(*e.offset, 4);
            } else if (e.value.size() <= 4) {
                // A value of up to four bytes sits in the offset field itself, at its start in
                // either byte order: "5" and its terminator become 35 00 00 00.
                out += e.value + std::string(4 - e.value.size(), '\0');
            } else {
                out += number(valuesAt + std::uint32_t(values.size()), 4);
                values += e.value;
            }
        }
        // A next-directory offset of zero ends the chain.
        return out + number(0, 4);
    }
    // Works out where everything will lie before writing any of it. For the tagged photo, IFD0 is
    // at 8, the EXIF directory at 8 + 30 + 12 = 50 and the values at 50 + 54 = 104.
    std::string bytes() const {
        const auto size = [](const std::vector<Entry>& entries) {
            return std::uint32_t(2 + 12 * entries.size() + 4);
        };
        std::vector<Entry> first = ifd0;
        // The size is taken before the EXIF pointer joins IFD0, so the pointer's twelve bytes are
        // added here.
        const std::uint32_t exifAt = 8 + size(first) + (exif.empty() ? 0 : 12);
        if (!exif.empty()) {
            // exifOffset changes only what the pointer says; the directory is still written at
            // exifAt.
            first.push_back({0x8769, 4, 1, number(exifOffset.value_or(exifAt), 4)});
        }
        // TIFF wants a directory's entries in ascending tag order, and the pointer was appended
        // last. The EXIF entries are not sorted but written in the order given.
        std::sort(first.begin(), first.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        const std::uint32_t valuesAt = exifAt + (exif.empty() ? 0 : size(exif));
        std::string values;
        std::string out = std::string(littleEndian ? "II" : "MM") + number(magic, 2) + number(8, 4);
        out += directory(first, values, valuesAt);
        if (!exif.empty()) {
            out += directory(exif, values, valuesAt);
        }
        return out + values;
    }
};

std::string segment(std::uint8_t marker, const std::string& data) {
    // The length counts its own two bytes but not the marker, so empty data gives 2. It has to fit
    // two bytes, which limits the data to 65533.
    const std::size_t length = data.size() + 2;
    return std::string{char(0xFF), char(marker), char(length >> 8), char(length & 0xFF)} + data;
}
std::string exifSegment(const TIFFBlock& tiff) {
    // The length 6 is given because a plain literal would end at its first null.
    return segment(0xE1, std::string("Exif\0\0", 6) + tiff.bytes());
}
// The profile's first four bytes state its size, big-endian, whatever profileSize really is: 400
// gives 00 00 01 90. Differing sizes make a profile that contradicts itself.
std::string iccSegment(int chunk, int chunks, std::uint32_t statedSize, std::size_t profileSize) {
    std::string profile(profileSize, 'p');
    for (int i = 0; i < 4 && std::size_t(i) < profile.size(); ++i) {
        profile[std::size_t(i)] = char(statedSize >> (24 - 8 * i) & 0xFF);
    }
    return segment(0xE2, std::string("ICC_PROFILE\0", 12) + char(chunk) + char(chunks) + profile);
}

// A JPEG's head as cameras write it: the given segments after the start marker, then tables, the
// frame and the scan. Nothing here reads past the scan's header, so the picture is noise.
std::string photo(const std::string& segments) {
    // The frame's bytes state a picture of 16 × 16 pixels with one component.
    return std::string("\xFF\xD8", 2) + segments + segment(0xDB, std::string(65, 'q')) +
           segment(0xC0, std::string("\x08\x00\x10\x00\x10\x01\x01\x11\x00", 9)) +
           segment(0xC4, std::string(20, 'h')) + segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) +
           "entropy-coded" + "\xFF\xD9";
}
const std::string jfif = segment(0xE0, std::string("JFIF\0\x01\x01\0\0\1\0\1\0\0", 14));

// The photo most cases start from. Its four capture texts all differ, so a mix-up between two
// fields shows.
TIFFBlock tagged(bool littleEndian) {
    TIFFBlock tiff;
    tiff.littleEndian = littleEndian;
    // Orientation 6 as a two-byte short, spelled out in each byte order.
    tiff.ifd0 = {{0x0112, 3, 1, littleEndian ? std::string("\x06\x00", 2) : std::string("\x00\x06", 2)},
                 ascii(0x010F, "Maker")};
    // The cases below change these entries by index: 0 the original date, 1 its subseconds, 2 its
    // offset, 3 the plain offset time.
    tiff.exif = {ascii(0x9003, "2024:05:01 10:20:30"), ascii(0x9291, "5"), ascii(0x9011, "+02:00"),
                 ascii(0x9010, "+01:00")};
    return tiff;
}

// Only a view: the vector has to outlive it.
std::span<const std::uint8_t> view(const std::vector<std::uint8_t>& bytes) {
    return {bytes.data(), bytes.size()};
}
// The bytes in a buffer of their own size, so that a read past their end is one AddressSanitizer
// sees.
std::vector<std::uint8_t> exactly(const std::string& text) {
    return {text.begin(), text.end()};
}

} // namespace

// Photos the direct reading takes, each answered as exiv2 answers it, and photos it leaves to
// exiv2.
TEST(JPEGCaptureTexts, AnswersAsExiv2DoesOrLeavesThePhotoToIt) {
    TIFFBlock bigEndian = tagged(false);
    TIFFBlock dateOnly = tagged(true);
    dateOnly.exif.resize(1);
    TIFFBlock otherTypes = tagged(true);
    // Type 7 is TIFF's undefined bytes, and the type 3 below is a short: texts stored as something
    // other than ASCII.
    otherTypes.exif[0] = {0x9003, 7, 20, std::string("2024:05:01 10:20:30\0", 20)};
    otherTypes.exif[1] = {0x9291, 3, 1, std::string("\x05\x00", 2)};
    TIFFBlock inlineTexts = tagged(false);
    inlineTexts.exif[1] = {0x9291, 2, 4, "1234"}; // four bytes, no terminator
    inlineTexts.exif[2] = {0x9011, 2, 4, std::string("12\0x", 4)};
    inlineTexts.exif[3] = {0x9010, 2, 8, std::string("+01\0:00\0", 8)}; // at an offset, cut early
    TIFFBlock noExifIFD = tagged(true);
    noExifIFD.exif.clear();
    TIFFBlock nonASCIIBytes = tagged(true);
    nonASCIIBytes.exif[0] = ascii(0x9003, "2024:05:01 10:20:30\xC3\xA9");

    // From here on, each block breaks one rule. This one points to 4000 in a block of 124 bytes,
    // the date itself being left out.
    TIFFBlock outOfRange = tagged(true);
    outOfRange.exif[0].offset = 4000;
    TIFFBlock atZero = tagged(false);
    atZero.exif[0].offset = 0;
    // The offset stays valid and only the length is wrong: 110 + 400 passes the block's end at
    // 144.
    TIFFBlock runsPastEnd = tagged(true);
    runsPastEnd.exif[0].count = 400;
    TIFFBlock hugeCount = tagged(true);
    hugeCount.exif[0].count = 0x10000000;
    TIFFBlock noCount = tagged(true);
    noCount.exif[1] = {0x9291, 2, 0, ""};
    TIFFBlock exifIFDOutside = tagged(true);
    exifIFDOutside.exifOffset = 9000;
    // Offset 8 is IFD0 itself, so the pointer leads back to the directory that holds it.
    TIFFBlock loop = tagged(false);
    loop.exifOffset = 8;
    // The two dates differ, so which of them is read would change the answer.
    TIFFBlock twice = tagged(true);
    twice.exif.push_back(ascii(0x9003, "2001:01:01 01:01:01"));
    TIFFBlock badOrder = tagged(true);
    badOrder.magic = 43;
    TIFFBlock subImages = tagged(true);
    subImages.ifd0.push_back({0x014A, 4, 1, std::string(4, '\0')});
    TIFFBlock shortPointer = tagged(true);
    // Byte 36 is the low byte of the pointer's type because this block is little-endian: 04 00
    // becomes 03 00.
    const std::string shortPointerBlock = [&] {
        std::string bytes = shortPointer.bytes();
        // IFD0's entries in tag order: maker, orientation, then the EXIF pointer, made a short.
        bytes[8 + 2 + 2 * 12 + 2] = 3;
        return bytes;
    }();
    // Without a JFIF segment the EXIF segment fills bytes 2 to 155, so the cut at 60 below falls
    // inside it.
    const std::string plain = photo(exifSegment(tagged(true)));
    const std::string crossed = [&] {
        std::string bytes = photo(jfif + exifSegment(tagged(true)));
        // Past the start marker (2) and the JFIF segment (18) come the marker and length (4) and
        // the EXIF signature (6), so the TIFF block starts at byte 30.
        bytes[jfif.size() + 2 + 10] = 'X'; // "II" becomes "XI"
        return bytes;
    }();
    const std::string xmp = segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                                              "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
    const std::string comment = segment(0xFE, "made by a test");

    struct Case {
        std::string name;
        std::string bytes;
        // Whether the direct reading has to answer, rather than leave the photo to exiv2.
        bool taken;
    };
    const Case cases[] = {
        {"little-endian", photo(jfif + exifSegment(tagged(true))), true},
        {"big-endian", photo(exifSegment(bigEndian)), true},
        {"date only", photo(jfif + exifSegment(dateOnly)), true},
        {"texts of other types", photo(exifSegment(otherTypes)), true},
        {"inline and cut texts", photo(exifSegment(inlineTexts)), true},
        {"bytes beyond ASCII", photo(exifSegment(nonASCIIBytes)), true},
        {"no EXIF directory", photo(exifSegment(noExifIFD)), true},
        {"no EXIF at all", photo(jfif), true},
        {"comment after the EXIF", photo(exifSegment(tagged(true)) + comment), true},
        {"profile in one segment", photo(iccSegment(1, 1, 40, 40) + exifSegment(tagged(false))), true},
        {"value out of range", photo(exifSegment(outOfRange)), false},
        {"value at offset zero", photo(exifSegment(atZero)), false},
        {"value running past the end", photo(exifSegment(runsPastEnd)), false},
        {"huge count", photo(exifSegment(hugeCount)), false},
        {"empty text", photo(exifSegment(noCount)), false},
        {"EXIF directory out of range", photo(exifSegment(exifIFDOutside)), false},
        {"EXIF directory is IFD0", photo(exifSegment(loop)), false},
        {"tag twice", photo(exifSegment(twice)), false},
        {"not TIFF", photo(exifSegment(badOrder)), false},
        {"byte order unknown", crossed, false},
        {"sub-images first", photo(exifSegment(subImages)), false},
        {"EXIF pointer of the wrong type",
         photo(segment(0xE1, std::string("Exif\0\0", 6) + shortPointerBlock)), false},
        {"second EXIF segment", photo(exifSegment(tagged(true)) + exifSegment(bigEndian)), false},
        {"XMP packet", photo(exifSegment(tagged(true)) + xmp), false},
        {"comment before the EXIF", photo(comment + exifSegment(tagged(true))), true},
        {"comments before the EXIF", photo(comment + comment + comment + exifSegment(tagged(true))), false},
        {"profile of a wrong size", photo(iccSegment(1, 1, 400, 40) + exifSegment(tagged(true))), false},
        {"profile in parts",
         photo(iccSegment(1, 2, 80, 40) + iccSegment(2, 2, 0, 40) + exifSegment(tagged(true))), false},
        {"fill between segments", photo(jfif + std::string(2, '\0') + exifSegment(tagged(true))), false},
        {"segment length below two", photo(segment(0xE0, "").substr(0, 2) + std::string("\x00\x01", 2)),
         false},
        {"head ends inside the EXIF", plain.substr(0, 60), false},
        {"head ends before the scan", plain.substr(0, plain.find("\xFF\xDA")), false},
        {"picture ends before any scan", "\xFF\xD8" + exifSegment(tagged(true)) + "\xFF\xD9", false},
    };
    for (const auto& c : cases) {
        const auto bytes = exactly(c.bytes);
        const auto direct = jpeg::captureTexts(view(bytes));
        EXPECT_EQ(direct.has_value(), c.taken) << c.name;
        if (!direct) {
            continue;
        }
        const auto read = exiv2::captureTexts(view(bytes));
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(*direct, *read) << c.name;
    }
    // The cases above are what they claim: the tagged photo's texts are all there.
    const auto bytes = exactly(photo(exifSegment(bigEndian)));
    EXPECT_EQ(jpeg::captureTexts(view(bytes)),
              (ExifCaptureTexts{"2024:05:01 10:20:30", "5", "+02:00", "+01:00"}));
}

// The photos the media tools write, tagged by the metadata tool, are read directly.
TEST(JPEGCaptureTexts, PhotosOfTheMediaToolsAreReadDirectly) {
    fixtures::TemporaryDirectory folder;
    const std::string halves = fixtures::makeHalvesJPEG(folder.path(), "halves.jpg", 16, 8);
    // No original offset is set here, so the two readings also have to agree on a text that is
    // absent.
    fixtures::setExifTexts(halves, {{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:20:30"},
                                    {"Exif.Photo.SubSecTimeOriginal", "5"},
                                    {"Exif.Photo.OffsetTime", "+01:00"}});
    const std::string noise = fixtures::makeNoiseJPEG(folder.path(), "noise.jpg", 64, "2023:01:02 03:04:05");
    for (const auto& path : {halves, noise}) {
        const auto bytes = exactly(fixtures::readText(path));
        const auto direct = jpeg::captureTexts(view(bytes));
        ASSERT_TRUE(direct) << path;
        EXPECT_EQ(direct, exiv2::captureTexts(view(bytes))) << path;
        // Two readings that both found nothing would be equal too, so the date has to be there.
        EXPECT_TRUE(direct->dateTimeOriginal) << path;
    }
}

// Every cut of a photo's head, and every byte of it changed in a few ways: the direct reading
// never reads outside the bytes, and whatever it answers is exiv2's answer.
TEST(JPEGCaptureTexts, CutAndCorruptedHeadsAreReadSafelyOrLeftToExiv2) {
    std::vector<std::string> heads;
    for (bool littleEndian : {true, false}) {
        const std::string head = photo(jfif + iccSegment(1, 1, 24, 24) + exifSegment(tagged(littleEndian)));
        // Each length from nothing to one byte short of the whole head.
        for (std::size_t size = 0; size < head.size(); ++size) {
            heads.push_back(head.substr(0, size));
        }
        for (std::size_t at = 0; at < head.size(); ++at) {
            for (std::uint8_t change : {0x00, 0xFF, 0x01, 0x80}) {
                std::string changed = head;
                // 0x00 and 0xFF replace the byte, while 0x01 and 0x80 flip its lowest or highest
                // bit: 0x49 becomes 00, FF, 48 and C9. A byte that is already 00 or FF stays as it
                // was in one of the four.
                changed[at] = change == 0x01 || change == 0x80 ? char(changed[at] ^ change) : char(change);
                heads.push_back(changed);
            }
        }
    }
    // Counted so that the test cannot pass by the direct reading declining every head.
    std::size_t taken = 0;
    for (const auto& head : heads) {
        const auto bytes = exactly(head);
        const auto direct = jpeg::captureTexts(view(bytes));
        if (!direct) {
            continue;
        }
        ++taken;
        const auto read = exiv2::captureTexts(view(bytes));
        // A head the direct reading answers but exiv2 cannot read is a failure as well. The head
        // is printed escaped, since its bytes are not text.
        ASSERT_TRUE(read) << ::testing::PrintToString(head);
        ASSERT_EQ(*direct, *read) << ::testing::PrintToString(head);
    }
    // Most changes fall on bytes that do not matter to either reading.
    EXPECT_GT(taken, heads.size() / 4);
}
