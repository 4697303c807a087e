/*
 * Checks the brand's fonts, colours and application icon, and the sizing rules of FittingLabel and
 * PinLayout. Font lookups depend on FontRegistry, which is shared by the whole process: tests that
 * need a known state empty it first, and the one that registers files empties it again at the end.
 * The application icon is shared in the same way and is cleared after use. The layout tests work
 * on plain numbers as well as on real widgets.
 */
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeFont.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/PinLayout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

TEST(Brand, FontNamesByWeight) {
    struct Case {
        FontWeight weight;
        const char* sans;
        const char* mono;
    };
    // The two families do not cover the same weights: below regular the sans face stops at Light
    // and the mono face at Regular. Both stay at Bold for anything heavier, and the in-between
    // value 0.1 gives Regular.
    const Case cases[] = {
        {FontWeight::ultraLight(), "Geist-Light", "GeistMono-Regular"},
        {FontWeight::thin(), "Geist-Light", "GeistMono-Regular"},
        {FontWeight::light(), "Geist-Light", "GeistMono-Regular"},
        {FontWeight::regular(), "Geist-Regular", "GeistMono-Regular"},
        {FontWeight{0.1}, "Geist-Regular", "GeistMono-Regular"},
        {FontWeight::medium(), "Geist-Medium", "GeistMono-Medium"},
        {FontWeight::semibold(), "Geist-SemiBold", "GeistMono-SemiBold"},
        {FontWeight::bold(), "Geist-Bold", "GeistMono-Bold"},
        {FontWeight::heavy(), "Geist-Bold", "GeistMono-Bold"},
        {FontWeight::black(), "Geist-Bold", "GeistMono-Bold"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Brand::fontName(c.weight), c.sans) << c.weight.value;
        EXPECT_EQ(Brand::monoFontName(c.weight), c.mono) << c.weight.value;
    }
}

TEST(Brand, WithoutTheBrandFilesEveryFontIsTheMatchingSystemFont) {
    // Registered files would change the result of every lookup below, so the test cannot rely on
    // what ran before it.
    FontRegistry::removeAll();
    EXPECT_EQ(Brand::font(13, FontWeight::medium()), Font::system(13, FontWeight::medium()));
    EXPECT_EQ(Brand::monoFont(10, FontWeight::medium()), Font::monospacedSystem(10, FontWeight::medium()));
    EXPECT_EQ(Brand::textStyleFont(TextStyle::headline), Font::system(13, FontWeight::semibold()));
    EXPECT_EQ(Brand::textStyleFont(TextStyle::body), Font::system(13, FontWeight::regular()));
    // A weight passed explicitly replaces the style's own, while the size, 26, still comes from
    // the style.
    EXPECT_EQ(Brand::textStyleFont(TextStyle::largeTitle, FontWeight::bold()),
              Font::system(26, FontWeight::bold()));
    EXPECT_TRUE(Brand::tabularFont(10, FontWeight::medium()).tabularDigits());

    struct Case {
        const Font& font;
        double size;
        FontWeight weight;
    };
    const Case pageFonts[] = {{ChromeFont::title(), 26, FontWeight::medium()},
                              {ChromeFont::body(), 13, FontWeight::regular()},
                              {ChromeFont::caption(), 12, FontWeight::regular()},
                              {ChromeFont::captionMedium(), 12, FontWeight::medium()}};
    // The page fonts are made once per process; whichever test made them first decided
    // whether the brand files were there, so either face is right here.
    for (const Case& c : pageFonts) {
        EXPECT_EQ(c.font.pointSize(), c.size);
        EXPECT_EQ(c.font.weight(), c.weight);
        if (c.font.face() == Font::Face::named) {
            EXPECT_EQ(c.font.postScriptName(), Brand::fontName(c.weight));
        } else {
            EXPECT_EQ(c.font, Font::system(c.size, c.weight));
        }
    }
}

TEST(Brand, RegistersOnlyLowerCaseTtfFilesOfTheFolder) {
    EXPECT_FALSE(Brand::registerFonts("/nonexistent/fonts"));
    QString source = QString::fromStdString(brandFontsFolder()) + "/Geist-Medium.ttf";
    // Committed with the sources: nothing has to fetch them first.
    ASSERT_TRUE(QFile::exists(source)) << source.toStdString();
    FontRegistry::removeAll();
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(source, dir.filePath("Geist-Medium.ttf")));
    // This copy is a real font file whose suffix alone differs in case, so its absence from the
    // registry below can only come from its name.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(brandFontsFolder()) + "/Geist-Bold.ttf",
                            dir.filePath("Geist-Bold.TTF")));
    EXPECT_TRUE(Brand::registerFonts(dir.path().toStdString()));
    EXPECT_TRUE(FontRegistry::contains("Geist-Medium"));
    EXPECT_FALSE(FontRegistry::contains("Geist-Bold"));

    Font medium = Brand::font(13, FontWeight::medium());
    EXPECT_EQ(medium.postScriptName(), "Geist-Medium");
    EXPECT_EQ(medium.resolvedFamily(), "Geist");
    // The fallback is decided for each weight: medium is a brand font by now, while bold, which
    // was skipped, still gives the system font.
    EXPECT_EQ(Brand::font(13, FontWeight::bold()), Font::system(13, FontWeight::bold()));
    // Leaves no brand file registered for the tests that run later in this process.
    FontRegistry::removeAll();
}

