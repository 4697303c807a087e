/*
 * Builds one page holding the widget kit's controls in their various states, renders it in light
 * and dark, and saves both pictures. Small helpers make the rows and photo tiles, makeGallery puts
 * them into the page's column, and the test shows the page, switches its appearance and grabs it.
 * Two sampled pixels per picture, one of the page background and one of a button's fill, are
 * compared with fixed colours. The rest of the page is only saved for viewing by eye, so a control
 * can change its look without failing the test.
 */
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"
#include "KorvaneApp/Widgets/ChromeFont.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/LinkButton.h"
#include "KorvaneApp/Widgets/OverlayBadge.h"
#include "KorvaneApp/Widgets/PageHeaderView.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneApp/Widgets/SelectionCheckView.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "UI/ImageView.h"
#include "UI/SymbolImage.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// The layout makes the widgets children of the new row, which has no parent itself until the
// caller adds it to a layout. The stretch at the end keeps the controls together at the left
// instead of spreading them over the page.
QWidget* row(std::initializer_list<QWidget*> widgets) {
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget* child : widgets) {
        layout->addWidget(child, 0, Qt::AlignVCenter);
    }
    layout->addStretch();
    return w;
}

QWidget* tile(SelectionCheckView::State state, bool ring) {
    auto* t = new SurfaceView;
    t->setFixedSize(96, 72);
    t->setCornerRadius(6);
    t->setFillColor(Brand::glyph());
    t->setStrokeColor(std::nullopt);
    auto* check = new SelectionCheckView(22, t);
    check->move(68, 6);
    check->setState(state, false);
    auto* badge = new OverlayBadge(true, false, t);
    badge->label()->setText("RAW");
    // Without a layout nothing sizes the badge, so it takes its size hint here. That has to come
    // after the text is set and before the height is used to place the badge 6 points above the
    // bottom edge.
    badge->resize(badge->sizeHint());
    badge->move(6, 72 - 6 - badge->height());
    if (ring) {
        // Created last, so the ring is stacked above the check and the badge, and it covers the
        // whole tile.
        auto* r = new SelectionRingView(t);
        r->setGeometry(t->rect());
        r->setOn(true);
    }
    return t;
}

// Every control of the kit on one page, in the brand background.
std::unique_ptr<SurfaceView> makeGallery() {
    auto gallery = makeGalleryPage(18);
    // The cast is unchecked and holds only as long as makeGalleryPage installs a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(gallery->layout());

    auto* header = new PageHeaderView("Your photography", "Library",
                                      "Every photo and video you have uploaded, newest first.");
    header->accessoriesLayout()->addWidget(new PillButton("Add photos", "plus", PillButton::Tone::primary));
    header->accessoriesLayout()->addWidget(new PillButton("", "ellipsis"));
    layout->addWidget(header);

    auto* disabled = new PillButton("Disabled");
    disabled->setEnabled(false);
    auto* pressed = new PillButton("Pressed");
    // Sets the pressed look directly, so it stays in the picture without a mouse button being
    // held.
    pressed->setHighlighted(true);
    layout->addWidget(
        row({new PillButton("Add photos", "plus", PillButton::Tone::primary),
             new PillButton("Retry", "arrow.clockwise"),
             new PillButton("Delete", "trash", PillButton::Tone::destructive),
             new PillButton("Skip", std::nullopt, PillButton::Tone::plain), pressed, disabled,
             new PillButton("", "arrow.clockwise"),
             new PillButton("Load more", std::nullopt, PillButton::Tone::secondary, PillButton::Size::small),
             new PillButton("", "xmark", PillButton::Tone::secondary, PillButton::Size::small)}));

    auto* chip = new ChipPopUpButton(false);
    chip->addItems({"All uploads", "Waiting", "Failed"});
    auto* smallChip = new ChipPopUpButton(false);
    smallChip->addItems({"Info", "Debug"});
    smallChip->setControlSize(ControlSize::small);
    auto* disabledChip = new ChipPopUpButton(false);
    disabledChip->addItem("Disabled");
    disabledChip->setEnabled(false);

    auto* track = new SegmentedPicker({"Uploading", "Done", "Failed"},
                                      SegmentedPicker::TrackingMode::selectOne, nullptr);
    track->setSelectedSegment(1);
    auto* plain =
        new SegmentedPicker({"Photos", "Videos", "All"}, SegmentedPicker::TrackingMode::selectOne, nullptr);
    plain->setStyle(SegmentedPicker::Style::plain);
    plain->setSelectedSegment(0);
    auto* icons = new SegmentedPicker({"", ""}, SegmentedPicker::TrackingMode::selectOne, nullptr);
    icons->setImage(SymbolImage::named("photo", 12), 0);
    icons->setImage(SymbolImage::named("film", 12), 1);
    icons->setSelectedSegment(0);
    // A momentary picker gets no selected segment, unlike the selectOne pickers around it.
    auto* stepper = new SegmentedPicker({"", ""}, SegmentedPicker::TrackingMode::momentary, nullptr);
    stepper->setImage(SymbolImage::named("chevron.left", 12), 0);
    stepper->setImage(SymbolImage::named("chevron.right", 12), 1);
    stepper->setControlSize(ControlSize::small);
    auto* disabledPicker =
        new SegmentedPicker({"Small", "Medium"}, SegmentedPicker::TrackingMode::selectOne, nullptr);
    disabledPicker->setSelectedSegment(0);
    disabledPicker->setEnabled(false);
    layout->addWidget(row({chip, smallChip, disabledChip, track, plain, icons, stepper, disabledPicker}));

    auto* arrow = new ImageView;
    arrow->setImage(uploadArrowImage(QSizeF(36, 36), 2.4));
    arrow->setTint(Brand::accent());
    arrow->setFixedSize(36, 36);
    auto* eyebrow = new Label;
    eyebrow->setAttributedText(eyebrowAttributedString("Journeys", Brand::accentInk()));
    auto* truncated = makeSingleLineLabel("A single-line label that is far too long for its place",
                                          ChromeFont::body(), Brand::textPrimary());
    // The fixed width is far below what the text needs, which forces the label to shorten it.
    truncated->setFixedWidth(180);
    auto* digits = new OverlayBadge(false, true);
    digits->label()->setText("12:48");
    layout->addWidget(
        row({tile(SelectionCheckView::State::hidden, false), tile(SelectionCheckView::State::offered, false),
             tile(SelectionCheckView::State::checked, true), arrow, eyebrow, truncated, digits,
             new LinkButton("Open story")}));

    auto* card = new SurfaceView;
    card->setFixedSize(220, 120);
    auto* dashed = new SurfaceView;
    dashed->setFixedSize(220, 120);
    dashed->setDashed(true);
    dashed->setFillColor(std::nullopt);
    auto* skeletons = new QWidget;
    auto* grid = new QGridLayout(skeletons);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int i = 0; i < 4; ++i) {
        auto* s = new SkeletonView;
        s->setFixedSize(56, 56);
        // Fills the grid row by row: item 1 goes to row 0, column 1, and item 2 to row 1, column
        // 0.
        grid->addWidget(s, i / 2, i % 2);
    }
    auto* state = new StateMessageView("exclamationmark.triangle", "Couldn’t load the library",
                                       "The server did not answer. Check your connection and try again.",
                                       new PillButton("Retry", "arrow.clockwise"));
    state->setFixedWidth(380);
    layout->addWidget(row({card, dashed, skeletons, state}));
    layout->addStretch();
    return gallery;
}

