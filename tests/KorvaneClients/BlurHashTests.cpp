/*
 * Checks BlurHash encoding and decoding against each other and against values worked out by hand.
 * Pictures come from small builders in memory or from image fixtures written to a temporary
 * folder, pass through BlurHashEncoder, and the resulting string is compared or handed to
 * BlurHashDecoder. Both directions report refusal with an empty optional, so the tests assert a
 * value before they look inside where a failure should be reported. The decoder tests start from
 * freshly encoded noise and then damage the string.
 */
#include "Imaging/ImageFile.h"
#include "KorvaneClients/media/BlurHashDecoder.h"
#include "KorvaneClients/media/BlurHashEncoder.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <random>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

// Writes three bytes for each pixel, matching the rgb layout. There is no alpha byte, so code that
// steps by four must not be given this bitmap.
Bitmap filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Bitmap bitmap{width, height, Bitmap::Layout::rgb, {}};
    for (int i = 0; i < width * height; ++i) {
        bitmap.pixels.insert(bitmap.pixels.end(), {r, g, b});
    }
    return bitmap;
}

// The sequence of std::mt19937 is fixed by the standard, so one seed gives the same picture on
// every platform. Alpha is random too, since all four bytes of a pixel come from the generator.
Bitmap noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Bitmap bitmap{width, height, Bitmap::Layout::rgba, {}};
    for (int i = 0; i < width * height * 4; ++i) {
        bitmap.pixels.push_back(static_cast<std::uint8_t>(random()));
    }
    return bitmap;
}

// The picture turned a quarter clockwise.
Bitmap turnedClockwise(const Bitmap& in) {
    // Width and height change places, while the number of bytes stays the same.
    Bitmap out{in.height, in.width, in.layout, std::vector<std::uint8_t>(in.pixels.size())};
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                // Pixel (x, y) moves to row x, column height - 1 - y. In a picture 3 wide and 2
                // high, (0, 0) lands in column 1 of row 0, the new top right corner, and (0, 1) in
                // column 0 of that row. Both indexes step by four bytes, so the input must have
                // four bytes per pixel.
                out.pixels[((static_cast<std::size_t>(x) * out.width) + (in.height - 1 - y)) * 4 + c] =
                    in.pixels[((static_cast<std::size_t>(y) * in.width) + x) * 4 + c];
            }
        }
    }
    return out;
}

std::string allZeroAC(int components) {
    // A component of 0 on every channel quantises to 9, 9, 9: 9 × 361 + 9 × 19 + 9 = 3429, "fQ".
    std::string out;
    // Counting starts at 1 because the first component is the DC, which has its own four digits.
    // For 4 × 3 components this gives 11 pairs, 22 characters.
    for (int i = 1; i < components; ++i) {
        out += "fQ";
    }
    return out;
}

} // namespace

TEST(BlurHash, WritesBase83MostSignificantDigitFirst) {
    // Short values are padded with leading zeros to the requested length.
    EXPECT_EQ(BlurHashEncoder::base83(0, 4), "0000");
    EXPECT_EQ(BlurHashEncoder::base83(82, 1), "~");
    EXPECT_EQ(BlurHashEncoder::base83(83, 2), "10");
    // 16777215 is 0xFFFFFF, white: 29 × 83³ + 28 × 83² + 30 × 83 + 10, the digits T, S, U and A.
    EXPECT_EQ(BlurHashEncoder::base83(16777215, 4), "TSUA");
    EXPECT_EQ(BlurHashEncoder::alphabet().size(), 83u);
    for (std::size_t i = 0; i < 83; ++i) {
        EXPECT_EQ(BlurHashDecoder::digit(BlurHashEncoder::alphabet()[i]), int(i));
    }
}

