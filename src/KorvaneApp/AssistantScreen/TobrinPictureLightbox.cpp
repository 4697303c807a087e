/*
 * Covers a window with one enlarged picture and takes the input until it is closed. Opening first
 * dismisses a lightbox already there, then adds the new one as a child of the window, shows it and
 * fades it in. An event filter on the window keeps it at full size, and each resize places the
 * picture and the button anew. When the aspect is unknown, a small version of the image is loaded
 * to learn it, and the picture is then placed again. All ways of closing meet in dismiss, which
 * hands the focus back.
 */
#include "KorvaneApp/AssistantScreen/TobrinPictureLightbox.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneCore/assistant/PictureStage.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace korvane {

namespace {

const QColor nearBlack(0x0C, 0x0C, 0x0E);
constexpr double scrimAlpha = 0.94;
constexpr double fadeSeconds = 0.15;
constexpr int closeSide = 32;
constexpr int closeTop = 12;
constexpr int closeTrailing = 16;

bool closes(const QKeyEvent& key) {
    return key.key() == Qt::Key_Escape || key.key() == Qt::Key_Space;
}

} // namespace

// Starts from the full width and falls back to the full height when the result is too tall. Bounds
// of 1080 by 680 leave 1000 by 600 inside the margins: aspect 2 gives 1000 by 500 at (40, 90),
// while aspect 1 would need a height of 1000 and becomes 600 by 600 at (240, 40).
std::optional<QRect> TobrinPictureLightbox::pictureFrame(const QRectF& bounds,
                                                         std::optional<double> aspectRatio) {
    const QRectF area = bounds.adjusted(margin, margin, -margin, -margin);
    if (area.width() <= 1 || area.height() <= 1) {
        return std::nullopt;
    }
    const double aspect = aspectRatio.value_or(1);
    double width = area.width();
    double height = width / aspect;
    if (height > area.height()) {
        height = area.height();
        width = aspect * height;
    }
    const QPointF centre = area.center();
    return QRect(int(std::lround(centre.x() - width / 2)), int(std::lround(centre.y() - height / 2)),
                 int(std::lround(width)), int(std::lround(height)));
}

RemoteImageSource TobrinPictureLightbox::pictureSource(const ChatEntityPresentation::ImageSource& source) {
    RemoteImageSource shown;
    shown.url = webImageAddress(source.url);
    shown.blurhash = source.blurhash;
    // The remainder of a negative number is negative in C++, hence the added turn: -90 becomes 270
    // and 450 becomes 90.
    shown.rotation = int(((source.rotation % 360) + 360) % 360);
    // Both sizes must be present and positive, which also rules out a division by zero.
    if (source.width && source.height && *source.width > 0 && *source.height > 0) {
        shown.aspect = *source.width / *source.height;
    }
    return shown;
}

TobrinPictureLightbox* TobrinPictureLightbox::present(const ChatEntityPresentation::ImageSource& source,
                                                      std::optional<double> aspectRatio,
                                                      const std::string& label, QWidget* from,
                                                      RemoteImagePipeline& pipeline) {
    GuiThread::assertIsolated();
    if (!from) {
        return nullptr;
    }
    QWidget* host = from->window();
    if (!host || !host->isVisible()) {
        return nullptr;
    }
    // At most one lightbox per window. The one replaced gives no focus back; the focus it took
    // goes back where it was when the new one closes.
    QPointer<QWidget> previous = QApplication::focusWidget();
    // The loop runs over a copy of the list, so dismiss can detach a lightbox from the window
    // without disturbing it.
    for (auto* open : openIn(*host)) {
        // If the old lightbox itself has the focus, the widget it remembered is taken over, since
        // the old one is about to be deleted.
        if (previous == open) {
            previous = open->previousFocus_;
        }
        // Must be cleared before dismiss, which would otherwise send the focus back to the widget
        // beneath.
        open->previousFocus_ = nullptr;
        open->dismiss();
    }
    auto* lightbox = new TobrinPictureLightbox(source, aspectRatio, label, pipeline, host);
    lightbox->previousFocus_ = previous;
    lightbox->setGeometry(host->rect());
    lightbox->raise();
    lightbox->show();
    // Key events go to the focused widget, so Escape and Space depend on this.
    lightbox->setFocus(Qt::OtherFocusReason);
    lightbox->fadeIn();
    return lightbox;
}

std::vector<TobrinPictureLightbox*> TobrinPictureLightbox::openIn(const QWidget& host) {
    // Not a QObject class of its own (for qobject_cast): the children are told apart by type.
    std::vector<TobrinPictureLightbox*> open;
    // Looking at direct children is enough, because present makes the window the parent. A
    // dismissed lightbox loses its parent at once and is not found here even before it is deleted.
    for (QObject* child : host.children()) {
        if (auto* lightbox = dynamic_cast<TobrinPictureLightbox*>(child)) {
            open.push_back(lightbox);
        }
    }
    return open;
}

