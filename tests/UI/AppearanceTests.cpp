/*
 * Checks how an appearance is looked up for a widget, announced when it changes, and turned into
 * colours and palettes. Appearance keeps the system value, the application value, the palette
 * maker and the desktop preference as static state, so what one test sets would be seen by the
 * next. Tests that set them therefore run on fixtures that put them back. The palette tests also
 * go through Qt's own application palette, where some results are read after the event loop has
 * run.
 */
#include "UI/Appearance.h"
#include "UI/DynamicColor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace korvane;
using A = AppearanceName;

namespace {

// Counts the appearance changes a widget is told about.
class Counting : public QWidget {
public:
    using QWidget::QWidget;
    int changes = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == Appearance::changeEventType()) {
            ++changes;
        }
        // Passed on after counting too, so QWidget still does its own handling of the event.
        return QWidget::event(e);
    }
};

// Starts from a light system with no application value. The same reset runs afterwards, for tests
// in this process that do not use the fixture.
struct AppearanceTest : ::testing::Test {
    void SetUp() override {
        Appearance::setSystem(A::light);
        Appearance::setApplication(std::nullopt);
    }
    void TearDown() override { SetUp(); }
};

} // namespace

TEST(AppearanceMatch, FallsBackFromHighContrastAndTranslucentButNotAcrossLightAndDark) {
    struct Case {
        A appearance;
        std::optional<A> expected;
    };
    // High contrast is given up before translucency: highContrastTranslucentDark goes to
    // translucentDark although highContrastDark is listed as well. A light name finds nothing in
    // an all-dark list and yields nullopt, not the first entry.
    const Case cases[] = {
        {A::dark, A::dark},
        {A::translucentDark, A::translucentDark},
        {A::highContrastDark, A::highContrastDark},
        {A::highContrastTranslucentDark, A::translucentDark},
        {A::light, std::nullopt},
        {A::translucentLight, std::nullopt},
        {A::highContrastLight, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Appearance::bestMatch(c.appearance, {A::dark, A::translucentDark, A::highContrastDark}),
                  c.expected)
            << static_cast<int>(c.appearance);
    }
    // Without the high-contrast name listed, high-contrast dark falls back to dark.
    EXPECT_EQ(Appearance::bestMatch(A::highContrastDark, {A::light, A::dark}), A::dark);
}

// Each step sets a nearer source while the farther ones keep a different value, so a lookup in the
// wrong order gives a wrong answer. The system stays dark from its first change to the end.
TEST_F(AppearanceTest, EffectiveAppearanceIsOwnThenAncestorsThenApplicationThenSystem) {
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* leaf = new QWidget(middle);
    EXPECT_EQ(Appearance::effective(leaf), A::light);
    Appearance::setSystem(A::dark);
    EXPECT_EQ(Appearance::effective(leaf), A::dark);
    Appearance::setApplication(A::light);
    EXPECT_EQ(Appearance::effective(leaf), A::light);
    Appearance::set(middle, A::translucentDark);
    EXPECT_EQ(Appearance::effective(leaf), A::translucentDark);
    EXPECT_EQ(Appearance::effective(&root), A::light);
    Appearance::set(leaf, A::highContrastLight);
    EXPECT_EQ(Appearance::effective(leaf), A::highContrastLight);
    // With both widget values cleared the answer is the application's light, not the dark still
    // set for the system.
    Appearance::set(middle, std::nullopt);
    Appearance::set(leaf, std::nullopt);
    EXPECT_EQ(Appearance::effective(leaf), A::light);
    // An appearance of its own goes with its widget: one made after it in its place has none.
    Appearance::set(leaf, A::dark);
    delete leaf;
    // The allocator may hand out the address just freed, so a record kept by pointer and not
    // dropped with the widget would show up here as dark.
    auto* next = new QWidget(middle);
    EXPECT_EQ(Appearance::of(next), std::nullopt);
    EXPECT_EQ(Appearance::effective(next), A::light);
}

TEST_F(AppearanceTest, ChangesReachTheAffectedWidgetsAndObservers) {
    Counting root;
    auto* child = new Counting(&root);
    Counting other;
    int observed = 0;
    {
        // The callback lives as long as this returned object, so it has to be held in a named
        // variable until the block ends.
        auto observation = Appearance::observe([&] { ++observed; });
        Appearance::setSystem(A::dark);
        EXPECT_EQ(root.changes, 1);
        EXPECT_EQ(child->changes, 1);
        EXPECT_EQ(other.changes, 1);
        // Setting the same value again tells nobody.
        Appearance::setSystem(A::dark);
        EXPECT_EQ(observed, 1);
        // A widget's own appearance reaches its subtree only.
        Appearance::set(&root, A::light);
        // The child goes from 1 to 2 through its parent, while the unrelated window stays at 1.
        // The observer hears of a widget's own change as well as the system's.
        EXPECT_EQ(child->changes, 2);
        EXPECT_EQ(other.changes, 1);
        EXPECT_EQ(observed, 2);
    }
    // This is a real change, from a dark system to a light application value, so the count staying
    // at 2 is due to the ended observation.
    Appearance::setApplication(A::light);
    EXPECT_EQ(observed, 2) << "a dropped observation is not called";
}