TEST(BlurHash, EncodesWhiteBlackAndTransparent) {
    // The algorithm samples pixels at their corners, not their centres, so even a flat picture
    // has components beyond the first; its DC is the colour itself.
    auto white = BlurHashEncoder::encode(filled(8, 6, 255, 255, 255), std::nullopt, std::nullopt, 4, 3);
    ASSERT_TRUE(white);
    // The first digit holds both component counts: (4 - 1) + (3 - 1) × 9 = 21, which is "L".
    EXPECT_EQ(white->substr(0, 1), "L");
    // The second character, the scale of the other components, is left out here because a flat
    // white picture has some that are not zero. The DC follows it in characters 2 to 5.
    EXPECT_EQ(white->substr(2, 4), "TSUA");
    // With black every component is zero, so the scale digit and the four DC digits are all "0"
    // and the whole hash can be foretold.
    EXPECT_EQ(BlurHashEncoder::encode(filled(8, 6, 0, 0, 0), std::nullopt, std::nullopt, 4, 3),
              "L00000" + allZeroAC(12));
    // Transparent parts count as black, whatever colour they carry.
    Bitmap clearWhite{8, 6, Bitmap::Layout::rgba, {}};
    for (int i = 0; i < 48; ++i) {
        clearWhite.pixels.insert(clearWhite.pixels.end(), {255, 255, 255, 0});
    }
    EXPECT_EQ(BlurHashEncoder::encode(clearWhite, std::nullopt, std::nullopt, 4, 3),
              "L00000" + allZeroAC(12));
    fixtures::TemporaryDirectory folder;
    std::string png = fixtures::readText(fixtures::makeWhitePNG(folder.path(), "clear.png", 0));
    // The same hash is expected through the image file route, so decoding the PNG must not bring
    // the white back.
    EXPECT_EQ(BlurHashEncoder::encodeData(png, 64), "L00000" + allZeroAC(12));

    // A single component leaves the size digit at 0, the scale at 0 and no pairs after the DC: six
    // characters in all.
    auto single = BlurHashEncoder::encode(filled(4, 4, 255, 255, 255), std::nullopt, std::nullopt, 1, 1);
    EXPECT_EQ(single, "00TSUA");
}

TEST(BlurHash, HashesHaveTheLengthOfTheirComponents) {
    fixtures::TemporaryDirectory folder;
    std::string jpeg = fixtures::readText(fixtures::makeHalvesJPEG(folder.path(), "halves.jpg", 160, 96));
    std::vector<std::optional<std::string>> hashes{
        BlurHashEncoder::encode(noise(13, 7, 1), std::nullopt, std::nullopt, 4, 3),
        BlurHashEncoder::encode(noise(40, 40, 2), 20, 11, 4, 3),
        BlurHashEncoder::encode(filled(1, 1, 10, 200, 30), 64, 64, 4, 3),
        BlurHashEncoder::encodeData(jpeg, 64),
    };
    for (const auto& hash : hashes) {
        ASSERT_TRUE(hash);
        // 1 size digit + 1 scale digit + 4 for the DC + 2 × 11 for the rest = 28, whatever the
        // size of the picture.
        EXPECT_EQ(hash->size(), 28u);
        EXPECT_EQ(hash->front(), 'L');
        EXPECT_TRUE(BlurHashDecoder::image(*hash, 8, 8));
    }
    auto nine = BlurHashEncoder::encode(noise(16, 16, 3), std::nullopt, std::nullopt, 9, 9);
    ASSERT_TRUE(nine);
    // The same sum in short form: 6 + 2 × (81 - 1) = 4 + 2 × 81 = 166.
    EXPECT_EQ(nine->size(), 4u + 2 * 81);
    EXPECT_EQ(nine->front(), '|'); // 8 + 8 × 9 = 80

    EXPECT_FALSE(BlurHashEncoder::encode(noise(4, 4, 4), 0, std::nullopt, 4, 3));
    // The size digit has room for 1 to 9 components a side. Ten by three would give 9 + 2 × 9 =
    // 27, which reads back as one by four.
    EXPECT_FALSE(BlurHashEncoder::encode(noise(4, 4, 4), std::nullopt, std::nullopt, 10, 3));
    EXPECT_FALSE(BlurHashEncoder::encode(Bitmap{}, std::nullopt, std::nullopt, 4, 3));
    EXPECT_FALSE(BlurHashEncoder::encodeData("no image", 64));
}

// The hash describes the picture as it is shown, after the orientation tag turned it.
TEST(BlurHash, EncodeDataHashesTheUprightPicture) {
    fixtures::TemporaryDirectory folder;
    std::string path = fixtures::makeHalvesJPEG(folder.path(), "halves.jpg", 160, 96);
    std::string plain = fixtures::readText(path);
    // The tag is written into the same file, so the untagged bytes have to be read before this
    // call.
    fixtures::setOrientation(path, 6);
    std::string tagged = fixtures::readText(path);

    // The untagged bytes already stand upright, so turning their thumbnail by hand gives the
    // picture that orientation 6 asks a viewer to show.
    auto upright = ImageFile::orientedThumbnail(plain, 64);
    ASSERT_TRUE(upright);
    auto expected = BlurHashEncoder::encode(turnedClockwise(*upright), std::nullopt, std::nullopt, 4, 3);
    ASSERT_TRUE(expected);
    EXPECT_EQ(BlurHashEncoder::encodeData(tagged, 64), expected);
    // Without this the test could pass on a picture whose hash is the same turned or not.
    EXPECT_NE(BlurHashEncoder::encodeData(plain, 64), expected);
}

