#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/ImagePlaceholders.h"
#include "KorvaneClients/media/BlurHashEncoder.h"

#include <map>

using namespace korvane;

namespace {

// A decoder that counts its calls by text and decodes every text that starts with "ok".
struct CountingDecoder {
    std::map<std::string, int> calls;
    ImagePlaceholders::Decoder decoder() {
        // The lambda keeps a pointer to this object, so the object must stay in place and outlive
        // the cache. The fixture ensures that by declaring counting before placeholders.
        return [this](std::string_view hash, int width, int height, float) -> std::optional<Bitmap> {
            ++calls[std::string(hash)];
            if (hash.substr(0, 2) != "ok") {
                return std::nullopt;
            }
            Bitmap bitmap{width, height, Bitmap::Layout::rgba, {}};
            for (int i = 0; i < width * height; ++i) {
                bitmap.pixels.insert(bitmap.pixels.end(), {10, 20, 30, 255});
            }
            return bitmap;
        };
    }
};

struct ImagePlaceholdersTest : GuiThreadFixture {
    CountingDecoder counting;
    ImagePlaceholders placeholders{counting.decoder()};
};

} // namespace

TEST_F(ImagePlaceholdersTest, TheFiveHundredAndFirstTextDropsTheHundredInsertedFirstWhateverWasReadSince) {
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(placeholders.blurredImage("ok" + std::to_string(i)));
    }
    // Read often, but inserted first: no refresh on a hit.
    for (int i = 0; i < 5; ++i) {
        placeholders.blurredImage("ok0");
    }
    EXPECT_EQ(counting.calls["ok0"], 1);
    ASSERT_TRUE(placeholders.blurredImage("ok500"));
    // 501 texts went in and the oldest 100 went out together, leaving 401: ok100 to ok500.
    EXPECT_EQ(placeholders.blurredCount(), 401u);
    EXPECT_FALSE(placeholders.holdsBlurredImage("ok0"));
    EXPECT_FALSE(placeholders.holdsBlurredImage("ok99"));
    EXPECT_TRUE(placeholders.holdsBlurredImage("ok100"));
    EXPECT_TRUE(placeholders.holdsBlurredImage("ok500"));
}

TEST_F(ImagePlaceholdersTest, AnUndecodableTextIsDecodedOnceForItsColourButEveryTimeForItsImage) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(placeholders.averageColor("bad"));
        EXPECT_FALSE(placeholders.blurredImage("bad"));
    }
    // The colour's failure is remembered, so three requests cost one call; the image's is not, so
    // three requests cost three.
    EXPECT_EQ(counting.calls["bad"], 1 + 3);
    EXPECT_EQ(placeholders.blurredCount(), 0u);
    // Texts are keys exactly as given.
    EXPECT_EQ(placeholders.averageColor("ok1"), (PlaceholderColor{10, 20, 30}));
    // The leading space makes this a separate key. Were it trimmed, the count under " ok1" would
    // stay 0.
    placeholders.averageColor(" ok1");
    EXPECT_EQ(counting.calls[" ok1"], 1);
}

TEST_F(ImagePlaceholdersTest, ARedPictureGivesARedColourAndA32By32Image) {
    Bitmap red{8, 8, Bitmap::Layout::rgb, {}};
    for (int i = 0; i < 64; ++i) {
        red.pixels.insert(red.pixels.end(), {255, 0, 0});
    }
    auto hash = BlurHashEncoder::encode(red, std::nullopt, std::nullopt, 4, 3);
    ASSERT_TRUE(hash);
    auto color = cachedAverageColor(*hash);
    ASSERT_TRUE(color);
    EXPECT_GE(color->red, 250);
    EXPECT_LE(color->green, 5);
    EXPECT_LE(color->blue, 5);
    auto image = cachedBlurHashImage(*hash);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->height, 32);
    EXPECT_FALSE(cachedBlurHashImage(""));
}
