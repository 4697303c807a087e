#include "UI/Font.h"
#include "UI/Label.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

const std::string kLong = "The quick brown fox jumps over the lazy dog near the riverbank";

std::string ellipsis() {
    return "\u2026";
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(Label, SingleLineModesTruncateWhereAsked) {
    Label label(kLong);
    label.setFont(Font::system(13, FontWeight::regular()));
    double natural = label.measure(0).width();
    ASSERT_GT(natural, 150);

    label.setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    auto tail = label.displayedLines(120);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_TRUE(endsWith(tail[0], ellipsis()));
    EXPECT_EQ(tail[0].rfind("The quick", 0), 0u);
    EXPECT_LE(label.measure(120).width(), 120);

    label.setLineBreakMode(Label::LineBreakMode::byTruncatingHead);
    auto head = label.displayedLines(120);
    EXPECT_EQ(head[0].rfind(ellipsis(), 0), 0u);
    EXPECT_TRUE(endsWith(head[0], "riverbank"));

    label.setLineBreakMode(Label::LineBreakMode::byTruncatingMiddle);
    auto middle = label.displayedLines(120);
    EXPECT_NE(middle[0].find(ellipsis()), std::string::npos);
    EXPECT_EQ(middle[0].rfind("The", 0), 0u);
    EXPECT_TRUE(endsWith(middle[0], "bank"));

    label.setLineBreakMode(Label::LineBreakMode::byClipping);
    EXPECT_EQ(label.displayedLines(120), std::vector<std::string>{kLong});

    // A text that fits is shown whole, and never wraps in a single-line mode.
    label.setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    EXPECT_EQ(label.displayedLines(natural + 1), std::vector<std::string>{kLong});
    EXPECT_EQ(label.sizeHint().height(), static_cast<int>(label.lineHeight()));
}

TEST(Label, WrappingHonoursLineLimitAndTruncatesTheLastVisibleLine) {
    Label label(kLong);
    label.setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    auto all = label.displayedLines(100);
    ASSERT_GE(all.size(), 3u);
    for (const auto& line : all) {
        EXPECT_EQ(line.find(ellipsis()), std::string::npos);
    }
    EXPECT_EQ(label.heightForWidth(100), static_cast<int>(label.lineHeight() * all.size()));

    label.setMaximumNumberOfLines(2);
    label.setTruncatesLastVisibleLine(true);
    auto limited = label.displayedLines(100);
    ASSERT_EQ(limited.size(), 2u);
    EXPECT_EQ(limited[0], all[0]);
    EXPECT_TRUE(endsWith(limited[1], ellipsis()));

    // The intrinsic size follows the preferred wrapping width.
    label.setMaximumNumberOfLines(0);
    label.setPreferredMaxLayoutWidth(100);
    EXPECT_LE(label.sizeHint().width(), 100);
    EXPECT_EQ(label.sizeHint().height(), label.heightForWidth(100));
}

TEST(Label, AWrappingLabelBreaksAtEveryLineFeed) {
    Label label("Version: 0.1.0\nRuntime: Qt\nPlatform: linux");
    label.setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    const std::vector<std::string> expected{"Version: 0.1.0", "Runtime: Qt", "Platform: linux"};
    EXPECT_EQ(label.displayedLines(1000), expected);
    EXPECT_EQ(label.heightForWidth(1000), static_cast<int>(label.lineHeight() * 3));
    // A single-line label keeps one line.
    label.setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
    EXPECT_EQ(label.displayedLines(1000).size(), 1u);
}

TEST(Label, LowCompressionResistanceYieldsWidthInALayout) {
    QWidget row;
    row.resize(160, 30);
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new Label(kLong);
    auto* neighbour = new Label("Neighbour");
    label->setHorizontalCompressionResistance(250);
    layout->addWidget(label);
    layout->addWidget(neighbour);
    row.show();
    layout->activate();
    EXPECT_GE(neighbour->width(), neighbour->sizeHint().width());
    EXPECT_LT(label->width(), label->sizeHint().width());
    auto lines = label->displayedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(endsWith(lines[0], ellipsis()));
}

TEST(Label, TabularDigitsKeepEveryDigitTheSameWidth) {
    Label label("1");
    label.setFont(Font::system(13, FontWeight::medium()).withTabularDigits());
    double one = label.measure(0).width();
    label.setText("8");
    EXPECT_EQ(label.measure(0).width(), one);
    label.setText("11:11");
    double ones = label.measure(0).width();
    label.setText("88:88");
    EXPECT_EQ(label.measure(0).width(), ones);
}

TEST(Label, AccessibilityLabelDefaultsToTheText) {
    Label label("Your photography");
    EXPECT_EQ(label.accessibilityLabel(), "Your photography");
    label.setAccessibilityLabel("Photography");
    EXPECT_EQ(label.accessibilityLabel(), "Photography");
}

// A selectable label's text is taken by a drag from one point to another, by a double click for a
// word or by Select All, and Ctrl+C copies it. The ellipsis of a truncated line stands for what
// it hides, so selecting across it copies the whole text. A selectable label takes the keyboard
// on a click only, never by Tab, and a plain label takes no selection at all.
TEST(Label, ASelectableLabelsTextIsSelectedByDragWordOrAllAndCopied) {
    const std::string refusal = "Sign-in refused: the server answered 403 (Trace ID: 7f3a-22)";
    QWidget window;
    auto* label = new Label(refusal, &window);
    label->setFont(Font::system(13, FontWeight::regular()));
    label->setSelectable(true);
    label->setGeometry(10, 10, static_cast<int>(label->measure(0).width()) + 4, 20);
    window.resize(600, 60);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(label->focusPolicy(), Qt::ClickFocus);

    // From the left edge to just past "refused", drawn where the text lies.
    const int past = static_cast<int>(std::ceil(label->measure(0).width())) + 2;
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(0, 10));
    QTest::mouseMove(label, QPoint(past, 10));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(past, 10));
    EXPECT_EQ(label->selectedText(), refusal);
    EXPECT_TRUE(label->hasFocus());
    QApplication::clipboard()->clear();
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), refusal);

    // The word under a double click.
    const QString text = QString::fromStdString(refusal);
    QFontMetricsF metrics(Font::system(13, FontWeight::regular()).qfont());
    const double at = metrics.horizontalAdvance(text.left(text.indexOf(u"403") + 1));
    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(static_cast<int>(at), 10));
    EXPECT_EQ(label->selectedText(), "403");

    // Truncated: the selection across the ellipsis takes what it hides.
    label->resize(120, 20);
    ASSERT_NE(label->displayedLines()[0].find("\u2026"), std::string::npos);
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(0, 10));
    QTest::mouseMove(label, QPoint(119, 10));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(119, 10));
    EXPECT_EQ(label->selectedText(), refusal);
    // A wrapped label selects across its lines.
    label->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    label->resize(120, static_cast<int>(label->heightForWidth(120)));
    label->selectAll();
    EXPECT_EQ(label->selectedText(), refusal);

    // A new text drops the selection; a plain label neither selects nor takes the keyboard.
    label->setText("Another answer");
    EXPECT_EQ(label->selectedText(), "");
    Label plain(refusal);
    EXPECT_EQ(plain.focusPolicy(), Qt::NoFocus);
    plain.selectAll();
    EXPECT_EQ(plain.selectedText(), "");
}