TEST(BlurHash, DecodingRefusesWhatNoHashIs) {
    const std::string hash = *BlurHashEncoder::encode(noise(12, 9, 5), std::nullopt, std::nullopt, 4, 3);
    EXPECT_TRUE(BlurHashDecoder::image(hash, 32, 32));
    // Five characters cannot even hold the size digit, the scale and the DC.
    EXPECT_FALSE(BlurHashDecoder::image(hash.substr(0, 5), 32, 32));
    EXPECT_FALSE(BlurHashDecoder::image("", 32, 32));
    // The leading "L" promises exactly 28 characters, so one fewer and one more are both refused.
    EXPECT_FALSE(BlurHashDecoder::image(hash.substr(0, 27), 32, 32));
    EXPECT_FALSE(BlurHashDecoder::image(hash + "0", 32, 32));
    EXPECT_FALSE(BlurHashDecoder::image(hash, 0, 32));
    EXPECT_FALSE(BlurHashDecoder::image(hash, 32, 0));
    EXPECT_FALSE(BlurHashDecoder::image(hash, -1, 32));
    EXPECT_FALSE(BlurHashDecoder::image(std::string(100000, 'L'), 4, 4));
}

TEST(BlurHash, DecodingReadsUnknownCharactersAsZero) {
    std::string hash = *BlurHashEncoder::encode(noise(12, 9, 6), std::nullopt, std::nullopt, 4, 3);
    std::string zeroed = hash;
    // The pairs start at index 6, so 9 is the low digit of the second pair and 20 the high digit
    // of the eighth. Both positions are tried.
    zeroed[9] = '0';
    zeroed[20] = '0';
    // "é" and "👍🏽" are one character each, however many bytes they take.
    std::string foreign = hash.substr(0, 9) + "é" + hash.substr(10, 10) + "👍🏽" + hash.substr(21);
    // In UTF-8 the foreign string takes 36 bytes, and the thumb with its skin tone is two code
    // points. The length check still has to find 28 characters, and each foreign one has to count
    // as a single digit 0.
    auto expected = BlurHashDecoder::image(zeroed, 7, 5);
    ASSERT_TRUE(expected);
    EXPECT_EQ(BlurHashDecoder::image(foreign, 7, 5), expected);
}

TEST(BlurHash, DecodesToTheColoursItWasMadeFrom) {
    auto red = BlurHashDecoder::image(
        *BlurHashEncoder::encode(filled(10, 10, 255, 0, 0), std::nullopt, std::nullopt, 4, 3), 4, 4);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->layout, Bitmap::Layout::rgba);
    // The bounds are loose because the colour passes through quantisation and a flat picture still
    // has small components beyond the DC.
    for (std::size_t i = 0; i < red->pixels.size(); i += 4) {
        EXPECT_GT(red->pixels[i], 200);
        EXPECT_LT(red->pixels[i + 1], 40);
        EXPECT_LT(red->pixels[i + 2], 40);
        EXPECT_EQ(red->pixels[i + 3], 255);
    }

    // Left red, right blue.
    Bitmap halves{16, 8, Bitmap::Layout::rgb, {}};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            halves.pixels.insert(halves.pixels.end(),
                                 {std::uint8_t(x < 8 ? 255 : 0), 0, std::uint8_t(x < 8 ? 0 : 255)});
        }
    }
    auto shown =
        BlurHashDecoder::image(*BlurHashEncoder::encode(halves, std::nullopt, std::nullopt, 4, 3), 16, 8);
    ASSERT_TRUE(shown);
    // Row 4 of a picture 16 wide, columns 1 and 14, at four bytes a pixel. Both lie well away from
    // the blurred middle.
    const std::uint8_t* left = &shown->pixels[(4 * 16 + 1) * 4];
    const std::uint8_t* right = &shown->pixels[(4 * 16 + 14) * 4];
    EXPECT_GT(left[0], left[2] + 80);
    EXPECT_GT(right[2], right[0] + 80);

    // At the origin every cosine is 1: a 1 × 1 picture is the sum of all components, which is
    // also the top left pixel at any size.
    std::string hash = *BlurHashEncoder::encode(noise(9, 9, 7), std::nullopt, std::nullopt, 4, 3);
    auto one = BlurHashDecoder::image(hash, 1, 1);
    auto large = BlurHashDecoder::image(hash, 32, 32);
    ASSERT_TRUE(one && large);
    // The range has the length of the 1 × 1 picture, so just the first four bytes of the large one
    // are compared.
    EXPECT_TRUE(std::equal(one->pixels.begin(), one->pixels.end(), large->pixels.begin()));
    // Punch scales the components other than the first.
    auto flat = BlurHashDecoder::image(hash, 32, 32, 0);
    // A punch of 0 leaves the DC alone, so the first and the last pixel must agree.
    ASSERT_TRUE(flat);
    EXPECT_EQ(std::vector<std::uint8_t>(flat->pixels.begin(), flat->pixels.begin() + 4),
              std::vector<std::uint8_t>(flat->pixels.end() - 4, flat->pixels.end()));
}
