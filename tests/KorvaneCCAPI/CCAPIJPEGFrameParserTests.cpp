/*
 * Checks that the parser cuts whole JPEG images out of a byte stream and gives the same result
 * however the stream is divided. The shared feeds object drives the parser through its two ways
 * in, single bytes and runs, and compares the images collected. Short hand-made streams cover the
 * marker rules, larger ones the size limit and real pictures, and random fragments compare the two
 * ways in with each other.
 */
#include "KorvaneCCAPI/streams/CCAPIJPEGFrameParser.h"
#include "ParserFeeds.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <random>

namespace korvane {
namespace {

using testing::bytes;
using Image = CCAPIJPEGFrameParser::Image;

// The two ways in differ in what they return: a single byte can complete at most one image,
// whereas a run can complete several. Both adapters append to the same kind of list so that the
// results can be compared directly.
const testing::ParserFeeds<CCAPIJPEGFrameParser, Image> feeds{
    [](CCAPIJPEGFrameParser& parser, std::uint8_t byte, std::vector<Image>& out) {
        if (auto image = parser.feed(byte)) {
            out.push_back(std::move(*image));
        }
    },
    [](CCAPIJPEGFrameParser& parser, std::string_view run, std::vector<Image>& out) {
        for (auto& image : parser.feed(run)) {
            out.push_back(std::move(image));
        }
    },
};

Image image(const std::string& text) {
    return Image(text.begin(), text.end());
}

// One stream and the images it must yield, in order; an empty list means that nothing may come
// out.
struct Case {
    const char* name;
    std::string input;
    std::vector<Image> expected;
};

TEST(CCAPIJPEGFrameParser, EveryCutOfTheStreamGivesTheSameImages) {
    const std::string smallest = bytes({0xFF, 0xD8, 0xFF, 0xD9});
    const std::string app0 = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xD9});
    // A segment's length counts its own two bytes. In app0 the length 00 04 therefore covers AA
    // BB, and the next marker is FF D9. With length 00 06 the bytes FF D9 00 00 are all payload,
    // so the end marker among them is skipped and the image runs on to the second FF D9. A length
    // of 00 01 cannot even cover itself, so that image is abandoned and the search for a start
    // begins again with the following byte.
    const std::vector<Case> cases{
        {"start and end only", smallest, {image(smallest)}},
        {"a segment skipped by its length", app0, {image(app0)}},
        {"end of image inside a segment",
         bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x06, 0xFF, 0xD9, 0x00, 0x00, 0xFF, 0xD9}),
         {image(bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x06, 0xFF, 0xD9, 0x00, 0x00, 0xFF, 0xD9}))}},
        {"a stuffed byte and a restart marker in compressed data",
         bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xD9}),
         {image(bytes(
             {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xD9}))}},
        {"a start of scan with a header",
         bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x03, 0x01, 0xFF, 0xD9}),
         {image(bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x03, 0x01, 0xFF, 0xD9}))}},
        {"fill bytes",
         bytes({0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xD9}),
         {image(bytes({0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xD9}))}},
        {"fill bytes in compressed data",
         bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xD9}),
         {image(bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xD9}))}},
        {"markers without a length",
         bytes({0xFF, 0xD8, 0xFF, 0xD3, 0xFF, 0x01, 0xFF, 0xD9}),
         {image(bytes({0xFF, 0xD8, 0xFF, 0xD3, 0xFF, 0x01, 0xFF, 0xD9}))}},
        {"a byte where a marker must begin",
         bytes({0xFF, 0xD8, 0x00, 0xFF, 0xD8, 0xFF, 0xD9}),
         {image(smallest)}},
        {"a length below two", bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01}) + smallest, {image(smallest)}},
        {"a new start where a marker is expected",
         bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02}) + smallest,
         {image(smallest)}},
        {"images with bytes between them",
         bytes({0x01, 0xFF, 0xFF}) + app0 + bytes({0xD9, 0x00, 0xFF}) + smallest + bytes({0xFF, 0xD9}),
         {image(app0), image(smallest)}},
        {"the byte revealing an error is not examined again",
         bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xD8, 0xFF, 0xD9}),
         {}},
        {"no image", bytes({0x00, 0xFF, 0xD9, 0xD8, 0xFF}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        feeds.expectEveryCutGives(c.input, c.expected);
    }
}

// An image of exactly `size` bytes: a start of scan and compressed data without 0xFF.
std::string imageOfSize(std::size_t size) {
    // The header takes 6 bytes and the end marker 2, so the filler is size - 8 bytes long: a size
    // of 10 gets 2 filler bytes. The size must be at least 8, because the subtraction is unsigned.
    std::string image = bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02});
    image.append(size - image.size() - 2, '\x5A');
    return image + bytes({0xFF, 0xD9});
}