TEST(FontRegistry, RegisteredFilesAreFoundByPostScriptName) {
    EXPECT_FALSE(Font::named("Geist-Regular", 13)) << "nothing registered yet";
    EXPECT_FALSE(FontRegistry::registerFile("/nonexistent/font.ttf"));

    const std::string file = std::string(KORVANE_SOURCE_ROOT) + "/resources/fonts/Geist-SemiBold.ttf";
    // Committed with the sources: nothing has to fetch them first.
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(file))) << file;
    auto name = FontRegistry::registerFile(file);
    ASSERT_EQ(name, "Geist-SemiBold");
    auto font = Font::named("Geist-SemiBold", 15);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->resolvedFamily(), "Geist");
    EXPECT_EQ(font->weight(), FontWeight::semibold());
    EXPECT_EQ(font->pointSize(), 15);
    FontRegistry::removeAll();
    EXPECT_FALSE(Font::named("Geist-SemiBold", 15));
}

TEST(FontWeight, MapsToTheNearestWeightClass) {
    EXPECT_EQ(FontWeight::regular().weightClass(), 400);
    EXPECT_EQ(FontWeight::medium().weightClass(), 500);
    EXPECT_EQ(FontWeight::semibold().weightClass(), 600);
    EXPECT_EQ(FontWeight::black().weightClass(), 900);
    EXPECT_EQ(FontWeight{0.1}.weightClass(), 400);
}
