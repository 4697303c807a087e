// The profile's cards: the banner's height for the card's width, where the avatar and the plan
// pill stand, which presses and keys the avatar takes, the plan's wording and the memory's date.
#include "KorvaneApp/ProfileScreen/ProfileCardRules.h"
#include "KorvaneApp/ProfileScreen/ProfileCards.h"
#include "KorvaneApp/ProfileScreen/ProfileScreenTesting.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "UI/Label.h"

#include <QTest>
#include <memory>

namespace {

using namespace korvane;
using namespace korvane::testing;

// Members are destroyed from the last to the first: lifetime, which the card's subscriptions were
// given, before the card, and the card before the executor, the loop and the base's window, its
// parent.
struct ProfileCards : KitFixture {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    std::unique_ptr<ProfileCardView> card;
    int avatarPresses = 0;
    int bannerPresses = 0;
    Lifetime lifetime;

    void SetUp() override {
        KitFixture::SetUp();
        Brand::registerFonts(brandFontsFolder());
    }

    // A card of `width` in the shown window, at its own height for that width.
    ProfileCardView& cardOf(int width, SignedInUser user = profileUser()) {
        // A further call replaces the card, so a reference from an earlier call must not be used
        // after it. The press counters are not reset and go on from their last values.
        card = std::make_unique<ProfileCardView>(user, &window);
        card->onChangeAvatar.subscribe(lifetime, [this] { ++avatarPresses; });
        card->onChangeBanner.subscribe(lifetime, [this] { ++bannerPresses; });
        window.resize(width + 40, card->heightForWidth(width) + 40);
        card->setGeometry(20, 20, width, card->heightForWidth(width));
        showActive();
        card->show();
        return *card;
    }

    // A click at a point of the avatar (in its own coordinates), sent to the window as the
    // pointer would.
    void clickAvatarAt(QPoint at) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          card->avatar()->mapTo(&window, at));
    }
};

TEST_F(ProfileCards, TheBannerIsThreePointTwoToOneButNeverBelow144AndTheAvatarAndPillSitOnItsEdge) {
    struct Case {
        int width;
        int banner;
    };
    // 1028 / 3.2 is 321.25 and comes out as 321; 400 / 3.2 is 125 and is raised to 144.
    for (const Case c : {Case{400, 144}, Case{800, 250}, Case{1028, 321}}) {
        auto& view = cardOf(c.width);
        EXPECT_EQ(view.banner()->geometry(), QRect(0, 0, c.width, c.banner)) << c.width;
        const QRect avatar = view.avatar()->geometry();
        EXPECT_EQ(avatar.top(), c.banner - 48) << c.width;
        EXPECT_EQ(avatar.left(), 32);
        EXPECT_EQ(avatar.size(), QSize(112, 112));
        const QRect pill = view.planPill()->geometry();
        // QRect's bottom() is one less than the edge, hence the + 1 here and below. For a width of
        // 800 the avatar runs from 250 − 48 = 202 to 314, the pill ends at 310 and the name starts
        // at 334.
        EXPECT_EQ(pill.bottom() + 1, avatar.bottom() + 1 - 4) << c.width;
        EXPECT_EQ(pill.right() + 1, c.width - 32) << c.width;
        const QRect button = view.changeBannerButton()->geometry();
        EXPECT_EQ(button.right() + 1, c.width - 16);
        EXPECT_EQ(button.bottom() + 1, c.banner - 16);
        EXPECT_EQ(button.height(), 30);
        EXPECT_EQ(view.nameLabel()->geometry().top(), avatar.bottom() + 1 + 20);
        // The hint ends 24 above the card's bottom, so heightForWidth must have counted just the
        // height that the layout uses.
        EXPECT_EQ(view.hintLabel()->geometry().bottom() + 1, view.height() - 24) << c.width;
    }
}

// The circle has its centre at (56, 56) and a radius of 56. (4, 4) is about 73.5 away and outside,
// (56, 1) is 55 away and inside. (106, 106) is about 70.7 away but within the badge, which spans
// 79 to 109.
TEST_F(ProfileCards, TheAvatarTakesPressesOnItsCircleAndItsBadgeOnly) {
    auto& view = cardOf(600);
    const QRectF bounds(0, 0, 112, 112);
    // Inside the square, outside the circle: the card's.
    EXPECT_FALSE(ProfileCardRules::avatarTakesPoint({4, 4}, bounds));
    EXPECT_FALSE(ProfileCardRules::avatarTakesPoint({108, 4}, bounds));
    EXPECT_TRUE(ProfileCardRules::avatarTakesPoint({56, 56}, bounds));
    EXPECT_TRUE(ProfileCardRules::avatarTakesPoint({56, 1}, bounds));
    // The badge's corner lies outside the circle and is still the avatar's.
    const QPointF badgeCorner(106, 106);
    ASSERT_TRUE(ProfileCardRules::badgeFrame(bounds).contains(badgeCorner));
    EXPECT_TRUE(ProfileCardRules::avatarTakesPoint(badgeCorner, bounds));
    EXPECT_EQ(view.avatar()->badge()->geometry(), QRect(79, 79, 30, 30));

    clickAvatarAt({4, 4});
    EXPECT_EQ(avatarPresses, 0);
    clickAvatarAt({56, 56});
    EXPECT_EQ(avatarPresses, 1);
    clickAvatarAt({106, 106});
    EXPECT_EQ(avatarPresses, 2);

    // A release outside after a press inside does nothing.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      view.avatar()->mapTo(&window, QPoint(56, 56)));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        view.avatar()->mapTo(&window, QPoint(200, 56)));
    EXPECT_EQ(avatarPresses, 2);

    QTest::mouseClick(view.changeBannerButton(), Qt::LeftButton);
    EXPECT_EQ(bannerPresses, 1);
    EXPECT_EQ(avatarPresses, 2);
}

