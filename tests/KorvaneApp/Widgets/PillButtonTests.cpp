#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "UI/ImageView.h"
#include "UI/SymbolImage.h"
#include "testing/qt/PaintCounter.h"

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

class CountingPill : public PillButton {
public:
    using PillButton::PillButton;
    int contentUpdates = 0;

protected:
    void updateContent() override {
        ++contentUpdates;
        PillButton::updateContent();
    }
};

using Pills = KitFixture;

} // namespace

TEST_F(Pills, IconOnlyPillsAreSquareCapsulesWithoutALabelOfTheirOwn) {
    PillButton regular("", "arrow.clockwise");
    PillButton small("", "arrow.clockwise", PillButton::Tone::secondary, PillButton::Size::small);
    EXPECT_EQ(regular.sizeHint(), QSize(28, 28));
    EXPECT_EQ(small.sizeHint(), QSize(24, 24));
    EXPECT_EQ(regular.imagePosition(), PillButton::ImagePosition::imageOnly);
    EXPECT_TRUE(regular.accessibleName().isEmpty());
    regular.resize(regular.sizeHint());
    EXPECT_EQ(regular.cornerRadius(), 14);
    EXPECT_EQ(focusRingOutline(regular), FocusRingOutline::capsule());
}

TEST_F(Pills, ASymbolBeforeTheTitleIsSeparatedByOneSpaceThatTheTitleDoesNotCarry) {
    PillButton pill("Retry", "arrow.clockwise");
    EXPECT_EQ(pill.displayedTitle(), " Retry");
    EXPECT_EQ(pill.title(), "Retry");
    EXPECT_EQ(pill.imagePosition(), PillButton::ImagePosition::imageLeading);
    EXPECT_EQ(pill.accessibleName(), "Retry");
    EXPECT_EQ(pill.sizeHint().height(), 28);

    PillButton unknown("Retry", "no.such.symbol");
    EXPECT_FALSE(unknown.image());
    EXPECT_EQ(unknown.displayedTitle(), "Retry");
    EXPECT_EQ(unknown.imagePosition(), PillButton::ImagePosition::noImage);
    EXPECT_LT(unknown.sizeHint().width(), pill.sizeHint().width());
    PillButton plainTitle("Retry");
    EXPECT_EQ(unknown.sizeHint(), plainTitle.sizeHint());
}

TEST_F(Pills, SettingTheSameTitleAgainDoesNotRebuild) {
    CountingPill pill("Load more");
    int before = pill.contentUpdates;
    pill.setTitle("Load more");
    EXPECT_EQ(pill.contentUpdates, before);
    pill.setTitle("Load all");
    EXPECT_EQ(pill.contentUpdates, before + 1);
}

TEST_F(Pills, ControlSizesMapToTheTwoPillSizes) {
    CountingPill pill("Add");
    pill.setControlSize(ControlSize::mini);
    EXPECT_EQ(pill.size(), PillButton::Size::small);
    EXPECT_EQ(pill.sizeHint().height(), 24);
    int before = pill.contentUpdates;
    pill.setControlSize(ControlSize::small);
    EXPECT_EQ(pill.contentUpdates, before) << "the same size does not rebuild";
    pill.setControlSize(ControlSize::large);
    EXPECT_EQ(pill.size(), PillButton::Size::regular);
    EXPECT_EQ(pill.sizeHint().height(), 28);
}

