/*
 * Puts the kit's buttons, chips and a Markdown reply on one page, then saves a picture of it in
 * the light and the dark appearance. makeGallery builds the page and hands back the text view
 * inside it, which the test needs to find the reply's pixels. Fonts are registered before the page
 * is built, and posted events are run after showing it and after each change of appearance, so
 * that layout and colours have settled before a picture is taken. Pixel checks then compare the
 * background and the ink with the expected colours.
 */
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/SurfaceView.h"

#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// One sample for many constructs: three heading levels, a nested list, both styles of ordered
// marker, a quote, fenced code, a rule, a link, struck text, literal tags and a picture. The
// leading spaces matter: four nest the remote release under the tripod, and the two inside the
// fence belong to the code.
const char* const reply = R"(# Planning a sunrise shoot

Here is what I found in your **library** and what I would *try* next.

## What to bring
- A wide lens, for the ridge
- A tripod
    - with a remote release
1. Arrive 40 minutes early
2) Meter for the sky

> The light turns *gold* for about `12 minutes`.

```
exposure = base * 2 ** stops
  # indented code stays as written
```

---
Read more on [the spots page](https://korvane.test/spots), skip ~~the old plan~~.
Literal <b>tags</b> stay text, and a picture shows its alt text: ![Ridge at dawn](http://127.0.0.1:9/x.png)
### Small heading
Plain closing line.)";

// The layout makes each child a child of the row, so deleting the row deletes them too. The row
// itself has no parent until the caller adds it to a layout. The stretch at the end packs the
// children to the left at their own widths.
QWidget* row(std::initializer_list<QWidget*> widgets) {
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* child : widgets) {
        layout->addWidget(child, 0, Qt::AlignVCenter);
    }
    layout->addStretch();
    return w;
}

// The text view returned through the reference belongs to the page: it is valid only as long as
// the gallery lives, and the caller must not delete it.
std::unique_ptr<SurfaceView> makeGallery(TobrinTextView*& text) {
    auto gallery = makeGalleryPage(16);
    // The cast is unchecked and relies on makeGalleryPage having given the page a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(gallery->layout());

    auto* send = new TobrinRoundButton(TobrinRoundButton::Glyph::symbol("arrow.up"), "Send",
                                       TobrinPalette::accent(), TobrinPalette::onAccent(), 32);
    auto* plus = new TobrinRoundButton(TobrinRoundButton::Glyph::symbol("plus"), "Options",
                                       TobrinPalette::raised(), TobrinPalette::ink(), 32);
    plus->setBorder(TobrinPalette::line());
    auto* active = new TobrinRoundButton(TobrinRoundButton::Glyph::symbol("plus"), "Options",
                                         TobrinPalette::raised(), TobrinPalette::ink(), 32);
    active->setBorder(TobrinPalette::line());
    // Same glyph and colours as the button before it, so the active look can be compared with the
    // resting one.
    active->setActive(true);
    auto* stop = new TobrinRoundButton(TobrinRoundButton::Glyph::stop(), "Stop", TobrinPalette::raised(),
                                       TobrinPalette::ink(), 32);
    stop->setBorder(TobrinPalette::lineStrong());
    auto* disabled = new TobrinRoundButton(TobrinRoundButton::Glyph::symbol("arrow.up"), "Send",
                                           TobrinPalette::accent(), TobrinPalette::onAccent(), 32);
    disabled->setEnabled(false);
    auto* open = new TobrinRoundButton(TobrinRoundButton::Glyph::symbol("arrow.up.right"), "Open",
                                       TobrinPalette::raised(), TobrinPalette::ink(), 26);
    open->setBorder(TobrinPalette::line());
    layout->addWidget(row({new TobrinGlyphView(16), new TobrinGlyphView(28), send, plus, active, stop,
                           disabled, open, new TobrinPillButton("Library", "photo.on.rectangle.angled")}));

    using Chip = TobrinChipView;
    // The action does nothing, but the chip shows its remove mark only when it has both a label
    // and an action.
    auto* remove =
        new Chip({.title = "Sunrise ridge", .symbol = "map", .removeLabel = "Remove Sunrise ridge"}, [] {});
    // The remove action comes second and the click third, so the empty braces keep this chip
    // without a remove mark.
    auto* plan =
        new Chip({.title = "Plan", .symbol = "list.bullet.clipboard", .tone = Chip::Tone::accent}, {}, [] {});
    auto* danger = new Chip(
        {.title = "Couldn’t upload", .symbol = "exclamationmark.triangle", .tone = Chip::Tone::danger});
    auto* loading = new Chip({.title = "Uploading IMG_2041.CR3", .loading = true});
    auto* longName =
        new Chip({.title = "A very long attachment name that is cut at the end.pdf", .symbol = "doc.text"});
    layout->addWidget(row({plan, remove, danger}));
    layout->addWidget(row({loading, longName}));

    text = new TobrinTextView;
    TobrinMarkdown::Style style{TobrinFont::body(), TobrinPalette::ink(), TobrinPalette::inkSecondary(),
                                TobrinPalette::canvas(), 1.55};
    text->setRendered(TobrinMarkdown::render(QString::fromUtf8(reply), style));
    auto* column = new TobrinColumn(12);
    column->replaceArrangedSubviews({text});
    layout->addWidget(column);
    // Takes up the height left over, so the content stays together at the top.
    layout->addStretch();
    return gallery;
}

} // namespace

