/*
 * Checks the label, eyebrow, announcement and arrow helpers through what they produce: displayed
 * lines, text attributes, recorded announcements and rendered pixels. The font registry and the
 * list of recorded announcements outlast a single test, so the tests that depend on them clear
 * them first.
 */
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "UI/Announcements.h"
#include "UI/Image.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

TEST(ChromeLabels, SingleLineLabelShowsTheStartAndAnEllipsisAndNeverWraps) {
    Label* label = makeSingleLineLabel("Photos from the long weekend in the mountains",
                                       Brand::font(13, FontWeight::regular()), Brand::textPrimary());
    // The label is made without a parent, so the test has to own it.
    std::unique_ptr<Label> owner(label);
    EXPECT_EQ(label->maximumNumberOfLines(), 1);
    EXPECT_EQ(label->horizontalCompressionResistance(), 250);
    EXPECT_FALSE(label->wraps());
    auto lines = label->displayedLines(100);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Photos", 0), 0u);
    EXPECT_NE(lines[0].find("\u2026"), std::string::npos);
    // At 100 points the text does not fit, yet the height stays that of one line.
    EXPECT_EQ(label->heightForWidth(100), label->sizeHint().height());
}

TEST(ChromeLabels, EyebrowIsUpperCaseMonoMediumTenPointsKernedByPointEight) {
    FontRegistry::removeAll();
    AttributedText eyebrow = eyebrowAttributedString("Your photography", Brand::accentInk());
    EXPECT_EQ(eyebrow.text, "YOUR PHOTOGRAPHY");
    EXPECT_EQ(eyebrow.kern, 0.8);
    EXPECT_EQ(eyebrow.font, Font::monospacedSystem(10, FontWeight::medium()));
    EXPECT_EQ(eyebrow.color.resolve(AppearanceName::dark), rgb(0xC4C3FF));
    // Upper-casing works on the whole string, not letter by letter: ß becomes SS, so six letters
    // turn into seven.
    EXPECT_EQ(eyebrowAttributedString("straße", Brand::accentInk()).text, "STRASSE");
}

TEST(ChromeLabels, AnnouncementsCarryTheirPriorityAndEmptyTextsAreNotSpoken) {
    Announcements::clearRecorded();
    postAccessibilityAnnouncement("", true);
    EXPECT_TRUE(Announcements::recorded().empty());
    postAccessibilityAnnouncement("3 photos uploaded", true);
    postAccessibilityAnnouncement("Upload paused", false);
    ASSERT_EQ(Announcements::recorded().size(), 2u);
    // The flag selects the priority, 90 for true and 50 for false, and the texts are recorded in
    // the order they were posted.
    EXPECT_EQ(Announcements::recorded()[0], (Announcement{"3 photos uploaded", 90}));
    EXPECT_EQ(Announcements::recorded()[1], (Announcement{"Upload paused", 50}));
}

TEST(ChromeLabels, UploadArrowTipSitsThreeUnitsBelowTheTopAndTheBaseThreeAboveTheBottom) {
    // Drawn at 10 pixels per point so that single points can be probed.
    Image arrow = uploadArrowImage(QSizeF(24, 24), 2);
    EXPECT_TRUE(arrow.isTemplate());
    QImage image = arrow.render(10, QColor(Qt::black));
    // Takes points and reads one pixel, so (12, 3) looks at pixel (120, 30). The alpha threshold
    // of 100 keeps faint edge smoothing from counting as ink.
    auto inked = [&](double x, double y) { return qAlpha(image.pixel(int(x * 10), int(y * 10))) > 100; };
    EXPECT_TRUE(inked(12, 3)) << "chevron tip";
    EXPECT_FALSE(inked(12, 1.5)) << "nothing above the tip but the round cap";
    EXPECT_TRUE(inked(12, 10)) << "stem";
    EXPECT_TRUE(inked(6, 9));
    EXPECT_TRUE(inked(18, 9));
    EXPECT_TRUE(inked(12, 21)) << "base line";
    EXPECT_TRUE(inked(5, 21));
    // The line is 2 units thick and centred on 21, so it covers 20 to 22 and leaves both 22.5 and
    // 19 clear.
    EXPECT_FALSE(inked(12, 22.5)) << "the base line is 3 units above the bottom edge";
    EXPECT_FALSE(inked(12, 19)) << "gap between stem and base line";
}
