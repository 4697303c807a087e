#pragma once

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QString>
#include <QTextEdit>
#include <memory>

// Header only, so that a benchmark built without the test suites can use it.
namespace korvane::testing {

// What a transcript is measured against: a read-only QTextEdit given the whole text again with
// setPlainText, scrolled to its bottom and painted.
class PlainTextReference {
public:
    PlainTextReference(int width, int height)
        : canvas_(width, height, QImage::Format_ARGB32_Premultiplied) {
        edit_.setReadOnly(true);
        edit_.resize(width, height);
        edit_.show();
    }

    // The text shown again from the start; answers a pixel of the picture, so that the work is
    // not left out.
    unsigned show(const QString& text) {
        edit_.setPlainText(text);
        edit_.verticalScrollBar()->setValue(edit_.verticalScrollBar()->maximum());
        QPainter painter(&canvas_);
        edit_.viewport()->render(&painter);
        painter.end();
        return canvas_.pixel(canvas_.width() / 2, canvas_.height() / 2);
    }

private:
    QTextEdit edit_;
    QImage canvas_;
};

} // namespace korvane::testing
