/*
 * Checks the settings pages from their plain rules up to the widgets that apply them. The first
 * tests call the functions for sizes, meter values, log summaries and diagnostics text with fixed
 * numbers. The later ones build rows, cards, a meter, pages and a switch, and expect the same
 * numbers and wording from them. Those widget tests share a fixture that provides a loop as the
 * main executor.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Settings/Diagnostics.h"
#include "KorvaneApp/Settings/SettingsForm.h"
#include "KorvaneApp/Settings/SettingsRules.h"
#include "KorvaneApp/Widgets/SettingsSeparator.h"
#include "UI/SystemColor.h"

#include <QApplication>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korvane;

TEST(SettingsRules, PageHeightAddsTheInsetsRoundsUpAndStopsAt600) {
    EXPECT_EQ(SettingsRules::pageHeight(1000), 600);
    // The insets add 48 and the sum is rounded up: 150.2 + 48 = 198.2 gives 199. For 551.5 the sum
    // 599.5 just reaches 600, while 551 gives exactly 599. Anything larger stays at 600.
    EXPECT_EQ(SettingsRules::pageHeight(150.2), 199);
    EXPECT_EQ(SettingsRules::pageHeight(552), 600);
    EXPECT_EQ(SettingsRules::pageHeight(551.5), 600);
    EXPECT_EQ(SettingsRules::pageHeight(551), 599);
}

TEST(SettingsRules, MeterWarnsFromNinetyPercentAndReadsClampedPercent) {
    struct Case {
        double fraction;
        bool drawsFill;
        bool warns;
        std::string value;
        double fillWidth; // of a 200 × 6 meter
    };
    // The warning goes by the fraction itself and not by the rounded text: 0.899 reads "90
    // percent" but does not warn. A tiny fraction is still drawn at least as wide as the meter is
    // high, so 0.0001 of 200 gives 6 and not 0.02. Values above 1 count as 1; negative values and
    // NaN count as nothing to draw.
    const Case cases[] = {
        {0.9, true, true, "90 percent", 180},         {0.899, true, false, "90 percent", 179.8},
        {1.5, true, true, "100 percent", 200},        {-0.2, false, false, "0 percent", 0},
        {0.0001, true, false, "0 percent", 6},        {0, false, false, "0 percent", 0},
        {std::nan(""), false, false, "0 percent", 0}, {0.246, true, false, "25 percent", 49.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(SettingsRules::meterDrawnFraction(c.fraction).has_value(), c.drawsFill);
        // Without a fill there is nothing to colour, so the warning is not asked for.
        if (c.drawsFill) {
            EXPECT_EQ(SettingsRules::meterWarns(c.fraction), c.warns);
        }
        EXPECT_EQ(SettingsRules::meterAccessibilityValue(c.fraction), c.value);
        EXPECT_DOUBLE_EQ(SettingsRules::meterFillWidth(c.fraction, 200, 6), c.fillWidth);
    }
}

TEST(SettingsRules, ByteCountsAndTheLogSummary) {
    // Units step by 1024: 1536 / 1024 = 1.5 KB. A whole number loses its decimal, as in 2 KB, and
    // less than 1024 is given in bytes. A single file takes the singular, and no files at all get
    // a sentence of their own.
    EXPECT_EQ(SettingsRules::logFilesSummary(3, 1536), "3 files, 1.5 KB total.");
    EXPECT_EQ(SettingsRules::logFilesSummary(1, 2048), "1 file, 2 KB total.");
    EXPECT_EQ(SettingsRules::logFilesSummary(0, 0), "No log files yet.");
    EXPECT_EQ(SettingsRules::logFilesSummary(2, 900), "2 files, 900 bytes total.");
    EXPECT_EQ(SettingsRules::logFilesSummary(2, 5 * 1024 * 1024 + 512 * 1024), "2 files, 5.5 MB total.");
}

TEST(Diagnostics, SevenLinesWithTheLinuxRuntimeAndPlatform) {
    EXPECT_EQ(Diagnostics::runtimeText("6.4.2", "6.8.0-45-generic"), "Qt 6.4.2 · Linux 6.8.0-45-generic");
    EXPECT_EQ(Diagnostics::platformText("x86_64"), "linux · x64");
    // Two machine names are translated to their short forms; one without a translation, such as
    // riscv64, passes through unchanged.
    EXPECT_EQ(Diagnostics::platformText("aarch64"), "linux · arm64");
    EXPECT_EQ(Diagnostics::platformText("riscv64"), "linux · riscv64");
    EXPECT_TRUE(Diagnostics::runtimeText().starts_with(std::string("Qt ") + qVersion() + " · Linux "));

    // The facts are filled by position: version, build, server row, runtime, platform, environment
    // name, API host. A new field in between would shift the ones after it.
    Diagnostics::Facts facts{"1.2.0",       "42",      {"1.4.0 (a1b2c3d)", "Built today"}, "Qt 6 · Linux 6",
                             "linux · x64", "staging", "https://api.example.test"};
    EXPECT_EQ(Diagnostics::text(facts), "Desktop: v1.2.0 (42)\n"
                                        "Server: 1.4.0 (a1b2c3d) (Built today)\n"
                                        "Runtime: Qt 6 · Linux 6\n"
                                        "Platform: linux · x64\n"
                                        "Environment: staging\n"
                                        "API host: https://api.example.test\n"
                                        "Release channel: Stable");
    // Facts that are not known yet keep their line and show a dash, so the text has the same lines
    // before and after the server has answered.
    facts.server = {"—", std::nullopt};
    facts.environmentName.reset();
    facts.apiHost.reset();
    const std::string notReady = Diagnostics::text(facts);
    EXPECT_NE(notReady.find("Server: —\n"), std::string::npos);
    EXPECT_NE(notReady.find("Environment: —\nAPI host: —\n"), std::string::npos);
}

TEST(Diagnostics, ProbesWhenNeverAskedOrTheHostMoved) {
    const std::optional<std::string> none;
    const std::optional<std::string> a = "https://a", b = "https://b";
    // The first argument holds whether a probe was made and for which host. Having asked without a
    // host is remembered too: {true, none} asks again only once there is a host. Losing the host
    // also counts as a move.
    EXPECT_TRUE(Diagnostics::needsProbe({}, none));
    EXPECT_TRUE(Diagnostics::needsProbe({}, a));
    EXPECT_FALSE(Diagnostics::needsProbe({true, none}, none));
    EXPECT_TRUE(Diagnostics::needsProbe({true, none}, a));
    EXPECT_TRUE(Diagnostics::needsProbe({true, a}, none));
    EXPECT_FALSE(Diagnostics::needsProbe({true, a}, a));
    EXPECT_TRUE(Diagnostics::needsProbe({true, a}, b));
}

namespace {

struct SettingsForm : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
};

} // namespace

TEST_F(SettingsForm, RowsCardsAndSeparators) {
    // An empty subtitle must behave like a missing one. A label without text would otherwise make
    // the row taller than its neighbours.
    SettingsRow empty("Title", std::string(), nullptr);
    EXPECT_EQ(empty.subtitleLabel(), nullptr);
    SettingsRow none("Title", std::nullopt, nullptr);
    EXPECT_EQ(empty.sizeHint().height(), none.sizeHint().height());
    EXPECT_GE(none.sizeHint().height(), 40);

    auto* labelled = new QWidget;
    labelled->setAccessibleName("Own label");
    auto* bare = new QWidget;
    // The row gives its title to a control that has no accessible name, but leaves a name that was
    // already set.
    SettingsRow keeps("Row title", std::nullopt, labelled);
    SettingsRow gets("Row title", std::nullopt, bare);
    EXPECT_EQ(labelled->accessibleName(), "Own label");
    EXPECT_EQ(bare->accessibleName(), "Row title");

    SettingsCard card({new QWidget, new QWidget, new QWidget});
    EXPECT_EQ(card.separatorCount(), 2);
    // Separators are layout items of their own: three rows and two separators make five, with the
    // separators at the odd places 1 and 3.
    EXPECT_EQ(card.rows()->count(), 5);
    // The rows are parted by the kit's hairline, the same one the sign-in screen draws.
    for (int index : {1, 3}) {
        EXPECT_TRUE(dynamic_cast<SettingsSeparator*>(card.rows()->itemAt(index)->widget())) << index;
    }
    // setRows replaces what was there, separators included. The counts after each call would be
    // too high if anything of the former rows stayed in the layout.
    card.setRows({});
    EXPECT_EQ(card.rows()->count(), 0);
    card.setRows({new QWidget});
    EXPECT_EQ(card.separatorCount(), 0);
    EXPECT_EQ(card.rows()->count(), 1);
    card.setRows({new QWidget, new QWidget});
    EXPECT_EQ(card.separatorCount(), 1);
    EXPECT_EQ(card.rows()->count(), 3);
}

TEST_F(SettingsForm, MeterColoursAndPageHeight) {
    SettingsMeter meter;
    meter.resize(200, 6);
    // 0.9 is the first value that warns, so the two sides of the limit are tested with the nearest
    // values of the table above.
    meter.setFraction(0.9);
    EXPECT_EQ(meter.fillColor(), SystemColor::orange().resolve(&meter));
    meter.setFraction(0.899);
    EXPECT_EQ(meter.fillColor(), SettingsColors::meterFill().resolve(&meter));
    meter.setFraction(1.5);
    EXPECT_EQ(meter.accessibilityValue(), "100 percent");
    EXPECT_EQ(meter.accessibleDescription(), "100 percent");
    meter.setFraction(-0.2);
    // The colour is optional, and it is empty when no fill is drawn.
    EXPECT_FALSE(meter.fillColor());
    EXPECT_EQ(meter.accessibilityValue(), "0 percent");

    // A full bar is the fill colour at the right edge; the track alone shows the background there.
    meter.setFraction(1.5);
    QImage full = meter.grab().toImage();
    EXPECT_EQ(full.pixelColor(196, 3), SystemColor::orange().resolve(&meter));
    meter.setFraction(-0.2);
    QImage track = meter.grab().toImage();
    EXPECT_EQ(track.pixelColor(100, 3), SettingsColors::windowBackground().resolve(&meter));

    struct TallPage final : SettingsPage {
        double content;
        TallPage(double content)
            : SettingsPage(nullptr)
            , content(content) {}
        // Adds one block of a known height, so the page's height depends only on that number and
        // the insets.
        void build() override {
            auto* block = new QWidget;
            block->setFixedHeight(static_cast<int>(content));
            stack()->addWidget(block);
        }
    };
    TallPage tall(1000);
    // The content must be built before the size is asked for, since the height comes from what
    // build() puts into the stack. 1000 is held at 600, and 150 + 48 gives 198.
    tall.ensureBuilt();
    EXPECT_EQ(tall.preferredContentSize(), QSize(640, 600));
    TallPage shortPage(150);
    shortPage.ensureBuilt();
    EXPECT_EQ(shortPage.preferredContentSize(), QSize(640, 198));
}

TEST_F(SettingsForm, SwitchCallsBackOnClicksOnly) {
    std::vector<bool> changes;
    SettingsSwitch toggle("AI features", [&](bool on) { changes.push_back(on); });
    EXPECT_EQ(toggle.accessibleName(), "AI features");
    toggle.setOn(true);
    EXPECT_TRUE(changes.empty());
    // setOn(true) changed the state without calling back, so the first click turns the switch off
    // and the second on again. The recorded order is therefore false, true.
    toggle.click();
    toggle.click();
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_TRUE(toggle.isOn());
}