TEST_F(ProfileCards, SpaceReturnAndEnterPressTheAvatarAndOtherKeysDoNot) {
    auto& view = cardOf(600);
    QTest::keyClick(view.avatar(), Qt::Key_A);
    QTest::keyClick(view.avatar(), Qt::Key_Tab);
    EXPECT_EQ(avatarPresses, 0);
    QTest::keyClick(view.avatar(), Qt::Key_Space, Qt::NoModifier);
    QTest::keyClick(view.avatar(), Qt::Key_Return);
    // Qt gives the keypad's Enter a key code of its own, apart from Return, so both need handling.
    QTest::keyClick(view.avatar(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(avatarPresses, 3);
}

TEST_F(ProfileCards, WithReduceMotionTheScrimShowsAndHidesAtOnce) {
    auto& view = cardOf(600);
    // Set after the card is built, so the avatar must heed the setting as it stands at the hover.
    // No time is given between the events and the reads: an alpha still on its way would fail.
    AccessibilitySettings::setReduceMotion(true);
    sendEnter(view.avatar(), {56, 56});
    EXPECT_TRUE(view.avatar()->hovering());
    EXPECT_EQ(view.avatar()->scrimAlpha(), 1.0);
    sendLeave(view.avatar());
    EXPECT_EQ(view.avatar()->scrimAlpha(), 0.0);
    // The setting is shared by the whole process, and a later test would inherit it. The checks
    // above are EXPECTs, which go on after a failure, so this line is still reached.
    AccessibilitySettings::setReduceMotion(false);
}

// Just the first letter of a word is raised; the rest is not lowered, so "PRO" does not become
// "Pro".
TEST_F(ProfileCards, ThePlanTitleCasesEachWordAndKeepsTheRest) {
    struct Case {
        std::optional<std::string> tier;
        std::string text;
    };
    const Case cases[] = {
        {"pro", "Pro Plan"},
        {"team lead", "Team Lead Plan"},
        {"PRO", "PRO Plan"},
        {std::nullopt, "Free Plan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProfileCardRules::planPillText(c.tier), c.text) << c.tier.value_or("(none)");
    }
    SignedInUser user = profileUser();
    user.tier = "studio";
    EXPECT_EQ(cardOf(600, user).planPill()->label()->text(), "Studio Plan");
}

TEST_F(ProfileCards, AMissingOrInvalidPictureShowsThePlaceholders) {
    SignedInUser user = profileUser();
    user.banner = "not a picture address";
    EXPECT_EQ(cardOf(600, user).banner()->image(), nullptr);
    EXPECT_EQ(card->avatar()->image(), nullptr);
    user.banner = "https://127.0.0.1:9/banner.jpg";
    user.avatar = "https://127.0.0.1:9/avatar.jpg";
    // Off screen, so that nothing is loaded.
    ProfileCardView shown(user);
    // An image view is made for an acceptable address before anything has loaded, so its presence
    // tells of the address and not of the picture.
    ASSERT_NE(shown.banner()->image(), nullptr);
    ASSERT_NE(shown.avatar()->image(), nullptr);
    EXPECT_EQ(shown.avatar()->image()->source()->url, user.avatar);
    EXPECT_EQ(shown.banner()->image()->source()->url, user.banner);
}

TEST_F(ProfileCards, TheMemoryCardDatesItselfOnlyWithADateAndShowsAnEmptyMemory) {
    const auto date = std::chrono::sys_days(std::chrono::year(2026) / 3 / 9) + std::chrono::hours(12);
    MemoryCardView dated("Street and coast, early light.", date);
    ASSERT_NE(dated.dateLabel(), nullptr);
    // This text depends on the machine's zone and locale, so the expected date is made by the same
    // formatter. The check after it fixes both, UTC and en_US, and can spell the date out.
    EXPECT_EQ(dated.dateLabel()->text(),
              "Updated " +
                  DisplayFormat::formatNumericDate(date, Text::TimeZone::current(), Text::Locale::current()));
    EXPECT_EQ(ProfileCardRules::memoryDateText(date, Text::TimeZone::utc(), Text::Locale::named("en_US")),
              "Updated 3/9/2026");
    MemoryCardView undated("", std::nullopt);
    // Without a date there is no label at all, while an empty memory still gets its body label.
    EXPECT_EQ(undated.dateLabel(), nullptr);
    EXPECT_EQ(undated.bodyLabel()->text(), "");
}

} // namespace
