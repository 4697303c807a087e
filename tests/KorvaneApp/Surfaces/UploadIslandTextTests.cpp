// Every text the island shows, in every state it shows, drawn whole: never cut to an ellipsis,
// never clipped at a frame's edge, at the desktop's resting text size and at 125 % (this suite
// runs twice, the second time with the fonts at 120 dpi and nothing else scaled).
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Surfaces/UploadIslandTesting.h"
#include "KorvaneApp/Surfaces/UploadIslandTiles.h"
#include "KorvaneApp/Surfaces/UploadIslandView.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <filesystem>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

using IslandPhase = UploadIslandModel::Phase;
using IslandMode = UploadPresenter::Bar::Mode;
using IslandGlyph = UploadPresenter::Glyph;

using islandtest::pill;

// A display whose top is interrupted in the middle: the free areas at the left and right are 646
// each, which leaves 1512 − 2 × 646 = 220 between them. The visible frame starts below the 38 of
// the safe area, so its height is 982 − 38 = 944. The result is dereferenced unchecked, so the
// screen must be one that resolve accepts.
UploadIslandGeometry islandInCutout() {
    UploadIslandGeometry::Screen screen;
    screen.frame = QRectF(0, 0, 1512, 982);
    screen.visibleFrame = QRectF(0, 38, 1512, 944);
    screen.safeTop = 38;
    screen.auxiliaryLeft = 646;
    screen.auxiliaryRight = 646;
    screen.isMain = true;
    return *UploadIslandGeometry::resolve({screen});
}

// The order of the members is the order of the values in the table below, so a new one belongs at
// the end. Rows that stop early take the defaults: an up arrow, large counters, nothing needing
// attention and no tiles.
struct IslandState {
    const char* name;
    IslandPhase phase;
    std::string headline, figure, idle, speed, detail;
    IslandGlyph glyph = IslandGlyph::arrowUp;
    int uploaded = 1234, toGo = 12345, attention = 0;
    int items = 0;
};

// The island's words as the upload presentation gives them, in each state the island shows, with
// counts as large as a big card gives.
std::vector<IslandState> islandStates() {
    // Each row gives name, phase, headline, figure, idle, speed and detail, then what differs from
    // the defaults. The resting-row test takes "uploading" by its index 3, so rows may be added
    // after it but not before. It is also the one row with tiles, which take the idle text's
    // place.
    return {
        {"checking", IslandPhase::checking, "Checking", "1,234 found", "Checking \u00b7 1,234 found", "",
         "Checking 1,234 of 5,678 files against your library", IslandGlyph::spinner},
        {"checking-start", IslandPhase::checking, "Checking your files", "", "Checking your files", "",
         "Looking for photos and videos", IslandGlyph::spinner},
        {"starting", IslandPhase::connecting, "Starting upload\u2026", "", "Starting upload\u2026", "",
         "12,345 files \u00b7 48.2 GB", IslandGlyph::spinner},
        {"uploading", IslandPhase::running, "Uploading", "100%", "Uploading \u00b7 100%",
         "888.8 MB/s \u00b7 about 12 hr 59 min left", "", IslandGlyph::arrowUp, 1234, 12345, 12, 3},
        {"preparing", IslandPhase::running, "Uploading", "42%",
         "Preparing \u201cA long holiday video n\u2026\u201d\u2026", "less than a minute left", ""},
        {"finishing", IslandPhase::running, "Finishing up\u2026", "97%", "Finishing up\u2026", "", ""},
        {"pausing", IslandPhase::pausing, "Pausing\u2026", "40%", "Pausing\u2026", "", "",
         IslandGlyph::pause},
        {"paused", IslandPhase::paused, "Paused", "40%", "Paused", "", "", IslandGlyph::pause},
        {"videos-waiting", IslandPhase::paused, "12 videos waiting", "40%", "12 videos waiting", "", "",
         IslandGlyph::pause},
        {"offline", IslandPhase::paused, "Can\u2019t reach Korvane", "40%", "Can\u2019t reach Korvane", "",
         "", IslandGlyph::wifiOff},
        {"host-key", IslandPhase::paused, "Stopped for your safety", "40%", "Stopped for your safety", "", "",
         IslandGlyph::shieldAlert},
        {"cannot-sign-in", IslandPhase::paused, "Can\u2019t sign in to upload", "40%",
         "Can\u2019t sign in to upload", "", "", IslandGlyph::key},
        {"busy", IslandPhase::paused, "Another app is uploading", "40%", "Another app is uploading", "", "",
         IslandGlyph::clock},
        {"email", IslandPhase::paused, "Confirm your email to upload", "40%", "Confirm your email to upload",
         "", "", IslandGlyph::mail},
        {"done", IslandPhase::completed, "Upload complete", "100%", "Upload complete", "", "",
         IslandGlyph::check},
        {"not-recorded", IslandPhase::completed, "Uploaded, not yet recorded", "100%",
         "Uploaded, not yet recorded", "", "", IslandGlyph::check},
        {"cancelled", IslandPhase::completed, "Upload cancelled", "", "Upload cancelled", "", "",
         IslandGlyph::check},
        {"attention", IslandPhase::completed, "12,345 files need attention", "98%",
         "12,345 files need attention", "", "", IslandGlyph::alert, 1234, 0, 12345},
        {"unconfirmed", IslandPhase::completed, "1,234 photos not confirmed", "90%",
         "1,234 photos not confirmed", "", "", IslandGlyph::alert, 1234, 0, 1234},
        {"nothing-new", IslandPhase::completed, "Nothing new to upload", "", "Nothing new to upload", "", "",
         IslandGlyph::check},
    };
}