// Reads the pixel under a point given in w's own coordinates. The point is mapped to the gallery
// and then scaled, because a grabbed image is measured in device pixels: at a ratio of 2, gallery
// point (4, 4) is image pixel (8, 8). w must be the gallery itself or lie inside it.
QColor pixelAt(const QImage& image, QWidget* gallery, QWidget* w, QPoint at) {
    QPoint p = w->mapTo(gallery, at);
    return image.pixelColor(p * image.devicePixelRatio());
}

} // namespace

TEST(KitGallery, RendersEveryControlInLightAndDark) {
    // The fonts are registered before the page is built, so that the labels can find them when
    // they are created and measured.
    Brand::registerFonts(brandFontsFolder());
    auto gallery = makeGallery();
    gallery->resize(1240, 620);
    gallery->show();
    QApplication::setActiveWindow(gallery.get());
    // Delivers the pending layout requests, so that the controls have their places before anything
    // is measured.
    QCoreApplication::sendPostedEvents();
    // The kit's classes carry no meta-object of their own, so they are found by dynamic_cast.
    PillButton* retry = nullptr;
    for (QWidget* w : gallery->findChildren<QWidget*>()) {
        auto* pill = dynamic_cast<PillButton*>(w);
        // Two buttons bear this title, one in the button row and one in the state message. The
        // first one found is kept, and the test relies only on its having the secondary fill.
        if (!retry && pill && pill->title() == "Retry") {
            retry = pill;
        }
    }
    ASSERT_TRUE(retry);

    QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
    // Each entry holds the appearance, the picture's file name, the expected page background and
    // the expected fill of the Retry button.
    for (auto [appearance, name, background, fill] :
         {std::tuple{AppearanceName::light, "kit-light.png", 0xFFFFFFu, 0xF5F5F5u},
          std::tuple{AppearanceName::dark, "kit-dark.png", 0x0A0A0Au, 0x1A1A1Au}}) {
        Appearance::set(gallery.get(), appearance);
        // Changes that the new appearance has posted must be handled before the grab, or the
        // picture could still show the previous look.
        QCoreApplication::sendPostedEvents();
        QImage image = gallery->grab().toImage();
        ASSERT_TRUE(image.save(out.filePath(QString::fromLatin1(name)))) << name;
        // The point (4, 4) lies within the page's 24-point margin, where no control covers the
        // background.
        EXPECT_EQ(pixelAt(image, gallery.get(), gallery.get(), QPoint(4, 4)).rgb(), rgb(background).rgb())
            << name;
        // Eight points in from the right edge at half height is inside the button's outline but
        // beyond its title, so the sample meets plain fill.
        EXPECT_EQ(pixelAt(image, gallery.get(), retry, QPoint(retry->width() - 8, retry->height() / 2)).rgb(),
                  rgb(fill).rgb())
            << name;
    }
    Appearance::set(gallery.get(), std::nullopt);
}
