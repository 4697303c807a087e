/*
 * Checks the kit piece by piece: palette, glyph, tints, buttons, chips, columns, clickable views
 * and the text view that shows Markdown replies. The tests send synthetic mouse, hover and menu
 * events to real widgets, then read back colours, geometry or recorded calls. The fixture adds a
 * loop and main executor of its own, and views that need to be on screen are put in its shared
 * window. Layout and writing go partly through posted events, so many checks run those first. Link
 * tests catch what would go to the desktop by taking over Qt's URL handlers for their duration.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/AssistantScreen/TobrinHostTesting.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Accessibility.h"
#include "UI/Label.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTcpServer>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// The kit's views on a GUI thread of the test's own (the chip's picture loads on it).
struct TobrinKit : KitFixture {
    // Must stay above the executor, which is built from it: members are made in this order and
    // destroyed in the reverse one.
    TestLoop loop;
    ScopedMainExecutor main{loop};
};

// The ink of the light appearance, which the tint tests below use for their expected colours.
QColor ink() {
    return TobrinPalette::ink().resolve(AppearanceName::light);
}

// Counts the layout passes a widget asks for.
struct LayoutRequests : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            ++count;
        }
        // False lets the event go on to the widget, so counting does not disturb the layout being
        // watched.
        return false;
    }
};

} // namespace

TEST_F(TobrinKit, ThePaletteIsTheBrandsAssistantColoursAndTheBubbleFollowsTheAppearance) {
    // The table holds the addresses of the palette functions; each is called in the loop and
    // resolved for both appearances.
    for (auto [colour, light, dark] : {std::tuple{&TobrinPalette::ink, 0x131317u, 0xEDEDF1u},
                                       std::tuple{&TobrinPalette::accent, 0x5753D4u, 0xA8A6FFu},
                                       std::tuple{&TobrinPalette::accentInk, 0x433FBFu, 0xC4C3FFu},
                                       std::tuple{&TobrinPalette::canvas, 0xF4F4F7u, 0x141418u},
                                       std::tuple{&TobrinPalette::raised, 0xFFFFFFu, 0x1C1C21u},
                                       std::tuple{&TobrinPalette::lineStrong, 0xCDCDD5u, 0x3A3A43u},
                                       std::tuple{&TobrinPalette::bubble, 0xF4F4F7u, 0x1C1C21u}}) {
        EXPECT_EQ(colour().resolve(AppearanceName::light), rgb(light));
        EXPECT_EQ(colour().resolve(AppearanceName::dark), rgb(dark));
    }
    // The translucent dark appearance shares the plain dark bubble.
    EXPECT_EQ(TobrinPalette::bubble().resolve(AppearanceName::translucentDark), rgb(0x1C1C21));
    EXPECT_EQ(TobrinFont::body().pointSize(), 14);
    EXPECT_EQ(TobrinFont::monoSmall(), Brand::monoFont(10.5, FontWeight::medium()));
}

TEST_F(TobrinKit, TheGlyphIsATemplateDescribedAsTobrin) {
    const auto& glyph = tobrinGlyphImage();
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->accessibilityDescription(), "Tobrin");
    EXPECT_TRUE(glyph->isTemplate());
    EXPECT_EQ(glyph->size(), QSizeF(16, 16));
    // Drawn in its tint: some pixels take the colour, the rest stay clear.
    const QImage image = glyph->render(2, QColor(0x57, 0x53, 0xD4));
    // Both kinds of pixel are needed: a filled square would have no clear ones, and an empty image
    // no tinted ones.
    bool tinted = false, clear = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Looks only at fully opaque pixels, as those on the edges of the shape are partly
            // clear.
            tinted |= pixel.alpha() == 255 && pixel.blue() == 0xD4 && pixel.red() == 0x57;
            clear |= pixel.alpha() == 0;
        }
    }
    EXPECT_TRUE(tinted);
    EXPECT_TRUE(clear);
    TobrinGlyphView view(24);
    EXPECT_EQ(view.size(), QSize(24, 24));
    ASSERT_TRUE(view.image());
    // The view's image takes the size asked for, 24, not the 16 of the shared glyph.
    EXPECT_EQ(view.image()->size(), QSizeF(24, 24));
}

TEST_F(TobrinKit, InteractionTintBlendsFiveAndTenPercentOfTheInk) {
    const QColor white(255, 255, 255);
    EXPECT_EQ(interactionTint(white, false, false, AppearanceName::light), white);
    // Five percent of the ink's red, 0x13 or 19, over white's 255 gives about 243; the ten percent
    // of a press below gives about 231.
    EXPECT_EQ(interactionTint(white, true, false, AppearanceName::light), blendColor(white, ink(), 0.05));
    EXPECT_EQ(interactionTint(white, true, true, AppearanceName::light), blendColor(white, ink(), 0.1));
    // A clear fill becomes the ink at that alpha.
    const QColor hover = interactionTint(QColor(0, 0, 0, 0), true, false, AppearanceName::light);
    // rgb() ignores the alpha, so colour and alpha are checked apart.
    EXPECT_EQ(hover.rgb(), ink().rgb());
    // The tolerance allows for rounding: an alpha of 13 out of 255 is 0.051.
    EXPECT_NEAR(hover.alphaF(), 0.05, 0.005);
}

TEST_F(TobrinKit, RoundButtonsTintOnlyWithABorder) {
    const DynamicColor fill(QColor(255, 255, 255));
    TobrinRoundButton plain(TobrinRoundButton::Glyph::symbol("plus"), "Add", fill, TobrinPalette::ink(), 32,
                            &window);
    TobrinRoundButton bordered(TobrinRoundButton::Glyph::symbol("plus"), "Add", fill, TobrinPalette::ink(),
                               32, &window);
    // Moved aside so that the two buttons do not lie on top of each other.
    bordered.move(40, 0);
    bordered.setBorder(TobrinPalette::line());
    showActive();
    const QColor white(255, 255, 255);
    const QColor line = TobrinPalette::line().resolve(AppearanceName::light);
    const QColor strong = TobrinPalette::lineStrong().resolve(AppearanceName::light);

    sendEnter(&plain);
    sendEnter(&bordered);
    // Proves that the hover arrived. Otherwise the unchanged colour of the plain button would say
    // nothing.
    ASSERT_TRUE(plain.isHovering());
    EXPECT_EQ(plain.backgroundColor(), white);
    EXPECT_FALSE(plain.borderColor());
    EXPECT_EQ(plain.borderWidth(), 0);
    EXPECT_EQ(bordered.backgroundColor(), blendColor(white, ink(), 0.05));
    EXPECT_EQ(bordered.borderColor(), strong);

    // A press while hovering doubles the tint of the bordered button, from 5 to 10 percent, and
    // still leaves the plain one alone.
    plain.setDown(true);
    bordered.setDown(true);
    EXPECT_EQ(plain.backgroundColor(), white);
    EXPECT_EQ(bordered.backgroundColor(), blendColor(white, ink(), 0.1));
    plain.setDown(false);
    bordered.setDown(false);

    sendLeave(&plain);
    sendLeave(&bordered);
    EXPECT_EQ(bordered.backgroundColor(), white);
    EXPECT_EQ(bordered.borderColor(), line);
    // Active lights only a bordered button; it turns the plus into a cross, once per change.
    plain.setActive(true);
    bordered.setActive(true);
    EXPECT_EQ(plain.backgroundColor(), white);
    EXPECT_EQ(bordered.backgroundColor(), blendColor(white, ink(), 0.05));
    EXPECT_EQ(bordered.borderColor(), strong);
    // Setting the value it already has must not build the image again, so the count is taken
    // before the repeated call.
    const int builds = bordered.imageBuilds();
    bordered.setActive(true);
    EXPECT_EQ(bordered.imageBuilds(), builds);

    EXPECT_EQ(bordered.cursor().shape(), Qt::PointingHandCursor);
    bordered.setEnabled(false);
    EXPECT_EQ(bordered.cursor().shape(), Qt::ArrowCursor);
    // The button is still active here, yet being disabled wins and the fill goes back to plain
    // white.
    EXPECT_EQ(bordered.backgroundColor(), white);
    EXPECT_EQ(bordered.alphaValue(), 0.45);
    // Takes back the dimming alone: the button stays disabled but is drawn at full strength.
    bordered.setDimsWhenDisabled(false);
    EXPECT_EQ(bordered.alphaValue(), 1);

    // Has no parent, as only its image and tooltip are read. The stop glyph is 10 by 10 in a
    // button of 32.
    TobrinRoundButton stop(TobrinRoundButton::Glyph::stop(), "Stop", fill, TobrinPalette::ink(), 32);
    ASSERT_TRUE(stop.image());
    EXPECT_EQ(stop.image()->size(), QSizeF(10, 10));
    EXPECT_EQ(stop.toolTip(), "Stop");
}

TEST_F(TobrinKit, PillButtonsDimWhenDisabledAndTintOnlyWhileEnabled) {
    TobrinPillButton pill("Library", "photo.on.rectangle.angled", &window);
    showActive();
    EXPECT_EQ(pill.height(), 32);
    EXPECT_EQ(pill.accessibleName(), "Library");
    const QColor raised = TobrinPalette::raised().resolve(AppearanceName::light);
    sendEnter(&pill);
    EXPECT_EQ(pill.backgroundColor(), blendColor(raised, ink(), 0.05));
    EXPECT_EQ(pill.borderColor(), TobrinPalette::lineStrong().resolve(AppearanceName::light));
    // No leave event is sent, so the pointer still counts as inside. The fill and border must fall
    // back because of the disabling alone.
    pill.setEnabled(false);
    EXPECT_EQ(pill.backgroundColor(), raised);
    EXPECT_EQ(pill.borderColor(), TobrinPalette::line().resolve(AppearanceName::light));
    EXPECT_EQ(pill.alphaValue(), 0.45);
}

TEST_F(TobrinKit, ReplacingAColumnsViewsWithTheShownListAddsNothing) {
    TobrinColumn column(8, &window);
    column.resize(300, 200);
    // Made without a parent. They are in the column's care until the empty list below hands them
    // back.
    auto* a = new QWidget;
    auto* b = new QWidget;
    auto* c = new QWidget;
    // The fixed policy keeps this view at 40 wide, while the two with the default policy fill the
    // column's 300.
    c->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    c->setFixedSize(40, 10);
    column.replaceArrangedSubviews({a, b, c});
    showActive();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(column.arrangedSubviews(), (std::vector<QWidget*>{a, b, c}));
    EXPECT_EQ(a->width(), 300);
    EXPECT_EQ(c->width(), 40);

    // Installed after the first layout, whose requests would otherwise be counted. It is declared
    // after the column and so goes first; Qt drops a destroyed filter by itself.
    LayoutRequests requests;
    column.installEventFilter(&requests);
    column.replaceArrangedSubviews({a, b, c});
    // Layout requests are posted, not sent. Without this run the count would be 0 whatever the
    // column had done.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(column.arrangedSubviews(), (std::vector<QWidget*>{a, b, c}));

    // A move re-inserts the view where it now belongs; the others stay.
    column.replaceArrangedSubviews({c, a, b});
    EXPECT_EQ(column.arrangedSubviews(), (std::vector<QWidget*>{c, a, b}));
    // Three direct children as before: a move leaves no second copy or leftover holder behind.
    EXPECT_EQ(column.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 3);

    // An empty list takes every view out of the column.
    column.replaceArrangedSubviews({});
    EXPECT_TRUE(column.arrangedSubviews().empty());
    // With no parent left, nothing else will delete the views, so the test does it below.
    EXPECT_EQ(a->parentWidget(), nullptr);
    delete a;
    delete b;
    delete c;
}

TEST_F(TobrinKit, AnEmbeddedViewIsCentredAndNeverLargerThanItsContainer) {
    QWidget container(&window);
    container.resize(200, 100);
    auto* small = new QWidget;
    small->setFixedSize(50, 20);
    embedFilling(small, &container);
    showActive();
    QCoreApplication::sendPostedEvents();
    // Centred means half the spare room on each side: (200 - 50) / 2 = 75 across and (100 - 20) /
    // 2 = 40 down.
    EXPECT_EQ(small->geometry(), QRect(75, 40, 50, 20));

    QWidget narrow(&window);
    narrow.resize(40, 30);
    // Sixty wide letters ask for far more than 40 points, so the label has to be held below the
    // size it would like.
    auto* wide = new QLabel(QString(60, u'w'));
    embedFilling(wide, &narrow);
    // The window is already on screen, and Qt does not show a child added after that by itself.
    narrow.show();
    QCoreApplication::sendPostedEvents();
    EXPECT_LE(wide->width(), 40);
    EXPECT_LE(wide->height(), 30);
}

TEST_F(TobrinKit, TheChipsContentRules) {
    using Chip = TobrinChipView;
    AssistantEntityImage entity{"https://img.test/a.jpg", 300, 200, std::nullopt, std::nullopt};
    // Loading wins over every picture; then an image, an entity's picture, a symbol.
    const Image picture = Image::drawn({4, 4}, false, {});
    // The checks below take away the winner one at a time, which tests the order link by link:
    // spinner, image, picture, symbol, nothing.
    EXPECT_EQ(
        Chip::leadingOf(
            {.title = "a", .entityImage = entity, .image = picture, .symbol = "photo", .loading = true}),
        Chip::Leading::spinner);
    EXPECT_EQ(Chip::leadingOf({.title = "a", .entityImage = entity, .image = picture, .symbol = "photo"}),
              Chip::Leading::image);
    EXPECT_EQ(Chip::leadingOf({.title = "a", .entityImage = entity, .symbol = "photo"}),
              Chip::Leading::picture);
    EXPECT_EQ(Chip::leadingOf({.title = "a", .symbol = "photo"}), Chip::Leading::symbol);
    EXPECT_EQ(Chip::leadingOf({.title = "a"}), Chip::Leading::none);

    Chip loading({.title = "Uploading", .entityImage = entity, .symbol = "photo", .loading = true});
    ASSERT_TRUE(loading.spinner());
    // The entity's picture does not get a view at all while the chip is loading, rather than one
    // hidden behind the spinner.
    EXPECT_FALSE(loading.picture());

    // An entity's picture: its address, placeholder and turn (none is 0), the aspect only when
    // both sides are known; an address that is no URL leaves only the placeholder.
    Chip pictured({.title = "Ridge", .entityImage = entity});
    ASSERT_TRUE(pictured.picture());
    ASSERT_TRUE(pictured.picture()->source());
    EXPECT_EQ(pictured.picture()->source()->url, "https://img.test/a.jpg");
    EXPECT_EQ(pictured.picture()->source()->rotation, 0);
    // 300 wide by 200 high gives 1.5.
    EXPECT_EQ(pictured.picture()->source()->aspect, 1.5);
    // The width is known but the height is not, so no aspect comes out. The bad address does not
    // cost the source its turn of 90.
    Chip unsized({.title = "Ridge",
                  .entityImage = AssistantEntityImage{"not a url", 300, std::nullopt, "LKO2?U%2Tw=w", 90}});
    ASSERT_TRUE(unsized.picture());
    EXPECT_FALSE(unsized.picture()->source()->url);
    EXPECT_FALSE(unsized.picture()->source()->aspect);
    EXPECT_EQ(unsized.picture()->source()->rotation, 90);

    // The remove mark needs both its label and its action.
    int removed = 0;
    Chip labelOnly({.title = "a", .removeLabel = "Remove"});
    Chip actionOnly({.title = "a"}, [&] { ++removed; });
    Chip both({.title = "a", .tone = Chip::Tone::accent, .removeLabel = "Remove a"}, [&] { ++removed; });
    EXPECT_FALSE(labelOnly.removeButton());
    EXPECT_FALSE(actionOnly.removeButton());
    ASSERT_TRUE(both.removeButton());
    EXPECT_EQ(both.removeButton()->accessibleName(), "Remove a");
    both.removeButton()->click();
    EXPECT_EQ(removed, 1);

    // A long title is cut at its end; the chip stays within 240 points and 26 high.
    Chip longChip({.title = std::string(200, 'x'), .symbol = "photo"}, {}, {}, &window);
    showActive();
    // No layout manages the chip, so it has to be told to take the size it wants.
    longChip.adjustSize();
    EXPECT_LE(longChip.width(), 240);
    EXPECT_EQ(longChip.height(), 26);
    // The label works out its cut only once it has its final size, so events run before the shown
    // lines are read.
    QCoreApplication::sendPostedEvents();
    const auto lines = longChip.label()->displayedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(lines[0]).endsWith(QChar(0x2026)));

    // A press runs the click at once; the accessibility press too, and says whether there was one.
    int clicks = 0;
    Chip clickable(
        {.title = "Plan"}, {}, [&] { ++clicks; }, &window);
    // No release follows: the chip acts on the press itself, unlike TobrinClickableView, which
    // waits for the release.
    sendMouse(&clickable, QEvent::MouseButtonPress, {4, 4});
    EXPECT_EQ(clicks, 1);
    const auto* traits = Accessibility::traits(&clickable);
    ASSERT_TRUE(traits);
    EXPECT_EQ(traits->role, QAccessible::Button);
    EXPECT_TRUE(traits->press());
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(Accessibility::traits(&longChip)->role, QAccessible::StaticText);
    // The long chip was given no click action, so the press reports false and the chip is
    // announced as plain text, not as a button.
    EXPECT_FALSE(Accessibility::traits(&longChip)->press());
}

TEST_F(TobrinKit, AClickableViewRunsOnlyASingleClickInside) {
    TobrinClickableView view(&window);
    view.resize(100, 50);
    showActive();
    int clicks = 0;
    // Without an action the press has nothing to run and says so; once one is set, the same call
    // returns true.
    EXPECT_FALSE(view.accessibilityPress());
    view.setOnClick([&] { ++clicks; });
    EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
    // The click counts on the release, and only if the press before it was a single one and the
    // release falls inside the view.
    sendMouse(&view, QEvent::MouseButtonPress, {10, 10});
    sendMouse(&view, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
    EXPECT_EQ(clicks, 1);
    // Released outside: nothing.
    sendMouse(&view, QEvent::MouseButtonPress, {10, 10});
    sendMouse(&view, QEvent::MouseButtonRelease, {150, 10}, Qt::NoButton);
    EXPECT_EQ(clicks, 1);
    // The second click of a double click: nothing.
    sendMouse(&view, QEvent::MouseButtonDblClick, {10, 10});
    // Qt sends the double click in place of a second press, so this release has no ordinary press
    // before it and must not count.
    sendMouse(&view, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(view.accessibilityPress());
    EXPECT_EQ(clicks, 2);
}

TEST_F(TobrinKit, AClickableViewsMenuHoldsItsItemsInOrderAndAPlaceholderLetsClicksThrough) {
    TobrinClickableView view(&window);
    view.resize(100, 50);
    showActive();
    // The items' actions write here by reference, so it is declared before the menu that can run
    // them.
    std::vector<std::string> ran;
    view.setMenuItems([&ran] {
        return std::vector<TobrinMenuItem*>{
            new TobrinMenuItem("Open", "arrow.up.right", [&ran] { ran.push_back("open"); }),
            new TobrinMenuItem("Copy Link", "doc.on.doc", [&ran] { ran.push_back("copy"); })};
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), view.mapToGlobal(QPoint(10, 10)));
    // Delivered directly, so the menu must already exist when this returns. A menu run with exec()
    // would hold the test here until it was closed.
    QApplication::sendEvent(&view, &event);
    auto* menu = view.findChild<QMenu*>();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Open");
    EXPECT_FALSE(menu->actions()[0]->icon().isNull());
    // Triggers the second item, so a mix-up in the order would show as "open" in the list.
    menu->actions()[1]->trigger();
    EXPECT_EQ(ran, std::vector<std::string>{"copy"});
    menu->close();
    // Deleted at once so that the search further down cannot find this menu and take it for a new
    // one.
    delete menu;

    // An empty list leaves the event to the usual handling: no menu of the view's own.
    view.setMenuItems([] { return std::vector<TobrinMenuItem*>{}; });
    QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(10, 10), view.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&view, &again);
    EXPECT_FALSE(view.findChild<QMenu*>());

    QWidget input(&window);
    input.setGeometry(0, 60, 200, 30);
    auto* field = new QLineEdit(&input);
    field->setGeometry(0, 0, 200, 30);
    auto* placeholder = new TobrinPlaceholderField(&input);
    placeholder->setGeometry(0, 0, 200, 30);
    placeholder->raise();
    // The placeholder covers the field and was raised above it. childAt passes over widgets that
    // are transparent for the mouse, so getting the field shows that a click would land there.
    EXPECT_EQ(input.childAt(20, 15), field);
}

TEST_F(TobrinKit, TheTextViewMeasuresAgainOnlyForAWidthChangeAboveHalfAPoint) {
    TobrinTextView view;
    EXPECT_EQ(view.lastWidth(), 0);
    EXPECT_TRUE(view.noteWidth(300));
    // Exactly half a point is not above the limit, so the width is refused and 300 stays the
    // reference. Were refused widths stored, a slow drag in half-point steps would never be
    // measured again.
    EXPECT_FALSE(view.noteWidth(300.5));
    EXPECT_FALSE(view.noteWidth(299.5));
    EXPECT_EQ(view.lastWidth(), 300);
    // 300.6 is 0.6 away from the last accepted width of 300, so it counts.
    EXPECT_TRUE(view.noteWidth(300.6));
    EXPECT_EQ(view.lastWidth(), 300.6);

    // Its height is the text's at that width.
    TobrinMarkdown::Style style{TobrinFont::body(), TobrinPalette::ink(), TobrinPalette::inkSecondary(),
                                TobrinPalette::canvas(), 1.55};
    // Eight words of 40 letters each. They need more lines at 200 wide than at 600, which gives
    // the two heights to compare.
    view.setRendered(TobrinMarkdown::render(QString(40, u'w').append(u' ').repeated(8), style));
    view.noteWidth(200);
    const int narrow = view.sizeHint().height();
    view.noteWidth(600);
    EXPECT_LT(view.sizeHint().height(), narrow);
}

// A long rendering is written a slice at a time, the window getting its events between slices;
// a rendering that extends the last one leaves the blocks it keeps alone.
TEST_F(TobrinKit, TheTextViewWritesALongTextInStepsAndAGrowingOneOnlyAtItsEnd) {
    TobrinMarkdown::Style style{TobrinFont::body(), TobrinPalette::ink(), TobrinPalette::inkSecondary(),
                                TobrinPalette::canvas(), 1.55};
    QStringList paragraphs;
    // Each paragraph is 240 to 280 characters long, which makes about 110,000 in all, far more
    // than is written in one go.
    for (int i = 0; i < 400; ++i) {
        paragraphs << QStringLiteral("Paragraph %1 ").arg(i).repeated(20);
    }
    const QString text = paragraphs.join(QStringLiteral("\n\n"));
    TobrinTextView view;
    view.noteWidth(400);
    view.setRendered(TobrinMarkdown::render(text, style));
    // Only the first slice is in the document now, and the rest waits for events. The bound of two
    // steps leaves room for a slice that runs past its nominal length.
    EXPECT_FALSE(view.isWritten());
    EXPECT_LE(view.document()->characterCount(), 2 * TobrinTextView::stepCharacters);
    // Each round lets the view write more. The limit of 100 makes a view that never finishes fail
    // the test instead of hanging it.
    for (int round = 0; round < 100 && !view.isWritten(); ++round) {
        QApplication::processEvents();
    }
    ASSERT_TRUE(view.isWritten());
    EXPECT_EQ(view.document()->toPlainText(), view.rendered()->plainText());

    // Qt raises a block's revision when the block changes, so an equal number later shows that the
    // first paragraph was not written again.
    const int firstRevision = view.document()->firstBlock().revision();
    // Covers both ways a reply grows: more words in its last paragraph and a new paragraph after
    // it.
    const QString longer = text + QStringLiteral(" and more\n\nA new paragraph");
    view.setRendered(TobrinMarkdown::extend(*view.rendered(), longer, style));
    // No events were run since the new rendering was set: an addition this short is written at
    // once.
    EXPECT_TRUE(view.isWritten());
    EXPECT_EQ(view.document()->firstBlock().revision(), firstRevision);
    // Extending must end in the same text as rendering the longer source from the start.
    EXPECT_EQ(view.document()->toPlainText(), TobrinMarkdown::render(longer, style).plainText());
}

namespace {

// Whatever the desktop would be asked to open, by scheme.
struct DesktopOpener : QObject {
    Q_OBJECT
public:
    QStringList opened;
    // The handlers hold for the whole process, so one object catches what any view passes to the
    // desktop. Qt calls the slot by its name, "open", which is why the class needs Q_OBJECT and
    // this file its moc include.
    DesktopOpener() {
        for (const char* scheme : {"file", "javascript", "smb", "http", "https", "mailto"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
        }
    }
    // Has to undo the same schemes as the constructor sets, or Qt would be left with a handler
    // whose object is gone.
    ~DesktopOpener() override {
        for (const char* scheme : {"file", "javascript", "smb", "http", "https", "mailto"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

// Clicks the first link of the view's text as the user would.
void clickLink(TobrinTextView& view) {
    QTextDocument* doc = view.document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().isAnchor()) {
                continue;
            }
            QTextCursor cursor(doc);
            // One past the start puts the cursor behind the link's first letter, well inside the
            // link and not on its edge.
            cursor.setPosition(it.fragment().position() + 1);
            // cursorRect answers in the viewport's coordinates, so the events go to the viewport
            // and not to the view.
            const QPoint at = view.cursorRect(cursor).center();
            QWidget* target = view.viewport();
            sendMouse(target, QEvent::MouseButtonPress, at);
            sendMouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
            return;
        }
    }
    // Without this failure a text with no link would pass the checks that nothing was opened, as
    // nothing had been clicked.
    ADD_FAILURE() << "no link in the view";
}

} // namespace

TEST_F(TobrinKit, TheTextViewOpensNoLinkItselfAndPassesOnlyWebAndMailLinks) {
    DesktopOpener desktop;
    TobrinMarkdown::Style style{TobrinFont::body(), TobrinPalette::ink(), TobrinPalette::inkSecondary(),
                                TobrinPalette::canvas(), 1.55};
    TobrinTextView view;
    view.setParent(&window);
    view.resize(380, 120);
    showActive();

    QList<QUrl> handled;
    // The links are tried without a subscriber and with one, as the view could fall back to the
    // desktop in the first case or pass them on in the second.
    for (bool withHandler : {false, true}) {
        // Lives for one round, so the subscription ends with it.
        Lifetime subscriber;
        if (withHandler) {
            view.onOpenLink.subscribe(subscriber, [&](const QUrl& u) { handled << u; });
        }
        for (const char* link :
             {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "FILE:///x"}) {
            view.setRendered(
                TobrinMarkdown::render(QStringLiteral("[here](%1)").arg(QString::fromUtf8(link)), style));
            // Lets the new text be laid out before the click is aimed at it.
            QCoreApplication::sendPostedEvents();
            clickLink(view);
        }
    }
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_TRUE(desktop.opened.isEmpty()) << desktop.opened.join(", ").toStdString();

    // Without a subscriber a web link opens nothing either; with two it reaches each once, and
    // one whose lifetime has ended no more.
    view.setRendered(TobrinMarkdown::render(QStringLiteral("[site](https://example.test/a)"), style));
    clickLink(view);
    EXPECT_TRUE(desktop.opened.isEmpty());
    Lifetime first;
    QList<QUrl> second;
    view.onOpenLink.subscribe(first, [&](const QUrl& u) { handled << u; });
    {
        Lifetime ended;
        view.onOpenLink.subscribe(ended, [&](const QUrl& u) { second << u; });
        clickLink(view);
    }
    // The inner subscriber's lifetime ended with its block, so only the first hears this click: it
    // has two links in the end, the other one.
    clickLink(view);
    ASSERT_EQ(handled.size(), 2);
    EXPECT_EQ(handled[0], QUrl("https://example.test/a"));
    EXPECT_EQ(second, QList<QUrl>{QUrl("https://example.test/a")});
    EXPECT_TRUE(desktop.opened.isEmpty());
    // The scheme counts in any case, and a link without one, such as a path, is passed on too.
    EXPECT_TRUE(TobrinTextView::isPassedOn(QUrl("MAILTO:me@example.test")));
    EXPECT_TRUE(TobrinTextView::isPassedOn(QUrl("/users/me")));
}

TEST_F(TobrinKit, ARepliesPictureIsNeverFetched) {
    QTcpServer server;
    // Gives no port, so the system picks a free one, which goes into both picture addresses below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    TobrinMarkdown::Style style{TobrinFont::body(), TobrinPalette::ink(), TobrinPalette::inkSecondary(),
                                TobrinPalette::canvas(), 1.55};
    TobrinTextView view;
    view.setParent(&window);
    view.resize(380, 120);
    // Both ways to name a picture are tried. The Markdown one leaves its alt text "a", and the tag
    // stays in the reply as literal text.
    view.setRendered(TobrinMarkdown::render(
        QStringLiteral("![a](http://127.0.0.1:%1/x.png) <img src=\"http://127.0.0.1:%1/y.png\">")
            .arg(server.serverPort()),
        style));
    // Showing and grabbing make the view paint, the moment at which a document would ask for its
    // pictures.
    showActive();
    (void)view.grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.document()->toPlainText(),
              QStringLiteral("a <img src=\"http://127.0.0.1:%1/y.png\">").arg(server.serverPort()));
    // Waits up to 20 milliseconds; false means that nothing has connected.
    EXPECT_FALSE(server.waitForNewConnection(20));
}

TEST_F(TobrinKit, ViewsDoNothingOnceTheirHostIsGone) {
    // Made with new so that the test can end the host's life while the card and its action live
    // on.
    auto* host = new korvane::testing::RecordingTobrinHost;
    TobrinHostRef ref(host);
    TobrinClickableView card(&window);
    card.resize(100, 40);
    // The action keeps a copy of the reference and not the host's address. ask() runs the inner
    // function only while there is a host to hand it.
    card.setOnClick([ref] { ref.ask([](TobrinHost& h) { h.openScreen(ScreenRoute::photo("12")); }); });
    EXPECT_TRUE(card.accessibilityPress());
    ASSERT_EQ(host->screens.size(), 1u);
    EXPECT_EQ(host->screens[0], ScreenRoute::photo("12"));
    delete host;
    // The reference notices the deletion by itself: nobody has reset it.
    EXPECT_FALSE(ref);
    // The click still lands; the request goes nowhere.
    EXPECT_TRUE(card.accessibilityPress());
}

#include "TobrinKitTests.moc"