// Turns a table row into what the view takes. Tone and tail follow from the attention count: 12
// gives the warning tone and a tail of 2, while 0 gives the accent tone and no tail.
UploadIslandModel::Summary islandSummary(const IslandState& state) {
    UploadIslandModel::Summary s;
    s.batchId = "b1";
    s.phase = state.phase;
    s.label = "EOS R5 \u00b7 Card 2";
    s.headline = state.headline;
    s.figure = state.figure;
    // Joins headline and figure as "Uploading · 100%", and leaves out the dot when there is no
    // figure to follow it.
    s.line = state.figure.empty() ? state.headline : state.headline + " \u00b7 " + state.figure;
    s.detail = state.detail;
    s.idle = state.idle;
    s.speed = state.speed;
    s.glyph = state.glyph;
    s.tone = state.attention > 0 ? UploadPresenter::Tone::warning : UploadPresenter::Tone::accent;
    s.bar = {IslandMode::value, 40, state.attention > 0 ? 2 : 0};
    s.uploaded = state.uploaded;
    s.toGo = state.toGo;
    s.attention = state.attention;
    // Ids count up from item-0 and stay distinct, so each item stands for a tile of its own.
    for (int i = 0; i < state.items; ++i) {
        s.activeItems.push_back({"item-" + std::to_string(i), UploadMediaKind::photo,
                                 "IMG_" + std::to_string(4000 + i) + ".HEIC", "Uploading", 10});
    }
    return s;
}

// Plays the controller for one view: it keeps the panel's expansion, sizes the view from the
// island's own measurements and applies the state again after each change. A test calls make once
// for a placement and then show for each state.
struct UploadIslandText : GuiThreadFixture {
    std::unique_ptr<UploadIslandView> view;
    UploadIslandModel::Summary shown;
    UploadIslandGeometry geometry = pill();
    bool panelExpanded = false;

    // The island's frames are judged where they settle, not on the way there.
    UploadIslandText() { AccessibilitySettings::setReduceMotion(true); }
    // The setting outlives the fixture, so it is switched back for tests that expect animations.
    ~UploadIslandText() override { AccessibilitySettings::setReduceMotion(false); }

