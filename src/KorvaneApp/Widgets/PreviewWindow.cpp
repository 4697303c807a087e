#include "KorvaneApp/Widgets/PreviewWindow.h"

#include "Concurrency/MainActor.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Animation.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace korvane {

namespace {

constexpr const char* unavailableText = "The desktop window is unavailable";
constexpr int titleHeight = 34;
constexpr int margin = 12;

PreviewWindow*& sharedSlot() {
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

    QImage image;
    QString title;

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
        if (image.isNull()) {
            return;
        }
        const QRect area(margin, titleHeight, width() - 2 * margin, height() - titleHeight - margin);
        QSize fitted = image.size().scaled(area.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(area.center());
        painter.drawImage(target, image);
    }
    void keyPressEvent(QKeyEvent* event) override {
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
};

PreviewWindow& PreviewWindow::shared() {
    MainActor::assertIsolated("PreviewWindow.shared");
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
    delete view_;
}

bool PreviewWindow::isVisible() const {
    return view_ && view_->isVisible();
}

QWidget* PreviewWindow::widget() const {
    return view_;
}

void PreviewWindow::present(const std::string& path, const std::string& title) {
    MainActor::assertIsolated("PreviewWindow.present");
    QWidget* owner = host ? host() : nullptr;
    if (!owner || !owner->window()->isVisible()) {
        throw PreviewWindowError(unavailableText);
    }
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        throw PreviewWindowError(unavailableText);
    }

    if (!view_) {
        view_ = new View(*this);
    }
    item_ = Item{path, title};
    shownId = requestedId;
    if (prepare) {
        prepare();
    }
    view_->image = std::move(image);
    view_->title = QString::fromStdString(title);

    QWidget* window = owner->window();
    const QRect hostFrame = window->frameGeometry();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen
                           ? screen->availableGeometry().intersected(hostFrame.adjusted(-200, -200, 200, 200))
                           : hostFrame;
    const QSize most(std::max(320, room.width() * 4 / 5), std::max(240, room.height() * 4 / 5));
    QSize picture = view_->image.size();
    if (picture.width() > most.width() - 2 * margin ||
        picture.height() > most.height() - titleHeight - margin) {
        picture.scale(most.width() - 2 * margin, most.height() - titleHeight - margin, Qt::KeepAspectRatio);
    }
    QRect target(QPoint(0, 0), QSize(std::max(320, picture.width() + 2 * margin),
                                     std::max(200, picture.height() + titleHeight + margin)));
    target.moveCenter(hostFrame.center());

    if (view_->isVisible()) {
        view_->setGeometry(target);
        view_->update();
        return;
    }
    // A tool window stays above the window it belongs to.
    view_->winId();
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
        grow->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        view_->setGeometry(target);
    }
    view_->show();
    view_->raise();
    view_->activateWindow();
    view_->setFocus(Qt::OtherFocusReason);
}

void PreviewWindow::close() {
    MainActor::assertIsolated("PreviewWindow.close");
    if (view_ && view_->isVisible()) {
        view_->hide();
    }
    if (view_) {
        view_->image = QImage();
    }
    item_.reset();
    shownId.reset();
    requestedId.reset();
}

QRect PreviewWindow::openingFrame() const {
    if (AccessibilitySettings::reduceMotion() || !sourceFrame) {
        return {};
    }
    return sourceFrame().value_or(QRect());
}

bool PreviewWindow::handleKey(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress || !keyHandler) {
        return false;
    }
    return keyHandler(event);
}

} // namespace korvane
