/*
 * Shows one photo at a time in a single shared, frameless panel centred on the host's window.
 * present() works out how large the picture can appear, decodes it at that size on a worker, and
 * then, back in the coroutine, fills the panel, places it and shows it. generation_ ties these
 * steps together: present() and close() both raise it, so a decode that finishes late can tell
 * that it has been overtaken. The panel offers its keys to keyHandler first and handles just what
 * is left. The entry points that assert it must run on the GUI thread.
 */
#include "KorvaneApp/Widgets/PreviewWindow.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageFile.h"
#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Animation.h"

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr const char* unavailableText = "The desktop window is unavailable";
constexpr const char* undecodableText = "Unable to preview the photo";
constexpr int titleHeight = 34;
constexpr int margin = 12;

PreviewWindow*& sharedSlot() {
    // Keeping the pointer apart from shared() lets exists() answer without creating the window.
    static PreviewWindow* window = nullptr;
    return window;
}

} // namespace

// Paints the picture fitted below its title on a near-black rounded panel; the panel has no
// frame of the window manager, so the keys it gets are all it handles.
class PreviewWindow::View final : public QWidget {
public:
    explicit View(PreviewWindow& owner)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
        , owner_(owner) {
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Preview"));
    }

    QString title;

    // The decoded picture, drawn from its own pixels; none shows only the title.
    void setPicture(std::shared_ptr<const Bitmap> picture, double pixelRatio) {
        bitmap_ = std::move(picture);
        image_ = bitmap_ ? imageOfBitmap(*bitmap_) : QImage();
        // A ratio below 1 counts as 1, so pictureSize() never enlarges the picture or divides by
        // zero.
        pixelRatio_ = std::max(1.0, pixelRatio);
    }
    // Its size in the window's own pixels.
    QSize pictureSize() const {
        return image_.isNull() ? QSize() : (QSizeF(image_.size()) / pixelRatio_).toSize();
    }
    QSize decodedSize() const { return image_.size(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath panel;
        panel.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(panel, QColor(20, 20, 22, 245));
        painter.setPen(QColor(255, 255, 255, 230));
        painter.setFont(Brand::font(13, FontWeight::semibold()).qfont());
        const QRect titleRect(margin, 0, width() - 2 * margin, titleHeight);
        painter.drawText(titleRect, Qt::AlignCenter,
                         painter.fontMetrics().elidedText(title, Qt::ElideMiddle, titleRect.width()));
        if (image_.isNull()) {
            return;
        }
        const QRect area(margin, titleHeight, width() - 2 * margin, height() - titleHeight - margin);
        // Fitted again at each paint, so the picture follows the panel while its opening animation
        // changes the size.
        QSize fitted = image_.size().scaled(area.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(area.center());
        painter.drawImage(target, image_);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // The handler comes first, so it can claim even Escape or Space before the panel closes on
        // them.
        if (owner_.handleKey(*event)) {
            return;
        }
        // The panel's own keys: Escape and Space close it, as the desktop's preview does.
        if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) {
            owner_.close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (!owner_.handleKey(*event)) {
            QWidget::keyReleaseEvent(event);
        }
    }

private:
    PreviewWindow& owner_;
    std::shared_ptr<const Bitmap> bitmap_;
    QImage image_;
    double pixelRatio_ = 1;
};

PreviewWindow& PreviewWindow::shared() {
    GuiThread::assertIsolated("PreviewWindow.shared");
    PreviewWindow*& window = sharedSlot();
    if (!window) {
        window = new PreviewWindow;
    }
    return *window;
}

bool PreviewWindow::exists() {
    return sharedSlot() != nullptr;
}

PreviewWindow::PreviewWindow() = default;

PreviewWindow::~PreviewWindow() {
    // The view is a top-level widget without a Qt parent, so nothing in Qt's object tree deletes
    // it.
    delete view_;
}

bool PreviewWindow::isVisible() const {
    return view_ && view_->isVisible();
}

QWidget* PreviewWindow::widget() const {
    return view_;
}

QSize PreviewWindow::pictureSize() const {
    return view_ ? view_->decodedSize() : QSize();
}

namespace {

// The most of the screen the window takes beside the window it belongs to.
QSize mostRoom(QWidget* window) {
    const QRect hostFrame = window->frameGeometry();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen
                           ? screen->availableGeometry().intersected(hostFrame.adjusted(-200, -200, 200, 200))
                           : hostFrame;
    // A host of 600 x 400 in the middle of a large screen grows by 200 on each side to 1000 x 800,
    // and four fifths of that is 800 x 640. The lower bounds keep the panel usable beside a tiny
    // host or one mostly off the screen.
    return {std::max(320, room.width() * 4 / 5), std::max(240, room.height() * 4 / 5)};
}

// The picture's area within that room.
QSize pictureRoom(QSize most) {
    // The title takes the place of the top margin, so the height loses one margin and the width
    // two: 800 x 640 leaves 776 x 594.
    return {most.width() - 2 * margin, most.height() - titleHeight - margin};
}

// A place that shows one picture at up to `shownSize` pixels: the largest photos cameras take
// and far beyond, each within the memory a place of that size may use.
PictureLimits previewLimits(int shownSize) {
    return {.shownSize = shownSize, .maxPixels = 16384ull * 16384};
}

} // namespace

Async<bool> PreviewWindow::present(std::string path, std::string title) {
    GuiThread::assertIsolated("PreviewWindow.present");
    const auto hostWindow = [this]() -> QWidget* {
        QWidget* owner = host ? host() : nullptr;
        return owner && owner->window()->isVisible() ? owner->window() : nullptr;
    };
    QWidget* asked = hostWindow();
    if (!asked) {
        throw PreviewWindowError(unavailableText);
    }
    // Marks this request as the newest; any earlier one still decoding will see a different number
    // when it resumes.
    const std::uint64_t generation = ++generation_;
    // Copied before the wait, because requestedId can change while the photo decodes and shownId
    // must name the photo that is really shown.
    const std::optional<std::string> requested = requestedId;
    // Decoded no larger than the window can show it on this screen, in its device pixels.
    const QSize room = pictureRoom(mostRoom(asked));
    // The longer side in device pixels: an area of 776 x 594 at a ratio of 2 gives 1552.
    const int shownSize = static_cast<int>(
        std::ceil(std::max(room.width(), room.height()) * std::max(1.0, asked->devicePixelRatioF())));
    LimitedPicture decoded = co_await WorkerPool::shared().run(
        [path, shownSize] { return ImageFile::orientedPictureOfFile(path, previewLimits(shownSize)); });
    // Tested before the decoding result, so an overtaken request ends quietly with false even if
    // its photo could not be read, and leaves the panel to the newer one.
    if (generation != generation_) {
        co_return false;
    }
    if (!decoded.bitmap) {
        throw PreviewWindowError(undecodableText);
    }
    // Looked up again, since the host may have been hidden or replaced during the decode. The
    // sizes below are worked out anew from this window for the same reason.
    QWidget* window = hostWindow();
    if (!window) {
        throw PreviewWindowError(unavailableText);
    }

    if (!view_) {
        view_ = new View(*this);
    }
    item_ = Item{path, title};
    shownId = requested;
    // Runs once item_ and shownId describe the new photo but before the panel takes its picture.
    if (prepare) {
        prepare();
    }
    view_->setPicture(std::make_shared<const Bitmap>(std::move(*decoded.bitmap)),
                      window->devicePixelRatioF());
    view_->title = QString::fromStdString(title);

    const QRect hostFrame = window->frameGeometry();
    const QSize most = mostRoom(window);
    const QSize area = pictureRoom(most);
    QSize picture = view_->pictureSize();
    // A picture that already fits keeps its size; only a larger one is scaled down, so small
    // photos are not blown up.
    if (picture.width() > area.width() || picture.height() > area.height()) {
        picture.scale(area, Qt::KeepAspectRatio);
    }
    QRect target(QPoint(0, 0), QSize(std::max(320, picture.width() + 2 * margin),
                                     std::max(200, picture.height() + titleHeight + margin)));
    target.moveCenter(hostFrame.center());

    // An open panel just changes its picture and place: it neither replays the opening animation
    // nor takes the focus again.
    if (view_->isVisible()) {
        view_->setGeometry(target);
        view_->update();
        co_return true;
    }
    // A tool window stays above the window it belongs to.
    view_->winId();
    // windowHandle() is null until a native window exists, which is what the winId() call above
    // brings about.
    if (QWindow* handle = view_->windowHandle()) {
        handle->setTransientParent(window->windowHandle());
    }
    const QRect from = openingFrame();
    if (!from.isEmpty()) {
        view_->setGeometry(from);
        auto* grow = new QPropertyAnimation(view_, "geometry", view_);
        grow->setDuration(200);
        grow->setStartValue(from);
        grow->setEndValue(target);
        grow->setEasingCurve(QEasingCurve::OutCubic);
        // The animation deletes itself when it ends, and as a child of the view it also goes if
        // the view is deleted first.
        grow->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        view_->setGeometry(target);
    }
    view_->show();
    view_->raise();
    view_->activateWindow();
    view_->setFocus(Qt::OtherFocusReason);
    co_return true;
}

void PreviewWindow::close() {
    GuiThread::assertIsolated("PreviewWindow.close");
    // Raised even when nothing is visible, so that a photo still decoding does not open the panel
    // after it was closed.
    ++generation_;
    if (view_ && view_->isVisible()) {
        view_->hide();
    }
    if (view_) {
        // Lets go of the picture's memory while the view itself stays for the next present().
        view_->setPicture(nullptr, 1);
    }
    item_.reset();
    shownId.reset();
    requestedId.reset();
}

QRect PreviewWindow::openingFrame() const {
    // An empty rectangle tells present() to show the panel at its final place without animation; a
    // sourceFrame that returns no value has the same effect.
    if (AccessibilitySettings::reduceMotion() || !sourceFrame) {
        return {};
    }
    return sourceFrame().value_or(QRect());
}

bool PreviewWindow::handleKey(const QKeyEvent& event) {
    // Key releases never reach keyHandler; the false returned for them makes the view pass them on
    // to QWidget.
    if (event.type() != QEvent::KeyPress || !keyHandler) {
        return false;
    }
    return keyHandler(event);
}

} // namespace korvane
