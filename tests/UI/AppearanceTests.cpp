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
        return QWidget::event(e);
    }
};

struct AppearanceTest : ::testing::Test {
    void SetUp() override {
        Appearance::setSystem(A::aqua);
        Appearance::setApplication(std::nullopt);
    }
    void TearDown() override { SetUp(); }
};

} // namespace

TEST(AppearanceMatch, FallsBackFromHighContrastAndVibrantButNotAcrossLightAndDark) {
    struct Case {
        A appearance;
        std::optional<A> expected;
    };
    const Case cases[] = {
        {A::darkAqua, A::darkAqua},
        {A::vibrantDark, A::vibrantDark},
        {A::accessibilityHighContrastDarkAqua, A::accessibilityHighContrastDarkAqua},
        {A::accessibilityHighContrastVibrantDark, A::vibrantDark},
        {A::aqua, std::nullopt},
        {A::vibrantLight, std::nullopt},
        {A::accessibilityHighContrastAqua, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Appearance::bestMatch(c.appearance,
                                        {A::darkAqua, A::vibrantDark, A::accessibilityHighContrastDarkAqua}),
                  c.expected)
            << static_cast<int>(c.appearance);
    }
    // Without the high-contrast name listed, high-contrast dark falls back to dark aqua.
    EXPECT_EQ(Appearance::bestMatch(A::accessibilityHighContrastDarkAqua, {A::aqua, A::darkAqua}),
              A::darkAqua);
}

TEST_F(AppearanceTest, EffectiveAppearanceIsOwnThenAncestorsThenApplicationThenSystem) {
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* leaf = new QWidget(middle);
    EXPECT_EQ(Appearance::effective(leaf), A::aqua);
    Appearance::setSystem(A::darkAqua);
    EXPECT_EQ(Appearance::effective(leaf), A::darkAqua);
    Appearance::setApplication(A::aqua);
    EXPECT_EQ(Appearance::effective(leaf), A::aqua);
    Appearance::set(middle, A::vibrantDark);
    EXPECT_EQ(Appearance::effective(leaf), A::vibrantDark);
    EXPECT_EQ(Appearance::effective(&root), A::aqua);
    Appearance::set(leaf, A::accessibilityHighContrastAqua);
    EXPECT_EQ(Appearance::effective(leaf), A::accessibilityHighContrastAqua);
    Appearance::set(middle, std::nullopt);
    Appearance::set(leaf, std::nullopt);
    EXPECT_EQ(Appearance::effective(leaf), A::aqua);
}

TEST_F(AppearanceTest, ChangesReachTheAffectedWidgetsAndObservers) {
    Counting root;
    auto* child = new Counting(&root);
    Counting other;
    int observed = 0;
    {
        auto observation = Appearance::observe([&] { ++observed; });
        Appearance::setSystem(A::darkAqua);
        EXPECT_EQ(root.changes, 1);
        EXPECT_EQ(child->changes, 1);
        EXPECT_EQ(other.changes, 1);
        // Setting the same value again tells nobody.
        Appearance::setSystem(A::darkAqua);
        EXPECT_EQ(observed, 1);
        // A widget's own appearance reaches its subtree only.
        Appearance::set(&root, A::aqua);
        EXPECT_EQ(child->changes, 2);
        EXPECT_EQ(other.changes, 1);
        EXPECT_EQ(observed, 2);
    }
    Appearance::setApplication(A::aqua);
    EXPECT_EQ(observed, 2) << "a dropped observation is not called";
}

TEST_F(AppearanceTest, DynamicColorsResolveAgainstTheWidgetsEffectiveAppearance) {
    DynamicColor ink(DynamicColor::hex(0x0A0A0A), DynamicColor::hex(0xF5F5F5));
    QWidget root;
    auto* child = new QWidget(&root);
    EXPECT_EQ(ink.resolve(child), QColor(0x0A, 0x0A, 0x0A));
    Appearance::setSystem(A::vibrantDark);
    EXPECT_EQ(ink.resolve(child), QColor(0xF5, 0xF5, 0xF5));
    Appearance::set(&root, A::accessibilityHighContrastDarkAqua);
    EXPECT_EQ(ink.resolve(child), QColor(0xF5, 0xF5, 0xF5));
    Appearance::set(&root, A::accessibilityHighContrastAqua);
    EXPECT_EQ(ink.resolve(child), QColor(0x0A, 0x0A, 0x0A));

    QColor faint = ink.withAlpha(0.06).resolve(A::darkAqua);
    EXPECT_EQ(faint.rgb(), QColor(0xF5, 0xF5, 0xF5).rgb());
    EXPECT_NEAR(faint.alphaF(), 0.06, 0.002);
}

TEST(ColorBlend, MixesComponentsIncludingAlpha) {
    QColor base = DynamicColor::hex(0xF5F5F5);
    QColor ink = DynamicColor::hex(0x0A0A0A);
    QColor pressed = blendColor(base, ink, 0.10);
    // 245 + (10 - 245) * 0.1 = 221.5
    EXPECT_NEAR(pressed.redF() * 255, 221.5, 0.01);
    EXPECT_EQ(blendColor(base, ink, 0), base);
    QColor clear(0, 0, 0, 0);
    EXPECT_NEAR(blendColor(clear, QColor(Qt::white), 0.5).alphaF(), 0.5, 0.01);
}

TEST_F(AppearanceTest, FollowsTheDesktopPalette) {
    QPalette original = QGuiApplication::palette();
    Appearance::followDesktop();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QGuiApplication::setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_EQ(Appearance::system(), A::darkAqua);
    QGuiApplication::setPalette(original);
    QCoreApplication::processEvents();
    EXPECT_EQ(Appearance::system(), Appearance::fromPalette(original));
}
