/*
 * Checks the sign-in screen's controls one by one, by reading back the colours, sizes, titles and
 * spoken texts they report. The fixture clears the recorded announcements and turns reduced motion
 * off before a test, because both are reached through static calls and outlive a single control.
 * Tests that need hover, focus or animation put the control in the fixture's window and call
 * showActive() before they act on it. Several tests switch the appearance midway and read a colour
 * again, so a control has to resolve its colours for the current appearance and not keep those it
 * started with.
 */
#include "KorvaneApp/SignInScreen/SignInControls.h"
#include "KorvaneApp/SignInScreen/SignInStepLayout.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/SettingsSeparator.h"
#include "UI/Announcements.h"
#include "UI/ResourceImage.h"
#include "UI/SymbolImage.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QVBoxLayout>
#include <cmath>

using namespace korvane;
using namespace korvane::testing;

namespace {

struct SignInControlsTest : KitFixture {
    void SetUp() override {
        KitFixture::SetUp();
        // The record is shared between tests, and announced() is compared as a whole list, so a
        // text left by an earlier test would fail a later one.
        Announcements::clearRecorded();
        AccessibilitySettings::setReduceMotion(false);
    }
    void TearDown() override {
        // The ring test ends with reduced motion on; without this reset the setting would leak
        // into whatever runs next.
        AccessibilitySettings::setReduceMotion(false);
        KitFixture::TearDown();
    }
    // Gives the texts in the order they were recorded, so a comparison checks order and count as
    // well as wording.
    std::vector<std::string> announced() const {
        std::vector<std::string> out;
        for (const auto& a : Announcements::recorded()) {
            out.push_back(a.text);
        }
        return out;
    }
};

} // namespace

TEST_F(SignInControlsTest, AButtonsTitleKeepsASpaceOnItsSymbolsSide) {
    // The space separates title and symbol, so it follows the title when the symbol trails and
    // precedes it otherwise. An unknown symbol name behaves like no symbol at all: no image and no
    // space.
    struct Case {
        std::optional<std::string> symbol;
        bool trails;
        std::string title;
        bool image;
    } cases[] = {{"arrow.up.right", true, "Continue in Browser ", true},
                 {"arrow.up.right", false, " Continue in Browser", true},
                 {"no.such.symbol", true, "Continue in Browser", false},
                 {std::nullopt, false, "Continue in Browser", false}};
    for (const auto& c : cases) {
        SignInButton button("Continue in Browser", SignInButton::Tone::ink, c.symbol, c.trails);
        EXPECT_EQ(button.displayedTitle(), c.title) << c.symbol.value_or("(none)") << c.trails;
        EXPECT_EQ(button.image().has_value(), c.image);
        // The padding is for the eye alone; assistive technology gets the title without the extra
        // space.
        EXPECT_EQ(button.accessibleName().toStdString(), "Continue in Browser");
    }
}

TEST_F(SignInControlsTest, SignInIs44HighAnd40WiderThanItsTitleRoundedUp) {
    // Registered before the button and the metrics are made, so that both measure the title in the
    // same font.
    Brand::registerFonts(brandFontsFolder());
    SignInButton button("Sign In", SignInButton::Tone::ink);
    QFontMetricsF metrics(Brand::font(15, FontWeight::medium()).qfont());
    const double title = metrics.horizontalAdvance("Sign In");
    EXPECT_EQ(button.sizeHint().height(), 44);
    EXPECT_EQ(button.sizeHint().width(), static_cast<int>(std::ceil(title)) + 40);
    // The hint must come from the current title, since a button that is renamed while busy would
    // otherwise clip its text.
    button.setTitle("Signing In…");
    EXPECT_GT(button.sizeHint().width(), static_cast<int>(std::ceil(title)) + 40);
}

