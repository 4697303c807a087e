#pragma once

#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>
#include <QStringListModel>
#include <memory>

// Header only, so that a benchmark built without the test suites can use it.
namespace korvane::testing {

// What a transcript of many messages is measured against: Qt's own list of the same texts, a
// QListView over a QStringListModel, word-wrapped so that each row is as tall as its text, set,
// scrolled to its bottom and painted.
class TextListReference {
public:
    TextListReference(int width, int height)
        : canvas_(width, height, QImage::Format_ARGB32_Premultiplied) {
        view_.setWordWrap(true);
        view_.setUniformItemSizes(false);
        view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_.resize(width, height);
        view_.show();
    }

    // The texts shown from the start, at the bottom; answers a pixel of the picture, so that the
    // work is not left out.
    unsigned show(const QStringList& texts) {
        auto model = std::make_unique<QStringListModel>(texts);
        view_.setModel(model.get());
        model_ = std::move(model);
        view_.scrollToBottom();
        view_.verticalScrollBar()->setValue(view_.verticalScrollBar()->maximum());
        QPainter painter(&canvas_);
        view_.viewport()->render(&painter);
        painter.end();
        return canvas_.pixel(canvas_.width() / 2, canvas_.height() / 2);
    }

private:
    QListView view_;
    std::unique_ptr<QStringListModel> model_;
    QImage canvas_;
};

} // namespace korvane::testing