TEST_F(AppearanceTest, DynamicColorsResolveAgainstTheWidgetsEffectiveAppearance) {
    // The light colour comes first, the dark one second. Translucent and high-contrast names have
    // no colours of their own here and take the one for their light or dark side.
    DynamicColor ink(DynamicColor::hex(0x0A0A0A), DynamicColor::hex(0xF5F5F5));
    QWidget root;
    auto* child = new QWidget(&root);
    EXPECT_EQ(ink.resolve(child), QColor(0x0A, 0x0A, 0x0A));
    Appearance::setSystem(A::translucentDark);
    EXPECT_EQ(ink.resolve(child), QColor(0xF5, 0xF5, 0xF5));
    Appearance::set(&root, A::highContrastDark);
    EXPECT_EQ(ink.resolve(child), QColor(0xF5, 0xF5, 0xF5));
    Appearance::set(&root, A::highContrastLight);
    EXPECT_EQ(ink.resolve(child), QColor(0x0A, 0x0A, 0x0A));

    QColor faint = ink.withAlpha(0.06).resolve(A::dark);
    // rgb() leaves the alpha out, so this compares the colour parts alone.
    EXPECT_EQ(faint.rgb(), QColor(0xF5, 0xF5, 0xF5).rgb());
    // The tolerance admits alpha rounded to eight bits: 0.06 * 255 = 15.3, stored as 15, reads
    // back as about 0.0588.
    EXPECT_NEAR(faint.alphaF(), 0.06, 0.002);
}

TEST(ColorBlend, MixesComponentsIncludingAlpha) {
    QColor base = DynamicColor::hex(0xF5F5F5);
    QColor ink = DynamicColor::hex(0x0A0A0A);
    // The exact value lies between two eight-bit steps, so a blend rounded to 221 or 222 would
    // miss the tolerance below.
    QColor pressed = blendColor(base, ink, 0.10);
    // 245 + (10 - 245) * 0.1 = 221.5
    EXPECT_NEAR(pressed.redF() * 255, 221.5, 0.01);
    EXPECT_EQ(blendColor(base, ink, 0), base);
    QColor clear(0, 0, 0, 0);
    // Alpha is mixed like the other components: 0 + (1 - 0) * 0.5 = 0.5.
    EXPECT_NEAR(blendColor(clear, QColor(Qt::white), 0.5).alphaF(), 0.5, 0.01);
}

TEST_F(AppearanceTest, FollowsTheDesktopPalette) {
    QPalette original = QGuiApplication::palette();
    Appearance::followDesktop();
    QPalette dark = original;
    // Changing the window colour alone is enough to make the palette count as dark.
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QGuiApplication::setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_EQ(Appearance::system(), A::dark);
    QGuiApplication::setPalette(original);
    QCoreApplication::processEvents();
    // Compared with what the original palette yields, not with light, so the test also holds where
    // the desktop starts out dark.
    EXPECT_EQ(Appearance::system(), Appearance::fromPalette(original));
}

namespace {

// A palette per appearance that is told apart by its window colour alone.
QPalette madePalette(AppearanceName appearance) {
    // QPalette's one-colour constructor computes the other roles from the colour given, Window
    // among them.
    QPalette palette(DynamicColor::isDark(appearance) ? QColor(0x30, 0x30, 0x30) : QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::WindowText, DynamicColor::isDark(appearance) ? Qt::white : Qt::black);
    return palette;
}

struct MadePaletteTest : AppearanceTest {
    // Runs even when an ASSERT has ended the test early. The maker goes first, so the later resets
    // happen with none set, and the base version must be called by hand because this one overrides
    // it.
    void TearDown() override {
        Appearance::setPaletteMaker(nullptr);
        Appearance::setDesktopPreference(std::nullopt);
        AppearanceTest::TearDown();
    }
};

} // namespace

TEST_F(MadePaletteTest,
       TheApplicationPaletteIsMadeForTheEffectiveAppearanceAndTheDesktopStillDecidesTheSystem) {
    const QPalette platform = QGuiApplication::palette();
    ASSERT_EQ(Appearance::fromPalette(platform), A::light) << "the offscreen platform's palette is light";
    Appearance::followDesktop();
    Appearance::setPaletteMaker(madePalette);
    // No events are run before this check: setting the maker applies its palette at once.
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(0xee, 0xee, 0xee));

    // A window made now (a menu, a message box) draws from the dark palette.
    Appearance::setApplication(A::dark);
    QCoreApplication::processEvents();
    QWidget popup(nullptr, Qt::Popup);
    EXPECT_EQ(popup.palette().color(QPalette::Window), QColor(0x30, 0x30, 0x30));
    EXPECT_EQ(popup.palette().color(QPalette::WindowText), QColor(Qt::white));
    // The dark palette of the application's own is not the desktop's.
    EXPECT_EQ(Appearance::system(), A::light);

    // The desktop's stated preference outranks its palette, and its absence gives it back.
    Appearance::setApplication(std::nullopt);
    Appearance::setDesktopPreference(A::dark);
    EXPECT_EQ(Appearance::system(), A::dark);
    QCoreApplication::processEvents();
    // The popup already existed when the preference changed, so open windows are repainted from
    // the new palette too, once events have run.
    EXPECT_EQ(popup.palette().color(QPalette::Window), QColor(0x30, 0x30, 0x30));
    Appearance::setDesktopPreference(std::nullopt);
    EXPECT_EQ(Appearance::system(), A::light);
    QCoreApplication::processEvents();
    EXPECT_EQ(popup.palette().color(QPalette::Window), QColor(0xee, 0xee, 0xee));

    // The platform's theme setting a dark palette of its own (qt6ct does) turns the system dark
    // and the made palette comes back over it.
    QPalette desktopDark(QColor(0x10, 0x10, 0x40));
    QGuiApplication::setPalette(desktopDark);
    QCoreApplication::processEvents();
    EXPECT_EQ(Appearance::system(), A::dark);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(0x30, 0x30, 0x30));

    // Clearing the maker leaves the platform's palette.
    Appearance::setPaletteMaker(nullptr);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), platform.color(QPalette::Window));
    Appearance::setSystem(A::light);
}
