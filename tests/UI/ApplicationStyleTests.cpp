#include "UI/ApplicationStyle.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace korvane;

namespace {

// Where the box's edges fall on device pixels depends on its place: every phase of a quarter
// point's step at 125 % is tried.
struct Placing {
    qreal scale;
    int x;
    int y;
};

// A text box's frame shows along all four sides, whatever the scale and the box's place: a side
// is drawn where every device pixel along it, in the band where its outline falls, is the
// outline's and not the page's or the box's white.
TEST(ApplicationStyle, ATextBoxIsFramedAlongEverySideAtWholeAndFractionalScales) {
    std::unique_ptr<QStyle> style(makeApplicationStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    ASSERT_TRUE(style);
    for (const Placing placing : {Placing{1.0, 20, 91}, Placing{1.25, 20, 91}, Placing{1.25, 21, 92},
                                  Placing{1.25, 22, 93}, Placing{1.25, 23, 90}}) {
        SCOPED_TRACE(::testing::Message() << placing.scale << " at " << placing.x << "," << placing.y);
        QWidget page;
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
        palette.setColor(QPalette::Base, Qt::white);
        page.setPalette(palette);
        page.setStyle(style.get());
        page.resize(300, 200);
        auto* box = new QPlainTextEdit(&page);
        box->setStyle(style.get());
        box->viewport()->setStyle(style.get());
        box->setGeometry(placing.x, placing.y, 203, 61);
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.show();
        const QSize pixels(int(std::ceil(page.width() * placing.scale)),
                           int(std::ceil(page.height() * placing.scale)));
        QImage picture(pixels, QImage::Format_RGB32);
        picture.setDevicePixelRatio(placing.scale);
        picture.fill(Qt::white);
        page.render(&picture);

        const auto device = [&](qreal at) { return int(std::floor(at * placing.scale)); };
        const int left = device(placing.x);
        const int top = device(placing.y);
        const int right = device(placing.x + box->width());
        const int bottom = device(placing.y + box->height());
        const auto outline = [&](int x, int y) { return qGray(picture.pixel(x, y)) < 230; };
        // Whether the band of a side, from `from` to `to` across it, has the outline at `along`.
        const auto drawnAcross = [&](bool horizontal, int along, int from, int to) {
            for (int across = from; across <= to; ++across) {
                if (horizontal ? outline(along, across) : outline(across, along)) {
                    return true;
                }
            }
            return false;
        };
        int gaps[4] = {0, 0, 0, 0};
        for (int x = left + 2; x < right - 2; ++x) {
            gaps[0] += !drawnAcross(true, x, top - 1, top + 1);
            gaps[1] += !drawnAcross(true, x, bottom - 2, bottom);
        }
        for (int y = top + 2; y < bottom - 2; ++y) {
            gaps[2] += !drawnAcross(false, y, left - 1, left + 1);
            gaps[3] += !drawnAcross(false, y, right - 2, right);
        }
        EXPECT_EQ(gaps[0], 0) << "top";
        EXPECT_EQ(gaps[1], 0) << "bottom";
        EXPECT_EQ(gaps[2], 0) << "left";
        EXPECT_EQ(gaps[3], 0) << "right";
        page.setStyle(nullptr);
        box->setStyle(nullptr);
        box->viewport()->setStyle(nullptr);
    }
}

} // namespace