TEST_F(SignInControlsTest, APlainButtonsFillIsClearAtRestInkWhenHoveredOrPressed) {
    auto* button = new SignInButton("Cancel", SignInButton::Tone::plain, std::nullopt, false, &window);
    button->resize(200, 44);
    showActive();
    // Resolved against the button itself, because a brand colour depends on the appearance of the
    // view that draws it.
    const QColor ink = Brand::ink().resolve(button);
    EXPECT_EQ(button->fillColor().alpha(), 0);
    sendEnter(button);
    ASSERT_TRUE(button->isHovering());
    // QColor::rgb() leaves the alpha out, so the hue is compared here and the opacity on the next
    // line.
    EXPECT_EQ(button->fillColor().rgb(), ink.rgb());
    // The tolerance allows for alpha stored in whole steps: 0.05 of 255 is 12.75, which as 13
    // reads back as about 0.051.
    EXPECT_NEAR(button->fillColor().alphaF(), 0.05, 0.01);
    sendMouse(button, QEvent::MouseButtonPress, {10, 10});
    EXPECT_NEAR(button->fillColor().alphaF(), 0.1, 0.01);
    // The pointer is still over the button after the release, so the fill falls back to the hover
    // strength and not to clear.
    sendMouse(button, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
    EXPECT_NEAR(button->fillColor().alphaF(), 0.05, 0.01);

    // Disabled: drawn at 0.45 and hover does not light it.
    button->setEnabled(false);
    EXPECT_EQ(button->alphaValue(), 0.45);
    EXPECT_EQ(button->fillColor().alpha(), 0);
    // The button was hovered when it was disabled. Leaving and entering again checks that a fresh
    // hover is ignored too, not just the old one dropped.
    sendLeave(button);
    sendEnter(button);
    EXPECT_EQ(button->fillColor().alpha(), 0);
}

TEST_F(SignInControlsTest, FilledTonesMoveTowardTheirEmphasis) {
    auto* ink = new SignInButton("Sign In", SignInButton::Tone::ink, std::nullopt, false, &window);
    auto* quiet = new SignInButton("Use Email", SignInButton::Tone::quiet, std::nullopt, false, &window);
    showActive();
    EXPECT_EQ(ink->fillColor(), rgb(0x0A0A0A));
    EXPECT_EQ(ink->titleColor(), rgb(0xFFFFFF));
    EXPECT_EQ(quiet->fillColor(), rgb(0xF5F5F5));
    EXPECT_EQ(quiet->titleColor(), rgb(0x0A0A0A));
    sendEnter(ink);
    // Hover mixes 5 percent of the title colour into the fill, so the dark button gets slightly
    // lighter.
    EXPECT_EQ(ink->fillColor(), blendColor(rgb(0x0A0A0A), rgb(0xFFFFFF), 0.05));
    // The ink button is still hovered here, so its dark fill is expected with the same 5 percent
    // mix, now from light towards dark.
    Appearance::setApplication(AppearanceName::dark);
    EXPECT_EQ(quiet->fillColor(), rgb(0x1A1A1A));
    EXPECT_EQ(ink->fillColor(), blendColor(rgb(0xF5F5F5), rgb(0x0A0A0A), 0.05));
}

TEST_F(SignInControlsTest, AnOutlineShowsInvalidOverFocusedAndRestylesOnlyOnChange) {
    SignInOutlineView outline;
    EXPECT_EQ(outline.borderColor(), rgb(0xE5E5E5));
    EXPECT_EQ(outline.borderWidth(), 1);
    EXPECT_EQ(outline.fillColor(), rgb(0xFFFFFF));
    outline.setFocused(true);
    // Both flags are on: invalid decides the colour, but the focus is remembered and shows again
    // once invalid is cleared below.
    outline.setInvalid(true);
    EXPECT_EQ(outline.borderColor(), rgb(0xC8341F));
    EXPECT_EQ(outline.borderWidth(), 1.5);
    outline.setInvalid(false);
    EXPECT_EQ(outline.borderColor(), rgb(0x5753D4));
    EXPECT_EQ(outline.borderWidth(), 1.5);
    // Taken after the last real change. The two setters that follow repeat the current values, so
    // the count must stay where it is.
    const int restyles = outline.restyles();
    outline.setInvalid(false);
    outline.setFocused(true);
    EXPECT_EQ(outline.restyles(), restyles);
    // No setter is called after the switch; the outline has to pick up the dark colours by itself
    // while it stays focused.
    Appearance::setApplication(AppearanceName::dark);
    EXPECT_EQ(outline.borderColor(), rgb(0xA8A6FF));
    EXPECT_EQ(outline.fillColor(), rgb(0x111111));
}

TEST_F(SignInControlsTest, AFieldGroupFollowsTheFocusOfItsRows) {
    auto* layout = new QVBoxLayout(&window);
    auto* group = new SignInFieldGroup;
    auto* email = new SignInTextField;
    // The list names the fields whose focus lights the row's title. It is separate from the row's
    // widget because a row may hold a container with several fields, as the password row does.
    group->addRow("Email", email, {email});
    // Separators stand between rows: one row has none, two rows have one.
    EXPECT_EQ(group->separatorCount(), 0);
    auto* password = new SignInSecureField;
    auto* shown = new SignInTextField;
    auto* box = new QWidget;
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->addWidget(password);
    boxLayout->addWidget(shown);
    group->addRow("Password", box, {password, shown});
    EXPECT_EQ(group->separatorCount(), 1);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    layout->addWidget(group);
    // Qt gives a widget keyboard focus once its window is active, so the setFocus() calls below
    // depend on this.
    showActive();

    const QColor ink = rgb(0x0A0A0A);
    const QColor strong = rgb(0x433FBF);
    email->setFocus();
    EXPECT_TRUE(group->isFocused());
    EXPECT_EQ(group->rowTitle(0)->textColor().resolve(group), strong);
    EXPECT_EQ(group->rowTitle(1)->textColor().resolve(group), ink);
    // Focus moves from one row to the other: the group stays focused throughout while the strong
    // title colour changes rows.
    password->setFocus();
    EXPECT_TRUE(group->isFocused());
    EXPECT_EQ(group->rowTitle(0)->textColor().resolve(group), ink);
    EXPECT_EQ(group->rowTitle(1)->textColor().resolve(group), strong);
    shown->setFocus(); // the other field of the same row
    EXPECT_EQ(group->rowTitle(1)->textColor().resolve(group), strong);
    shown->clearFocus();
    EXPECT_FALSE(group->isFocused());
    EXPECT_EQ(group->rowTitle(1)->textColor().resolve(group), ink);
}

TEST_F(SignInControlsTest, AnInlineErrorIsAnnouncedOncePerText) {
    SignInInlineError error;
    EXPECT_TRUE(error.isHidden());
    error.show("Enter your password.");
    // A repeat of the text already shown is silent, so a caller may refresh the screen without the
    // error being read out again.
    error.show("Enter your password.");
    EXPECT_FALSE(error.isHidden());
    EXPECT_EQ(error.label()->text(), "Enter your password.");
    EXPECT_EQ(error.label()->textColor().resolve(&error), rgb(0xC8341F));
    error.show("Enter a valid email address.");
    // An empty text hides the error and also forgets the last text, which is why the next show()
    // speaks a sentence that was announced before.
    error.show(std::string());
    EXPECT_TRUE(error.isHidden());
    EXPECT_EQ(error.shown(), std::nullopt);
    error.show("Enter your password.");
    EXPECT_EQ(announced(), (std::vector<std::string>{"Enter your password.", "Enter a valid email address.",
                                                     "Enter your password."}));
}

TEST_F(SignInControlsTest, ANoticeShowsItsToneAndAnnouncesANewWarningOnce) {
    using Tone = SignInNoticeContent::Tone;
    SignInNotice notice;
    EXPECT_TRUE(notice.isHidden());
    // The last field decides whether the action button shows; the detail line shows when there is
    // a detail text.
    const SignInNoticeContent warning{"Offline.", "Your saved sign-in is kept.", Tone::warning, true};
    notice.apply(warning);
    notice.apply(warning);
    EXPECT_FALSE(notice.isHidden());
    EXPECT_FALSE(notice.action()->isHidden());
    EXPECT_EQ(notice.action()->title(), "Try Again");
    EXPECT_EQ(notice.titleLabel()->text(), "Offline.");
    EXPECT_EQ(notice.detailLabel()->text(), "Your saved sign-in is kept.");
    EXPECT_EQ(notice.titleLabel()->textColor().resolve(&notice), rgb(0x9A4A00));
    // The border is the tone's colour at 0.28 opacity, so colour and alpha are compared apart.
    EXPECT_EQ(notice.borderColor().rgb(), rgb(0x9A4A00).rgb());
    EXPECT_NEAR(notice.borderColor().alphaF(), 0.28, 0.01);
    // The same title in new content is not spoken again.
    notice.apply(SignInNoticeContent{"Offline.", std::nullopt, Tone::warning, false});
    EXPECT_TRUE(notice.action()->isHidden());
    EXPECT_TRUE(notice.detailLabel()->isHidden());
    // A neutral notice is shown but not spoken, so its title is absent from the list at the end.
    notice.apply(SignInNoticeContent{"Signed out.", std::nullopt, Tone::neutral, false});
    EXPECT_EQ(notice.fillColor(), rgb(0xF5F5F5));
    EXPECT_EQ(notice.borderColor(), rgb(0xE5E5E5));
    notice.apply(SignInNoticeContent{"No.", std::nullopt, Tone::error, false});
    EXPECT_NEAR(notice.fillColor().alphaF(), 0.08, 0.01);
    // Hiding the notice clears the remembered title. "No." is therefore in the final list twice,
    // while "Offline." is there once although it was applied three times.
    notice.apply(std::nullopt);
    EXPECT_TRUE(notice.isHidden());
    notice.apply(SignInNoticeContent{"No.", std::nullopt, Tone::error, false});
    EXPECT_EQ(announced(), (std::vector<std::string>{"Offline.", "No.", "No."}));
}

TEST_F(SignInControlsTest, TheMarkShowsTheArtworkOfItsAppearance) {
    auto* mark = new KorvaneMarkView("Korvane", 72, &window);
    EXPECT_EQ(mark->size(), QSize(72, 72));
    EXPECT_EQ(mark->accessibleName(), "Korvane");
    EXPECT_EQ(mark->imageName(), "korvane-mark");
    ASSERT_TRUE(mark->image());
    EXPECT_FALSE(mark->image()->isTemplate());
    // Set on the window and not on the mark, which must follow its parent; the translucent dark
    // appearance uses the dark artwork as well.
    Appearance::set(&window, AppearanceName::translucentDark);
    EXPECT_EQ(mark->imageName(), "korvane-mark-dark");
    ASSERT_TRUE(mark->image());
    // Both artworks are there, and they differ: the dark one is light on dark.
    const QImage light = ResourceImage::named("korvane-mark")->render();
    const QImage dark = ResourceImage::named("korvane-mark-dark")->render();
    EXPECT_EQ(light.pixelColor(36, 10), rgb(0x0A0A0A));
    EXPECT_EQ(dark.pixelColor(36, 10), rgb(0xF5F5F5));
    EXPECT_FALSE(ResourceImage::named("no-such-artwork"));
    // A name that steps through folders finds nothing, even though it ends in the name of an
    // existing artwork.
    EXPECT_FALSE(ResourceImage::named("../images/korvane-mark"));
    EXPECT_TRUE(SymbolImage::exists("clock.arrow.circlepath"));
}

TEST_F(SignInControlsTest, TheRingSpinsInAWindowUnlessMotionIsReduced) {
    auto* ring = new SignInProgressRing(&window);
    EXPECT_EQ(ring->size(), QSize(88, 88));
    // The animation is absent until the ring is on screen, so a ring in a hidden window does no
    // work.
    EXPECT_FALSE(ring->animations().contains("spin"));
    showActive();
    ASSERT_TRUE(ring->animations().contains("spin"));
    const Animation* spin = ring->animations().animation("spin");
    EXPECT_EQ(spin->keyPath, "transform.rotation.z");
    // One full turn is 2π radians, and the negative sign sets the direction. A turn takes 1.1
    // seconds and repeats without end.
    EXPECT_NEAR(spin->to.at(0), -2 * 3.14159265, 1e-6);
    EXPECT_EQ(spin->duration, 1.1);
    EXPECT_EQ(spin->repeatCount, Animation::repeatsForever);
    EXPECT_EQ(ring->trackColor(), rgb(0xE5E5E5));
    EXPECT_EQ(ring->arcColor(), rgb(0x5753D4));
    window.hide();
    EXPECT_FALSE(ring->animations().contains("spin"));
    // Changed while the window is hidden, so the ring must read the setting again when it is next
    // shown.
    AccessibilitySettings::setReduceMotion(true);
    showActive();
    EXPECT_FALSE(ring->animations().contains("spin"));
}

TEST_F(SignInControlsTest, TheSeparatorIsAHairlineThatFollowsTheAppearance) {
    SettingsSeparator separator;
    EXPECT_EQ(separator.sizeHint().height(), 1);
    EXPECT_EQ(separator.maximumHeight(), 1);
    EXPECT_EQ(separator.color().rgb(), rgb(0xE5E5E5).rgb());
    EXPECT_NEAR(separator.color().alphaF(), 0.7, 0.01);
    Appearance::setApplication(AppearanceName::dark);
    EXPECT_EQ(separator.color().rgb(), rgb(0x262626).rgb());
}

TEST_F(SignInControlsTest, AStepClosesUpAroundAHiddenViewAndTheSpaceAfterIt) {
    auto* step = new QWidget(&window);
    auto* layout = new SignInStepLayout(step);
    QWidget* views[3];
    // Two views are narrower than the 360-wide step to show the centring: (360 - 72) / 2 = 144 and
    // (360 - 200) / 2 = 80.
    const int widths[] = {72, 360, 200};
    for (int i = 0; i < 3; ++i) {
        views[i] = new QWidget;
        views[i]->setFixedSize(widths[i], 40);
        // The spaces after the three views are 10, 20 and 30.
        layout->addView(views[i], 10 * (i + 1));
    }
    step->setFixedWidth(360);
    showActive();
    // Lays the step out at exactly the height it asks for and returns that height, so the
    // positions read afterwards belong to the current set of visible views.
    auto place = [&] {
        layout->setGeometry(QRect(0, 0, 360, layout->heightForWidth(360)));
        return layout->heightForWidth(360);
    };
    // 40 + 10 + 40 + 20 + 40: the last view's space is never added.
    EXPECT_EQ(place(), 150);
    EXPECT_EQ(views[0]->geometry(), QRect(144, 0, 72, 40)) << "centred across the step";
    EXPECT_EQ(views[1]->geometry(), QRect(0, 50, 360, 40));
    EXPECT_EQ(views[2]->geometry(), QRect(80, 110, 200, 40));
    views[1]->hide();
    // 40 + 10 + 40: the hidden view takes its own 20 along, while the 10 after the first view
    // stays.
    EXPECT_EQ(place(), 90);
    EXPECT_EQ(views[2]->geometry().top(), 50) << "the hidden view's space goes with it";
    layout->setSpaceAfter(views[0], 24);
    // The new space applies at once: 40 + 24 + 40 = 104.
    EXPECT_EQ(place(), 104);
    EXPECT_EQ(layout->spaceAfter(views[0]), 24);
    views[2]->hide();
    // With one view left, that view is the last visible one, so its 24 is not added either.
    EXPECT_EQ(place(), 40);
}