TEST_F(Pills, FillsPerToneAtRestUnderHoverAndWhilePressed) {
    auto* secondary =
        new PillButton("Back", std::nullopt, PillButton::Tone::secondary, PillButton::Size::regular, &window);
    auto* primary =
        new PillButton("Add", std::nullopt, PillButton::Tone::primary, PillButton::Size::regular, &window);
    auto* plain =
        new PillButton("Skip", std::nullopt, PillButton::Tone::plain, PillButton::Size::regular, &window);
    auto* destructive = new PillButton("Delete", std::nullopt, PillButton::Tone::destructive,
                                       PillButton::Size::regular, &window);
    showActive();

    EXPECT_EQ(secondary->fillColor(), rgb(0xF5F5F5));
    EXPECT_EQ(secondary->borderColor(), rgb(0xE5E5E5));
    EXPECT_EQ(destructive->titleColor(), rgb(0xC8341F));
    EXPECT_EQ(primary->titleColor(), rgb(0xFFFFFF));
    EXPECT_EQ(plain->fillColor().alpha(), 0);
    EXPECT_EQ(plain->borderColor().alpha(), 0);

    secondary->setHighlighted(true);
    EXPECT_EQ(secondary->fillColor(), blendColor(rgb(0xF5F5F5), rgb(0x0A0A0A), 0.10));
    primary->setHighlighted(true);
    EXPECT_EQ(primary->fillColor(), blendColor(rgb(0x5753D4), QColor(Qt::black), 0.10));
    EXPECT_EQ(primary->borderColor(), primary->fillColor());
    plain->setHighlighted(true);
    EXPECT_NEAR(plain->fillColor().alphaF(), 0.12, 0.003);

    sendEnter(destructive);
    EXPECT_TRUE(destructive->isHovering());
    EXPECT_EQ(destructive->fillColor(), blendColor(rgb(0xF5F5F5), rgb(0x0A0A0A), 0.05));
    sendLeave(destructive);
    EXPECT_EQ(destructive->fillColor(), rgb(0xF5F5F5));

    // A real click presses and releases, and the fill follows.
    QSignalSpy clicked(secondary, &QAbstractButton::clicked);
    secondary->setHighlighted(false);
    secondary->resize(secondary->sizeHint());
    sendMouse(secondary, QEvent::MouseButtonPress, {5, 5});
    EXPECT_EQ(secondary->fillColor(), blendColor(rgb(0xF5F5F5), rgb(0x0A0A0A), 0.10));
    sendMouse(secondary, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    EXPECT_EQ(secondary->fillColor(), rgb(0xF5F5F5));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(Pills, DisabledPillsAreFadedShowNoHoverAndKeepTheHoverFlag) {
    auto* pill = new PillButton("Retry", std::nullopt, PillButton::Tone::secondary, PillButton::Size::regular,
                                &window);
    showActive();
    Qt::CursorShape cursor = pill->cursor().shape();
    pill->setEnabled(false);
    EXPECT_EQ(pill->alphaValue(), 0.45);
    sendEnter(pill);
    EXPECT_TRUE(pill->isHovering());
    EXPECT_EQ(pill->fillColor(), rgb(0xF5F5F5)) << "no hover tint while disabled";
    pill->setEnabled(true);
    EXPECT_EQ(pill->alphaValue(), 1.0);
    EXPECT_EQ(pill->fillColor(), blendColor(rgb(0xF5F5F5), rgb(0x0A0A0A), 0.05));
    EXPECT_EQ(pill->cursor().shape(), cursor);
}

TEST_F(Pills, SwitchingAppearanceReResolvesFillBorderAndTitle) {
    auto* pill =
        new PillButton("Back", std::nullopt, PillButton::Tone::secondary, PillButton::Size::regular, &window);
    auto* primary =
        new PillButton("Add", std::nullopt, PillButton::Tone::primary, PillButton::Size::regular, &window);
    showActive();
    Appearance::setSystem(AppearanceName::dark);
    EXPECT_EQ(pill->fillColor(), rgb(0x1A1A1A));
    EXPECT_EQ(pill->borderColor(), rgb(0x262626));
    EXPECT_EQ(pill->titleColor(), rgb(0xF5F5F5));
    EXPECT_EQ(primary->fillColor(), rgb(0xA8A6FF));
    EXPECT_EQ(primary->titleColor(), rgb(0x0B0B0D));
    Appearance::set(&window, AppearanceName::light);
    EXPECT_EQ(pill->fillColor(), rgb(0xF5F5F5));
    EXPECT_EQ(primary->fillColor(), rgb(0x5753D4));
}

TEST_F(Pills, ChipsAreColouredOnceShownAndFollowSizeHoverAndPress) {
    auto* chip = new ChipPopUpButton(false);
    chip->addItems({"All", "Waiting", "Failed uploads"});
    EXPECT_FALSE(chip->fillColor()) << "no fill before the chip is in a window";
    chip->setParent(&window);
    showActive();
    chip->show();
    ASSERT_TRUE(chip->fillColor());
    EXPECT_EQ(*chip->fillColor(), rgb(0xF5F5F5));
    EXPECT_EQ(chip->borderColor(), rgb(0xE5E5E5));
    EXPECT_EQ(chip->sizeHint().height(), 28);
    chip->setControlSize(ControlSize::mini);
    EXPECT_EQ(chip->sizeHint().height(), 24);

    ChipPopUpButton single(false);
    single.addItem("Failed uploads");
    EXPECT_EQ(chip->sizeHint().width(), single.sizeHint().width()) << "as wide as the widest item";

    sendEnter(chip);
    EXPECT_EQ(*chip->fillColor(), blendColor(rgb(0xF5F5F5), rgb(0x0A0A0A), 0.05));
    chip->setHighlighted(true);
    EXPECT_EQ(*chip->fillColor(), blendColor(rgb(0xF5F5F5), rgb(0x0A0A0A), 0.10));
    chip->setHighlighted(false);
    chip->setEnabled(false);
    EXPECT_EQ(chip->alphaValue(), 0.5);

    chip->resize(chip->sizeHint().width(), 28);
    QRect chevron = chip->chevron()->geometry();
    EXPECT_EQ(chip->width() - chevron.right() - 1, 11);
    EXPECT_NEAR(chevron.center().y() + 0.5, 14.5, 1.0);
    EXPECT_EQ(chip->cell().titleRect(QRectF(0, 0, 100, 28)), QRectF(5, 0, 69, 28));
}

// An item added, renamed or removed sizes the chip in its row in the rounds that follow the
// change, and the chip is painted for it then and not once more later.
TEST_F(Pills, AChipFollowsItsItemsAtOnceAndIsNotPaintedLater) {
    auto* row = new QHBoxLayout(&window);
    auto* chip = new ChipPopUpButton(false);
    row->addWidget(chip);
    row->addStretch();
    chip->addItem("All");
    showActive();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintCounter::runRounds(3);
    const struct {
        const char* change;
        std::function<void()> make;
    } steps[] = {
        {"added", [&] { chip->addItem("Failed uploads"); }},
        {"renamed", [&] { chip->setItemText(1, "Waiting"); }},
        {"removed", [&] { chip->removeItem(1); }},
        {"cleared and filled",
         [&] {
             chip->clear();
             chip->addItems({"All", "Waiting", "Failed uploads"});
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        const int before = chip->width();
        PaintCounter paints(chip);
        step.make();
        PaintCounter::runRounds(2);
        EXPECT_EQ(chip->width(), chip->sizeHint().width());
        EXPECT_NE(chip->width(), before);
        EXPECT_GT(paints.count(), 0);
        const int painted = paints.count();
        // Past any timer a combo box sets for itself when its items change.
        QTest::qWait(60);
        PaintCounter::runRounds(2);
        EXPECT_EQ(paints.count(), painted);
    }
}

TEST_F(Pills, APullDownChipKeepsItsFirstItemAsTitle) {
    ChipPopUpButton chip(true);
    chip.addItems({"Actions", "Retry all", "Clear"});
    chip.setCurrentIndex(2);
    EXPECT_EQ(chip.displayedTitle(), "Actions");
}

TEST_F(Pills, AChipDrawsItsImageBeforeItsTitleAndAloneWhenTheTitleIsEmpty) {
    const auto symbol = SymbolImage::named("line.3.horizontal.decrease", 12);
    ASSERT_TRUE(symbol);
    // Dark ink pixels inside a rectangle of the chip as drawn.
    const auto inked = [](ChipPopUpButton& chip, const QRectF& area) {
        const QImage image = chip.grab().toImage();
        int count = 0;
        for (int y = static_cast<int>(area.top()); y < static_cast<int>(area.bottom()); ++y) {
            for (int x = static_cast<int>(area.left()); x < static_cast<int>(area.right()); ++x) {
                count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        return count;
    };
    for (const QString& title : {QString(), QString("Waiting")}) {
        auto* chip = new ChipPopUpButton(true, &window);
        chip->addItems({title, "All", "Waiting"});
        const int plainWidth = chip->sizeHint().width();
        chip->setImage(symbol);
        showActive();
        chip->show();
        chip->resize(chip->sizeHint());
        const QRectF image = chip->imageRect();
        EXPECT_EQ(image.size(), symbol->size());
        EXPECT_EQ(image.left(), 11) << "where the title would start";
        EXPECT_GT(inked(*chip, image), 0) << title.toStdString();
        EXPECT_NEAR(chip->sizeHint().width(), plainWidth + symbol->size().width() + (title.isEmpty() ? 0 : 4),
                    1);
        // The title moves after the image instead of under it.
        const QRectF after(image.right() + 4, 0, chip->width() - 26 - image.right() - 4, chip->height());
        EXPECT_EQ(inked(*chip, after) > 0, !title.isEmpty()) << title.toStdString();
        delete chip;
    }
}