TobrinPictureLightbox::TobrinPictureLightbox(const ChatEntityPresentation::ImageSource& source,
                                             std::optional<double> aspectRatio, const std::string& label,
                                             RemoteImagePipeline& pipeline, QWidget* host)
    : QWidget(host)
    , source_(source)
    , aspectRatio_(aspectRatio ? aspectRatio
                               : computeAspectRatio(source.width, source.height, source.rotation))
    , picture_(new RemoteImageView(this, pipeline))
    , closeButton_(new TobrinRoundButton(TobrinRoundButton::Glyph::symbol("xmark"),
                                         TobrinTexts::text("chat.lightbox.close"), QColor(255, 255, 255, 46),
                                         QColor(Qt::white), closeSide, this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Keeps mouse events that are not handled here from passing on to the window beneath.
    setAttribute(Qt::WA_NoMousePropagation);
    setAccessibleName(QString::fromStdString(label));
    picture_->setEmptyColor(nearBlack);
    picture_->setCornerRadius(8);
    picture_->setSource(pictureSource(source));
    // A press of the button after the lightbox is gone reaches nobody: the button goes with it.
    connect(closeButton_, &QAbstractButton::clicked, this, &TobrinPictureLightbox::dismiss);
    // A child widget does not follow its parent's size by itself, so the lightbox watches the
    // window for resizes.
    host->installEventFilter(this);
    if (!aspectRatio_) {
        measure(pipeline);
    }
}

void TobrinPictureLightbox::measure(RemoteImagePipeline& pipeline) {
    const auto address = webImageAddress(source_.url);
    if (!address) {
        return;
    }
    const auto rotation = source_.rotation;
    // The coroutine writes to members of this object. The lifetime member is declared last and is
    // therefore destroyed before the fields the coroutine uses.
    measureTask_ = lifetime_.spawn([this, &pipeline, url = *address, rotation]() -> Async<void> {
        auto image = co_await pipeline.image(url, measuringSize);
        if (!image) {
            co_return;
        }
        // Set before the aspect is checked, so that measuring counts as finished even when the
        // loaded size yields no aspect.
        measured_ = true;
        const auto aspect = computeAspectRatio(double(image->width), double(image->height), rotation);
        if (!aspect) {
            co_return;
        }
        aspectRatio_ = aspect;
        // Until now the picture stood in a square; this moves it to its real shape.
        placePicture();
    });
}

double TobrinPictureLightbox::opacity() const {
    return fade_ ? fade_->opacity() : 1;
}

void TobrinPictureLightbox::fadeIn() {
    // With reduced motion no effect is installed, and the lightbox appears at full opacity at
    // once.
    if (AccessibilitySettings::reduceMotion()) {
        return;
    }
    fade_ = new QGraphicsOpacityEffect(this);
    // Starts at zero so that the first painting does not flash the lightbox at full strength.
    fade_->setOpacity(0);
    setGraphicsEffect(fade_);
    animations_.onFrame = [this] {
        if (!fade_) {
            return;
        }
        if (animations_.empty()) {
            // Removing the effect makes Qt delete it, so the raw pointer has to be cleared as well
            // or opacity would read a deleted object.
            setGraphicsEffect(nullptr);
            fade_ = nullptr;
            return;
        }
        fade_->setOpacity(animations_.presentation("opacity", 1));
    };
    animations_.add("opacity",
                    Animation{.keyPath = "opacity", .from = {0}, .to = {1}, .duration = fadeSeconds});
}

void TobrinPictureLightbox::dismiss() {
    // The guarded pointer turns null if the widget that had the focus has been deleted in the
    // meantime.
    const QPointer<QWidget> previous = previousFocus_;
    if (QWidget* host = parentWidget()) {
        // The filter has to go while the parent is still known, as setParent below cuts that link.
        host->removeEventFilter(this);
    }
    hide();
    setParent(nullptr);
    // Deletion waits for the event loop, because this runs inside the lightbox's own event
    // handlers and the button's click signal.
    deleteLater();
    if (previous && previous->window()->isVisible()) {
        previous->setFocus(Qt::OtherFocusReason);
    }
}

void TobrinPictureLightbox::placePicture() {
    // In a window too small for a frame the picture keeps its last geometry, but the button is
    // still placed. At a width of 1080 its left edge lies at 1032.
    if (const auto frame = pictureFrame(QRectF(rect()), aspectRatio_)) {
        picture_->setGeometry(*frame);
    }
    closeButton_->setGeometry(width() - closeTrailing - closeSide, closeTop, closeSide, closeSide);
}

bool TobrinPictureLightbox::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Shortcuts of the window beneath do not fire while the picture is open.
        event->accept();
        return true;
    // Key presses end here and do not reach the base class, so Tab does not start a change of
    // focus either. Keys that do not close are swallowed.
    case QEvent::KeyPress:
        if (closes(static_cast<QKeyEvent&>(*event))) {
            dismiss();
        }
        event->accept();
        return true;
    case QEvent::KeyRelease:
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

bool TobrinPictureLightbox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // Setting the geometry leads to resizeEvent and from there to the new placement. The event
        // itself is passed on, so the window still handles its own resize.
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void TobrinPictureLightbox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor scrim = nearBlack;
    scrim.setAlphaF(float(scrimAlpha));
    painter.fillRect(rect(), scrim);
}

void TobrinPictureLightbox::resizeEvent(QResizeEvent*) {
    placePicture();
}

// A press is only accepted; closing waits for the release.
void TobrinPictureLightbox::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void TobrinPictureLightbox::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void TobrinPictureLightbox::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    dismiss();
}

// Accepting the turn keeps views beneath the picture from scrolling.
void TobrinPictureLightbox::wheelEvent(QWheelEvent* event) {
    event->accept();
}

// Refuses to move the focus along the tab order, which would lead to widgets hidden under the
// scrim.
bool TobrinPictureLightbox::focusNextPrevChild(bool) {
    return false;
}

} // namespace korvane