TEST(Brand, DynamicColorsFollowTheAppearanceTheyAreDrawnIn) {
    // The first value is for light appearances and the second for dark ones, including the
    // translucent and high-contrast variants.
    DynamicColor c = Brand::dynamicColor(0x0A0A0A, 0xF5F5F5);
    EXPECT_EQ(c.resolve(AppearanceName::translucentDark), rgb(0xF5F5F5));
    EXPECT_EQ(c.resolve(AppearanceName::light), rgb(0x0A0A0A));
    EXPECT_EQ(c.resolve(AppearanceName::highContrastDark), rgb(0xF5F5F5));
    EXPECT_EQ(Brand::accent().resolve(AppearanceName::dark), rgb(0xA8A6FF));
    EXPECT_EQ(Brand::stage().resolve(AppearanceName::light), Brand::stage().resolve(AppearanceName::dark));
    EXPECT_EQ(Brand::ink().resolve(AppearanceName::dark), Brand::textPrimary().resolve(AppearanceName::dark));
    EXPECT_EQ(Brand::accentInk().resolve(AppearanceName::light), rgb(0x433FBF));
}

TEST(Brand, TheApplicationIconIsTheMarkAtEveryUsualSizeAndEveryWindowCarriesIt) {
    const QIcon icon = Brand::applicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 22, 32, 48, 256}) {
        SCOPED_TRACE(size);
        // At a ratio of one: the test screens include one of twice the density.
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        // The mark's dark tile, its white stroke and its violet dot.
        EXPECT_EQ(QColor(image.pixel(size / 8, size / 2)).name(), "#0a0a0a");
        // The probe points scale with the icon and integer division truncates them: at 48 the
        // stroke is read at (16, 24) and the dot at (33, 24). At 16 and 22 only the tile is
        // probed.
        if (size >= 32) {
            EXPECT_EQ(QColor(image.pixel(size * 25 / 72, size / 2)), QColor(Qt::white));
            EXPECT_EQ(QColor(image.pixel(size * 50 / 72, size * 73 / 144)).name(), "#a8a6ff");
        }
    }
    QApplication::setWindowIcon(icon);
    QWidget window;
    // A window without an icon of its own reports the application's, and equal cache keys show
    // that it is the same icon.
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());
    QApplication::setWindowIcon({});
}

TEST(FittingLabel, RefitsOnlyWhenThePositiveWidthMovesMoreThanHalfAPoint) {
    struct Case {
        double bounds, preferred;
        bool refit;
    };
    // Against a preferred width of 300, 300.4 is off by 0.4 and stays, while 299.4 is off by 0.6
    // and refits. A width of 0 is ignored however large the difference.
    const Case cases[] = {
        {0, 300, false}, {300.4, 300, false}, {301, 300, true}, {299.4, 300, true}, {300, 0, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(FittingLabel::needsRefit(c.bounds, c.preferred), c.refit) << c.bounds << " " << c.preferred;
    }
    FittingLabel label("A notice long enough that it has to wrap over more than one line at this width.");
    label.resize(160, 20);
    // Qt holds back a hidden widget's resize event until it is shown, so the checks on the fitted
    // width come after this call.
    label.show();
    EXPECT_EQ(label.preferredMaxLayoutWidth(), 160);
    EXPECT_GT(label.sizeHint().height(), static_cast<int>(label.lineHeight()));
    label.resize(0, 20);
    EXPECT_EQ(label.preferredMaxLayoutWidth(), 160) << "a zero width keeps the previous one";
}

TEST(PinLayout, PinsWithInsetsAndCentresWithMarginsThatGiveWay) {
    QWidget container;
    container.resize(300, 200);
    auto* pinned = new QWidget;
    pinSubview(&container, pinned, 10, 20, 30, 40);
    // The container is never shown, so its layout has to be applied by hand before the geometry is
    // read.
    container.layout()->activate();
    // The insets run top, left, bottom, right: x is 20, y is 10, the width 300 - 20 - 40 = 240 and
    // the height 200 - 10 - 30 = 160.
    EXPECT_EQ(pinned->geometry(), QRect(20, 10, 240, 160));

    // A view wider than the container less its 24-point margins stays centred at its width.
    QRect frame = PinLayout::centeredFrame(QSize(120, 100), QSize(100, 40), 100, std::nullopt);
    // The margins would leave 120 - 48 = 72 points, but the width of 100 passed as third argument
    // holds, which gives x = (120 - 100) / 2 = 10.
    EXPECT_EQ(frame, QRect(10, 30, 100, 40));
    // One that may be narrowed keeps the margins; the maximum width always holds.
    EXPECT_EQ(PinLayout::centeredFrame(QSize(120, 100), QSize(100, 40), 0, std::nullopt).width(), 72);
    // 500 would fit within 600 - 48 = 552, yet the maximum of 320 wins even over a third argument
    // of 500, and x becomes (600 - 320) / 2 = 140.
    EXPECT_EQ(PinLayout::centeredFrame(QSize(600, 100), QSize(500, 40), 500, 320.0), QRect(140, 30, 320, 40));
}