TEST(TobrinKitGallery, RendersTheKitAndAReplyInLightAndDark) {
    // Comes before any view is built, since the views take their fonts when they are made.
    Brand::registerFonts(brandFontsFolder());
    TobrinTextView* text = nullptr;
    auto gallery = makeGallery(text);
    gallery->resize(760, 980);
    gallery->show();
    QApplication::setActiveWindow(gallery.get());
    QCoreApplication::sendPostedEvents();
    // A height above 300 shows that the reply was really laid out. Without it the search for inked
    // pixels below would have nothing to look at.
    ASSERT_GT(text->height(), 300);

    QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
    for (auto [appearance, name, background] :
         {std::tuple{AppearanceName::light, "tobrin-kit-light.png", 0xFFFFFFu},
          std::tuple{AppearanceName::dark, "tobrin-kit-dark.png", 0x0A0A0Au}}) {
        Appearance::set(gallery.get(), appearance);
        // Runs what the change of appearance has posted before the page is grabbed.
        QCoreApplication::sendPostedEvents();
        const QImage image = gallery->grab().toImage();
        ASSERT_TRUE(image.save(out.filePath(QString::fromLatin1(name)))) << name;
        // The image is in device pixels, so the point is scaled: at a ratio of 2, (4, 4) becomes
        // (8, 8).
        EXPECT_EQ(image.pixelColor(QPoint(4, 4) * image.devicePixelRatio()).rgb(), rgb(background).rgb())
            << name;
        // The reply's text is drawn in the ink of the appearance.
        const QColor ink = TobrinPalette::ink().resolve(appearance);
        bool inked = false;
        // The view's place in the gallery and its size are scaled in the same way, which limits
        // the search to the reply and leaves out the buttons and chips.
        const QRect area(text->mapTo(gallery.get(), QPoint(0, 0)) * image.devicePixelRatio(),
                         text->size() * image.devicePixelRatio());
        for (int y = area.top(); y < area.bottom() && !inked; ++y) {
            for (int x = area.left(); x < area.right() && !inked; ++x) {
                // Smoothed edges of letters mix ink and background, so the search wants one pixel
                // of the exact ink and stops at the first it finds.
                inked = image.pixelColor(x, y).rgb() == ink.rgb();
            }
        }
        EXPECT_TRUE(inked) << name;
    }
    Appearance::set(gallery.get(), std::nullopt);
}
