#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/LinkButton.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "UI/Appearance.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A window of one control of each kind on the brand background, laid out as a screen lays them,
// Tab walking it in reading order.
struct RingWindow final : QWidget {
    bool focusNextPrevChild(bool next) override { return moveFocusInReadingOrder(*this, {this}, next); }
};

struct Ring {
    std::string name;
    std::function<QWidget*(QWidget*)> make;
    // A text field shows its caret and its own frame while it has the keyboard.
    bool drawnAsBefore = true;
};

std::vector<Ring> kinds() {
    return {
        {"primary",
         [](QWidget* p) {
             return new PillButton("Add Files…", std::nullopt, PillButton::Tone::primary,
                                   PillButton::Size::regular, p);
         }},
        {"secondary",
         [](QWidget* p) {
             return new PillButton("Choose Card…", std::nullopt, PillButton::Tone::secondary,
                                   PillButton::Size::regular, p);
         }},
        {"plain",
         [](QWidget* p) {
             return new PillButton("Inspector", "sidebar.right", PillButton::Tone::plain,
                                   PillButton::Size::regular, p);
         }},
        {"destructive",
         [](QWidget* p) {
             return new PillButton("Delete…", std::nullopt, PillButton::Tone::destructive,
                                   PillButton::Size::regular, p);
         }},
        {"chip",
         [](QWidget* p) {
             auto* chip = new ChipPopUpButton(false, p);
             chip->addItem(QStringLiteral("8 photos at a time"));
             return chip;
         }},
        {"segmented",
         [](QWidget* p) {
             auto* picker = new SegmentedPicker({"Spots", "Where I shot"},
                                                SegmentedPicker::TrackingMode::selectOne, nullptr, p);
             picker->setSelectedSegment(0);
             return picker;
         }},
        {"switch", [](QWidget* p) { return new SwitchButton("Open at login", nullptr, p); }},
        {"link", [](QWidget* p) { return new LinkButton("Privacy Policy", p); }},
        {"field", [](QWidget* p) { return new QLineEdit(p); }, false},
    };
}

int accentDistance(QColor colour, QColor accent) {
    return std::abs(colour.red() - accent.red()) + std::abs(colour.green() - accent.green()) +
           std::abs(colour.blue() - accent.blue());
}

} // namespace

// Every kind of control, light and dark, shows the ring after Tab: an accent line in the band 2 to
// 4 pixels outside the control (so a filled button's own edge never hides it), the control itself
// drawn as it was; a click that gives a control the keyboard shows none.
TEST(FocusRing, EveryKindOfControlShowsItsRingOutsideItselfAfterTabOnly) {
    Brand::registerFonts(korvane::testing::brandFontsFolder());
    FocusRing::install();
    for (AppearanceName appearance : {AppearanceName::light, AppearanceName::dark}) {
        const std::string look = Brand::isDark(appearance) ? "dark" : "light";
        RingWindow window;
        Appearance::set(&window, appearance);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Brand::background().resolve(&window));
        window.setPalette(palette);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(16);
        std::vector<QWidget*> controls;
        for (const Ring& kind : kinds()) {
            auto* row = new QHBoxLayout;
            QWidget* control = kind.make(&window);
            control->setAccessibleName(QString::fromStdString(kind.name));
            row->addWidget(control);
            row->addStretch(1);
            column->addLayout(row);
            controls.push_back(control);
        }
        window.resize(320, 560);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const QImage unfocused = window.grab().toImage();
        const QColor accent = Brand::accent().resolve(&window);

        // A click's focus: no ring anywhere.
        controls.front()->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(controls.front(), Qt::LeftButton, {}, QPoint(2, 2));
        controls.front()->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(window.grab().toImage(), unfocused) << look << ": a click showed a ring";
        controls.back()->setFocus(Qt::MouseFocusReason);

        for (std::size_t i = 0; i < controls.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* control = controls[i];
            ASSERT_EQ(QApplication::focusWidget(), control) << look << " " << kinds()[i].name;
            const QImage ringed = window.grab().toImage();
            const QRect frame(control->mapTo(&window, QPoint(0, 0)), control->size());
            const std::string name = look + " " + kinds()[i].name;
            // The control as it was: its straight middle and its middle rows (the ring of a capsule
            // passes through the corners of its bounds, outside the capsule).
            const int h = frame.height();
            const std::vector<QRect> inside{frame.adjusted(h / 2, 0, -h / 2, 0),
                                            frame.adjusted(0, h / 3, 0, -h / 3)};
            for (const QRect part : kinds()[i].drawnAsBefore ? inside : std::vector<QRect>{}) {
                EXPECT_EQ(ringed.copy(part), unfocused.copy(part)) << name << ": the ring covers the control";
            }
            // Above and below the middle, 3 pixels out: the accent, where before there was none.
            for (const QPoint at : {QPoint(frame.center().x(), frame.top() - 3),
                                    QPoint(frame.center().x(), frame.bottom() + 3)}) {
                EXPECT_LT(accentDistance(ringed.pixelColor(at), accent), 40) << name;
                EXPECT_GT(accentDistance(unfocused.pixelColor(at), accent), 90) << name;
            }
            // The gap: the background, untouched, between the control and its ring.
            const QPoint gap(frame.center().x(), frame.top() - 1);
            EXPECT_EQ(ringed.pixel(gap), unfocused.pixel(gap)) << name;
            ASSERT_TRUE(ringed.save(QDir(QStringLiteral(KORVANE_TEST_BINARY_DIR))
                                        .filePath(QString::fromStdString("focus-ring-" + look + "-" +
                                                                         kinds()[i].name + ".png"))));
        }
    }
}