    // Can be called again for another placement; the assignment then replaces the earlier view.
    void make(const UploadIslandGeometry& placement) {
        geometry = placement;
        view = std::make_unique<UploadIslandView>(geometry,
                                                  UploadIslandView::Actions{[this](bool expanded) {
                                                                                // The order matters: place reads panelExpanded to
                                                                                // choose the width, and the state is applied last so
                                                                                // that it is laid out in the panel's new size.
                                                                                panelExpanded = expanded;
                                                                                place();
                                                                                view->apply(shown, geometry,
                                                                                            expanded);
                                                                            },
                                                                            {},
                                                                            {}},
                                                  clock);
        // On show, as the panel holds it: the parts then follow every change of their sizes.
        view->show();
    }
    // Sized as the controller sizes the panel: from what the island measured.
    void place() {
        // The panel's frame takes the details' height as an extra over the collapsed row, hence
        // the subtraction: an open height of 212 over a row of 32 would pass 180.
        const double width = panelExpanded ? view->openWidth() : view->islandWidth();
        view->resize(
            geometry.panelFrame(panelExpanded, width, view->openHeight() - geometry.collapsedHeight())
                .size()
                .toSize());
    }
    // Brings the view to rest in a state, starting from collapsed each time so that nothing of the
    // previous state's expansion remains. The summary is stored first because the callback applies
    // shown when the hover opens the island.
    void show(const UploadIslandModel::Summary& summary, bool open) {
        shown = summary;
        view->reset();
        panelExpanded = false;
        // Applied twice: the first pass lets the island measure the new texts, place sizes the
        // view from those measurements, and the second lays the parts out at that size. With one
        // pass the frames could still belong to the previous state's width.
        view->apply(summary, geometry, false);
        place();
        view->apply(summary, geometry, false);
        if (open) {
            view->pointerEntered();
            // Far longer than the hover delay, so the island opens through the same path a pointer
            // takes, callback included.
            clock.advance(1s);
            loop.runUntilIdle();
        }
        for (int turn = 0; turn < 3; ++turn) {
            QApplication::processEvents();
        }
    }
};

// A shown one-line text is whole, and its frame holds its whole width and height, inside the part
// that holds it.
void expectWhole(const QLabel& label, const std::string& full, const char* what) {
    SCOPED_TRACE(what);
    // Hidden parts and texts the state leaves empty have nothing to be cut, so they pass without a
    // check.
    if (label.isHidden() || full.empty()) {
        return;
    }
    const QString text = QString::fromStdString(full);
    EXPECT_EQ(label.text().toStdString(), full) << "cut to fit its frame";
    const QFontMetrics metrics = label.fontMetrics();
    EXPECT_LE(metrics.horizontalAdvance(text), label.width()) << full;
    EXPECT_LE(metrics.height(), label.height()) << full;
    // A label's geometry is in its parent's coordinates and rect() starts at 0, 0 in the same
    // ones, so the two compare directly. This catches a label that is wide enough for its text but
    // reaches past the part that clips it.
    EXPECT_TRUE(label.parentWidget()->rect().contains(label.geometry())) << full << " leaves its part";
}

// Collapsed, only headline, figure and the island's width are judged, since the details are not in
// sight. Open, the details must also end within the island's height, and each visible part within
// the details.
void expectIslandWhole(UploadIslandView& view, const UploadIslandModel::Summary& s, bool open) {
    expectWhole(view.headline(), s.headline, "headline");
    expectWhole(view.figure(), s.figure, "figure");
    EXPECT_LE(view.layout().island.width(), view.width()) << "the island leaves its panel";
    if (!open) {
        return;
    }
    EXPECT_EQ(view.layout().island.width(), view.openWidth());
    EXPECT_GE(view.layout().island.height(), view.layout().details.bottom()) << "the details are cut off";
    expectWhole(view.speed(), s.speed, "speed");
    expectWhole(view.idle(), s.idle, "idle");
    // The header is compared with its own text, so only its frame is judged here, not its wording.
    // The same goes for the counters' values below.
    expectWhole(view.nowHeader(), view.nowHeader().text().toStdString(), "header");
    for (const UploadIslandStatView* stat : view.stats()) {
        if (stat->isHidden()) {
            continue;
        }
        EXPECT_TRUE(view.details().rect().contains(stat->geometry()));
        // The tooltip keeps the whole caption even where the label shows a shortened one, so it
        // serves as the text to compare with.
        EXPECT_EQ(stat->captionLabel().text(), stat->captionLabel().toolTip()) << "a caption was cut";
        expectWhole(stat->captionLabel(), stat->captionLabel().toolTip().toStdString(), "caption");
        expectWhole(stat->valueLabel(), stat->valueLabel().text().toStdString(), "counter");
        EXPECT_LE(stat->dotRect().right(), stat->width());
    }
    if (!view.detailText().isHidden()) {
        // Wraps the text at the label's real width in a rectangle far taller than needed, so the
        // height that comes back is what the lines take and not what the label offers.
        const QRect needed = view.detailText().fontMetrics().boundingRect(
            QRect(0, 0, view.detailText().width(), 10000), Qt::TextWordWrap | Qt::AlignLeft,
            QString::fromStdString(s.detail));
        EXPECT_LE(needed.height(), view.detailText().height()) << s.detail;
    }
}