TEST(CCAPIJPEGFrameParser, AnImageBeyondTheLimitIsDroppedAndTheNextOneFound) {
    // The limit is inclusive: an image of exactly maximumSize bytes is delivered, one byte more is
    // dropped, and the small image after it must still be found.
    const std::string largest = imageOfSize(CCAPIJPEGFrameParser::maximumSize);
    const std::string tooLarge = imageOfSize(CCAPIJPEGFrameParser::maximumSize + 1);
    const std::string smallest = bytes({0xFF, 0xD8, 0xFF, 0xD9});
    const std::string input = largest + tooLarge + smallest;
    const std::vector<Image> expected{image(largest), image(smallest)};
    EXPECT_EQ(feeds.byByte(input), expected);
    EXPECT_EQ(feeds.inRuns(input, {}), expected);
    // A cut here leaves exactly maximumSize bytes of the oversized image in the first run. One
    // byte later its last byte, the one that breaks the limit, falls into the first run as well.
    const std::size_t limitCrossed = largest.size() + CCAPIJPEGFrameParser::maximumSize;
    for (std::size_t cut :
         {largest.size() - 1, largest.size() + 1, limitCrossed - 1, limitCrossed, limitCrossed + 1}) {
        EXPECT_EQ(feeds.inRuns(input, {cut}), expected) << cut;
    }
    EXPECT_EQ(feeds.randomly(input, 7, 1 << 20), expected);
}

// 200 pictures made by ffmpeg, sent back to back with bytes between them that hold lone 0xFF,
// end markers and false starts.
struct RecordedStream {
    std::vector<Image> frames;
    std::string stream;
    // The offset in stream of the first byte of the frame with the same index.
    std::vector<std::size_t> frameStarts;
};

const RecordedStream& recordedStream() {
    // The stream is built on the first call and shared afterwards. The pictures are read into
    // memory here, so later use does not need the files.
    static const RecordedStream recorded = [] {
        RecordedStream r;
        testing::TemporaryDirectory folder;
        std::mt19937 random(67);
        // 0xFF is left out of the random bytes, so markers between pictures come only from extras.
        // A lone FF or an FF D8 directly before a picture must not spoil the real start that
        // follows.
        std::uniform_int_distribution<int> junkByte(0, 0xFE);
        const std::vector<std::string> extras{bytes({0xFF, 0xD9}), bytes({0xFF, 0xFF, 0x00}), bytes({0xFF}),
                                              bytes({0xFF, 0xD8}), ""};
        for (const auto& path : testing::makeJPEGFrames(folder.path(), 200, 160, 120)) {
            const std::string text = testing::readText(path);
            std::string junk(random() % 40, '\0');
            for (char& c : junk) {
                c = char(junkByte(random));
            }
            r.stream += junk + extras[random() % extras.size()];
            // Recorded after the junk is added and before the picture, so the offset points at the
            // picture itself.
            r.frameStarts.push_back(r.stream.size());
            r.stream += text;
            r.frames.push_back(image(text));
        }
        return r;
    }();
    return recorded;
}

TEST(CCAPIJPEGFrameParser, ARecordedStreamOfRealPicturesComesOutWholeWhateverTheCuts) {
    const RecordedStream& recorded = recordedStream();
    // Stops the test if pictures are missing, since the loop below indexes the first eight.
    ASSERT_EQ(recorded.frames.size(), 200U);
    EXPECT_EQ(feeds.byByte(recorded.stream), recorded.frames);
    EXPECT_EQ(feeds.inRuns(recorded.stream, {}), recorded.frames);
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        EXPECT_EQ(feeds.randomly(recorded.stream, seed, seed < 6 ? 17 : 40000), recorded.frames) << seed;
    }
    // Two-way cuts around the first pictures' starts and ends, and through their segments.
    for (std::size_t f = 0; f < 8; ++f) {
        const std::size_t start = recorded.frameStarts[f];
        const std::size_t end = start + recorded.frames[f].size();
        // The cuts fall before, inside and after the start marker, within the early segments, and
        // on both sides of the final marker's first byte. Each single cut makes two runs.
        for (std::size_t cut :
             {start - 1, start, start + 1, start + 2, start + 5, start + 30, end - 2, end - 1, end}) {
            EXPECT_EQ(feeds.inRuns(recorded.stream, {cut}), recorded.frames) << cut;
        }
    }
}

TEST(CCAPIJPEGFrameParser, RunsAgreeWithSingleBytesOnStreamsOfMarkerFragments) {
    const std::size_t images = feeds.expectRunsAgreeOnRandomStreams(
        {bytes({0xFF}), bytes({0xD8}), bytes({0xD9}), bytes({0xFF, 0xD8}), bytes({0xFF, 0xD9}),
         bytes({0xFF, 0xDA}), bytes({0xFF, 0xE0}), bytes({0x00, 0x02}), bytes({0x00, 0x05}), bytes({0x00}),
         bytes({0xD0}), bytes({0x5A}), bytes({0x01}), bytes({0x12, 0x34, 0x56}),
         bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02})},
        300, 80);
    // Two parsers that found nothing would also agree, so the comparison counts only if the
    // fragments formed a good number of images.
    EXPECT_GT(images, 100U);
}

} // namespace
} // namespace korvane