// A list that fills the window to its edges, as it fills its pane, has its ring drawn just inside
// the window rather than against or past its edge; the list's middle stays as it was.
TEST(FocusRing, AListReachingTheWindowsEdgeHasItsRingInside) {
    FocusRing::install();
    RingWindow window;
    Appearance::set(&window, AppearanceName::light);
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* first = new QLineEdit(&window);
    column->addWidget(first);
    auto* list = new QListWidget(&window);
    list->setFrameShape(QFrame::NoFrame);
    list->addItem(QStringLiteral("Trip 1"));
    column->addWidget(list, 1);
    window.resize(300, 240);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus(Qt::MouseFocusReason);
    const QImage unfocused = window.grab().toImage();
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    const QImage ringed = window.grab().toImage();
    const QColor accent = Brand::accent().resolve(&window);
    const int middle = window.height() / 2;
    const int ring = int(FocusRingGeometry::edgeInset + FocusRingGeometry::lineWidth / 2);
    // The line lies edgeInset inside the window's left, right and bottom edges, where the list
    // meets them; the outermost column and row stay the window's own.
    for (const QPoint at : {QPoint(ring, middle), QPoint(window.width() - 1 - ring, middle),
                            QPoint(window.width() / 2, window.height() - 1 - ring)}) {
        EXPECT_LT(accentDistance(ringed.pixelColor(at), accent), 40) << at.x() << "," << at.y();
    }
    for (const QPoint at : {QPoint(0, middle), QPoint(window.width() - 1, middle),
                            QPoint(window.width() / 2, window.height() - 1)}) {
        EXPECT_EQ(ringed.pixel(at), unfocused.pixel(at)) << at.x() << "," << at.y();
    }
    EXPECT_EQ(ringed.pixel(window.width() / 2, middle), unfocused.pixel(window.width() / 2, middle));
}

// Arrows move the choice inside a segmented control that holds the keyboard; Tab leaves it.
TEST(FocusRing, ArrowsMoveInsideASegmentedControlAndTabLeavesIt) {
    FocusRing::install();
    RingWindow window;
    auto* row = new QHBoxLayout(&window);
    int chosen = 0;
    auto* picker = new SegmentedPicker(
        {"Live view", "Card", "Info"}, SegmentedPicker::TrackingMode::selectOne,
        [&](SegmentedPicker& p) { chosen = p.selectedSegment(); }, &window);
    picker->setSelectedSegment(0);
    auto* after = new PillButton("Connect", std::nullopt, PillButton::Tone::primary,
                                 PillButton::Size::regular, &window);
    row->addWidget(picker);
    row->addWidget(after);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), picker);
    QTest::keyClick(picker, Qt::Key_Right);
    QTest::keyClick(picker, Qt::Key_Right);
    EXPECT_EQ(chosen, 2);
    QTest::keyClick(picker, Qt::Key_Left);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(QApplication::focusWidget(), picker);
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    QTest::keyClick(after, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), picker);
}

// Reading order groups what a column holds: a tall side pane beside a bar and a grid does not pull
// the bar's controls after the grid, and a form's second field on a line comes before the line
// below.
TEST(FocusRing, ReadingOrderKeepsColumnsAndLinesTogether) {
    RingWindow window;
    window.resize(600, 400);
    auto place = [&](QWidget* parent, const char* name, QRect frame, Qt::FocusPolicy policy = Qt::TabFocus) {
        auto* widget = new QWidget(parent);
        widget->setObjectName(name);
        widget->setGeometry(frame);
        widget->setFocusPolicy(policy);
        return widget;
    };
    QWidget* page = place(&window, "page", {0, 0, 400, 400}, Qt::NoFocus);
    QWidget* bar = place(page, "bar", {0, 0, 400, 40}, Qt::NoFocus);
    place(bar, "chip 1", {10, 8, 60, 24});
    place(bar, "chip 2", {80, 8, 60, 24});
    place(page, "grid", {0, 40, 400, 360});
    QWidget* side = place(&window, "side", {400, 0, 200, 400}, Qt::NoFocus);
    place(side, "field", {10, 20, 120, 24});
    place(side, "port", {140, 20, 50, 24});
    place(side, "below", {10, 60, 120, 24});
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::vector<std::string> order;
    window.setFocus();
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(moveFocusInReadingOrder(window, {&window}, true));
        ASSERT_TRUE(QApplication::focusWidget());
        order.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"chip 1", "chip 2", "grid", "field", "port", "below", "chip 1"}));
}