TEST_F(UploadIslandText, TheDesktopsTextSizeIsTheOneAsked) {
    // The second run asks for 125 % through the font resolution; the first runs at the resting 96.
    const int asked = qEnvironmentVariableIntValue("QT_FONT_DPI");
    // The variable reads as 0 when it is unset or no number, and 96 is expected then. For 125 % it
    // is 120, as 96 × 1.25 = 120.
    EXPECT_EQ(QApplication::primaryScreen()->logicalDotsPerInch(), asked ? asked : 96);
}

// Twenty states, each collapsed and open, in both placements: 80 combinations, named in the trace
// as in "cutout paused open".
TEST_F(UploadIslandText, EveryTextOfEveryStateIsDrawnWholeCollapsedAndOpen) {
    for (const auto& [placement, style] :
         {std::pair{pill(), "pill"}, std::pair{islandInCutout(), "cutout"}}) {
        make(placement);
        for (const IslandState& state : islandStates()) {
            for (bool open : {false, true}) {
                SCOPED_TRACE(std::string(style) + " " + state.name + (open ? " open" : " collapsed"));
                const UploadIslandModel::Summary s = islandSummary(state);
                show(s, open);
                // Ends the test at once, because the checks that follow depend on the expansion
                // and would report misleading failures if the island had not opened or closed.
                ASSERT_EQ(view->shownExpanded(), open);
                expectIslandWhole(*view, s, open);
            }
        }
    }
}

// Guards against the measured widths widening an ordinary island: at the resting text size it must
// come out at the same 224 and the same headline frame that the layout test expects.
TEST_F(UploadIslandText, AtTheRestingSizeTheEverydayIslandKeepsItsRestingRow) {
    if (QApplication::primaryScreen()->logicalDotsPerInch() != 96) {
        GTEST_SKIP() << "the resting row is a matter of the resting text size";
    }
    make(pill());
    IslandState uploading = islandStates()[3];
    // The table's "100%" is there to be wide; a two-digit figure is what the resting row is meant
    // for.
    uploading.figure = "42%";
    show(islandSummary(uploading), false);
    EXPECT_EQ(view->layout().island.width(), 224);
    EXPECT_EQ(view->layout().headline, QRectF(35, 6, 69, 16));
}

TEST_F(UploadIslandText, PicturesOfEveryState) {
    const char* folder = std::getenv("KORVANE_ISLAND_SHOTS");
    if (!folder || !*folder) {
        GTEST_SKIP() << "set KORVANE_ISLAND_SHOTS to a folder to take the pictures";
    }
    std::filesystem::create_directories(folder);
    Brand::registerFonts(korvane::testing::brandFontsFolder());
    // Gives 100 at 96 dpi and 125 at 120 dpi. As part of the file name it keeps the two runs from
    // overwriting each other's pictures, such as island-done-100.png and island-done-125.png.
    const std::string scale =
        std::to_string(static_cast<int>(QApplication::primaryScreen()->logicalDotsPerInch() * 100 / 96));
    make(pill());
    for (const IslandState& state : islandStates()) {
        for (bool open : {false, true}) {
            show(islandSummary(state), open);
            EXPECT_TRUE(islandtest::saveIslandPicture(*view, std::string(folder) + "/island-" + state.name +
                                                                 (open ? "-open-" : "-") + scale + ".png"));
        }
    }
}

} // namespace
